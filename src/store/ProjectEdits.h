#pragma once

// Writing project records: a new project, a new task inside a project, and
// every edit of a project's own fields through editProject(). Each write is
// one store change with one undoable change-log entry.
//
// Each asks the edit gate of the project's home folder first and hands back
// its refusal without writing. Otherwise refusals are silent: no id, or
// false, and nothing written.

#include "model/ProjectLookups.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// The id of the new record, or none when nothing was written; the error is
// the edit gate's sentence.
using ProjectWriteResult = std::expected<std::optional<QString>, QString>;
// Whether something changed; the error is the edit gate's sentence.
using ProjectEditResult = std::expected<bool, QString>;

// A blank name becomes "Untitled Project", a longer one keeps 120
// characters; no column names make one column "To Do". Due dates are stored
// as the user's calendar day.
[[nodiscard]] ProjectWriteResult createProject(Store &store, const QString &marfoldId, const QString &name,
                                               const QStringList &columnNames,
                                               const QList<ProjectMember> &members,
                                               const std::optional<QDateTime> &dueAt);

struct ProjectTaskDraft
{
    QString projectId;
    QString title;
    // Unknown or absent: the project's first column that is not done.
    std::optional<QString> columnId;
    QList<ProjectMember> assignees;
    std::optional<QDateTime> startAt;
    // Never before the start: an earlier due date is stored as the start day.
    std::optional<QDateTime> dueAt;
    QStringList blockedBy;
};

// None for a missing project or a blank title. A task placed in the done
// column starts done.
[[nodiscard]] ProjectWriteResult addProjectTask(Store &store, const ProjectTaskDraft &draft);

// The one path for editing a project object. `mutation` edits a copy and
// says whether it changed something; an edit that leaves the object equal
// records nothing. `keys` are the keys the mutation may change: their old
// values (null when absent) and "updatedAt" make the undo record.
[[nodiscard]] ProjectEditResult editProject(Store &store, const QString &projectId, const QStringList &keys,
                                            const std::function<QString(const QString &name)> &summary,
                                            const std::function<bool(QJsonObject &project)> &mutation);

// A blank name changes nothing.
[[nodiscard]] ProjectEditResult renameProject(Store &store, const QString &projectId, const QString &name);
// A blank text removes the summary.
[[nodiscard]] ProjectEditResult setProjectSummary(Store &store, const QString &projectId, const QString &text);
[[nodiscard]] ProjectEditResult setProjectDue(Store &store, const QString &projectId,
                                              const std::optional<QDateTime> &dueAt);
// Off is stored as false.
[[nodiscard]] ProjectEditResult setProjectWebVisible(Store &store, const QString &projectId, bool visible);
// Off removes the key.
[[nodiscard]] ProjectEditResult setProjectWebEditable(Store &store, const QString &projectId, bool editable);
// None returns to the computed phase.
[[nodiscard]] ProjectEditResult setProjectPhase(Store &store, const QString &projectId,
                                                const std::optional<ProjectPhase> &phase);

// Changes the project's "board": `boardChange` gets the project object and
// gives it back with the board changed. The summary is the project's name,
// ": " and `phrase`.
[[nodiscard]] ProjectEditResult editProjectBoard(Store &store, const QString &projectId, const QString &phrase,
                                                 const std::function<QJsonObject(const QJsonObject &project)> &boardChange);

// One step of a larger delete, inside a change the caller opened: removes
// the project object and records an undoable entry. An unknown id does
// nothing; a folder the user may only view refuses and changes nothing.
[[nodiscard]] std::optional<QString> removeProjectRecord(Store &store, QJsonObject &tree, const QString &projectId);

} // namespace vuvodozu
