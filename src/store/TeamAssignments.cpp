#include "store/TeamAssignments.h"

#include "store/PeopleAssigned.h"
#include "store/Store.h"
#include "store/TaskStages.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTeam = u"team"_s;

bool isTeamAssignee(const TaskAssignee &assignee)
{
    return assignee.source == u"team"_s && assignee.memberId;
}

// Without a lookup nothing is shared.
TeamFolder folderFor(const std::optional<QString> &marfoldId, const TeamFolderLookup &folders)
{
    if (!marfoldId)
        return {};
    if (!folders)
        return TeamFolder{*marfoldId, CloudShareStatus::notShared, TeamRole::owner, {}};
    return folders(*marfoldId);
}

const TeamMember *memberWithId(const TeamFolder &folder, const QString &memberId)
{
    const auto found = std::find_if(folder.members.cbegin(), folder.members.cend(),
                                    [&](const TeamMember &member) { return member.id == memberId; });
    return found == folder.members.cend() ? nullptr : &*found;
}

bool mayBeAdded(const TaskAssignee &assignee, const TeamFolder &folder)
{
    if (!isTeamAssignee(assignee))
        return false;
    const TeamMember *member = memberWithId(folder, *assignee.memberId);
    return member && member->acceptance != TeamAcceptance::removed;
}

// The assignees as they would be after the change; none when they would not change.
std::optional<QList<TaskAssignee>> changedAssignees(const QList<TaskAssignee> &current, const TeamMember &member,
                                                    Team::MemberChange change)
{
    const auto isMember = [&](const TaskAssignee &assignee) {
        return isTeamAssignee(assignee) && *assignee.memberId == member.id;
    };
    QList<TaskAssignee> changed = current;
    switch (change) {
    case Team::MemberChange::assign:
        if (std::any_of(current.cbegin(), current.cend(), isMember))
            return std::nullopt;
        changed.append(Team::memberAssignee(member));
        return changed;
    case Team::MemberChange::unassign:
        if (changed.removeIf(isMember) == 0)
            return std::nullopt;
        return changed;
    }
    return std::nullopt;
}

std::optional<CalendarEvent> eventWithId(const QString &eventId, const Store &store)
{
    const auto &state = store.state();
    if (!state || !state->data.events || eventId.isEmpty())
        return std::nullopt;
    for (const CalendarEvent &event : *state->data.events) {
        if (event.id == eventId)
            return event;
    }
    return std::nullopt;
}

} // namespace

QString teamScreenWord(TeamScreen screen)
{
    switch (screen) {
    case TeamScreen::tasks:
        return u"tasks"_s;
    case TeamScreen::events:
        return u"events"_s;
    case TeamScreen::sources:
        return u"sources"_s;
    case TeamScreen::statistics:
        return u"statistics"_s;
    case TeamScreen::communication:
        return u"communication"_s;
    }
    return u"tasks"_s;
}

namespace Team {

QStringList scopePath(const QString &marfoldId, TeamScreen screen)
{
    return {kTeam, marfoldId, u"scope"_s, teamScreenWord(screen)};
}

QStringList peoplePath(const QString &marfoldId, TeamScreen screen)
{
    return {kTeam, marfoldId, u"people"_s, teamScreenWord(screen)};
}

std::optional<QString> marfoldOfTask(const QString &taskId, const Store &store)
{
    const auto task = store.task(taskId);
    if (task && task->marfoldId)
        return task->marfoldId;
    for (const Marfold &marfold : store.vuvodozu()) {
        if (marfold.taskIds.contains(taskId))
            return marfold.id;
    }
    return std::nullopt;
}

std::optional<QString> marfoldOfEvent(const QString &eventId, const Store &store)
{
    const auto event = eventWithId(eventId, store);
    return event ? event->marfoldId : std::nullopt;
}

std::optional<QString> assignmentRefusal(const QString &taskId, const QList<TaskAssignee> &assignees,
                                         const Store &store, const TeamFolderLookup &folders)
{
    const TeamFolder folder = folderFor(marfoldOfTask(taskId, store), folders);
    if (folder.status != CloudShareStatus::shared)
        return std::nullopt;
    if (folder.role == TeamRole::viewer)
        return kViewerRefusal;

    const auto task = store.task(taskId);
    QSet<QString> currentKeys;
    for (const TaskAssignee &assignee : task ? task->assignees.value_or(QList<TaskAssignee>()) : QList<TaskAssignee>())
        currentKeys.insert(assignee.identityKey());
    for (const TaskAssignee &assignee : assignees) {
        if (!currentKeys.contains(assignee.identityKey()) && !mayBeAdded(assignee, folder))
            return kNotMemberRefusal;
    }
    return std::nullopt;
}

TaskAssignee memberAssignee(const TeamMember &member)
{
    TaskAssignee assignee;
    assignee.name = member.name;
    assignee.email = member.email;
    assignee.source = u"team"_s;
    assignee.memberId = member.id;
    return assignee;
}

std::optional<TaskAssignee> myAssignee(const QString &taskId, const Store &store, const TeamFolderLookup &folders)
{
    const TeamFolder folder = folderFor(marfoldOfTask(taskId, store), folders);
    if (folder.status != CloudShareStatus::shared)
        return std::nullopt;
    const auto me = std::find_if(folder.members.cbegin(), folder.members.cend(),
                                 [](const TeamMember &member) { return member.isMe; });
    if (me == folder.members.cend())
        return std::nullopt;
    return memberAssignee(*me);
}

bool isCurrentMember(const QString &memberId, const TeamFolder &folder)
{
    if (folder.role == TeamRole::viewer && folder.status != CloudShareStatus::ended)
        return false;
    const TeamMember *member = memberWithId(folder, memberId);
    return member && member->acceptance != TeamAcceptance::removed;
}

bool setMember(const TeamMember &member, MemberChange change, const QString &itemKind, const QString &itemId,
               Store &store, const TeamFolderLookup &folders)
{
    const bool isTask = itemKind == u"tasks";
    if (!isTask && itemKind != u"events")
        return false;
    const auto marfoldId = isTask ? marfoldOfTask(itemId, store) : marfoldOfEvent(itemId, store);
    if (!marfoldId)
        return false;
    const TeamFolder folder = folderFor(marfoldId, folders);
    if (folder.status != CloudShareStatus::shared || folder.role == TeamRole::viewer)
        return false;
    if (change == MemberChange::assign && !isCurrentMember(member.id, folder))
        return false;

    if (isTask) {
        const auto task = store.task(itemId);
        if (!task)
            return false;
        const auto changed = changedAssignees(task->assignees.value_or(QList<TaskAssignee>()), member, change);
        return !changed || setAssignees(store, itemId, *changed);
    }
    const auto event = eventWithId(itemId, store);
    if (!event)
        return false;
    const auto changed = changedAssignees(event->assignees.value_or(QList<TaskAssignee>()), member, change);
    return !changed || !setEventAssignees(store, itemId, *changed);
}

} // namespace Team

// ---- People filters ---------------------------------------------------------

PeopleFilter PeopleFilter::people(QSet<QString> ids)
{
    ids.remove(QString());
    if (ids.isEmpty())
        return everyone();
    return {Kind::people, std::move(ids)};
}

PeopleFilter PeopleFilter::read(const QString &marfoldId, TeamScreen screen, const Store &store)
{
    const QJsonValue mode = store.setting(Team::scopePath(marfoldId, screen)).value_or(QJsonValue());
    if (mode == QJsonValue(u"mine"_s))
        return onlyMe();
    if (mode != QJsonValue(u"people"_s))
        return everyone();
    QSet<QString> ids;
    const QJsonValue people = store.setting(Team::peoplePath(marfoldId, screen)).value_or(QJsonValue());
    for (const QJsonValue &id : people.toArray()) {
        if (id.isString() && !id.toString().isEmpty())
            ids.insert(id.toString());
    }
    return PeopleFilter::people(std::move(ids));
}

void PeopleFilter::write(const PeopleFilter &filter, const QString &marfoldId, TeamScreen screen, Store &store)
{
    std::optional<QJsonValue> people;
    std::optional<QJsonValue> mode;
    switch (filter.kind) {
    case Kind::everyone:
        break;
    case Kind::onlyMe:
        mode = QJsonValue(u"mine"_s);
        break;
    case Kind::people: {
        if (filter.ids.isEmpty())
            break;
        // Sorted, so the same set is always stored alike.
        QStringList ids(filter.ids.cbegin(), filter.ids.cend());
        ids.sort();
        people = QJsonValue(QJsonArray::fromStringList(ids));
        mode = QJsonValue(u"people"_s);
        break;
    }
    }
    store.setSetting(Team::peoplePath(marfoldId, screen), people);
    store.setSetting(Team::scopePath(marfoldId, screen), mode);
}

std::optional<QSet<QString>> PeopleFilter::toggle(const QString &memberId, const QSet<QString> &ids)
{
    QSet<QString> toggled = ids;
    if (!toggled.remove(memberId))
        toggled.insert(memberId);
    if (toggled.isEmpty())
        return std::nullopt;
    return toggled;
}

QString PeopleFilter::label(const PeopleFilter &filter, const QList<TeamMember> &members)
{
    switch (filter.kind) {
    case Kind::everyone:
        return u"Everyone"_s;
    case Kind::onlyMe:
        return u"Only Me"_s;
    case Kind::people:
        break;
    }
    const TeamMember *named = nullptr;
    int inSet = 0;
    for (const TeamMember &member : members) {
        if (!filter.ids.contains(member.id))
            continue;
        named = &member;
        ++inSet;
    }
    if (inSet == 1)
        return named->name;
    return QString::number(filter.ids.size()) + u" People"_s;
}

bool PeopleFilter::matches(const QList<TaskAssignee> &assignees, const std::optional<QString> &myMemberId,
                           const PeopleFilter &filter)
{
    if (filter.kind == Kind::everyone)
        return true;
    QSet<QString> memberIds;
    bool localMe = false;
    for (const TaskAssignee &assignee : assignees) {
        if (isTeamAssignee(assignee))
            memberIds.insert(*assignee.memberId);
        else if (assignee.source != u"team"_s && assignee.me == true)
            localMe = true;
    }
    const bool mineByMember = myMemberId && memberIds.contains(*myMemberId);
    if (filter.kind == Kind::onlyMe)
        return localMe || mineByMember;
    if (memberIds.intersects(filter.ids))
        return true;
    return myMemberId && filter.ids.contains(*myMemberId) && localMe;
}

} // namespace vuvodozu
