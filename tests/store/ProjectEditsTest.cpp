#include "store/ProjectEdits.h"

#include "model/TeamIdentity.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Noon in UTC is the same calendar day in nearly every zone.
const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);
const QString kNowText = u"2024-03-05T12:00:00Z"_s;

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "work", "taskIds": ["task-old"]},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": []}
  ],
  "tasks": [
    {"id": "task-old", "title": "Old", "category": "work", "status": "todo", "marfoldId": "m-home"}
  ],
  "projects": [
    {"id": "project-a", "marfoldId": "m-home", "name": "Garden", "summary": "Beds",
     "columns": [{"id": "col-todo", "name": "To Do"}, {"id": "col-doing", "name": "Doing"}, {"id": "col-done", "name": "Done"}],
     "members": [], "links": [], "milestones": [], "webVisible": true, "phase": "waiting"},
    {"id": "project-far", "marfoldId": "m-gone", "name": "Far", "columns": [{"id": "col-only", "name": "Done"}]},
    {"id": "project-shared", "marfoldId": "m-shared", "name": "Shared work", "columns": []}
  ]
})";

class ProjectEditsTest : public test::StoreFixture
{
protected:
    ProjectEditsTest() : test::StoreFixture(kSections, kNow, u"m-shared"_s) {}

    void TearDown() override { TeamIdentity::shared().setMemberId(std::nullopt); }

    void expectUndoRestores(const QJsonObject &before)
    {
        const QString entryId = newestEntry().value(u"id"_s).toString();
        EXPECT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
    static QString idOf(const ProjectWriteResult &result)
    {
        if (!result || !*result) {
            ADD_FAILURE() << "no id";
            return {};
        }
        return **result;
    }
};

// ---- New projects ---------------------------------------------------------------

TEST_F(ProjectEditsTest, createProjectWritesTheNewObjectAndUndoes)
{
    struct Row
    {
        const char *name;
        QString nameIn;
        QStringList columns;
        std::optional<QDateTime> due;
        QString expectedName;
        QStringList expectedColumns;
    };
    const QList<Row> rows = {
        {"blank name and no columns", u"  \n "_s, {}, std::nullopt, u"Untitled Project"_s, {u"To Do"_s}},
        {"long name is cut", QString(200, u'x'), {u"Next"_s, u"Done"_s}, test::utc(2024, 4, 1, 12),
         QString(120, u'x'), {u"Next"_s, u"Done"_s}},
    };
    TeamIdentity::shared().setMemberId(u"me"_s);
    const QList<ProjectMember> members = {{u"u1"_s, u"Ann"_s, QString(), {}}, {u"u2"_s, u"Bo"_s, u"bo@x.org"_s, {u"B"_s}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const QString id = idOf(createProject(*m_store, u"m-home"_s, row.nameIn, row.columns, members, row.due));
        EXPECT_TRUE(id.startsWith(u"project-"));
        const QJsonObject created = record(u"projects"_s, id);
        EXPECT_EQ(created.value(u"name"_s), QJsonValue(row.expectedName));
        QStringList columnNames;
        for (const QJsonValue &column : created.value(u"columns"_s).toArray()) {
            columnNames.append(column.toObject().value(u"name"_s).toString());
            EXPECT_TRUE(column.toObject().value(u"id"_s).toString().startsWith(u"col-"));
        }
        EXPECT_EQ(columnNames, row.expectedColumns);
        EXPECT_EQ(created.value(u"members"_s),
                  test::parseJson(R"([{"memberId": "u1", "name": "Ann"},
                                      {"memberId": "u2", "name": "Bo", "email": "bo@x.org", "aliases": ["B"]}])"));
        EXPECT_EQ(created.value(u"createdAt"_s), QJsonValue(kNowText));
        EXPECT_EQ(created.value(u"createdBy"_s), QJsonValue(u"me"_s));
        EXPECT_EQ(created.value(u"dueAt"_s), row.due ? QJsonValue(u"2024-04-01"_s) : QJsonValue(QJsonValue::Undefined));
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Added project: "_s + row.expectedName));
        expectUndoRestores(before);
    }
}

TEST_F(ProjectEditsTest, createProjectGivesNoIdWhenNothingWasWritten)
{
    const QJsonObject before = data();
    EXPECT_EQ(createProject(*m_store, u"m-shared"_s, u"Mine"_s, {}, {}, std::nullopt),
              ProjectWriteResult(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(data(), before);

    m_store->change([](QJsonObject &tree) {
        QJsonObject sections = tree.value(u"data"_s).toObject();
        sections.insert(u"projects"_s, u"broken"_s);
        tree.insert(u"data"_s, sections);
    });
    const QJsonObject broken = data();
    EXPECT_EQ(createProject(*m_store, u"m-home"_s, u"Mine"_s, {}, {}, std::nullopt),
              ProjectWriteResult(std::optional<QString>()));
    EXPECT_EQ(data(), broken);
}

// ---- Tasks in a project ---------------------------------------------------------

TEST_F(ProjectEditsTest, addProjectTaskPlacesTheTaskAndUndoes)
{
    struct Row
    {
        const char *name;
        std::function<void(ProjectTaskDraft &)> fill;
        QJsonObject expected; // keys that must hold these values
        QStringList absent;
    };
    const QList<Row> rows = {
        {"unknown column goes to the first open column",
         [](ProjectTaskDraft &d) { d.columnId = u"col-none"_s; },
         test::parseObject(R"({"status": "todo", "projectColumn": "col-todo", "category": "work",
                              "marfoldId": "m-home", "projectId": "project-a", "blockedBy": [],
                              "links": [], "origin": "manual", "priority": "normal", "hardDeadline": false})"),
         {u"completedAt"_s, u"assignees"_s, u"startAt"_s, u"dueAt"_s}},
        {"done column starts done",
         [](ProjectTaskDraft &d) { d.columnId = u"col-done"_s; },
         test::parseObject(R"({"status": "done", "projectColumn": "col-done", "completedAt": "2024-03-05T12:00:00Z"})"),
         {}},
        {"due before start is the start day; blockers once and sorted; team assignees",
         [](ProjectTaskDraft &d) {
             d.columnId = u"col-doing"_s;
             d.startAt = test::utc(2024, 3, 10, 12);
             d.dueAt = test::utc(2024, 3, 8, 12);
             d.blockedBy = {u"task-b"_s, u"task-a"_s, u"task-b"_s};
             d.assignees = {{u"u1"_s, u"Ann"_s, u"ann@x.org"_s, {}}, {u"u2"_s, u"Bo"_s, QString(), {}}};
         },
         test::parseObject(R"({"projectColumn": "col-doing", "startAt": "2024-03-10", "dueAt": "2024-03-10",
                              "blockedBy": ["task-a", "task-b"],
                              "assignees": [{"name": "Ann", "source": "team", "memberId": "u1", "email": "ann@x.org"},
                                            {"name": "Bo", "source": "team", "memberId": "u2"}]})"),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        ProjectTaskDraft draft{u"project-a"_s, u"  Dig beds  "_s, std::nullopt, {}, std::nullopt, std::nullopt, {}};
        row.fill(draft);
        const QString id = idOf(addProjectTask(*m_store, draft));
        const QJsonObject task = record(u"tasks"_s, id);
        EXPECT_EQ(task.value(u"title"_s), QJsonValue(u"Dig beds"_s));
        for (auto it = row.expected.begin(); it != row.expected.end(); ++it)
            EXPECT_EQ(task.value(it.key()), it.value()) << it.key().toStdString();
        for (const QString &key : row.absent)
            EXPECT_FALSE(task.contains(key)) << key.toStdString();
        EXPECT_TRUE(record(u"vuvodozu"_s, u"m-home"_s).value(u"taskIds"_s).toArray().contains(QJsonValue(id)));
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Added task: Dig beds"_s));
        EXPECT_EQ(newestEntry().value(u"detail"_s), QJsonValue(u"in Garden"_s));
        expectUndoRestores(before);
    }
}

TEST_F(ProjectEditsTest, addProjectTaskWithoutItsFolderIsPersonalWithoutReferences)
{
    const QString id = idOf(addProjectTask(*m_store, {u"project-far"_s, u"Trip"_s, {}, {}, {}, {}, {}}));
    const QJsonObject task = record(u"tasks"_s, id);
    EXPECT_EQ(task.value(u"category"_s), QJsonValue(u"personal"_s));
    // A single column is never the done column.
    EXPECT_EQ(task.value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(newestEntry().value(u"undo"_s).toObject().value(u"refs"_s), QJsonValue(QJsonArray()));
}

TEST_F(ProjectEditsTest, addProjectTaskRefusesWithoutWriting)
{
    struct Row
    {
        const char *name;
        ProjectTaskDraft draft;
        ProjectWriteResult expected;
    };
    const QList<Row> rows = {
        {"missing project", {u"project-none"_s, u"Task"_s, {}, {}, {}, {}, {}}, std::optional<QString>()},
        {"blank title", {u"project-a"_s, u" \n"_s, {}, {}, {}, {}, {}}, std::optional<QString>()},
        {"view-only folder", {u"project-shared"_s, u"Task"_s, {}, {}, {}, {}, {}},
         std::unexpected(Store::kViewOnlyRefusal)},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(addProjectTask(*m_store, row.draft), row.expected);
        EXPECT_EQ(data(), before);
    }
}

// ---- Field edits ----------------------------------------------------------------

TEST_F(ProjectEditsTest, fieldEditsChangeOneKeyAndUndo)
{
    using Edit = std::function<ProjectEditResult(Store &)>;
    struct Row
    {
        const char *name;
        Edit edit;
        QString key;
        QJsonValue expected; // undefined: the key is removed
        QString summary;
    };
    const QString longName = u"  "_s + QString(130, u'n') + u" "_s;
    const QList<Row> rows = {
        {"rename", [](Store &s) { return renameProject(s, u"project-a"_s, u"  Orchard "_s); }, u"name"_s,
         u"Orchard"_s, u"Renamed project to Orchard"_s},
        {"rename cuts the stored name only",
         [longName](Store &s) { return renameProject(s, u"project-a"_s, longName); }, u"name"_s,
         QString(120, u'n'), u"Renamed project to "_s + QString(130, u'n')},
        {"new description", [](Store &s) { return setProjectSummary(s, u"project-a"_s, u" Trees "_s); },
         u"summary"_s, u"Trees"_s, u"Garden: description"_s},
        {"blank description removes it", [](Store &s) { return setProjectSummary(s, u"project-a"_s, u" "_s); },
         u"summary"_s, QJsonValue(QJsonValue::Undefined), u"Garden: description"_s},
        {"due day", [](Store &s) { return setProjectDue(s, u"project-a"_s, test::utc(2024, 6, 1, 12)); },
         u"dueAt"_s, u"2024-06-01"_s, u"Garden: due 2024-06-01"_s},
        {"browser view off is stored false",
         [](Store &s) { return setProjectWebVisible(s, u"project-a"_s, false); }, u"webVisible"_s, false,
         u"Garden: no longer shown in a browser"_s},
        {"browser editing on", [](Store &s) { return setProjectWebEditable(s, u"project-a"_s, true); },
         u"webEditable"_s, true, u"Garden: editable in a browser"_s},
        {"manual phase",
         [](Store &s) { return setProjectPhase(s, u"project-a"_s, ProjectPhase::inProgress); }, u"phase"_s,
         u"in_progress"_s, u"Garden: phase In Progress"_s},
        {"automatic phase", [](Store &s) { return setProjectPhase(s, u"project-a"_s, std::nullopt); },
         u"phase"_s, QJsonValue(QJsonValue::Undefined), u"Garden: phase automatic"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const QJsonValue oldValue = record(u"projects"_s, u"project-a"_s).value(row.key);
        EXPECT_EQ(row.edit(*m_store), ProjectEditResult(true));
        const QJsonObject edited = record(u"projects"_s, u"project-a"_s);
        EXPECT_EQ(edited.value(row.key), row.expected);
        EXPECT_EQ(edited.value(u"updatedAt"_s), QJsonValue(kNowText));
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(row.summary));
        // The project was never edited before, so its old "updatedAt" is null.
        const QJsonObject undoBefore{{row.key, oldValue.isUndefined() ? QJsonValue(QJsonValue::Null) : oldValue},
                                     {u"updatedAt"_s, QJsonValue(QJsonValue::Null)}};
        EXPECT_EQ(newestEntry().value(u"undo"_s).toObject().value(u"before"_s), QJsonValue(undoBefore));
        expectUndoRestores(before);
    }
}

TEST_F(ProjectEditsTest, editsThatChangeNothingRecordNothing)
{
    using Edit = std::function<ProjectEditResult(Store &)>;
    const QList<QPair<const char *, Edit>> rows = {
        {"same name", [](Store &s) { return renameProject(s, u"project-a"_s, u" Garden "_s); }},
        {"blank name", [](Store &s) { return renameProject(s, u"project-a"_s, u" "_s); }},
        {"same description", [](Store &s) { return setProjectSummary(s, u"project-a"_s, u"Beds "_s); }},
        {"no due date on a project without one",
         [](Store &s) { return setProjectDue(s, u"project-a"_s, std::nullopt); }},
        {"browser view already on", [](Store &s) { return setProjectWebVisible(s, u"project-a"_s, true); }},
        {"browser editing already off", [](Store &s) { return setProjectWebEditable(s, u"project-a"_s, false); }},
        {"same phase", [](Store &s) { return setProjectPhase(s, u"project-a"_s, ProjectPhase::waiting); }},
        {"automatic phase without a manual one",
         [](Store &s) { return setProjectPhase(s, u"project-far"_s, std::nullopt); }},
        {"missing project", [](Store &s) { return renameProject(s, u"project-none"_s, u"X"_s); }},
    };
    const QJsonObject before = data();
    for (const auto &[name, edit] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(edit(*m_store), ProjectEditResult(false));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(ProjectEditsTest, editsOfAViewOnlyFolderAreRefused)
{
    const QJsonObject before = data();
    EXPECT_EQ(renameProject(*m_store, u"project-shared"_s, u"Mine"_s),
              ProjectEditResult(std::unexpected(Store::kViewOnlyRefusal)));
    std::optional<QString> refusal;
    m_store->change([&](QJsonObject &tree) { refusal = removeProjectRecord(*m_store, tree, u"project-shared"_s); });
    EXPECT_EQ(refusal, std::optional<QString>(Store::kViewOnlyRefusal));
    EXPECT_EQ(data(), before);
}

// ---- Removing the record --------------------------------------------------------

TEST_F(ProjectEditsTest, removingTheRecordIsUndoneInItsPlace)
{
    const QJsonObject before = records();
    m_store->change([this](QJsonObject &tree) { (void)removeProjectRecord(*m_store, tree, u"project-far"_s); });
    EXPECT_FALSE(m_store->currentRecord(u"projects", u"project-far"));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Deleted project: Far"_s));
    EXPECT_EQ(newestEntry().value(u"undo"_s).toObject().value(u"at"_s), QJsonValue(1));
    expectUndoRestores(before);
}

// ---- The board ------------------------------------------------------------------

TEST_F(ProjectEditsTest, boardEditsWriteOnlyTheBoardAndUndo)
{
    const QJsonObject before = records();
    const QJsonObject board = test::parseObject(R"({"groups": [{"id": "pg-main", "cards": []}]})");
    const auto change = [board](const QJsonObject &project) {
        QJsonObject changed = project;
        changed.insert(u"board"_s, board);
        changed.insert(u"name"_s, u"Not for the board to rename"_s);
        return changed;
    };
    EXPECT_EQ(editProjectBoard(*m_store, u"project-a"_s, u"added a card"_s, change), ProjectEditResult(true));
    const QJsonObject edited = record(u"projects"_s, u"project-a"_s);
    EXPECT_EQ(edited.value(u"board"_s), QJsonValue(board));
    EXPECT_EQ(edited.value(u"name"_s), QJsonValue(u"Garden"_s));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Garden: added a card"_s));
    EXPECT_EQ(newestEntry().value(u"undo"_s).toObject().value(u"before"_s),
              test::parseJson(R"({"board": null, "updatedAt": null})"));

    const QJsonObject afterFirst = data();
    EXPECT_EQ(editProjectBoard(*m_store, u"project-a"_s, u"added a card"_s, change), ProjectEditResult(false));
    EXPECT_EQ(data(), afterFirst);
    expectUndoRestores(before);

    const QJsonObject untouched = data();
    EXPECT_EQ(editProjectBoard(*m_store, u"project-shared"_s, u"added a card"_s, change),
              ProjectEditResult(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(data(), untouched);
}

} // namespace
} // namespace vuvodozu
