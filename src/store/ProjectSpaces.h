#pragma once

// Project spaces and the references that show a project in further folders.
//
// Sharing works per folder, so a single project is shared by giving it a
// folder of its own: the project space, carved out of the project's home
// folder together with the project's tasks there, with a reference left
// behind so the project still shows where it came from. Main thread only.

#include "store/OpenCodes.h"

#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// The user's role in a folder's share; none for a folder that is not shared.
using FolderShareRoleLookup = std::function<std::optional<FolderShareRole>(const std::optional<QString> &marfoldId)>;

// Gives the project a folder of its own, as one undo step "Make Project
// Space": moves the project and its tasks of the home folder (by their
// "marfoldId" or the folder's "taskIds") there and files a "carve" reference
// in the old folder. Answers the space's id; the project's own space again
// when it has one already. None, writing nothing, when the project or its
// folder is gone, the user is an editor or viewer of the folder's share
// (only its owner may carve), the edit gate refuses, or another folder is
// the project's space already. An empty role lookup means no folder is shared.
[[nodiscard]] std::optional<QString> makeProjectSpace(Store &store, const QString &projectId,
                                                      const FolderShareRoleLookup &role = {});

// Removes the reference with an undoable entry; the project and its own
// folder stay. A missing reference does nothing; the edit gate of the folder
// the reference shows the project in refuses with its sentence.
[[nodiscard]] std::optional<QString> removeProjectRef(Store &store, const QString &referenceId);

// No id: false.
bool hasMarfold(const Store &store, const std::optional<QString> &marfoldId);
// Whether the folder is some project's own space.
bool isProjectSpace(const Store &store, const QString &marfoldId);
// A folder that exists, that the edit gate lets the user change and that is
// no project space.
bool canStartProject(const Store &store, const QString &marfoldId);

} // namespace vuvodozu
