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

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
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
// The tasks the stored project record lists under "taskIds" (when it has such
// a list) or whose "projectId" names the project, wherever they live, in task
// order.
QList<WorkTask> tasksForProject(const Store &store, const Project &project);
// The project's own events in its home folder: pointing at the project and
// either filed in the home by "marfoldId" or listed in its "eventIds".
// Cancelled ones count too. None for a project without a home.
QList<CalendarEvent> eventsInProject(const Store &store, const Project &project);
// The project's own events that are not cancelled, plus outside events the
// user annotated for it, sorted by start.
QList<CalendarEvent> projectEvents(const Store &store, const Project &project,
                                   const QList<CalendarEvent> &outsideEvents);

// What a folder needs of the user's personal task scope to show the user's
// tasks of projects filed in it from elsewhere.
struct ReferencedTaskScope
{
    // Projects shared with other people.
    QSet<QString> sharedProjects;
    // The project whose every task the user sees, if any.
    std::optional<QString> showsAllOf;
    // Whether the task counts as the user's own; none counts nothing.
    std::function<bool(const WorkTask &task)> contains;
};

// The user's tasks of projects filed in this folder by a reference and living
// in their own home folder, leaving out the tasks already listed. With
// countSharedProjects every task of a shared project counts. Empty when no
// reference is filed here or the user's team identity is unknown; the scope
// is only built when needed.
QList<WorkTask> referencedProjectTasks(const Store &store, QStringView marfoldId, const QList<WorkTask> &listed,
                                       bool countSharedProjects,
                                       const std::function<ReferencedTaskScope(const QString &me)> &buildScope);

// Whether people other than the user take part in the project's home share.
// A shared folder whose members are not known yet counts as shared with others.
bool projectSharedWithOthers(const Project &project, const ProjectFolderShareLookup &shareOf);

// The project object a board layout is read from; an empty object when the
// project is missing.
QJsonObject projectBoardSource(const Store &store, QStringView projectId);
// The project's board layout as `read` decodes it from the project object.
template <typename Read>
auto projectBoardLayout(const Store &store, QStringView projectId, Read read)
{
    return read(projectBoardSource(store, projectId));
}

// By start (unreadable starts last), then title; stable.
void sortEventsByStart(QList<CalendarEvent> &events);
// By name as a file browser orders names; stable.
void sortProjectsByName(QList<Project> &projects);
// "event:<id>" gives the id; any other text is taken as an event id already.
QString eventIDFromTarget(const QString &target);

// How often projects() decoded the list; lets tests see the memo at work.
quint64 projectsDecodeCount();

} // namespace vuvodozu
