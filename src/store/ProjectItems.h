#pragma once

// Events and workspace items attached to projects, and the questions the
// views ask about them.
//
// An own event carries its project under "projectId"; an event of a
// connected calendar ("connected-…") carries it on the user's annotation of
// that event, so the outside calendar is never written to. A workspace item
// belongs to a project through a "workspace" link in the project's "links".
//
// Writers ask the edit gate of the project's home folder (and, for own
// events, of the event's folder) and hand back its sentence without writing.
// Main thread only.

#include "model/ProjectLookups.h"
#include "store/WorkspaceItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// The project of the event named by the target ("event:<id>" or the plain
// id): an own event's "projectId" first, else its annotation's; none when
// neither has one.
std::optional<QString> eventProjectID(const Store &store, const QString &target);

// Attaches the event to the project, or detaches it with no project. Setting
// the project the event already has (or none on an event without one)
// writes nothing. Refusals: "That event is gone.", "That project is gone.",
// the edit gate's sentence, "The event could not be changed.".
[[nodiscard]] std::optional<QString> setEventProject(Store &store, const QString &target,
                                                     const std::optional<QString> &projectId);

// Links the workspace item to the project (add) or removes every link of the
// project to it, one entry per link. An item linked already adds nothing;
// removing needs no item, so links to items that are gone can go too.
// Refusals: "That project is gone.", the edit gate's sentence, "That item is
// gone.", "The item could not be added to <name>.".
[[nodiscard]] std::optional<QString> addItemToProject(Store &store, const QString &marfoldId,
                                                      const QString &itemId, const QString &projectId,
                                                      bool add);

// The projects whose home folder the edit gate lets the user change, by name
// as a file browser orders names.
QList<Project> editableProjects(const Store &store);

// "<marfold id>/<item id>" of every link of the project, whatever its kind;
// empty for a missing project.
QSet<QString> projectLinkKeys(const Store &store, const QString &projectId);

// For every workspace link key, the ids of the projects linking there, in
// project name order, each once.
QHash<QString, QStringList> workspaceLinkIndex(const Store &store);

// What linkedBoardEntries needs of one entry of a workspace board.
struct LinkableBoardEntry
{
    QString id;
    QString kind;
    // Set when the entry shows a workspace item.
    std::optional<WorkspaceItem> item;
    std::optional<QString> marfoldId;
    QString searchText;
};

// The entries that show a workspace item linked by `linkKeys`, in input
// order, each id once (the first entry with an id wins, even when it is
// then filtered out). `shownUnderFilter` answers whether an entry kind shows
// under the board's filter; empty means every kind (the "all" filter). A
// search text blank after trimming keeps all; otherwise it must be in the
// entry's search text, ignoring case.
QList<LinkableBoardEntry> linkedBoardEntries(const QList<LinkableBoardEntry> &entries,
                                             const QSet<QString> &linkKeys,
                                             const std::function<bool(const QString &kind)> &shownUnderFilter,
                                             const QString &searchText);

} // namespace vuvodozu
