#pragma once

// Adding and removing the entries of a project's member, link and milestone
// lists. Each is one editProject() change with one undoable entry that puts
// the whole list and "updatedAt" back. A missing project, or nothing to do
// (already there, not there), writes nothing and gives false; a folder the
// user may only view refuses with the edit gate's sentence.

#include "store/ProjectEdits.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace vuvodozu {

class Store;
struct WorkspaceItem;

// Adding a member id already listed changes nothing, whatever the name;
// removing takes out every entry with that member id.
[[nodiscard]] ProjectEditResult setProjectMember(Store &store, const QString &projectId, const ProjectMember &member,
                                                 bool add);

// Links a workspace item of a folder, keeping its title and kind as they are
// now. The same item of the same folder is linked once.
[[nodiscard]] ProjectEditResult linkItemToProject(Store &store, const QString &projectId, const QString &marfoldId,
                                                  const WorkspaceItem &item);
[[nodiscard]] ProjectEditResult removeProjectLink(Store &store, const QString &projectId, const QString &linkId);

// The title is trimmed and cut to 120 characters ("Milestone" when blank);
// the due date is stored as the user's calendar day. The new id only when
// the milestone was written.
[[nodiscard]] ProjectWriteResult addMilestone(Store &store, const QString &projectId, const QString &title,
                                              const QDateTime &dueAt);
[[nodiscard]] ProjectEditResult removeMilestone(Store &store, const QString &projectId, const QString &milestoneId);

// Drops every element of the list under `key` whose text "id" is `id`; a
// missing or malformed list counts as empty. True when something was dropped.
bool removeProjectListEntry(QJsonObject &project, const QString &id, const QString &key);

} // namespace vuvodozu
