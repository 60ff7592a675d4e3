#pragma once

// Reading projects and what belongs to them. Nothing here writes.
//
// projects() is read by many views on every render: its decoded list is kept
// in one process-wide slot keyed by the store's instance number and its
// revision of the "other" area, so any edit there, or another store asking,
// rebuilds it. Main thread only.

#include "model/ProjectLookups.h"
#include "store/CalendarEvent.h"
#include "store/WorkTask.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// Every readable project, in stored order; undecodable elements are skipped.
QList<Project> projects(const Store &store);
// The first project element with this text id, decoded; none when that one
// cannot be read or no element has the id.
std::optional<Project> project(const Store &store, QStringView id);
// Every readable project reference, in stored order.
QList<ProjectRef> projectRefs(const Store &store);
// The folder's "projectSpace" when it is a non-empty text.
std::optional<QString> projectSpaceID(const Store &store, QStringView marfoldId);
// The projects whose home is this folder.
QList<Project> projectsOfMarfold(const Store &store, QStringView marfoldId);
// The projects filed in this folder by a reference, with that reference; a
// reference in the project's own home adds nothing.
QList<QPair<ProjectRef, Project>> referencedProjects(const Store &store, QStringView marfoldId);
// The tasks pointing at the project that live in its home folder (by their
// "marfoldId" or the folder's "taskIds"), in task order.
QList<WorkTask> tasksInProject(const Store &store, const Project &project);
// The project's own events that are not cancelled, plus outside events the
// user annotated for it, sorted by start.
QList<CalendarEvent> projectEvents(const Store &store, const Project &project,
                                   const QList<CalendarEvent> &outsideEvents);

// By start (unreadable starts last), then title; stable.
void sortEventsByStart(QList<CalendarEvent> &events);
// By name as a file browser orders names; stable.
void sortProjectsByName(QList<Project> &projects);
// "event:<id>" gives the id; any other text is taken as an event id already.
QString eventIDFromTarget(const QString &target);

// How often projects() decoded the list; lets tests see the memo at work.
quint64 projectsDecodeCount();

} // namespace vuvodozu
