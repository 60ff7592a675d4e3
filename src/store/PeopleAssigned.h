#pragma once

// Who is responsible for an event of the program or for one step of a task.
// An empty list is stored by removing "assignees".

#include "store/TaskParts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// Repeated people dropped (same identity key), the first of each kept in order.
QList<TaskAssignee> uniqueAssignees(const QList<TaskAssignee> &assignees);

// The stored form of a list of assignees, in order.
QJsonArray storedAssignees(const QList<TaskAssignee> &assignees);
// "assigned to A, B", or "unassigned" for nobody.
QString assignedText(const QList<TaskAssignee> &assignees);
// Stores the list under "assignees"; an empty list removes the key.
void putAssignees(QJsonObject &record, const QJsonArray &stored);

// Replaces an event's assignees with one undoable entry ("<title>: assigned
// to A, B" or "<title>: unassigned"). Refuses with "People can be assigned
// only to events made in Vuvodozu." for an outside event, "That event is
// gone.", or the store's edit gate for the event's folder. The same people
// again change nothing and record nothing.
[[nodiscard]] std::optional<QString> setEventAssignees(Store &store, const QString &eventId,
                                                       const QList<TaskAssignee> &assignees);

// The same for one step of a task ("<task> · “<step>”: assigned to …"); the
// undo record holds the task's steps as they were. Refuses with "That task
// is gone.", "That step is gone." or the store's edit gate.
[[nodiscard]] std::optional<QString> setStepAssignees(Store &store, const QString &taskId, const QString &stepId,
                                                      const QList<TaskAssignee> &assignees);

} // namespace vuvodozu
