#pragma once

// The links between tasks and their Reminders copies, kept in the settings
// key "reminderRefs" (task id -> entry). Reading lays them over the typed
// tasks, so a task's appleRef follows its entry.

#include "store/AppState.h"

namespace vuvodozu::LocalReminderRefs {

// The "reminderRefs" object of the tree's settings; empty when missing or not an object.
QJsonObject refs(const QJsonObject &tree);
// True only for an object entry whose "unlinked" is true.
bool isUnlinked(const QJsonValue &entry);
// A link from an entry: none unless it reads as a link with a local or an outside id.
std::optional<AppleRef> decodeRef(const QJsonValue &value);
// The state with the links of the tasks named in the entries of either tree
// laid over its tasks; unchanged when neither tree has entries.
AppState apply(AppState state, const QJsonObject &tree, const QJsonObject &previousTree);

} // namespace vuvodozu::LocalReminderRefs
