#pragma once

// Duplicating a marfold: a new marfold with the same description, look and
// sources, right after the source, under a new id and a free copy name. The
// copy owns no tasks, payments, events, workspace or conversations, shares
// no sync, paper, trash or sharing state, and is never a second space of the
// same project. Nothing is copied on disk.

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

struct DuplicateOutcome
{
    std::optional<QString> newId;
    std::optional<QString> refusal;
    friend bool operator==(const DuplicateOutcome &, const DuplicateOutcome &) = default;
};

// One entry ("created") whose undo removes the copy again. Refuses "That
// folder is gone." or "The copy couldn’t be written." and then writes nothing.
[[nodiscard]] DuplicateOutcome duplicateMarfold(Store &store, const QString &marfoldId);

// name + " Copy", or name + " Copy 2", " Copy 3", ... : the first whose
// folder name no marfold has (composed, ignoring case).
QString marfoldCopyName(const Store &store, const QString &name);

// The copy of a raw marfold object. Nested records of arrays of objects get
// new ids with the prefix of their old ones (the array's key when there is
// none) and lose their ties to tasks, events, payments, papers, attachments
// and conversation threads.
QJsonObject marfoldCopyRecord(const QJsonObject &marfold, const QString &newId, const QString &copyName,
                              const std::function<QString(QStringView prefix)> &newID);

} // namespace vuvodozu
