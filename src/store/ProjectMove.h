#pragma once

// Moving a project to another folder, with the tasks and events it has in its
// old home. The folders' "taskIds" and "eventIds" follow the records, and the
// whole move is one store edit whose change-log entries share one group, so a
// single undo takes all of it back.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

struct ProjectMoveResult
{
    // What belonged to the project in its old home, in ascending order; also
    // the ids that needed no rewrite. Empty when refused before the edit.
    QStringList taskIds;
    QStringList eventIds;
    std::optional<QString> refusal;

    friend bool operator==(const ProjectMoveResult &, const ProjectMoveResult &) = default;
};

// Moves the project into the target folder. Refuses "That project is gone.",
// "That folder is gone." or the edit gate's sentence (for the old home, the
// target, and every folder whose records or lists the move changes), writing
// nothing. A project already in the target answers nothing, writes nothing.
// A dropped edit (closed or unsaveable store) is refused, never reported done.
[[nodiscard]] ProjectMoveResult moveProjectToMarfold(Store &store, const QString &projectId,
                                                     const QString &targetMarfoldId);

} // namespace vuvodozu
