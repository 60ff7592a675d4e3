#pragma once

// Hooks through which every edit and change-log entry passes on its way
// into the document, for the undo steps that record user actions.

#include <QJsonObject>

namespace vuvodozu {

class Store;

namespace StoreSteps {

// Called at the start of every edit.
void notePatch(Store &store);
// Called for every change-log entry before it is inserted.
void annotateLogEntry(Store &store, QJsonObject &entry);

} // namespace StoreSteps
} // namespace vuvodozu
