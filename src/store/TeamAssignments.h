#pragma once

// Assigning the members of a folder shared through iCloud to its tasks and
// events, and the people filters of the folder's team screens.
//
// The sharing state of a folder comes from the cloud share engine through a
// TeamFolderLookup; without one every folder counts as not shared, and then
// every assignment rule lets a change pass.
//
// A people filter is kept in the settings per folder and screen:
// ["team", folder, "scope", screen] holds "mine" or "people" (absent for
// everyone) and ["team", folder, "people", screen] the member ids.

#include "store/TaskParts.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

enum class CloudShareStatus { working, shared, ended, failed, notShared, unconfirmed };
enum class TeamRole { owner, editor, viewer };
enum class TeamAcceptance { pending, accepted, removed, unknown };

struct TeamMember
{
    QString id;
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    TeamRole role = TeamRole::editor;
    TeamAcceptance acceptance = TeamAcceptance::unknown;
    bool isMe = false;

    friend bool operator==(const TeamMember &, const TeamMember &) = default;
};

// One folder's sharing state as this Mac sees it.
struct TeamFolder
{
    QString marfoldId;
    CloudShareStatus status = CloudShareStatus::notShared;
    TeamRole role = TeamRole::owner; // the user's own role
    QList<TeamMember> members;

    friend bool operator==(const TeamFolder &, const TeamFolder &) = default;
};

using TeamFolderLookup = std::function<TeamFolder(const QString &marfoldId)>;

enum class TeamScreen { tasks, events, sources, statistics, communication };

// "tasks", "events", "sources", "statistics", "communication".
QString teamScreenWord(TeamScreen screen);

namespace Team {

inline const QString kViewerRefusal = QStringLiteral("You can view this folder; ask the owner for edit access.");
inline const QString kNotMemberRefusal = QStringLiteral("Only people who can open this shared folder can be assigned.");

// The settings paths of a screen's filter mode and of its people.
QStringList scopePath(const QString &marfoldId, TeamScreen screen);
QStringList peoplePath(const QString &marfoldId, TeamScreen screen);

// The task's "marfoldId", else the first folder whose "taskIds" lists it.
std::optional<QString> marfoldOfTask(const QString &taskId, const Store &store);
// The event's "marfoldId".
std::optional<QString> marfoldOfEvent(const QString &eventId, const Store &store);

// Whether the task may get these assignees. In a shared folder a viewer may
// change nobody, and everyone newly added must be a member who has not been
// removed from the share; people already assigned stay whoever they are.
[[nodiscard]] std::optional<QString> assignmentRefusal(const QString &taskId, const QList<TaskAssignee> &assignees,
                                                       const Store &store, const TeamFolderLookup &folders);

// The member as a task's assignee: name and e-mail, "source" "team".
TaskAssignee memberAssignee(const TeamMember &member);
// The user as a member of the task's shared folder; none outside one.
std::optional<TaskAssignee> myAssignee(const QString &taskId, const Store &store, const TeamFolderLookup &folders);

// Whether the member may be assigned: a member who was not removed, and
// never while the user only views a share that has not ended.
bool isCurrentMember(const QString &memberId, const TeamFolder &folder);

enum class MemberChange { assign, unassign };
// Assigns or unassigns a member on a task ("tasks") or an event ("events")
// of a shared folder the user may edit. False, with nothing written, for
// any other kind, an item in no shared folder, a viewer, a member who may
// not be assigned, or a write the store refuses.
bool setMember(const TeamMember &member, MemberChange change, const QString &itemKind, const QString &itemId,
               Store &store, const TeamFolderLookup &folders);

} // namespace Team

// Whose items a team screen shows.
struct PeopleFilter
{
    enum class Kind { everyone, onlyMe, people };
    Kind kind = Kind::everyone;
    QSet<QString> ids; // never empty for `people`; empty otherwise

    static PeopleFilter everyone() { return {}; }
    static PeopleFilter onlyMe() { return {Kind::onlyMe, {}}; }
    // An empty set is everyone.
    static PeopleFilter people(QSet<QString> ids);

    // A mode other than "mine" or "people", or "people" without any
    // non-empty id, reads as everyone.
    static PeopleFilter read(const QString &marfoldId, TeamScreen screen, const Store &store);
    // Stores the people (or clears them), then the mode (or clears it).
    static void write(const PeopleFilter &filter, const QString &marfoldId, TeamScreen screen, Store &store);

    // The set with the id added, or taken out; none once it is empty.
    static std::optional<QSet<QString>> toggle(const QString &memberId, const QSet<QString> &ids);

    // "Everyone", "Only Me", the one folder member's name the set names, or
    // "<n> People".
    static QString label(const PeopleFilter &filter, const QList<TeamMember> &members);

    // Whether an item with these assignees is shown. Team assignees count by
    // member id; a local "me" assignee counts as the user.
    static bool matches(const QList<TaskAssignee> &assignees, const std::optional<QString> &myMemberId,
                        const PeopleFilter &filter);

    friend bool operator==(const PeopleFilter &, const PeopleFilter &) = default;
};

} // namespace vuvodozu
