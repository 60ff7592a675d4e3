#include "store/TaskComposition.h"

#include "store/ShellUndo.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);
const QTimeZone kZone = QTimeZone::utc();

const char *const kHome = R"({
    "tasks": [{"id": "task-old", "title": "Old", "category": "work", "status": "todo"}],
    "vuvodozu": [{"id": "mf-home", "name": "Home", "category": "work", "taskIds": ["task-old"], "workspace": []},
                 {"id": "mf-shared", "name": "Shared", "category": "work", "taskIds": [], "workspace": []}],
    "audit": [{"id": "log-old", "at": "2024-03-01T10:00:00Z", "actor": "user", "summary": "Added task: Old",
               "target": {"kind": "task", "id": "task-old"},
               "undo": {"how": "created", "list": "tasks", "id": "task-old",
                        "after": {"id": "task-old", "title": "Old", "category": "work", "status": "todo"}}}]})";

std::optional<QString> viewOnlyShared(const QString &id)
{
    return id == u"mf-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
}

TaskParse titled(const QString &title)
{
    TaskParse parse;
    parse.title = title;
    return parse;
}

class TaskCompositionTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    Store &open(const char *sections = kHome)
    {
        if (m_store)
            ShellUndo::forget(*m_store);
        m_store = test::openStoreOn(m_dir.filePath(u"state%1/state.json"_s.arg(++m_opened)),
                                    test::documentWithData(test::parseObject(sections)), &clock);
        return *m_store;
    }

    void TearDown() override
    {
        if (m_store)
            ShellUndo::forget(*m_store);
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    static QJsonObject withoutAudit(QJsonObject data)
    {
        data.remove(u"audit"_s);
        return data;
    }
    QJsonObject taskRecord(const QString &id) const
    {
        return m_store->currentRecord(u"tasks", id).value_or(QJsonObject());
    }
    // Entries written since the composition started that are about its task.
    QJsonArray entriesAbout(const TaskComposition &composition) const
    {
        QJsonArray about;
        for (const QJsonValue &entry : audit()) {
            if (composition.mark && entry[u"id"_s] == QJsonValue(*composition.mark))
                break;
            if (entry[u"undo"_s][u"id"_s] == QJsonValue(composition.taskID)
                || entry[u"target"_s][u"id"_s] == QJsonValue(composition.taskID))
                about.append(entry);
        }
        return about;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    int m_opened = 0;
};

// ---- Values -------------------------------------------------------------------------------

TEST(ComposeAttachmentTest, idsAndLabelsNameWhatWasPicked)
{
    struct Row
    {
        const char *name;
        ComposeAttachment attachment;
        QString id;
        QString label;
    };
    const QUrl file = QUrl::fromLocalFile(u"/home/ana/Plans/floor plan.pdf"_s);
    const std::vector<Row> rows{
        {"copied file", {ComposeAttachment::File{file, false}}, u"file:file:///home/ana/Plans/floor%20plan.pdf"_s,
         u"floor plan.pdf"_s},
        {"linked file", {ComposeAttachment::File{file, true}}, u"link:file:///home/ana/Plans/floor%20plan.pdf"_s,
         u"floor plan.pdf"_s},
        {"workspace item", {ComposeAttachment::Workspace{u"mf-home"_s, u"page-1"_s, u"Budget"_s}},
         u"ws:mf-home/page-1"_s, u"Budget"_s},
        {"service file", {ComposeAttachment::Service{u"Deck"_s, u"https://drive.example/d/1"_s, u"drive"_s}},
         u"svc:https://drive.example/d/1"_s, u"Deck"_s},
    };
    QSet<ComposeAttachment> distinct;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.attachment.id(), row.id);
        EXPECT_EQ(row.attachment.label(), row.label);
        distinct.insert(row.attachment);
    }
    EXPECT_EQ(distinct.size(), qsizetype(rows.size()));
}

TEST(TaskParseValuesTest, descriptionPlanAndDeadlineFollowTheParse)
{
    struct Row
    {
        const char *name;
        std::optional<QString> place;
        QString description;
        QString expected;
    };
    const std::vector<Row> rows{
        {"place and description", u"Café Slavia"_s, u"Bring notes"_s, u"Location: Café Slavia\n\nBring notes"_s},
        {"place alone", u"Café Slavia"_s, QString(), u"Location: Café Slavia"_s},
        {"description alone", std::nullopt, u"Bring notes"_s, u"Bring notes"_s},
        {"neither", std::nullopt, QString(), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TaskParse parse;
        parse.place = row.place;
        parse.description = row.description;
        EXPECT_EQ(composedDescription(parse), row.expected);
    }

    struct PlanRow
    {
        const char *name;
        std::optional<int> minute;
        std::optional<int> duration;
        std::optional<TaskPlan> expected;
    };
    const QDateTime day = test::utc(2024, 3, 7, 0, 0);
    const std::vector<PlanRow> plans{
        {"all day", std::nullopt, 90, TaskPlan{day, std::nullopt}},
        {"default length", 540, std::nullopt, TaskPlan{day.addSecs(540 * 60), 30}},
        {"short length", 540, 10, TaskPlan{day.addSecs(540 * 60), 15}},
        {"sixteen minutes", 540, 16, TaskPlan{day.addSecs(540 * 60), 16}},
    };
    for (const PlanRow &row : plans) {
        SCOPED_TRACE(row.name);
        TaskParse parse;
        parse.day = QDate(2024, 3, 7);
        parse.minute = row.minute;
        parse.duration = row.duration;
        EXPECT_EQ(parse.plan(kZone), row.expected);
    }
    EXPECT_EQ(TaskParse().plan(kZone), std::nullopt);

    TaskParse due;
    due.due = QDate(2024, 3, 8);
    EXPECT_EQ(due.dueDate(kZone), test::utc(2024, 3, 8, 0, 0));
    due.dueMinute = 17 * 60 + 30;
    EXPECT_EQ(due.dueDate(kZone), test::utc(2024, 3, 8, 17, 30));
}

// ---- Starting -------------------------------------------------------------------------------

TEST_F(TaskCompositionTest, startingMakesANewTaskInTheFolderWithTheRightCategoryAndStatus)
{
    struct Row
    {
        const char *name;
        std::optional<QString> folder;
        std::optional<QString> category;
        std::optional<TaskStage> stage;
        QString expectedCategory;
        QString expectedStatus;
    };
    const std::vector<Row> rows{
        {"nowhere", std::nullopt, std::nullopt, std::nullopt, u"personal"_s, u"todo"_s},
        {"folder's category", u"mf-home"_s, std::nullopt, std::nullopt, u"work"_s, u"todo"_s},
        {"category given", u"mf-home"_s, u"health"_s, std::nullopt, u"health"_s, u"todo"_s},
        {"other is personal", std::nullopt, u"other"_s, std::nullopt, u"personal"_s, u"todo"_s},
        {"available stage", std::nullopt, std::nullopt, TaskStage::available, u"personal"_s, u"todo"_s},
        {"doing stage", std::nullopt, std::nullopt, TaskStage::doing, u"personal"_s, u"in_progress"_s},
        {"closed stage", std::nullopt, std::nullopt, TaskStage::closed, u"personal"_s, u"done"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Store &store = open();
        const auto composition = composeTask(store, row.folder, row.category, row.stage);
        ASSERT_TRUE(composition.has_value());
        EXPECT_EQ(composition->mark, u"log-old"_s);
        const QJsonObject task = taskRecord(composition->taskID);
        EXPECT_EQ(task[u"title"_s], QJsonValue(u"New Task"_s));
        EXPECT_EQ(task[u"category"_s], QJsonValue(row.expectedCategory));
        EXPECT_EQ(task[u"status"_s], QJsonValue(row.expectedStatus));
        EXPECT_EQ(task.value(u"marfoldId"_s), row.folder ? QJsonValue(*row.folder) : QJsonValue(QJsonValue::Undefined));
    }
}

TEST_F(TaskCompositionTest, anEmptyLogGivesNoMark)
{
    Store &store = open(R"({"tasks": [], "vuvodozu": []})");
    const auto composition = composeTask(store, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    EXPECT_EQ(composition->mark, std::nullopt);
}

TEST_F(TaskCompositionTest, aViewOnlyFolderStartsNothing)
{
    Store &store = open();
    store.setEditGate(&viewOnlyShared);
    const QJsonObject before = data();

    EXPECT_EQ(composeTask(store, u"mf-shared"_s, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(data(), before);
}

// ---- Closing --------------------------------------------------------------------------------

TEST_F(TaskCompositionTest, aCancelledBlankCompositionLeavesNoTrace)
{
    Store &store = open();
    const QJsonObject before = data();
    const QJsonArray historyBefore = store.sessionHistory();
    const auto composition = composeTask(store, u"mf-home"_s, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    ASSERT_EQ(applyComposition(store, composition->taskID, titled(u"Buy milk"_s), {}, kZone), std::nullopt);
    ASSERT_EQ(taskRecord(composition->taskID)[u"title"_s], QJsonValue(u"Buy milk"_s));
    // A step that could only be kept in memory, about the task and about something else.
    StoreSteps::addSessionEntry(store, u"Moved task"_s, EntryTarget{u"task"_s, composition->taskID},
                                QJsonObject{{u"how"_s, u"step"_s}}, u"Move Task"_s);
    StoreSteps::addSessionEntry(store, u"Moved page"_s, EntryTarget{u"workspace"_s, u"page-1"_s},
                                QJsonObject{{u"how"_s, u"step"_s}}, u"Move Page"_s);
    const QJsonArray unrelated{store.sessionHistory().first()};

    settleComposition(store, *composition, false);

    EXPECT_EQ(data(), before);
    EXPECT_EQ(historyBefore, QJsonArray());
    EXPECT_EQ(store.sessionHistory(), unrelated);
    // The next undo is the unrelated step, not anything of the composition.
    EXPECT_EQ(ShellUndo::forStore(store, &clock).plan().entry, std::optional(unrelated.first().toObject()));
}

TEST_F(TaskCompositionTest, whatIsKeptFoldsIntoOneCreationEntry)
{
    struct Row
    {
        const char *name;
        TaskParse parse;
        bool commit;
    };
    TaskParse described = titled(u"Buy milk"_s);
    described.description = u"Semi-skimmed"_s;
    TaskParse placed = titled(u"Buy milk"_s);
    placed.place = u"Corner shop"_s;
    TaskParse stepped = titled(u"Buy milk"_s);
    stepped.steps = {u"Find bag"_s, u"  "_s, u"Walk"_s};
    const std::vector<Row> rows{
        {"cancelled with a description", described, false},
        {"cancelled with a place", placed, false},
        {"cancelled with steps", stepped, false},
        {"committed with a title only", titled(u"Buy milk"_s), true},
        {"committed with everything", stepped, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Store &store = open();
        const QJsonObject before = data();
        const auto composition = composeTask(store, u"mf-home"_s, std::nullopt, std::nullopt);
        ASSERT_TRUE(composition.has_value());
        if (row.commit) {
            ASSERT_EQ(commitComposition(store, *composition, row.parse, {}, kZone), std::nullopt);
        } else {
            ASSERT_EQ(applyComposition(store, composition->taskID, row.parse, {}, kZone), std::nullopt);
            settleComposition(store, *composition, false);
        }

        const QJsonObject task = taskRecord(composition->taskID);
        const QJsonArray about = entriesAbout(*composition);
        ASSERT_EQ(about.size(), 1);
        const QJsonObject creation = about.first().toObject();
        EXPECT_EQ(creation[u"summary"_s], QJsonValue(u"Added task: Buy milk"_s));
        EXPECT_EQ(creation[u"undo"_s][u"how"_s], QJsonValue(u"created"_s));
        EXPECT_EQ(creation[u"undo"_s][u"after"_s], QJsonValue(task));
        EXPECT_EQ(creation[u"undo"_s][u"refs"_s],
                  test::parseJson(QStringLiteral(R"([{"list": "vuvodozu", "id": "mf-home", "key": "taskIds",
                                                     "value": "%1"}])")
                                      .arg(composition->taskID)
                                      .toUtf8()));
        EXPECT_EQ(audit().size(), 2);

        // One undo takes the whole composed task away.
        ASSERT_EQ(store.undoAuditEntry(creation[u"id"_s].toString()), std::nullopt);
        EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
    }
}

TEST_F(TaskCompositionTest, oneUndoAndOneRedoTakeTheComposedTaskAwayAndBack)
{
    Store &store = open();
    const QJsonObject before = data();
    const auto composition = composeTask(store, u"mf-home"_s, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    TaskParse parse = titled(u"Buy milk"_s);
    parse.description = u"Semi-skimmed"_s;
    parse.priority = Priority::high;
    parse.steps = {u"Find bag"_s};
    const QList<ComposeAttachment> picked{
        {ComposeAttachment::Service{u"List"_s, u"https://drive.example/l"_s, u"drive"_s}}};
    ASSERT_EQ(commitComposition(store, *composition, parse, picked, kZone), std::nullopt);
    const QJsonObject composed = data();
    EXPECT_EQ(composed[u"tasks"_s].toArray().last()[u"attachments"_s].toArray().size(), 1);

    ShellUndo &shell = ShellUndo::forStore(store, &clock);
    ASSERT_EQ(shell.undo(), std::nullopt);
    EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
    ASSERT_EQ(shell.redo(), std::nullopt);
    EXPECT_EQ(withoutAudit(data()), withoutAudit(composed));
}

TEST_F(TaskCompositionTest, committingWithoutATitleChangesNothing)
{
    Store &store = open();
    const auto composition = composeTask(store, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    const QJsonObject before = data();

    EXPECT_EQ(commitComposition(store, *composition, titled(QString()), {}, kZone), u"Write a title first."_s);
    EXPECT_EQ(data(), before);
}

TEST_F(TaskCompositionTest, aViewOnlyFolderKeepsItsBlankTask)
{
    Store &store = open();
    const auto composition = composeTask(store, u"mf-home"_s, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    store.setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject before = data();

    settleComposition(store, *composition, false);
    EXPECT_EQ(data(), before);
}

// ---- Applying ------------------------------------------------------------------------------

TEST_F(TaskCompositionTest, applyingWritesOnlyWhatTheParseNames)
{
    Store &store = open();
    const auto composition = composeTask(store, std::nullopt, u"work"_s, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    ASSERT_EQ(applyComposition(store, composition->taskID, titled(u"Buy milk"_s), {}, kZone), std::nullopt);
    const QJsonObject first = taskRecord(composition->taskID);

    TaskParse parse;
    parse.category = u"health"_s;
    parse.due = QDate(2024, 3, 8);
    parse.dueMinute = 9 * 60;
    ASSERT_EQ(applyComposition(store, composition->taskID, parse, {}, kZone), std::nullopt);

    const QJsonObject task = taskRecord(composition->taskID);
    EXPECT_EQ(task[u"title"_s], QJsonValue(u"Buy milk"_s));
    EXPECT_EQ(task[u"category"_s], QJsonValue(u"health"_s));
    EXPECT_EQ(task.value(u"description"_s), first.value(u"description"_s));
    EXPECT_EQ(task[u"priority"_s], first[u"priority"_s]);
    EXPECT_EQ(WorkTask::fromJson(task).dueAt.has_value(), true);
}

TEST_F(TaskCompositionTest, applyingAnswersTheFirstRefusalAndStillDoesTheRest)
{
    Store &store = open();
    const auto composition = composeTask(store, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    const QList<ComposeAttachment> picked{
        {ComposeAttachment::Workspace{u"mf-home"_s, u"page-gone"_s, u"Gone"_s}},
        {ComposeAttachment::Service{u"Deck"_s, u"https://drive.example/d"_s, u"drive"_s}},
        {ComposeAttachment::Service{u"Deck"_s, u"https://drive.example/d"_s, u"drive"_s}},
    };

    EXPECT_EQ(applyComposition(store, composition->taskID, titled(u"Plan trip"_s), picked, kZone),
              u"That item is no longer in the workspace."_s);
    const QJsonObject task = taskRecord(composition->taskID);
    EXPECT_EQ(task[u"title"_s], QJsonValue(u"Plan trip"_s));
    EXPECT_EQ(task[u"attachments"_s].toArray().size(), 1);
}

TEST_F(TaskCompositionTest, applyingToAGoneOrViewOnlyTaskWritesNothing)
{
    struct Row
    {
        const char *name;
        QString taskId;
        QList<ComposeAttachment> picked;
        QString refusal;
    };
    const std::vector<Row> rows{
        {"gone", u"task-gone"_s, {{ComposeAttachment::Service{u"Deck"_s, u"https://drive.example/d"_s, u"drive"_s}}},
         u"That task is gone."_s},
        {"view-only, nothing to attach", u"task-old"_s, {}, Store::kViewOnlyRefusal},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Store &store = open();
        store.setEditGate([](const QString &id) {
            return id == u"mf-home" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const QJsonObject before = data();
        TaskParse parse = titled(u"Plan"_s);
        parse.steps = {u"Call"_s};

        EXPECT_EQ(applyComposition(store, row.taskId, parse, row.picked, kZone), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

// ---- Settling on the tree ---------------------------------------------------------------------

// "log-4" to "log-1" were written since the mark "log-0"; "log-x" is older.
// "log-3" names the task only as its target: its undo record is about no
// list, so it is not the task's; "log-6" has no undo record, so its target counts.
const char *const kWindowTree = R"({"data": {
    "tasks": [{"id": "t1", "title": "Draft"}, {"id": "t2", "title": "Other"}],
    "vuvodozu": [{"id": "mf-a", "taskIds": ["t2", "t1", "t1"]}, {"id": "mf-b", "taskIds": ["t2"]},
                 {"id": "mf-c", "taskIds": [1, "t1"]}],
    "audit": [
        {"id": "log-4", "touched": ["tasks"], "undo": {"how": "field", "list": "tasks", "id": "t1",
                                                        "before": {"title": "New Task"}}},
        {"id": "log-3", "undo": {"how": "step", "ops": []}, "target": {"id": "t1"}},
        {"id": "log-6", "target": {"id": "t1"}},
        {"id": "log-5", "undo": {"how": "field", "list": "tasks", "id": "t2", "before": {}}},
        {"id": "log-2", "undo": {"how": "record", "list": "tasks", "id": "t1"}},
        {"id": "log-1", "summary": "Added task: New Task", "touched": ["tasks", "folders"],
         "undo": {"how": "created", "list": "tasks", "id": "t1", "after": {"id": "t1", "title": "New Task"},
                  "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "t1", "fresh": true}]}},
        {"id": "log-0", "summary": "mark"},
        {"id": "log-x", "undo": {"how": "field", "list": "tasks", "id": "t1", "before": {}}}]}})";

QStringList entryIds(const QJsonObject &tree)
{
    QStringList ids;
    for (const QJsonValue &entry : tree[u"data"_s][u"audit"_s].toArray())
        ids.append(entry[u"id"_s].toString());
    return ids;
}

TEST(SettleCompositionTreeTest, foldingTouchesOnlyTheTasksFieldAndCreationEntriesSinceTheMark)
{
    QJsonObject tree = test::parseObject(kWindowTree);
    settleCompositionTree(tree, {u"t1"_s, u"log-0"_s}, true, true);

    EXPECT_EQ(entryIds(tree), QStringList({u"log-3"_s, u"log-6"_s, u"log-5"_s, u"log-2"_s, u"log-1"_s, u"log-0"_s,
                                           u"log-x"_s}));
    const QJsonObject creation = tree[u"data"_s][u"audit"_s][4].toObject();
    EXPECT_EQ(creation[u"summary"_s], QJsonValue(u"Added task: Draft"_s));
    EXPECT_EQ(creation[u"touched"_s], test::parseJson(R"(["tasks", "folders"])"));
    EXPECT_EQ(creation[u"undo"_s],
              test::parseJson(R"({"how": "created", "list": "tasks", "id": "t1",
                  "after": {"id": "t1", "title": "Draft"},
                  "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "t1", "fresh": true},
                           {"list": "vuvodozu", "id": "mf-c", "key": "taskIds", "value": "t1"}]})"));
    EXPECT_EQ(tree[u"data"_s][u"tasks"_s], test::parseObject(kWindowTree)[u"data"_s][u"tasks"_s]);

    // Folding again changes nothing further.
    const QJsonObject once = tree;
    settleCompositionTree(tree, {u"t1"_s, u"log-0"_s}, true, true);
    EXPECT_EQ(tree, once);
}

TEST(SettleCompositionTreeTest, discardingRemovesTheTaskItsListingsAndEveryEntryAboutItSinceTheMark)
{
    QJsonObject tree = test::parseObject(kWindowTree);
    settleCompositionTree(tree, {u"t1"_s, u"log-0"_s}, false, true);

    EXPECT_EQ(entryIds(tree), QStringList({u"log-3"_s, u"log-5"_s, u"log-0"_s, u"log-x"_s}));
    EXPECT_EQ(tree[u"data"_s][u"tasks"_s], test::parseJson(R"([{"id": "t2", "title": "Other"}])"));
    // A list holding something other than ids is left alone.
    EXPECT_EQ(tree[u"data"_s][u"vuvodozu"_s],
              test::parseJson(R"([{"id": "mf-a", "taskIds": ["t2"]}, {"id": "mf-b", "taskIds": ["t2"]},
                                  {"id": "mf-c", "taskIds": [1, "t1"]}])"));
}

TEST(SettleCompositionTreeTest, withoutAMarkTheWholeLogCounts)
{
    struct Row
    {
        const char *name;
        std::optional<QString> mark;
        QStringList expected;
    };
    const std::vector<Row> rows{
        {"no mark", std::nullopt, {u"log-3"_s, u"log-5"_s, u"log-0"_s}},
        {"a mark no longer in the log", u"log-gone"_s, {u"log-3"_s, u"log-5"_s, u"log-0"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject tree = test::parseObject(kWindowTree);
        settleCompositionTree(tree, {u"t1"_s, row.mark}, false, true);
        EXPECT_EQ(entryIds(tree), row.expected);
    }
}

TEST(SettleCompositionTreeTest, nothingChangesWithoutTheTaskTheDataOrACreationEntry)
{
    const QJsonObject noCreation = test::parseObject(R"({"data": {"tasks": [{"id": "t1", "title": "Draft"}],
        "audit": [{"id": "log-1", "undo": {"how": "field", "list": "tasks", "id": "t1", "before": {}}}]}})");
    struct Row
    {
        const char *name;
        QJsonObject tree;
        QString taskId;
        bool keep;
    };
    const std::vector<Row> rows{
        {"empty tree", QJsonObject(), u"t1"_s, true},
        {"no data", test::parseObject(R"({"settings": {}})"), u"t1"_s, false},
        {"task gone", test::parseObject(kWindowTree), u"t9"_s, false},
        {"no creation entry", noCreation, u"t1"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject tree = row.tree;
        settleCompositionTree(tree, {row.taskId, std::nullopt}, row.keep, true);
        EXPECT_EQ(tree, row.tree);
    }
}

// ---- The parser's context ------------------------------------------------------------------------

TEST_F(TaskCompositionTest, theParsersContextListsEditableProjectsAndVisibleCategories)
{
    Store &store = open(R"({"tasks": [], "vuvodozu": [], "projects": [
        {"id": "p1", "name": "Launch", "marfoldId": "mf-home",
         "columns": [{"id": "c1", "name": "Backlog"}, {"id": "c2", "name": "Done"}],
         "members": [{"memberId": "m1", "name": "Ana", "email": "ana@example.com"}]},
        {"id": "p2", "name": "Secret", "marfoldId": "mf-shared", "columns": [], "members": []},
        {"id": "p3", "name": "Loose"},
        {"name": "No id"}]})");
    store.setEditGate(&viewOnlyShared);

    const TaskParseContext context = taskParseContext(store, u"p1"_s, {u"work"_s, u"home_office"_s},
                                                      {{u"work"_s, u"Job"_s}});

    using Named = TaskParseContext::Named;
    EXPECT_EQ(context.projects,
              (QList<TaskParseContext::ProjectRef>{
                  {u"p1"_s, u"Launch"_s, {{u"c1"_s, u"Backlog"_s}, {u"c2"_s, u"Done"_s}}, {{u"m1"_s, u"Ana"_s}}},
                  {u"p3"_s, u"Loose"_s, {}, {}}}));
    EXPECT_EQ(context.categories, (QList<Named>{{u"work"_s, u"Job"_s}, {u"home_office"_s, u"Home Office"_s}}));
    EXPECT_EQ(context.homeProject, u"p1"_s);
}

// ---- Projects ------------------------------------------------------------------------------

const char *const kProjects = R"({
    "tasks": [],
    "vuvodozu": [{"id": "mf-home", "name": "Home", "category": "work", "taskIds": [], "workspace": []},
                 {"id": "mf-away", "name": "Away", "category": "work", "taskIds": [], "workspace": []},
                 {"id": "mf-shared", "name": "Shared", "category": "work", "taskIds": [], "workspace": []}],
    "projects": [
        {"id": "p1", "name": "Launch", "marfoldId": "mf-home",
         "columns": [{"id": "c1", "name": "Backlog"}, {"id": "c2", "name": "Doing"}, {"id": "c3", "name": "Done"}],
         "members": [{"memberId": "m1", "name": "Ana", "email": "ana@example.com"}, {"memberId": "m2", "name": "Bo"}]},
        {"id": "p2", "name": "Secret", "marfoldId": "mf-shared", "columns": [], "members": []}],
    "audit": []})";

TEST_F(TaskCompositionTest, aProjectCompositionTakesItsContextAsOneStep)
{
    struct Row
    {
        const char *name;
        int kind;
        std::optional<QString> value;
        QJsonValue column;
        QJsonValue status;
        int assignees;
    };
    const std::vector<Row> rows{
        {"column", 1, u"c2"_s, QJsonValue(u"c2"_s), QJsonValue(u"todo"_s), 0},
        {"member", 2, u"m2"_s, QJsonValue(u"c1"_s), QJsonValue(u"todo"_s), 1},
        {"status", 3, u"in_progress"_s, QJsonValue(u"c1"_s), QJsonValue(u"in_progress"_s), 0},
        {"no such status", 3, u"later"_s, QJsonValue(u"c1"_s), QJsonValue(u"todo"_s), 0},
        {"no context", 9, u"c2"_s, QJsonValue(u"c1"_s), QJsonValue(u"todo"_s), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Store &store = open(kProjects);
        const QJsonObject before = data();
        const auto composition = composeProjectTask(store, u"p1"_s, row.kind, row.value);
        ASSERT_TRUE(composition.has_value());
        const QJsonObject task = taskRecord(composition->taskID);
        EXPECT_EQ(task[u"title"_s], QJsonValue(u"New Task"_s));
        EXPECT_EQ(task[u"projectId"_s], QJsonValue(u"p1"_s));
        EXPECT_EQ(task[u"projectColumn"_s], row.column);
        EXPECT_EQ(task[u"status"_s], row.status);
        EXPECT_EQ(task[u"assignees"_s].toArray().size(), row.assignees);

        ShellUndo &shell = ShellUndo::forStore(store, &clock);
        ASSERT_EQ(shell.undo(), std::nullopt);
        EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
    }
}

TEST_F(TaskCompositionTest, aProjectCompositionNeedsAnEditableProject)
{
    Store &store = open(kProjects);
    store.setEditGate(&viewOnlyShared);
    const QJsonObject before = data();
    EXPECT_EQ(composeProjectTask(store, u"p2"_s, 0, std::nullopt), std::nullopt);
    EXPECT_EQ(composeProjectTask(store, u"p-gone"_s, 0, std::nullopt), std::nullopt);
    EXPECT_EQ(data(), before);
}

TEST_F(TaskCompositionTest, applyingPlansMovesIntoTheProjectAndAssignsThePerson)
{
    Store &store = open(kProjects);
    const auto composition = composeTask(store, u"mf-away"_s, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    TaskParse parse = titled(u"Ship it"_s);
    parse.day = QDate(2024, 3, 7);
    parse.steps = {u"Pack"_s, u"  "_s, u"Label"_s};
    parse.projectId = u"p1"_s;
    parse.columnId = u"c2"_s;
    parse.personId = u"m1"_s;
    ASSERT_EQ(applyComposition(store, composition->taskID, parse, {}, kZone), std::nullopt);

    const QJsonObject task = taskRecord(composition->taskID);
    EXPECT_EQ(task[u"marfoldId"_s], QJsonValue(u"mf-home"_s)); // moved into the project's folder
    EXPECT_EQ(task[u"projectColumn"_s], QJsonValue(u"c2"_s));
    EXPECT_TRUE(task.contains(u"scheduledAt"_s));
    const QJsonArray steps = task[u"steps"_s].toArray();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps.at(1)[u"title"_s], QJsonValue(u"Label"_s));
    EXPECT_EQ(steps.at(1)[u"required"_s], QJsonValue(true));
    const QJsonArray assignees = task[u"assignees"_s].toArray();
    ASSERT_EQ(assignees.size(), 1);
    EXPECT_EQ(assignees.at(0)[u"memberId"_s], QJsonValue(u"m1"_s));
    EXPECT_EQ(assignees.at(0)[u"source"_s], QJsonValue(u"team"_s));

    // Applying again assigns nobody twice.
    ASSERT_EQ(applyComposition(store, composition->taskID, parse, {}, kZone), std::nullopt);
    EXPECT_EQ(taskRecord(composition->taskID)[u"assignees"_s].toArray().size(), 1);
}

TEST_F(TaskCompositionTest, aRefusedProjectMoveIsTheFirstRefusal)
{
    Store &store = open(kProjects);
    store.setEditGate(&viewOnlyShared);
    const auto composition = composeTask(store, u"mf-home"_s, std::nullopt, std::nullopt);
    ASSERT_TRUE(composition.has_value());
    TaskParse parse = titled(u"Ship it"_s);
    parse.projectId = u"p2"_s;
    EXPECT_EQ(applyComposition(store, composition->taskID, parse, {}, kZone),
              u"You can only view one of these shared folders."_s);
    EXPECT_EQ(taskRecord(composition->taskID)[u"title"_s], QJsonValue(u"Ship it"_s));
}

} // namespace
} // namespace vuvodozu
