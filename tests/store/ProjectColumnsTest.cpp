#include "store/ProjectColumns.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);
const QString kNowText = u"2024-03-05T12:00:00Z"_s;

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "work", "taskIds": ["t-1", "t-2", "t-3", "t-4", "t-5"]},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": ["t-s"]}
  ],
  "tasks": [
    {"id": "t-1", "title": "Dig", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-garden", "projectColumn": "col-todo"},
    {"id": "t-2", "title": "Sow", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-garden", "projectColumn": "col-doing"},
    {"id": "t-3", "title": "Rake", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-garden", "projectColumn": "col-todo"},
    {"id": "t-4", "title": "Other", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-pair", "projectColumn": "col-todo"},
    {"id": "t-5", "title": "Loose", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-garden"},
    {"id": "t-s", "title": "Theirs", "category": "work", "status": "todo", "marfoldId": "m-shared", "projectId": "p-mixed", "projectColumn": "col-m1"}
  ],
  "projects": [
    {"id": "p-garden", "marfoldId": "m-home", "name": "Garden", "updatedAt": "2024-01-01T00:00:00Z",
     "columns": [{"id": "col-todo", "name": "To Do"}, {"id": "col-doing", "name": "Doing"}, {"id": "col-done", "name": "Done"}]},
    {"id": "p-pair", "marfoldId": "m-home", "name": "Pair",
     "columns": [{"id": "col-todo", "name": "First"}, {"id": "col-second", "name": "Second"}]},
    {"id": "p-bare", "marfoldId": "m-home", "name": "Bare"},
    {"id": "p-shared", "marfoldId": "m-shared", "name": "Shared work",
     "columns": [{"id": "col-s1", "name": "A"}, {"id": "col-s2", "name": "B"}]},
    {"id": "p-mixed", "marfoldId": "m-home", "name": "Mixed", "columns": [{"id": "col-m1", "name": "A"}, {"id": "col-m2"}]}
  ]
})";

QStringList columnIds(const QJsonObject &project)
{
    QStringList ids;
    for (const QJsonValue &column : project.value(u"columns"_s).toArray())
        ids.append(column.toObject().value(u"id"_s).toString());
    return ids;
}

QStringList columnNames(const QJsonObject &project)
{
    QStringList names;
    for (const QJsonValue &column : project.value(u"columns"_s).toArray())
        names.append(column.toObject().value(u"name"_s).toString());
    return names;
}

class ProjectColumnsTest : public test::StoreFixture
{
protected:
    ProjectColumnsTest() : test::StoreFixture(kSections, kNow, u"m-shared"_s) {}

    void expectProjectEntry(const QString &projectId, const QString &summary)
    {
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s).toString(), summary);
        EXPECT_EQ(entry.value(u"target"_s).toObject(),
                  (QJsonObject{{u"kind"_s, u"project"_s}, {u"id"_s, projectId}}));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s).toString(), u"field"_s);
        EXPECT_EQ(record(u"projects"_s, projectId).value(u"updatedAt"_s).toString(), kNowText);
    }
    void expectUndoRestores(const QJsonObject &before)
    {
        const QString entryId = newestEntry().value(u"id"_s).toString();
        EXPECT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
};

TEST(ProjectColumnHelpersTest, cleanColumnNameTrimsCutsAndNamesBlanks)
{
    struct Row
    {
        const char *name;
        QString in;
        QString expected;
    };
    const QList<Row> rows = {
        {"blank", u" \n\t "_s, u"Untitled"_s},
        {"spaces and line breaks", u"\n  Review \r\n"_s, u"Review"_s},
        {"long", QString(70, u'a'), QString(60, u'a')},
        {"surrogate pair at the cut is not split", QString(59, u'a') + u"\U0001F600tail"_s, QString(59, u'a')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cleanColumnName(row.in), row.expected);
    }
}

TEST(ProjectColumnHelpersTest, removeColumnEntryNeedsARemainingColumnWithAnId)
{
    const QJsonArray columns = test::parseJson(R"([{"id": "a"}, {"name": "no id"}, {"id": "b"}])").toArray();
    const auto dropFirst = removeColumnEntry(columns, u"a"_s);
    EXPECT_EQ(dropFirst, std::nullopt) << "the first remaining column has no id";
    const auto dropLast = removeColumnEntry(columns, u"b"_s);
    ASSERT_TRUE(dropLast.has_value());
    EXPECT_EQ(dropLast->second, u"a"_s);
    EXPECT_EQ(dropLast->first.size(), 2);
    EXPECT_EQ(removeColumnEntry(columns, u"missing"_s), std::nullopt);
    EXPECT_EQ(removeColumnEntry(test::parseJson(R"([{"id": "a"}])").toArray(), u"a"_s), std::nullopt);
}

TEST_F(ProjectColumnsTest, addProjectColumnPlacesTheCleanedColumnAndUndoes)
{
    struct Row
    {
        const char *name;
        QString projectId;
        QString nameIn;
        std::optional<qsizetype> position;
        qsizetype expectedIndex;
        QString expectedName;
        qsizetype expectedCount;
    };
    const QList<Row> rows = {
        {"before the front goes first", u"p-garden"_s, u"Ideas"_s, -3, 0, u"Ideas"_s, 4},
        {"in the middle", u"p-garden"_s, u" Review "_s, 2, 2, u"Review"_s, 4},
        {"past the end appends", u"p-garden"_s, u"Later"_s, 99, 3, u"Later"_s, 4},
        {"no position appends", u"p-garden"_s, QString(), std::nullopt, 3, u"Untitled"_s, 4},
        {"long name is cut", u"p-garden"_s, QString(70, u'z'), std::nullopt, 3, QString(60, u'z'), 4},
        {"no stored columns holds just the new one", u"p-bare"_s, u"Start"_s, 5, 0, u"Start"_s, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const ProjectWriteResult result = addProjectColumn(*m_store, row.projectId, row.nameIn, row.position);
        ASSERT_TRUE(result.has_value() && result->has_value());
        const QString id = **result;
        EXPECT_TRUE(id.startsWith(u"col-"));
        const QJsonObject project = record(u"projects"_s, row.projectId);
        ASSERT_EQ(columnIds(project).size(), row.expectedCount);
        EXPECT_EQ(columnIds(project).at(row.expectedIndex), id);
        EXPECT_EQ(columnNames(project).at(row.expectedIndex), row.expectedName);
        const QString projectName = project.value(u"name"_s).toString();
        expectProjectEntry(row.projectId, projectName + u": added column "_s + row.expectedName);
        expectUndoRestores(before);
    }
}

TEST_F(ProjectColumnsTest, addProjectColumnGivesNoIdWhenNothingWasWritten)
{
    const QJsonObject before = data();
    const ProjectWriteResult result = addProjectColumn(*m_store, u"p-gone"_s, u"Ideas"_s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(data(), before);
}

// A deletion the store could not keep is reported, never taken as done.
TEST_F(ProjectColumnsTest, deletingOnAClosedStoreSaysSo)
{
    m_store->close();
    const auto refusal = deleteProjectColumn(*m_store, u"p-garden"_s, u"col-todo"_s);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_FALSE(refusal->isEmpty());
}

TEST_F(ProjectColumnsTest, renameProjectColumnStoresTheCleanedNameOnlyWhenItChanges)
{
    struct Row
    {
        const char *name;
        QString columnId;
        QString nameIn;
        bool changes;
        QStringList expectedNames;
    };
    const QList<Row> rows = {
        {"trimmed name", u"col-doing"_s, u"  Working  "_s, true, {u"To Do"_s, u"Working"_s, u"Done"_s}},
        {"same name after cleaning", u"col-done"_s, u" Done\n"_s, false, {u"To Do"_s, u"Doing"_s, u"Done"_s}},
        {"unknown column", u"col-none"_s, u"Other"_s, false, {u"To Do"_s, u"Doing"_s, u"Done"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const qsizetype entries = audit().size();
        EXPECT_EQ(renameProjectColumn(*m_store, u"p-garden"_s, row.columnId, row.nameIn), ProjectEditResult(row.changes));
        EXPECT_EQ(columnNames(record(u"projects"_s, u"p-garden"_s)), row.expectedNames);
        if (!row.changes) {
            EXPECT_EQ(audit().size(), entries);
            EXPECT_EQ(records(), before);
            continue;
        }
        expectProjectEntry(u"p-garden"_s, u"Garden: renamed column to Working"_s);
        expectUndoRestores(before);
    }
}

TEST_F(ProjectColumnsTest, moveProjectColumnClampsAndRecordsOnlyARealMove)
{
    struct Row
    {
        const char *name;
        QString columnId;
        qsizetype position;
        QStringList expectedIds;
    };
    const QStringList unchanged = {u"col-todo"_s, u"col-doing"_s, u"col-done"_s};
    const QList<Row> rows = {
        {"first one right", u"col-todo"_s, 1, {u"col-doing"_s, u"col-todo"_s, u"col-done"_s}},
        {"last one far left", u"col-done"_s, -5, {u"col-done"_s, u"col-todo"_s, u"col-doing"_s}},
        {"first one left", u"col-todo"_s, -1, unchanged},
        {"last one right", u"col-done"_s, 3, unchanged},
        {"unknown column", u"col-none"_s, 0, unchanged},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const qsizetype entries = audit().size();
        const bool moves = row.expectedIds != unchanged;
        EXPECT_EQ(moveProjectColumn(*m_store, u"p-garden"_s, row.columnId, row.position), ProjectEditResult(moves));
        EXPECT_EQ(columnIds(record(u"projects"_s, u"p-garden"_s)), row.expectedIds);
        if (!moves) {
            EXPECT_EQ(audit().size(), entries);
            continue;
        }
        expectProjectEntry(u"p-garden"_s, u"Garden: reordered columns"_s);
        expectUndoRestores(before);
    }
}

TEST_F(ProjectColumnsTest, deleteProjectColumnMovesOnlyItsOwnTasksToTheFirstRemainingColumn)
{
    struct Row
    {
        const char *name;
        QString columnId;
        QStringList expectedIds;
        QString expectedSummary;
        std::optional<QString> expectedDetail;
        QMap<QString, QString> expectedColumnOfTask;
    };
    const QList<Row> rows = {
        {"first column: two tasks to the next",
         u"col-todo"_s,
         {u"col-doing"_s, u"col-done"_s},
         u"Garden: deleted column To Do"_s,
         u"2 tasks moved to Doing"_s,
         {{u"t-1"_s, u"col-doing"_s}, {u"t-2"_s, u"col-doing"_s}, {u"t-3"_s, u"col-doing"_s}, {u"t-4"_s, u"col-todo"_s}}},
        {"one task speaks of one",
         u"col-doing"_s,
         {u"col-todo"_s, u"col-done"_s},
         u"Garden: deleted column Doing"_s,
         u"1 task moved to To Do"_s,
         {{u"t-1"_s, u"col-todo"_s}, {u"t-2"_s, u"col-todo"_s}, {u"t-3"_s, u"col-todo"_s}}},
        {"no tasks, no detail",
         u"col-done"_s,
         {u"col-todo"_s, u"col-doing"_s},
         u"Garden: deleted column Done"_s,
         std::nullopt,
         {{u"t-1"_s, u"col-todo"_s}, {u"t-2"_s, u"col-doing"_s}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        EXPECT_EQ(deleteProjectColumn(*m_store, u"p-garden"_s, row.columnId), std::nullopt);
        EXPECT_EQ(columnIds(record(u"projects"_s, u"p-garden"_s)), row.expectedIds);
        for (auto task = row.expectedColumnOfTask.cbegin(); task != row.expectedColumnOfTask.cend(); ++task)
            EXPECT_EQ(record(u"tasks"_s, task.key()).value(u"projectColumn"_s).toString(), task.value()) << task.key().toStdString();
        EXPECT_FALSE(record(u"tasks"_s, u"t-5"_s).contains(u"projectColumn"_s));
        expectProjectEntry(u"p-garden"_s, row.expectedSummary);
        const QJsonValue detail = newestEntry().value(u"detail"_s);
        EXPECT_EQ(detail.isString() ? std::optional<QString>(detail.toString()) : std::nullopt, row.expectedDetail);

        // Undo brings the column back where it was; the moved tasks stay.
        const QJsonObject tasksAfter = QJsonObject{{u"tasks"_s, data().value(u"tasks"_s)}};
        const QString entryId = newestEntry().value(u"id"_s).toString();
        EXPECT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(record(u"projects"_s, u"p-garden"_s), before.value(u"projects"_s).toArray().at(0).toObject());
        EXPECT_EQ(data().value(u"tasks"_s), tasksAfter.value(u"tasks"_s));

        // Put the tasks back for the next row.
        m_store->change([before](QJsonObject &tree) {
            QJsonObject restored = tree.value(u"data"_s).toObject();
            restored.insert(u"tasks"_s, before.value(u"tasks"_s));
            tree.insert(u"data"_s, restored);
        });
    }
}

TEST_F(ProjectColumnsTest, deleteProjectColumnKeepsAtLeastOneColumn)
{
    struct Row
    {
        const char *name;
        QString projectId;
        QString columnId;
        QString expected;
    };
    const QList<Row> rows = {
        {"project gone", u"p-gone"_s, u"col-todo"_s, u"That project is gone."_s},
        {"unknown column", u"p-garden"_s, u"col-none"_s, u"A project needs at least one column."_s},
        {"no stored columns", u"p-bare"_s, u"col-todo"_s, u"A project needs at least one column."_s},
        {"second column once the first went", u"p-pair"_s, u"col-second"_s, u"A project needs at least one column."_s},
    };
    EXPECT_EQ(deleteProjectColumn(*m_store, u"p-pair"_s, u"col-todo"_s), std::nullopt);
    EXPECT_EQ(columnIds(record(u"projects"_s, u"p-pair"_s)), QStringList{u"col-second"_s});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(deleteProjectColumn(*m_store, row.projectId, row.columnId), std::optional<QString>(row.expected));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(ProjectColumnsTest, viewOnlyFoldersRefuseEveryColumnEdit)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> run;
    };
    auto refusalOf = [](const auto &result) -> std::optional<QString> {
        return result ? std::nullopt : std::optional<QString>(result.error());
    };
    const QList<Row> rows = {
        {"add", [&](Store &store) { return refusalOf(addProjectColumn(store, u"p-shared"_s, u"New"_s)); }},
        {"rename", [&](Store &store) { return refusalOf(renameProjectColumn(store, u"p-shared"_s, u"col-s1"_s, u"New"_s)); }},
        {"move", [&](Store &store) { return refusalOf(moveProjectColumn(store, u"p-shared"_s, u"col-s1"_s, 1)); }},
        {"delete", [](Store &store) { return deleteProjectColumn(store, u"p-shared"_s, u"col-s1"_s); }},
        {"delete moving a task of a shared folder",
         [](Store &store) { return deleteProjectColumn(store, u"p-mixed"_s, u"col-m1"_s); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(row.run(*m_store), std::optional<QString>(Store::kViewOnlyRefusal));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(ProjectColumnsTest, deleteNamesUnnamedColumnsPlainly)
{
    m_store->setEditGate({});
    EXPECT_EQ(deleteProjectColumn(*m_store, u"p-mixed"_s, u"col-m1"_s), std::nullopt);
    EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), u"Mixed: deleted column A"_s);
    EXPECT_EQ(newestEntry().value(u"detail"_s).toString(), u"1 task moved to the first column"_s);
}

} // namespace
} // namespace vuvodozu
