#include "store/TeamAssignments.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// "Team" is shared with the user as an editor, "Shared" only as a viewer,
// "Home" is not shared. The move task belongs to "Team" by its folder's
// list alone; the loose task and the plain event belong to no folder.
const char *const kSections = R"({
    "vuvodozu": [
        {"id": "mf-team", "name": "Team", "category": "work", "taskIds": ["t-list"]},
        {"id": "mf-view", "name": "Shared", "category": "work", "taskIds": []},
        {"id": "mf-home", "name": "Home", "category": "personal", "taskIds": ["t-home"]}],
    "tasks": [
        {"id": "t-list", "title": "Move", "category": "work", "status": "todo",
         "assignees": [{"name": "Dana", "contactId": "c-1"},
                       {"name": "Petra", "source": "team", "memberId": "m-2"}]},
        {"id": "t-own", "title": "Pack", "category": "work", "status": "todo", "marfoldId": "mf-view"},
        {"id": "t-home", "title": "Paint", "category": "personal", "status": "todo"},
        {"id": "t-loose", "title": "Call", "category": "personal", "status": "todo"}],
    "events": [
        {"id": "ev-team", "title": "Planning", "startsAt": "2024-03-06T11:00:00Z", "marfoldId": "mf-team"},
        {"id": "ev-plain", "title": "Lunch", "startsAt": "2024-03-06T12:00:00Z"}]})";

TeamMember member(const QString &id, const QString &name, TeamAcceptance acceptance, bool isMe = false)
{
    TeamMember member;
    member.id = id;
    member.name = name;
    member.email = name.toLower() + u"@example.org"_s;
    member.acceptance = acceptance;
    member.isMe = isMe;
    return member;
}

const QList<TeamMember> kMembers{
    member(u"m-1"_s, u"Me"_s, TeamAcceptance::accepted, true),
    member(u"m-2"_s, u"Petra"_s, TeamAcceptance::accepted),
    member(u"m-3"_s, u"Olga"_s, TeamAcceptance::pending),
    member(u"m-4"_s, u"Ivan"_s, TeamAcceptance::removed),
};

TeamFolder folderState(const QString &marfoldId)
{
    if (marfoldId == u"mf-team")
        return TeamFolder{marfoldId, CloudShareStatus::shared, TeamRole::editor, kMembers};
    if (marfoldId == u"mf-view")
        return TeamFolder{marfoldId, CloudShareStatus::shared, TeamRole::viewer, kMembers};
    return TeamFolder{marfoldId, CloudShareStatus::notShared, TeamRole::owner, {}};
}

TaskAssignee teamAssignee(const QString &memberId, const QString &name)
{
    TaskAssignee assignee;
    assignee.name = name;
    assignee.source = u"team"_s;
    assignee.memberId = memberId;
    return assignee;
}

TaskAssignee contact(const QString &contactId, const QString &name)
{
    TaskAssignee assignee;
    assignee.name = name;
    assignee.contactId = contactId;
    return assignee;
}

TaskAssignee localMe()
{
    TaskAssignee assignee;
    assignee.name = u"Me"_s;
    assignee.me = true;
    return assignee;
}

class TeamAssignmentsTest : public test::StoreFixture
{
protected:
    TeamAssignmentsTest() : test::StoreFixture(kSections) {}

    const TeamFolderLookup folders = folderState;

    QJsonValue assignees(const QString &list, const QString &id) const
    {
        return record(list, id).value(u"assignees"_s);
    }
};

// ---- Which folder -------------------------------------------------------------------

TEST_F(TeamAssignmentsTest, itemsBelongToTheirOwnFolderOrToTheFolderThatListsThem)
{
    EXPECT_EQ(Team::marfoldOfTask(u"t-list"_s, store()), u"mf-team"_s);
    EXPECT_EQ(Team::marfoldOfTask(u"t-own"_s, store()), u"mf-view"_s);
    EXPECT_EQ(Team::marfoldOfTask(u"t-loose"_s, store()), std::nullopt);
    EXPECT_EQ(Team::marfoldOfTask(u"t-missing"_s, store()), std::nullopt);
    EXPECT_EQ(Team::marfoldOfEvent(u"ev-team"_s, store()), u"mf-team"_s);
    EXPECT_EQ(Team::marfoldOfEvent(u"ev-plain"_s, store()), std::nullopt);
}

// ---- Refusals -----------------------------------------------------------------------

TEST_F(TeamAssignmentsTest, assignmentRefusals)
{
    const TaskAssignee dana = contact(u"c-1"_s, u"Dana"_s);
    const TaskAssignee petra = teamAssignee(u"m-2"_s, u"Petra"_s);
    struct Row
    {
        const char *name;
        QString taskId;
        QList<TaskAssignee> assignees;
        std::optional<QString> refusal;
    };
    const std::vector<Row> rows{
        {"a pending member added", u"t-list"_s, {dana, petra, teamAssignee(u"m-3"_s, u"Olga"_s)}, std::nullopt},
        {"existing contact and member kept", u"t-list"_s, {petra, dana}, std::nullopt},
        {"someone removed by an editor", u"t-list"_s, {petra}, std::nullopt},
        {"a removed member added", u"t-list"_s, {dana, petra, teamAssignee(u"m-4"_s, u"Ivan"_s)},
         Team::kNotMemberRefusal},
        {"an unknown member added", u"t-list"_s, {teamAssignee(u"m-9"_s, u"Stranger"_s)}, Team::kNotMemberRefusal},
        {"a new contact added", u"t-list"_s, {dana, petra, contact(u"c-2"_s, u"Karel"_s)}, Team::kNotMemberRefusal},
        {"a team entry without member id", u"t-list"_s,
         {[] {
             TaskAssignee nobody;
             nobody.name = u"Nobody"_s;
             nobody.source = u"team"_s;
             return nobody;
         }()},
         Team::kNotMemberRefusal},
        {"a viewer adding a member", u"t-own"_s, {petra}, Team::kViewerRefusal},
        {"a viewer removing everyone", u"t-own"_s, {}, Team::kViewerRefusal},
        {"a folder that is not shared", u"t-home"_s, {contact(u"c-2"_s, u"Karel"_s)}, std::nullopt},
        {"a task in no folder", u"t-loose"_s, {contact(u"c-2"_s, u"Karel"_s)}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Team::assignmentRefusal(row.taskId, row.assignees, store(), folders), row.refusal);
    }
}

TEST_F(TeamAssignmentsTest, withoutSharingStatesNothingIsRefused)
{
    EXPECT_EQ(Team::assignmentRefusal(u"t-own"_s, {contact(u"c-2"_s, u"Karel"_s)}, store(), {}), std::nullopt);
    EXPECT_EQ(Team::myAssignee(u"t-own"_s, store(), {}), std::nullopt);
}

// ---- The user's own entry and current members -----------------------------------------

TEST_F(TeamAssignmentsTest, myAssigneeIsTheMemberMarkedAsTheUser)
{
    TaskAssignee expected = teamAssignee(u"m-1"_s, u"Me"_s);
    expected.email = u"me@example.org"_s;
    EXPECT_EQ(Team::myAssignee(u"t-list"_s, store(), folders), expected);
    EXPECT_EQ(Team::myAssignee(u"t-home"_s, store(), folders), std::nullopt);
    EXPECT_EQ(Team::myAssignee(u"t-loose"_s, store(), folders), std::nullopt);
}

TEST(TeamMembers, whoMayBeAssigned)
{
    struct Row
    {
        const char *name;
        QString memberId;
        CloudShareStatus status;
        TeamRole role;
        bool current;
    };
    const std::vector<Row> rows{
        {"accepted", u"m-2"_s, CloudShareStatus::shared, TeamRole::editor, true},
        {"pending", u"m-3"_s, CloudShareStatus::shared, TeamRole::owner, true},
        {"removed", u"m-4"_s, CloudShareStatus::shared, TeamRole::owner, false},
        {"unknown id", u"m-9"_s, CloudShareStatus::shared, TeamRole::owner, false},
        {"asked by a viewer", u"m-2"_s, CloudShareStatus::shared, TeamRole::viewer, false},
        {"asked by a viewer after the share ended", u"m-2"_s, CloudShareStatus::ended, TeamRole::viewer, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Team::isCurrentMember(row.memberId, TeamFolder{u"mf"_s, row.status, row.role, kMembers}),
                  row.current);
    }
}

// ---- Assigning members --------------------------------------------------------------------

TEST_F(TeamAssignmentsTest, assigningAndUnassigningAMemberOnATaskKeepsTheOthers)
{
    const QJsonObject before = records();
    const TeamMember olga = kMembers.at(2);
    ASSERT_TRUE(Team::setMember(olga, Team::MemberChange::assign, u"tasks"_s, u"t-list"_s, store(), folders));
    QJsonArray expected = assignees(u"tasks"_s, u"t-list"_s).toArray();
    EXPECT_EQ(expected.size(), 3);
    EXPECT_EQ(expected.last().toObject(), Team::memberAssignee(olga).toJson());
    EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), u"Move: assigned to Dana, Petra, Olga"_s);

    ASSERT_TRUE(Team::setMember(olga, Team::MemberChange::unassign, u"tasks"_s, u"t-list"_s, store(), folders));
    EXPECT_EQ(records(), before);
}

TEST_F(TeamAssignmentsTest, assigningAMemberOnAnEventUndoes)
{
    const QJsonObject before = records();
    ASSERT_TRUE(Team::setMember(kMembers.at(1), Team::MemberChange::assign, u"events"_s, u"ev-team"_s, store(),
                                folders));
    EXPECT_EQ(assignees(u"events"_s, u"ev-team"_s),
              QJsonValue(QJsonArray{Team::memberAssignee(kMembers.at(1)).toJson()}));
    ASSERT_EQ(store().undoAuditEntry(newestEntry().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(TeamAssignmentsTest, memberChangesThatMayNotHappenWriteNothing)
{
    struct Row
    {
        const char *name;
        TeamMember member;
        Team::MemberChange change;
        QString kind;
        QString itemId;
    };
    const auto assign = Team::MemberChange::assign;
    const std::vector<Row> rows{
        {"a removed member", kMembers.at(3), assign, u"tasks"_s, u"t-list"_s},
        {"a viewer's folder", kMembers.at(2), assign, u"tasks"_s, u"t-own"_s},
        {"a viewer unassigning", kMembers.at(1), Team::MemberChange::unassign, u"tasks"_s, u"t-own"_s},
        {"a folder that is not shared", kMembers.at(2), assign, u"tasks"_s, u"t-home"_s},
        {"a task in no folder", kMembers.at(2), assign, u"tasks"_s, u"t-loose"_s},
        {"an event in no folder", kMembers.at(2), assign, u"events"_s, u"ev-plain"_s},
        {"another kind of item", kMembers.at(2), assign, u"mail"_s, u"t-list"_s},
        {"a task that is gone", kMembers.at(2), assign, u"tasks"_s, u"t-missing"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_FALSE(Team::setMember(row.member, row.change, row.kind, row.itemId, store(), folders));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(TeamAssignmentsTest, aFolderTheEditGateRefusesKeepsItsAssignees)
{
    store().setEditGate([](const QString &) -> std::optional<QString> { return Store::kViewOnlyRefusal; });
    const QJsonObject before = data();
    EXPECT_FALSE(Team::setMember(kMembers.at(2), Team::MemberChange::assign, u"tasks"_s, u"t-list"_s, store(), folders));
    EXPECT_FALSE(
        Team::setMember(kMembers.at(2), Team::MemberChange::assign, u"events"_s, u"ev-team"_s, store(), folders));
    EXPECT_EQ(data(), before);
}

// ---- People filters ---------------------------------------------------------------------

TEST_F(TeamAssignmentsTest, peopleFiltersAreStoredPerFolderAndScreen)
{
    struct Row
    {
        const char *name;
        PeopleFilter filter;
        QJsonValue scope;  // undefined: absent
        QJsonValue people; // undefined: absent
    };
    const std::vector<Row> rows{
        {"only me", PeopleFilter::onlyMe(), u"mine"_s, QJsonValue::Undefined},
        {"people", PeopleFilter::people({u"m-3"_s, u"m-2"_s}), u"people"_s, QJsonArray{u"m-2"_s, u"m-3"_s}},
        {"everyone", PeopleFilter::everyone(), QJsonValue::Undefined, QJsonValue::Undefined},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PeopleFilter::write(row.filter, u"mf-team"_s, TeamScreen::events, store());
        const QJsonObject team = store().settings().value(u"team"_s).toObject().value(u"mf-team"_s).toObject();
        EXPECT_EQ(team.value(u"scope"_s).toObject().value(u"events"_s), row.scope);
        EXPECT_EQ(team.value(u"people"_s).toObject().value(u"events"_s), row.people);
        EXPECT_EQ(PeopleFilter::read(u"mf-team"_s, TeamScreen::events, store()), row.filter);
        EXPECT_EQ(PeopleFilter::read(u"mf-team"_s, TeamScreen::tasks, store()), PeopleFilter::everyone());
    }
}

TEST_F(TeamAssignmentsTest, storedFiltersAreReadLeniently)
{
    struct Row
    {
        const char *name;
        QJsonValue scope;
        QJsonValue people;
        PeopleFilter filter;
    };
    const std::vector<Row> rows{
        {"people with blanks and non-texts", u"people"_s, QJsonArray{u"m-2"_s, u""_s, 7, u"m-2"_s},
         PeopleFilter::people({u"m-2"_s})},
        {"people without ids", u"people"_s, QJsonArray{u""_s}, PeopleFilter::everyone()},
        {"people without a list", u"people"_s, QJsonValue::Null, PeopleFilter::everyone()},
        {"an unknown mode", u"team"_s, QJsonArray{u"m-2"_s}, PeopleFilter::everyone()},
        {"a mode that is no text", 1, QJsonValue::Null, PeopleFilter::everyone()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store().setSetting(Team::scopePath(u"mf-team"_s, TeamScreen::sources), row.scope);
        store().setSetting(Team::peoplePath(u"mf-team"_s, TeamScreen::sources), row.people);
        EXPECT_EQ(PeopleFilter::read(u"mf-team"_s, TeamScreen::sources, store()), row.filter);
    }
}

TEST_F(TeamAssignmentsTest, togglingTheOnlyIdOutClearsBothStoredValues)
{
    PeopleFilter::write(PeopleFilter::people({u"m-2"_s}), u"mf-team"_s, TeamScreen::statistics, store());
    const auto toggled = PeopleFilter::toggle(u"m-2"_s, {u"m-2"_s});
    EXPECT_EQ(toggled, std::nullopt);
    PeopleFilter::write(PeopleFilter::people(toggled.value_or(QSet<QString>())), u"mf-team"_s,
                        TeamScreen::statistics, store());
    EXPECT_EQ(store().setting(Team::scopePath(u"mf-team"_s, TeamScreen::statistics)), std::nullopt);
    EXPECT_EQ(store().setting(Team::peoplePath(u"mf-team"_s, TeamScreen::statistics)), std::nullopt);
}

TEST(PeopleFilters, toggleAddsOrRemovesAnId)
{
    EXPECT_EQ(PeopleFilter::toggle(u"m-3"_s, {u"m-2"_s}), (QSet<QString>{u"m-2"_s, u"m-3"_s}));
    EXPECT_EQ(PeopleFilter::toggle(u"m-3"_s, {u"m-2"_s, u"m-3"_s}), (QSet<QString>{u"m-2"_s}));
    EXPECT_EQ(PeopleFilter::toggle(u"m-3"_s, {}), (QSet<QString>{u"m-3"_s}));
}

TEST(PeopleFilters, labels)
{
    struct Row
    {
        const char *name;
        PeopleFilter filter;
        QString label;
    };
    const std::vector<Row> rows{
        {"everyone", PeopleFilter::everyone(), u"Everyone"_s},
        {"only me", PeopleFilter::onlyMe(), u"Only Me"_s},
        {"one member", PeopleFilter::people({u"m-3"_s}), u"Olga"_s},
        {"two ids, one a member", PeopleFilter::people({u"m-3"_s, u"gone"_s}), u"Olga"_s},
        {"two ids, no member", PeopleFilter::people({u"gone-1"_s, u"gone-2"_s}), u"2 People"_s},
        {"three members", PeopleFilter::people({u"m-1"_s, u"m-2"_s, u"m-3"_s}), u"3 People"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PeopleFilter::label(row.filter, kMembers), row.label);
    }
}

TEST(PeopleFilters, whichItemsAreShown)
{
    const TaskAssignee petra = teamAssignee(u"m-2"_s, u"Petra"_s);
    const TaskAssignee myMember = teamAssignee(u"m-1"_s, u"Me"_s);
    TaskAssignee copiedMe = teamAssignee(u"m-3"_s, u"Olga"_s);
    copiedMe.me = true; // another member's device marked its own entry
    const std::optional<QString> me = u"m-1"_s;
    struct Row
    {
        const char *name;
        QList<TaskAssignee> assignees;
        std::optional<QString> myMemberId;
        PeopleFilter filter;
        bool shown;
    };
    const std::vector<Row> rows{
        {"everyone, nobody assigned", {}, me, PeopleFilter::everyone(), true},
        {"only me, my member entry", {petra, myMember}, me, PeopleFilter::onlyMe(), true},
        {"only me, a local me entry", {localMe()}, std::nullopt, PeopleFilter::onlyMe(), true},
        {"only me, someone else", {petra}, me, PeopleFilter::onlyMe(), false},
        {"only me, a team entry marked me", {copiedMe}, me, PeopleFilter::onlyMe(), false},
        {"only me, no member id", {myMember}, std::nullopt, PeopleFilter::onlyMe(), false},
        {"people, one of them", {petra}, me, PeopleFilter::people({u"m-2"_s, u"m-3"_s}), true},
        {"people, none of them", {petra}, me, PeopleFilter::people({u"m-3"_s}), false},
        {"people holding me, a local me entry", {localMe()}, me, PeopleFilter::people({u"m-1"_s}), true},
        {"people without me, a local me entry", {localMe()}, me, PeopleFilter::people({u"m-2"_s}), false},
        {"people, a contact", {contact(u"c-1"_s, u"Dana"_s)}, me, PeopleFilter::people({u"m-2"_s}), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PeopleFilter::matches(row.assignees, row.myMemberId, row.filter), row.shown);
    }
}

} // namespace
} // namespace vuvodozu
