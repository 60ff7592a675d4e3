#include "store/ExternalUndo.h"

#include "connections/TaskFeeds.h"
#include "store/Store.h"
#include "store/WorkTask.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Changes read as short texts, so a failed comparison shows what was sent.
QString describe(const std::optional<TaskFeedChange> &change)
{
    if (!change)
        return u"nothing"_s;
    switch (change->kind) {
    case TaskFeedChange::Kind::done:
        return change->done ? u"done true"_s : u"done false"_s;
    case TaskFeedChange::Kind::title:
        return u"title "_s + change->title;
    case TaskFeedChange::Kind::due:
        return u"due "_s + change->due.value_or(u"none"_s);
    }
    return {};
}

UndoExternalWrite writeFrom(const char *json)
{
    const auto write = UndoExternalWrite::fromJson(test::parseObject(json));
    EXPECT_TRUE(write.has_value()) << json;
    return write.value_or(UndoExternalWrite{});
}

// ---- The stored form ---------------------------------------------------------

struct FromJsonRow
{
    const char *name;
    const char *json;
    std::optional<UndoExternalWrite> expected;
};

const FromJsonRow kFromJsonRows[] = {
    {"allKeys",
     R"({"service": "taskfeed", "id": "t-1", "field": "title", "app": "Todoist", "b": "Buy gouda", "a": "Buy edam"})",
     UndoExternalWrite{u"taskfeed"_s, u"t-1"_s, u"title"_s, u"Buy gouda"_s, u"Buy edam"_s, u"Todoist"_s}},
    {"emptyTextsAreTexts", R"({"service": "", "id": "", "field": "", "app": "", "b": ""})",
     UndoExternalWrite{u""_s, u""_s, u""_s, u""_s, std::nullopt, u""_s}},
    {"missingAppIsTheOtherApp", R"({"service": "task-status", "id": "t-1", "field": "status", "a": "done"})",
     UndoExternalWrite{u"task-status"_s, u"t-1"_s, u"status"_s, std::nullopt, u"done"_s, u"the other app"_s}},
    {"appNotTextIsTheOtherApp", R"({"service": "task-status", "id": "t-1", "field": "status", "app": 7})",
     UndoExternalWrite{u"task-status"_s, u"t-1"_s, u"status"_s, std::nullopt, std::nullopt, u"the other app"_s}},
    {"valuesNotTextAreUnknown",
     R"({"service": "taskfeed", "id": "t-1", "field": "done", "app": "Todoist", "b": false, "a": null})",
     UndoExternalWrite{u"taskfeed"_s, u"t-1"_s, u"done"_s, std::nullopt, std::nullopt, u"Todoist"_s}},
    {"missingServiceGivesNoWrite", R"({"id": "t-1", "field": "title", "app": "Todoist"})", std::nullopt},
    {"idNotTextGivesNoWrite", R"({"service": "taskfeed", "id": 12, "field": "title"})", std::nullopt},
    {"nullFieldGivesNoWrite", R"({"service": "taskfeed", "id": "t-1", "field": null})", std::nullopt},
};

TEST(UndoExternalWriteTest, ReadsTheStoredDictionary)
{
    for (const FromJsonRow &row : kFromJsonRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UndoExternalWrite::fromJson(test::parseObject(row.json)), row.expected);
    }
}

TEST(UndoExternalWriteTest, WritesBeforeAndAfterOnlyWhenKnown)
{
    const struct
    {
        const char *name;
        UndoExternalWrite write;
        const char *expected;
    } rows[] = {
        {"bothKnown", {u"taskfeed"_s, u"t-1"_s, u"due"_s, u"2024-03-05"_s, u"2024-03-08"_s, u"Todoist"_s},
         R"({"service": "taskfeed", "id": "t-1", "field": "due", "app": "Todoist", "b": "2024-03-05", "a": "2024-03-08"})"},
        {"neitherKnown", {u"task-status"_s, u"t-2"_s, u"status"_s, std::nullopt, std::nullopt, u"Notion"_s},
         R"({"service": "task-status", "id": "t-2", "field": "status", "app": "Notion"})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.write.toJson(), test::parseObject(row.expected));
        EXPECT_EQ(UndoExternalWrite::fromJson(row.write.toJson()), row.write);
    }
}

TEST(StoreExternalUndoTest, OnlyTheTwoServicesHaveHandlers)
{
    EXPECT_NE(StoreExternalUndo::handlerFor(u"task-status"_s), nullptr);
    EXPECT_NE(StoreExternalUndo::handlerFor(u"taskfeed"_s), nullptr);
    EXPECT_EQ(StoreExternalUndo::handlerFor(u"calendar"_s), nullptr);
    const UndoExternalWrite write = writeFrom(R"({"service": "calendar", "id": "e-1", "field": "start"})");
    EXPECT_EQ(StoreExternalUndo::missingHandlerSentence(write),
              u"It was written to the other app, and Vuvodozu can’t write it back."_s);
}

TEST(StoreExternalUndoTest, TaskFeedChangeFollowsTheField)
{
    const struct
    {
        const char *name;
        const char *field;
        std::optional<QString> value;
        const char *expected;
    } rows[] = {
        {"doneTrue", "done", u"true"_s, "done true"},
        {"doneFalse", "done", u"false"_s, "done false"},
        {"doneOtherText", "done", u"True"_s, "done false"},
        {"doneNoValue", "done", std::nullopt, "done false"},
        {"title", "title", u"Buy gouda"_s, "title Buy gouda"},
        {"titleNoValue", "title", std::nullopt, "nothing"},
        {"due", "due", u"2024-03-05"_s, "due 2024-03-05"},
        {"dueNoValueClears", "due", std::nullopt, "due none"},
        {"otherField", "notes", u"x"_s, "nothing"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describe(StoreExternalUndo::taskFeedChange(QString::fromUtf8(row.field), row.value)),
                  QString::fromUtf8(row.expected));
    }
}

// ---- Checks and sends against a store and the task feeds -----------------------

// A store whose outside task status hook and task feeds record what reaches them.
class ExternalUndoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData({}));
        TaskFeeds::shared().setBackend({});
    }
    void TearDown() override { TaskFeeds::shared().setBackend({}); }

    // The hook answers `refusal` at once and records the statuses it got.
    void connectStatusHook(std::optional<QString> refusal = std::nullopt)
    {
        m_store->setExternalTaskStatus([this, refusal](const QString &taskId, TaskStatus status) {
            m_statusWrites.append(taskId + u' ' + rawValue(status));
            return refusal;
        });
    }

    // Feeds that refuse with `refusal` when given, else take every change;
    // sent changes wait in m_pending for the service to answer.
    void connectFeeds(std::optional<QString> refusal = std::nullopt)
    {
        TaskFeeds::Backend backend;
        backend.writeBack = [this, refusal](const QString &, const TaskFeedChange &change) {
            m_checked.append(describe(change));
            return refusal;
        };
        backend.writeChange = [this](const QString &taskId, const TaskFeedChange &change,
                                     TaskFeeds::Completion done) {
            m_sent.append(taskId + u' ' + describe(change));
            m_pending.append(std::move(done));
        };
        TaskFeeds::shared().setBackend(std::move(backend));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    QStringList m_statusWrites;
    QStringList m_checked;
    QStringList m_sent;
    QList<TaskFeeds::Completion> m_pending;
};

enum class Feeds { absent, taking, refusing };

struct CheckRow
{
    const char *name;
    const char *write;
    bool statusHook;
    Feeds feeds;
    std::optional<QString> expected;
};

const CheckRow kCheckRows[] = {
    {"statusWithoutHook", R"({"service": "task-status", "id": "t-1", "field": "status", "app": "Notion", "a": "done"})",
     false, Feeds::taking, u"Notion is not connected any more."_s},
    {"statusWithHook", R"({"service": "task-status", "id": "t-1", "field": "status", "app": "Notion", "a": "done"})",
     true, Feeds::absent, std::nullopt},
    {"titleWithoutBefore", R"({"service": "taskfeed", "id": "t-1", "field": "title", "app": "Todoist", "a": "New"})",
     true, Feeds::taking, u"Todoist can’t be changed back from Vuvodozu."_s},
    {"unknownFeedField", R"({"service": "taskfeed", "id": "t-1", "field": "notes", "app": "Todoist", "b": "x"})",
     true, Feeds::taking, u"Todoist can’t be changed back from Vuvodozu."_s},
    {"dueWithoutBeforeClears", R"({"service": "taskfeed", "id": "t-1", "field": "due", "app": "Todoist"})", false,
     Feeds::taking, std::nullopt},
    {"feedRefusalPassedThrough",
     R"({"service": "taskfeed", "id": "t-1", "field": "title", "app": "Todoist", "b": "Old", "a": "New"})", true,
     Feeds::refusing, u"Todoist doesn’t allow renaming from another app."_s},
    {"feedsWithoutTheTask", R"({"service": "taskfeed", "id": "t-1", "field": "done", "app": "Todoist", "b": "false"})",
     true, Feeds::absent, u"This task is no longer in the service's list."_s},
};

TEST_F(ExternalUndoTest, ChecksAnswerWhyAValueCannotGoBack)
{
    for (const CheckRow &row : kCheckRows) {
        SCOPED_TRACE(row.name);
        m_store->setExternalTaskStatus({});
        TaskFeeds::shared().setBackend({});
        if (row.statusHook)
            connectStatusHook();
        if (row.feeds == Feeds::taking)
            connectFeeds();
        if (row.feeds == Feeds::refusing)
            connectFeeds(u"Todoist doesn’t allow renaming from another app."_s);

        const UndoExternalWrite write = writeFrom(row.write);
        const auto *handler = StoreExternalUndo::handlerFor(write.service);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->check(write, *m_store), row.expected);
        EXPECT_EQ(m_statusWrites, QStringList{}) << "a check changes nothing";
        EXPECT_EQ(m_sent, QStringList{}) << "a check changes nothing";
    }
}

struct StatusSendRow
{
    const char *name;
    std::optional<QString> after;
    std::optional<QString> value;
    std::optional<QString> hookRefusal;
    QStringList expectedWrites;
    std::optional<QString> expectedAnswer;
};

const StatusSendRow kStatusSendRows[] = {
    {"givenStatusIsWritten", u"done"_s, u"cancelled"_s, std::nullopt, {u"t-1 cancelled"_s}, std::nullopt},
    {"givenInProgress", u"todo"_s, u"in_progress"_s, std::nullopt, {u"t-1 in_progress"_s}, std::nullopt},
    {"noValueAfterDoneReopens", u"done"_s, std::nullopt, std::nullopt, {u"t-1 todo"_s}, std::nullopt},
    {"noValueAfterCancelledReopens", u"cancelled"_s, std::nullopt, std::nullopt, {u"t-1 todo"_s}, std::nullopt},
    {"noValueAfterOpenCloses", u"waiting"_s, std::nullopt, std::nullopt, {u"t-1 done"_s}, std::nullopt},
    {"noValueNoAfterCloses", std::nullopt, std::nullopt, std::nullopt, {u"t-1 done"_s}, std::nullopt},
    {"noValueAfterNotAStatusCloses", u"archived"_s, std::nullopt, std::nullopt, {u"t-1 done"_s}, std::nullopt},
    {"unknownValueIsAFailure", u"done"_s, u"archived"_s, std::nullopt, {},
     u"Vuvodozu couldn’t write it back to Notion: “archived” is not a task status."_s},
    {"hookRefusalIsAFailure", u"done"_s, u"todo"_s, u"the database is read-only."_s, {u"t-1 todo"_s},
     u"Vuvodozu couldn’t write it back to Notion: the database is read-only."_s},
};

TEST_F(ExternalUndoTest, SendTaskStatusWritesTheValueOrFlips)
{
    for (const StatusSendRow &row : kStatusSendRows) {
        SCOPED_TRACE(row.name);
        m_statusWrites.clear();
        connectStatusHook(row.hookRefusal);
        const UndoExternalWrite write{u"task-status"_s, u"t-1"_s, u"status"_s, std::nullopt, row.after, u"Notion"_s};
        EXPECT_EQ(StoreExternalUndo::sendTaskStatus(write, row.value, *m_store), row.expectedAnswer);
        EXPECT_EQ(m_statusWrites, row.expectedWrites);
    }
}

TEST_F(ExternalUndoTest, SendTaskStatusWithoutHookIsAFailure)
{
    const UndoExternalWrite write{u"task-status"_s, u"t-1"_s, u"status"_s, u"todo"_s, u"done"_s, u"Reminders"_s};
    EXPECT_EQ(StoreExternalUndo::sendTaskStatus(write, write.before, *m_store),
              u"Vuvodozu couldn’t write it back to Reminders: it is not connected any more."_s);
}

struct FeedSendRow
{
    const char *name;
    const char *field;
    std::optional<QString> value;
    bool feedsRefuse;
    QStringList expectedSent;
    std::optional<QString> expectedAnswer;
};

const FeedSendRow kFeedSendRows[] = {
    {"title", "title", u"Buy gouda"_s, false, {u"t-1 title Buy gouda"_s}, std::nullopt},
    {"dueWithoutValueClears", "due", std::nullopt, false, {u"t-1 due none"_s}, std::nullopt},
    {"doneTrue", "done", u"true"_s, false, {u"t-1 done true"_s}, std::nullopt},
    {"doneOtherTextIsFalse", "done", u"yes"_s, false, {u"t-1 done false"_s}, std::nullopt},
    {"titleWithoutValueSendsNothing", "title", std::nullopt, false, {},
     u"Vuvodozu couldn’t write it back to Todoist: there is no title to send."_s},
    {"unknownFieldSendsNothing", "notes", u"x"_s, false, {},
     u"Vuvodozu couldn’t write it back to Todoist: Vuvodozu can’t change “notes” there."_s},
    {"refusedWhenSendingSendsNothing", "title", u"Buy gouda"_s, true, {},
     u"Vuvodozu couldn’t write it back to Todoist: This task is no longer in the service's list."_s},
};

TEST_F(ExternalUndoTest, SendTaskFeedSendsTheChangeOrSaysWhyNot)
{
    for (const FeedSendRow &row : kFeedSendRows) {
        SCOPED_TRACE(row.name);
        m_sent.clear();
        connectFeeds(row.feedsRefuse ? std::optional(u"This task is no longer in the service's list."_s)
                                     : std::nullopt);
        const UndoExternalWrite write{
            u"taskfeed"_s, u"t-1"_s, QString::fromUtf8(row.field), std::nullopt, std::nullopt, u"Todoist"_s};
        EXPECT_EQ(StoreExternalUndo::sendTaskFeed(write, row.value, *m_store), row.expectedAnswer);
        EXPECT_EQ(m_sent, row.expectedSent);
    }
}

TEST_F(ExternalUndoTest, SendTaskFeedWithoutFeedsIsAFailure)
{
    const UndoExternalWrite write{u"taskfeed"_s, u"t-1"_s, u"done"_s, u"false"_s, u"true"_s, u"Todoist"_s};
    EXPECT_EQ(StoreExternalUndo::sendTaskFeed(write, write.before, *m_store),
              u"Vuvodozu couldn’t write it back to Todoist: This task is no longer in the service's list."_s);
}

TEST_F(ExternalUndoTest, ALaterServiceFailureIsReportedByTheStore)
{
    connectFeeds();
    QStringList reported;
    QObject::connect(m_store.get(), &Store::writeBackFailed,
                     [&reported](const QString &sentence) { reported.append(sentence); });
    const UndoExternalWrite write{u"taskfeed"_s, u"t-1"_s, u"title"_s, u"Old"_s, u"New"_s, u"Todoist"_s};

    EXPECT_EQ(StoreExternalUndo::sendTaskFeed(write, write.before, *m_store), std::nullopt);
    EXPECT_EQ(StoreExternalUndo::sendTaskFeed(write, write.after, *m_store), std::nullopt);
    ASSERT_EQ(m_pending.size(), 2);
    m_pending[0](std::nullopt);
    EXPECT_EQ(reported, QStringList{}) << "a change the service took is no failure";
    m_pending[1](u"the server answered 503."_s);
    EXPECT_EQ(reported, QStringList{u"Vuvodozu couldn’t write it back to Todoist: the server answered 503."_s});
}

TEST_F(ExternalUndoTest, AnAnswerAfterTheStoreClosedIsDropped)
{
    connectFeeds();
    const UndoExternalWrite write{u"taskfeed"_s, u"t-1"_s, u"title"_s, u"Old"_s, u"New"_s, u"Todoist"_s};
    EXPECT_EQ(StoreExternalUndo::sendTaskFeed(write, write.before, *m_store), std::nullopt);
    m_store.reset();
    ASSERT_EQ(m_pending.size(), 1);
    m_pending[0](u"the server answered 503."_s); // must not reach the deleted store
}

// A task of a connected source was reopened from cancelled; undo must bring
// back cancelled, not done, and redo must reopen it again.
TEST_F(ExternalUndoTest, UndoingAReopenedCancelledTaskRestoresCancelled)
{
    connectStatusHook();
    const UndoExternalWrite write = writeFrom(
        R"({"service": "task-status", "id": "t-7", "field": "status", "app": "Notion", "b": "cancelled", "a": "todo"})");
    const auto *handler = StoreExternalUndo::handlerFor(write.service);
    ASSERT_NE(handler, nullptr);

    EXPECT_EQ(handler->check(write, *m_store), std::nullopt);
    EXPECT_EQ(handler->send(write, write.before, *m_store), std::nullopt);
    EXPECT_EQ(handler->check(write, *m_store), std::nullopt);
    EXPECT_EQ(handler->send(write, write.after, *m_store), std::nullopt);
    EXPECT_EQ(m_statusWrites, (QStringList{u"t-7 cancelled"_s, u"t-7 todo"_s}));
}

TEST(TaskFeedsTest, WithoutABackendEveryTaskIsGoneAndNothingIsSent)
{
    TaskFeeds feeds;
    EXPECT_EQ(feeds.writeBack(u"t-1"_s, TaskFeedChange::retitle(u"Buy gouda"_s)),
              u"This task is no longer in the service's list."_s);
    bool answered = false;
    feeds.writeChange(u"t-1"_s, TaskFeedChange::markDone(true),
                      [&answered](const std::optional<QString> &) { answered = true; });
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace vuvodozu
