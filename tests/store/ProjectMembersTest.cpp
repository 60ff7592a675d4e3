#include "store/ProjectMembers.h"

#include "store/Store.h"
#include "store/WorkspaceItem.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);
const QString kNowText = u"2024-03-05T12:00:00Z"_s;

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "work", "taskIds": []},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": []}
  ],
  "projects": [
    {"id": "project-a", "marfoldId": "m-home", "name": "Garden",
     "members": [{"memberId": "u1", "name": "Ann"}, "odd", {"memberId": "u2", "name": "Bo"},
                 {"memberId": "u1", "name": "Ann again"}],
     "links": [{"id": "plink-old", "kind": "file", "marfoldId": "m-home", "itemId": "page-1", "title": "Plan",
                "itemKind": "page"}],
     "milestones": [{"id": "ms-old", "title": "Seeds", "dueAt": "2024-04-01"}, {"title": "no id"}]},
    {"id": "project-bare", "marfoldId": "m-home", "members": "broken"},
    {"id": "project-shared", "marfoldId": "m-shared", "name": "Shared work",
     "members": [{"memberId": "u1", "name": "Ann"}], "links": [],
     "milestones": [{"id": "ms-shared", "title": "Launch", "dueAt": "2024-05-01"}]}
  ]
})";

using Edit = std::function<ProjectEditResult(Store &)>;

class ProjectMembersTest : public test::StoreFixture
{
protected:
    ProjectMembersTest() : test::StoreFixture(kSections, kNow, u"m-shared"_s) {}

    QJsonObject project(const QString &id = u"project-a"_s) const { return record(u"projects"_s, id); }
    void expectUndoRestores(const QJsonObject &before)
    {
        const QString entryId = newestEntry().value(u"id"_s).toString();
        EXPECT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
    static WorkspaceItem item(const QString &id, const QString &kind, const QString &title)
    {
        WorkspaceItem made;
        made.id = id;
        made.kind = kind;
        made.title = title;
        return made;
    }
};

TEST_F(ProjectMembersTest, eachEditWritesItsListRecordsOneEntryAndUndoes)
{
    struct Row
    {
        const char *name;
        Edit edit;
        QString key;
        QJsonValue expected;
        QString summary;
    };
    const QList<Row> rows = {
        {"adding a member with e-mail and aliases",
         [](Store &s) {
             return setProjectMember(s, u"project-a"_s, {u"u3"_s, u"Cy"_s, u"cy@x.org"_s, {u"C"_s}}, true);
         },
         u"members"_s,
         test::parseJson(R"([{"memberId": "u1", "name": "Ann"}, "odd", {"memberId": "u2", "name": "Bo"},
                             {"memberId": "u1", "name": "Ann again"},
                             {"memberId": "u3", "name": "Cy", "email": "cy@x.org", "aliases": ["C"]}])"),
         u"Garden: added Cy"_s},
        {"a member without e-mail or aliases keeps only id and name",
         [](Store &s) { return setProjectMember(s, u"project-a"_s, {u"u4"_s, u"Di"_s, QString(), {}}, true); },
         u"members"_s,
         test::parseJson(R"([{"memberId": "u1", "name": "Ann"}, "odd", {"memberId": "u2", "name": "Bo"},
                             {"memberId": "u1", "name": "Ann again"}, {"memberId": "u4", "name": "Di"}])"),
         u"Garden: added Di"_s},
        {"removing a member takes out every entry with that id",
         [](Store &s) { return setProjectMember(s, u"project-a"_s, {u"u1"_s, u"Ann"_s, QString(), {}}, false); },
         u"members"_s, test::parseJson(R"(["odd", {"memberId": "u2", "name": "Bo"}])"), u"Garden: removed Ann"_s},
        {"a malformed member list counts as empty",
         [](Store &s) { return setProjectMember(s, u"project-bare"_s, {u"u1"_s, u"Ann"_s, QString(), {}}, true); },
         u"members"_s, test::parseJson(R"([{"memberId": "u1", "name": "Ann"}])"), u"Project: added Ann"_s},
        {"removing a link", [](Store &s) { return removeProjectLink(s, u"project-a"_s, u"plink-old"_s); },
         u"links"_s, QJsonArray(), u"Garden: removed a link"_s},
        {"removing a milestone keeps entries without an id",
         [](Store &s) { return removeMilestone(s, u"project-a"_s, u"ms-old"_s); }, u"milestones"_s,
         test::parseJson(R"([{"title": "no id"}])"), u"Garden: removed a milestone"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const QString projectId = row.summary.startsWith(u"Project") ? u"project-bare"_s : u"project-a"_s;
        const QJsonValue oldList = project(projectId).value(row.key);
        EXPECT_EQ(row.edit(*m_store), ProjectEditResult(true));
        EXPECT_EQ(project(projectId).value(row.key), row.expected);
        EXPECT_EQ(project(projectId).value(u"updatedAt"_s), QJsonValue(kNowText));
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(row.summary));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s),
                  QJsonValue(QJsonObject{{row.key, oldList}, {u"updatedAt"_s, QJsonValue::Null}}));
        expectUndoRestores(before);
    }
}

TEST_F(ProjectMembersTest, editsWithNothingToDoRecordNothing)
{
    const WorkspaceItem plan = item(u"page-1"_s, u"page"_s, u"Plan"_s);
    const QList<QPair<const char *, Edit>> rows = {
        {"a member already listed, under another name",
         [](Store &s) { return setProjectMember(s, u"project-a"_s, {u"u2"_s, u"Robert"_s, QString(), {}}, true); }},
        {"removing a member who is not listed",
         [](Store &s) { return setProjectMember(s, u"project-a"_s, {u"u9"_s, u"Zed"_s, QString(), {}}, false); }},
        {"an item linked already, whatever the link's kind",
         [plan](Store &s) { return linkItemToProject(s, u"project-a"_s, u"m-home"_s, plan); }},
        {"an unknown link", [](Store &s) { return removeProjectLink(s, u"project-a"_s, u"plink-none"_s); }},
        {"an unknown milestone", [](Store &s) { return removeMilestone(s, u"project-a"_s, u"ms-none"_s); }},
        {"a missing project",
         [](Store &s) { return setProjectMember(s, u"project-none"_s, {u"u3"_s, u"Cy"_s, QString(), {}}, true); }},
    };
    const QJsonObject before = data();
    for (const auto &[name, edit] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(edit(*m_store), ProjectEditResult(false));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(ProjectMembersTest, linkingKeepsTheItemAsItWasAndTellsFoldersApart)
{
    const QJsonObject before = records();
    EXPECT_EQ(linkItemToProject(*m_store, u"project-a"_s, u"m-shared"_s, item(u"page-1"_s, u"page"_s, u"Budget"_s)),
              ProjectEditResult(true));
    const QJsonArray links = project().value(u"links"_s).toArray();
    ASSERT_EQ(links.size(), 2);
    QJsonObject added = links.at(1).toObject();
    EXPECT_TRUE(added.value(u"id"_s).toString().startsWith(u"plink-"));
    EXPECT_EQ(added.value(u"id"_s).toString().size(), 14);
    added.remove(u"id"_s);
    EXPECT_EQ(added, test::parseObject(R"({"kind": "workspace", "marfoldId": "m-shared", "itemId": "page-1",
                                           "title": "Budget", "itemKind": "page"})"));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Garden: linked Budget"_s));
    EXPECT_EQ(newestEntry().value(u"target"_s).toObject().value(u"kind"_s), QJsonValue(u"project"_s));
    expectUndoRestores(before);
}

TEST_F(ProjectMembersTest, milestonesStoreACleanTitleAndTheLocalDay)
{
    struct Row
    {
        const char *name;
        QString title;
        QString stored;
    };
    const QList<Row> rows = {
        {"blank title", u" \n\t "_s, u"Milestone"_s},
        {"long title", u"  "_s + QString(130, u'm'), QString(120, u'm')},
        {"plain title", u" Harvest\n"_s, u"Harvest"_s},
    };
    // Late in the evening local time, when many offsets already reach the next day in UTC.
    const QDateTime lateEvening(QDate(2024, 6, 30), QTime(23, 30));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const ProjectWriteResult result = addMilestone(*m_store, u"project-a"_s, row.title, lateEvening);
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value());
        const QString id = **result;
        EXPECT_TRUE(id.startsWith(u"ms-"));
        const QJsonArray milestones = project().value(u"milestones"_s).toArray();
        EXPECT_EQ(milestones.last(),
                  QJsonValue(QJsonObject{{u"id"_s, id}, {u"title"_s, row.stored}, {u"dueAt"_s, u"2024-06-30"_s}}));
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Garden: milestone "_s + row.stored));
        expectUndoRestores(before);
    }
}

TEST_F(ProjectMembersTest, addMilestoneGivesNoIdWhenNothingWasWritten)
{
    const QJsonObject before = data();
    EXPECT_EQ(addMilestone(*m_store, u"project-none"_s, u"Harvest"_s, kNow), ProjectWriteResult(std::nullopt));
    EXPECT_EQ(data(), before);

    // A closed store holds no document any more; it must not hand out an id.
    m_store->close();
    EXPECT_EQ(addMilestone(*m_store, u"project-a"_s, u"Harvest"_s, kNow), ProjectWriteResult(std::nullopt));
}

TEST_F(ProjectMembersTest, aViewOnlyFolderRefusesEveryWriter)
{
    const QList<QPair<const char *, Edit>> rows = {
        {"adding a member",
         [](Store &s) { return setProjectMember(s, u"project-shared"_s, {u"u3"_s, u"Cy"_s, QString(), {}}, true); }},
        {"removing a member",
         [](Store &s) { return setProjectMember(s, u"project-shared"_s, {u"u1"_s, u"Ann"_s, QString(), {}}, false); }},
        {"linking an item",
         [this](Store &s) {
             return linkItemToProject(s, u"project-shared"_s, u"m-home"_s, item(u"page-2"_s, u"page"_s, u"Notes"_s));
         }},
        {"removing a milestone", [](Store &s) { return removeMilestone(s, u"project-shared"_s, u"ms-shared"_s); }},
    };
    const QJsonObject before = data();
    for (const auto &[name, edit] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(edit(*m_store), ProjectEditResult(std::unexpected(Store::kViewOnlyRefusal)));
        EXPECT_EQ(data(), before);
    }
    EXPECT_EQ(addMilestone(*m_store, u"project-shared"_s, u"Later"_s, kNow),
              ProjectWriteResult(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(data(), before);
}

TEST(ProjectListEntries, removingByIdKeepsOrderAndIgnoresAMalformedList)
{
    QJsonObject project = test::parseObject(R"({"links": [{"id": "a"}, {"id": "b"}, {"id": 7}, "x", {"id": "a"}],
                                                "milestones": "broken"})");
    EXPECT_TRUE(removeProjectListEntry(project, u"a"_s, u"links"_s));
    EXPECT_EQ(project.value(u"links"_s), test::parseJson(R"([{"id": "b"}, {"id": 7}, "x"])"));
    EXPECT_FALSE(removeProjectListEntry(project, u"a"_s, u"links"_s));
    EXPECT_FALSE(removeProjectListEntry(project, u"a"_s, u"milestones"_s));
    EXPECT_EQ(project.value(u"milestones"_s), QJsonValue(u"broken"_s));
}

} // namespace
} // namespace vuvodozu
