#include "store/TaskStatus.h"

#include "store/Store.h"
#include "store/TaskRules.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

// task-w waits on task-a and task-b; the rest are blockers of the
// waiting-on sentences.
const char *const kSections = R"({
  "vuvodozu": [
    {"id": "fold-a", "name": "Home", "category": "personal", "taskIds": ["task-a", "task-w"]},
    {"id": "fold-b", "name": "Shared", "category": "work", "taskIds": ["task-s"]}
  ],
  "tasks": [
    {"id": "task-a", "title": "Buy cheese", "category": "personal", "status": "todo", "marfoldId": "fold-a"},
    {"id": "task-b", "title": "Bake bread", "category": "personal", "status": "in_progress"},
    {"id": "task-c", "title": "Lay table", "category": "personal", "status": "todo"},
    {"id": "task-d", "title": "Call Eva", "category": "personal", "status": "waiting"},
    {"id": "task-e", "title": "Pick wine", "category": "personal", "status": "todo"},
    {"id": "task-x", "title": "Old errand", "category": "personal", "status": "cancelled"},
    {"id": "task-w", "title": "Host dinner", "category": "personal", "status": "waiting",
     "blockedBy": ["task-a", "task-b"], "marfoldId": "fold-a"},
    {"id": "task-done", "title": "Clean up", "category": "personal", "status": "done",
     "completedAt": "2024-03-01T08:00:00Z", "blockedBy": ["task-a"]},
    {"id": "task-s", "title": "Team review", "category": "work", "status": "waiting", "blockedBy": ["task-a"],
     "marfoldId": "fold-b"}
  ],
  "mail": [
    {"id": "mail-1", "sender": "eva@example.com", "subject": "Lunch", "marfoldId": "fold-a"}
  ]
})";

class TaskStatusEditsTest : public ::testing::Test
{
protected:
    void SetUp() override { reopen(u"main"_s); }

    void reopen(const QString &name)
    {
        m_sent.clear();
        m_store = test::openStoreOn(m_dir.filePath(name + u"/state.json"_s),
                                    test::documentWithData(test::parseObject(kSections)), [] { return kNow; });
    }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject dataWithoutAudit() const
    {
        QJsonObject copy = data();
        copy.remove(u"audit"_s);
        return copy;
    }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonObject newest() const { return audit().first().toObject(); }
    QJsonObject task(const QString &id) const { return Store::rawRecord(u"tasks", id, data()).value_or(QJsonObject()); }

    void editTask(const QString &id, const QJsonObject &fields)
    {
        store().change([id, fields](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            for (qsizetype i = 0; i < tasks.size(); ++i) {
                QJsonObject task = tasks.at(i).toObject();
                if (task.value(u"id"_s) != QJsonValue(id))
                    continue;
                for (auto it = fields.begin(); it != fields.end(); ++it)
                    task.insert(it.key(), it.value());
                tasks.replace(i, task);
            }
            data.insert(u"tasks"_s, tasks);
            tree.insert(u"data"_s, data);
        });
    }
    void installHook()
    {
        store().setExternalTaskStatus([this](const QString &taskId, TaskStatus status) -> std::optional<QString> {
            m_sent.append(taskId + u'=' + rawValue(status));
            return m_hookFailure;
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    QStringList m_sent;
    std::optional<QString> m_hookFailure;
};

// ---- The waiting-on sentence ---------------------------------------------------------

TEST_F(TaskStatusEditsTest, waitingOnNoteNamesUpToThreeOpenBlockers)
{
    struct Row
    {
        const char *name;
        QJsonArray blockedBy;
        std::optional<QString> note;
    };
    const QList<Row> rows{
        {"one", {u"task-a"_s, u"task-x"_s, u"task-gone"_s},
         u"Waiting on “Buy cheese”. Finish it first, or remove it from Waiting On."_s},
        {"two", {u"task-a"_s, u"task-b"_s},
         u"Waiting on “Buy cheese”, “Bake bread”. Finish them first, or remove them from Waiting On."_s},
        {"fiveWithARepeat", {u"task-a"_s, u"task-b"_s, u"task-a"_s, u"task-c"_s, u"task-d"_s, u"task-e"_s},
         u"Waiting on “Buy cheese”, “Bake bread”, “Lay table” and 2 more. Finish them first, or remove them from Waiting On."_s},
        {"onlyClosedOrMissing", {u"task-x"_s, u"task-done"_s, u"task-gone"_s}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        editTask(u"task-w"_s, {{u"blockedBy"_s, row.blockedBy}});
        EXPECT_EQ(waitingOnNote(store(), u"task-w"_s), row.note);
    }
    EXPECT_EQ(waitingOnNote(store(), u"task-nobody"_s), std::nullopt);
}

TEST_F(TaskStatusEditsTest, waitingOnNoteFallsBackToTheMissingFile)
{
    editTask(u"task-w"_s, {{u"blockedBy"_s, QJsonArray{u"task-x"_s}}, {u"requiresAttachment"_s, true}});
    EXPECT_EQ(waitingOnNote(store(), u"task-w"_s), u"This task needs a file. Attach one before marking it done."_s);
}

// ---- Setting a task's status ------------------------------------------------------------

TEST_F(TaskStatusEditsTest, tickingAWaitingTaskIsRefusedAndAnswered)
{
    const QJsonObject before = data();
    const QString sentence =
        u"Waiting on “Buy cheese”, “Bake bread”. Finish them first, or remove them from Waiting On."_s;
    EXPECT_EQ(setTaskStatus(store(), u"task-w"_s, TaskStatus::done), sentence);
    EXPECT_EQ(store().tickRefusal(), sentence);
    EXPECT_EQ(data(), before);

    // Cancelling is never held back.
    EXPECT_EQ(setTaskStatus(store(), u"task-w"_s, TaskStatus::cancelled), std::nullopt);
    EXPECT_EQ(task(u"task-w"_s).value(u"status"_s), QJsonValue(u"cancelled"_s));
}

TEST_F(TaskStatusEditsTest, setTaskStatusWritesTheStatusAndUndoPutsItBack)
{
    struct Row
    {
        const char *name;
        QString taskId;
        TaskStatus status;
        const char *after;  // status and completedAt afterwards
        const char *before; // recorded for undo
        const char *summary;
    };
    const QList<Row> rows{
        {"tick", u"task-c"_s, TaskStatus::done, R"({"status": "done", "completedAt": "2024-03-05T14:07:00Z"})",
         R"({"status": "todo", "completedAt": null})", "Lay table: done"},
        {"reopen", u"task-done"_s, TaskStatus::todo, R"({"status": "todo", "completedAt": null})",
         R"({"status": "done", "completedAt": "2024-03-01T08:00:00Z"})", "Clean up: todo"},
        // A done task is not held to its waiting list again.
        {"tickAgain", u"task-done"_s, TaskStatus::done,
         R"({"status": "done", "completedAt": "2024-03-05T14:07:00Z"})",
         R"({"status": "done", "completedAt": "2024-03-01T08:00:00Z"})", "Clean up: done"},
        {"start", u"task-e"_s, TaskStatus::inProgress, R"({"status": "in_progress", "completedAt": null})",
         R"({"status": "todo", "completedAt": null})", "Pick wine: in_progress"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = dataWithoutAudit();

        ASSERT_EQ(setTaskStatus(store(), row.taskId, row.status), std::nullopt);

        EXPECT_EQ(QJsonValue(Store::fieldSnapshot(task(row.taskId), {u"status"_s, u"completedAt"_s})),
                  test::parseJson(row.after));
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(QString::fromLatin1(row.summary)));
        EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"before"_s), test::parseJson(row.before));
        ASSERT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(dataWithoutAudit(), before);
    }
}

TEST_F(TaskStatusEditsTest, closingTheLastBlockerFreesTheWaitingTasks)
{
    editTask(u"task-b"_s, {{u"status"_s, u"done"_s}});
    const QJsonObject before = dataWithoutAudit();

    ASSERT_EQ(setTaskStatus(store(), u"task-a"_s, TaskStatus::done), std::nullopt);

    // task-w and task-s waited only on closed tasks now; task-done is not waiting.
    EXPECT_EQ(task(u"task-w"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(task(u"task-s"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(task(u"task-done"_s).value(u"status"_s), QJsonValue(u"done"_s));
    ASSERT_GE(audit().size(), 3);
    EXPECT_EQ(audit().at(0).toObject().value(u"summary"_s),
              QJsonValue(u"Team review: ready — everything it waited on is done"_s));
    EXPECT_EQ(audit().at(1).toObject().value(u"summary"_s),
              QJsonValue(u"Host dinner: ready — everything it waited on is done"_s));
    EXPECT_EQ(audit().at(2).toObject().value(u"summary"_s), QJsonValue(u"Buy cheese: done"_s));

    // Each put back on its own, newest first, gives the document back.
    for (int i = 0; i < 3; ++i) {
        const QString id = audit().at(2 * i).toObject().value(u"id"_s).toString();
        ASSERT_EQ(store().undoAuditEntry(id), std::nullopt) << i;
    }
    EXPECT_EQ(dataWithoutAudit(), before);
}

TEST_F(TaskStatusEditsTest, aTaskInAViewOnlyFolderStaysWaiting)
{
    editTask(u"task-b"_s, {{u"status"_s, u"done"_s}});
    store().setEditGate([](const QString &id) -> std::optional<QString> {
        return id == u"fold-b" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    ASSERT_EQ(setTaskStatus(store(), u"task-a"_s, TaskStatus::done), std::nullopt);
    EXPECT_EQ(task(u"task-w"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(task(u"task-s"_s).value(u"status"_s), QJsonValue(u"waiting"_s));

    const QJsonObject before = data();
    EXPECT_EQ(setTaskStatus(store(), u"task-s"_s, TaskStatus::cancelled), Store::kViewOnlyRefusal);
    EXPECT_EQ(store().tickRefusal(), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

// ---- Tasks that live in a connected source -------------------------------------------------

TEST_F(TaskStatusEditsTest, aConnectedTaskGoesToTheHookAsAnUndoableStep)
{
    struct Row
    {
        const char *name;
        QString taskId;
        TaskStatus status;
        std::optional<TaskStatus> previous;
        const char *action;  // null: no step
        const char *summary;
        const char *write;
    };
    const QList<Row> rows{
        {"tickReminders", u"connected-reminders-7"_s, TaskStatus::done, TaskStatus::cancelled, "Tick Task",
         "Task in Reminders: done",
         R"({"service": "task-status", "id": "connected-reminders-7", "field": "status", "app": "Reminders", "b": "cancelled", "a": "done"})"},
        {"reopenNotion", u"connected-notion-3"_s, TaskStatus::todo, TaskStatus::done, "Untick Task",
         "Task in Notion: todo",
         R"({"service": "task-status", "id": "connected-notion-3", "field": "status", "app": "Notion", "b": "done", "a": "todo"})"},
        {"previousUnknown", u"connected-notion-4"_s, TaskStatus::cancelled, std::nullopt, "Tick Task",
         "Task in Notion: cancelled",
         R"({"service": "task-status", "id": "connected-notion-4", "field": "status", "app": "Notion", "a": "cancelled"})"},
        {"otherSource", u"feed-9"_s, TaskStatus::done, TaskStatus::todo, nullptr, nullptr, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        installHook();
        const QJsonObject before = data();

        ASSERT_EQ(setTaskStatus(store(), row.taskId, row.status, row.previous), std::nullopt);

        EXPECT_EQ(m_sent, QStringList{row.taskId + u'=' + rawValue(row.status)});
        EXPECT_EQ(data().value(u"tasks"_s), before.value(u"tasks"_s));
        if (!row.action) {
            EXPECT_TRUE(store().sessionHistory().isEmpty());
            continue;
        }
        ASSERT_EQ(store().sessionHistory().size(), 1);
        const QJsonObject step = store().sessionHistory().first().toObject();
        EXPECT_EQ(step.value(u"action"_s), QJsonValue(QString::fromLatin1(row.action)));
        EXPECT_EQ(step.value(u"summary"_s), QJsonValue(QString::fromLatin1(row.summary)));
        EXPECT_EQ(step.value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, u"task"_s}, {u"id"_s, row.taskId}}));
        const QJsonArray writes = step.value(u"undo"_s).toObject().value(u"external"_s).toArray();
        EXPECT_EQ(writes, QJsonArray{test::parseJson(row.write)});
    }
}

TEST_F(TaskStatusEditsTest, undoingATickOfAConnectedTaskWritesTheOldStatusBack)
{
    installHook();
    ASSERT_EQ(setTaskStatus(store(), u"connected-reminders-7"_s, TaskStatus::done, TaskStatus::cancelled),
              std::nullopt);
    m_sent.clear();
    const QString stepId = store().sessionHistory().first().toObject().value(u"id"_s).toString();
    ASSERT_EQ(store().undoAuditEntry(stepId), std::nullopt);
    EXPECT_EQ(m_sent, QStringList{u"connected-reminders-7=cancelled"_s});
}

TEST_F(TaskStatusEditsTest, aHookFailureIsAnsweredAndRecordsNoStep)
{
    installHook();
    m_hookFailure = u"Reminders is not reachable."_s;
    EXPECT_EQ(setTaskStatus(store(), u"connected-reminders-7"_s, TaskStatus::done, TaskStatus::todo),
              u"Reminders is not reachable."_s);
    EXPECT_TRUE(store().sessionHistory().isEmpty());
}

TEST_F(TaskStatusEditsTest, aTaskOfTheDocumentGoesToItsMirrorsNotToTheOutsideHook)
{
    installHook();
    QStringList mirrored;
    store().setMirroredTaskStatus(
        [&](const QString &taskId, TaskStatus status) { mirrored.append(taskId + u'=' + rawValue(status)); });
    ASSERT_EQ(setTaskStatus(store(), u"task-c"_s, TaskStatus::done), std::nullopt);
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_EQ(mirrored, QStringList{u"task-c=done"_s});
    EXPECT_TRUE(store().sessionHistory().isEmpty());
}

// ---- Conversations ---------------------------------------------------------------------------

TEST_F(TaskStatusEditsTest, setConversationStatusUsesTheLowerCaseLabel)
{
    struct Row
    {
        const char *name;
        MailStatus status;
        const char *summary;
    };
    for (const Row &row : {Row{"waiting", MailStatus::waiting, "Lunch: waiting for reply"},
                           Row{"needsAction", MailStatus::needsAction, "Lunch: needs action"}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = dataWithoutAudit();
        ASSERT_EQ(setConversationStatus(store(), u"mail-1"_s, row.status), std::nullopt);
        const QJsonObject thread = Store::rawRecord(u"mail", u"mail-1", data()).value();
        EXPECT_EQ(thread.value(u"manualStatus"_s), QJsonValue(rawValue(row.status)));
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(QString::fromLatin1(row.summary)));
        EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"before"_s), test::parseJson(R"({"manualStatus": null})"));
        ASSERT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(dataWithoutAudit(), before);
    }
}

TEST_F(TaskStatusEditsTest, setConversationStatusInAViewOnlyFolderIsRefused)
{
    store().setEditGate([](const QString &) -> std::optional<QString> { return Store::kViewOnlyRefusal; });
    const QJsonObject before = data();
    EXPECT_EQ(setConversationStatus(store(), u"mail-1"_s, MailStatus::done), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
