#include "store/Duplicates.h"

#include "store/Store.h"
#include "store/StructureUndo.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

const char *const kFolders = R"([{"id": "fold-a", "name": "Home", "category": "personal",
    "taskIds": ["task-done", "task-pay"], "eventIds": ["ev-1"], "costIds": ["cost-rent"]}])";
const char *const kTasks = R"([
    {"id": "task-done", "title": "  Buy cheese ", "category": "personal", "status": "done",
     "completedAt": "2024-03-01T10:00:00Z", "notes": "brie", "marfoldId": "fold-a",
     "steps": [{"id": "s1", "title": "Shop", "done": true, "answer": "yes"},
               {"id": "s2", "title": "Pay", "done": true, "taskId": "task-pay"}]},
    {"id": "task-pay", "title": "Pay rent", "category": "personal", "status": "todo", "pays": true,
     "costId": "cost-rent", "recurrence": {"period": "monthly"}, "eventId": "ev-1", "steps": []},
    {"id": "task-blank", "title": "   ", "category": "personal", "status": "cancelled"}])";
const char *const kEvents = R"([
    {"id": "ev-1", "title": "Lunch", "startsAt": "2024-03-06T11:00:00Z", "status": "cancelled",
     "externalSource": "google", "externallyManaged": true, "duplicateOf": "ev-9", "taskId": "task-done"}])";
const char *const kCosts = R"([
    {"id": "cost-rent", "label": "Rent", "kind": "recurring", "amount": 900, "currency": "EUR",
     "recurrence": {"period": "monthly", "startsAt": "2024-01-01", "dueDayOfMonth": 31}, "paidMonths": ["2024-01", "2024-02"],
     "cancelled": false, "transactionId": "tx-1", "taskId": "task-pay",
     "payment": {"status": "confirmed", "accountId": "acc-1", "reference": ["VS 1"], "sentAt": "2024-02-01T00:00:00Z"}},
    {"id": "cost-fee", "label": " ", "kind": "one_time", "amount": 5, "dueAt": "2024-04-02", "marfoldId": "fold-a"}])";

class DuplicatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{
            {u"vuvodozu"_s, test::parseJson(kFolders)}, {u"tasks"_s, test::parseJson(kTasks)},
            {u"events"_s, test::parseJson(kEvents)},    {u"costs"_s, test::parseJson(kCosts)},
        };
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData(sections),
                                    [] { return kNow; });
        auto &handlers = m_store->undoHandlers();
        handlers.checkStructure = [](const Store &store, const QJsonObject &entry) {
            return std::optional(checkStructureUndo(store, entry));
        };
        handlers.undoStructure = [](Store &store, const QJsonObject &entry) {
            return std::optional(undoStructureChange(store, entry));
        };
    }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject dataWithoutLog() const
    {
        QJsonObject plain = data();
        plain.remove(u"audit"_s);
        return plain;
    }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonArray list(const QString &key) const { return data().value(key).toArray(); }
    QJsonObject record(const QString &list, const QString &id) const
    {
        return Store::rawRecord(list, id, data()).value_or(QJsonObject());
    }
    // Undoing the newest entry leaves the data as it was before.
    void expectUndoRestores(const QJsonObject &before)
    {
        ASSERT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(dataWithoutLog(), before);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST(CopyTitle, trimsAndAppendsCopy)
{
    EXPECT_EQ(copyTitle(u" Rent \n"_s), u"Rent copy"_s);
    EXPECT_EQ(copyTitle(u" \n "_s), u"Copy"_s);
    EXPECT_EQ(copyTitle(std::nullopt), u"Copy"_s);
}

TEST(StepCopy, takesPreparedIdsThenNumbersTheRest)
{
    const QJsonObject step = test::parseObject(R"({"id": "s", "title": "Go", "done": true, "taskId": "t", "note": "n"})");
    EXPECT_EQ(stepCopy(0, step, {u"step-a"_s}, u"task-new"_s),
              test::parseObject(R"({"id": "step-a", "title": "Go", "done": false, "note": "n"})"));
    EXPECT_EQ(stepCopy(3, step, {u"step-a"_s}, u"task-new"_s).value(u"id"_s), QJsonValue(u"task-new-step-3"_s));
}

TEST_F(DuplicatesTest, aTaskCopyIsAnOpenManualTaskRightAfterItsSource)
{
    const QJsonObject before = dataWithoutLog();
    const auto copyId = duplicateTask(store(), u"task-done"_s);
    ASSERT_TRUE(copyId.has_value()) << copyId.error().toStdString();

    EXPECT_EQ(list(u"tasks"_s).at(1).toObject().value(u"id"_s), QJsonValue(*copyId));
    const QJsonObject copy = record(u"tasks"_s, *copyId);
    EXPECT_EQ(copy.value(u"title"_s), QJsonValue(u"Buy cheese copy"_s));
    EXPECT_EQ(copy.value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_FALSE(copy.contains(u"completedAt"_s));
    EXPECT_EQ(copy.value(u"origin"_s), QJsonValue(u"manual"_s));
    EXPECT_EQ(copy.value(u"createdAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
    EXPECT_EQ(copy.value(u"notes"_s), QJsonValue(u"brie"_s));
    const QJsonArray steps = copy.value(u"steps"_s).toArray();
    ASSERT_EQ(steps.size(), 2);
    for (const QJsonValue &step : steps) {
        EXPECT_TRUE(step.toObject().value(u"id"_s).toString().startsWith(u"step-"_s));
        EXPECT_EQ(step.toObject().value(u"done"_s), QJsonValue(false));
        EXPECT_FALSE(step.toObject().contains(u"taskId"_s));
    }
    EXPECT_EQ(steps.at(0).toObject().value(u"answer"_s), QJsonValue(u"yes"_s));
    EXPECT_EQ(record(u"vuvodozu"_s, u"fold-a"_s).value(u"taskIds"_s).toArray().last(), QJsonValue(*copyId));

    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Duplicated task:   Buy cheese "_s));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"refs"_s),
              QJsonValue(QJsonArray{QJsonObject{{u"list"_s, u"vuvodozu"_s}, {u"id"_s, u"fold-a"_s},
                                                {u"key"_s, u"taskIds"_s}, {u"value"_s, *copyId}}}));
    expectUndoRestores(before);
}

TEST_F(DuplicatesTest, aTaskCopyDropsWhatTiesItToOtherRecords)
{
    struct Row
    {
        const char *name;
        QString source;
        QString title;
        QString status;
    };
    const QList<Row> rows{
        {"payingTask", u"task-pay"_s, u"Pay rent copy"_s, u"todo"_s},
        {"blankCancelledTask", u"task-blank"_s, u"Copy"_s, u"todo"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto copyId = duplicateTask(store(), row.source);
        ASSERT_TRUE(copyId.has_value());
        const QJsonObject copy = record(u"tasks"_s, *copyId);
        EXPECT_EQ(copy.value(u"title"_s), QJsonValue(row.title));
        EXPECT_EQ(copy.value(u"status"_s), QJsonValue(row.status));
        for (const QString &key : {u"pays"_s, u"costId"_s, u"recurrence"_s, u"eventId"_s, u"steps"_s})
            EXPECT_FALSE(copy.contains(key)) << key.toStdString();
    }
}

TEST_F(DuplicatesTest, anEventCopyBecomesAnEventOfTheProgram)
{
    const QJsonObject before = dataWithoutLog();
    const auto copyId = duplicateEvent(store(), u"ev-1"_s);
    ASSERT_TRUE(copyId.has_value());
    EXPECT_EQ(list(u"events"_s).at(1).toObject().value(u"id"_s), QJsonValue(*copyId));
    EXPECT_EQ(record(u"events"_s, *copyId),
              QJsonObject({{u"id"_s, *copyId}, {u"title"_s, u"Lunch copy"_s},
                           {u"startsAt"_s, u"2024-03-06T11:00:00Z"_s}, {u"origin"_s, u"manual"_s},
                           {u"marfoldId"_s, u"fold-a"_s}}));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Duplicated event: Lunch"_s));
    expectUndoRestores(before);
}

TEST_F(DuplicatesTest, aPaymentCopiedWithItsPayingTaskIsUndoneInOneStep)
{
    const QJsonObject before = dataWithoutLog();
    const auto copyId = duplicatePayment(store(), u"cost-rent"_s, kNow);
    ASSERT_TRUE(copyId.has_value()) << copyId.error().toStdString();

    const QJsonObject copy = record(u"costs"_s, *copyId);
    EXPECT_EQ(list(u"costs"_s).at(1).toObject().value(u"id"_s), QJsonValue(*copyId));
    EXPECT_EQ(copy.value(u"label"_s), QJsonValue(u"Rent copy"_s));
    EXPECT_EQ(copy.value(u"payment"_s),
              test::parseJson(R"({"status": "unpaid", "accountId": "acc-1", "reference": ["VS 1"]})"));
    for (const QString &key : {u"paidMonths"_s, u"transactionId"_s, u"cancelled"_s})
        EXPECT_FALSE(copy.contains(key)) << key.toStdString();

    const QString taskId = copy.value(u"taskId"_s).toString();
    const QJsonObject task = record(u"tasks"_s, taskId);
    EXPECT_EQ(list(u"tasks"_s).at(2).toObject().value(u"id"_s), QJsonValue(taskId));
    EXPECT_EQ(task.value(u"title"_s), QJsonValue(u"Rent copy"_s));
    EXPECT_EQ(task.value(u"costId"_s), QJsonValue(*copyId));
    EXPECT_EQ(task.value(u"pays"_s), QJsonValue(true));
    EXPECT_EQ(task.value(u"recurrence"_s), test::parseJson(R"({"period": "monthly"})"));
    // The copy has paid nothing, so it is due this month, on the last day.
    EXPECT_EQ(task.value(u"dueAt"_s), QJsonValue(u"2024-03-31"_s));
    EXPECT_EQ(task.value(u"marfoldId"_s), QJsonValue(u"fold-a"_s));

    ASSERT_GE(audit().size(), 2);
    const QJsonObject taskEntry = audit().at(0).toObject();
    const QJsonObject paymentEntry = audit().at(1).toObject();
    EXPECT_EQ(taskEntry.value(u"summary"_s), QJsonValue(u"Duplicated task: Pay rent"_s));
    EXPECT_EQ(paymentEntry.value(u"summary"_s), QJsonValue(u"Duplicated payment Rent"_s));
    EXPECT_EQ(taskEntry.value(u"group"_s), paymentEntry.value(u"group"_s));
    EXPECT_TRUE(taskEntry.value(u"group"_s).toString().startsWith(u"group-"_s));
    EXPECT_EQ(paymentEntry.value(u"structure"_s), QJsonValue(true));
    expectUndoRestores(before);
}

TEST_F(DuplicatesTest, aPaymentWithoutPayingTaskIsCopiedAlone)
{
    const QJsonObject before = dataWithoutLog();
    const auto copyId = duplicatePayment(store(), u"cost-fee"_s, kNow);
    ASSERT_TRUE(copyId.has_value());
    const QJsonObject copy = record(u"costs"_s, *copyId);
    EXPECT_EQ(copy.value(u"label"_s), QJsonValue(u"Copy"_s));
    EXPECT_FALSE(copy.contains(u"taskId"_s));
    EXPECT_EQ(list(u"tasks"_s).size(), 3);
    ASSERT_EQ(audit().size(), 1);
    EXPECT_FALSE(audit().first().toObject().contains(u"group"_s));
    EXPECT_EQ(record(u"vuvodozu"_s, u"fold-a"_s).value(u"costIds"_s).toArray().last(), QJsonValue(*copyId));
    expectUndoRestores(before);
}

TEST_F(DuplicatesTest, nothingIsWrittenForAMissingOrViewOnlySource)
{
    struct Row
    {
        const char *name;
        std::function<std::expected<QString, QString>(Store &)> duplicate;
        bool viewOnly;
        QString refusal;
    };
    const QList<Row> rows{
        {"missingTask", [](Store &s) { return duplicateTask(s, u"task-x"_s); }, false, u"That task is gone."_s},
        {"missingEvent", [](Store &s) { return duplicateEvent(s, u"ev-x"_s); }, false, u"That event is gone."_s},
        {"missingPayment", [](Store &s) { return duplicatePayment(s, u"cost-x"_s, kNow); }, false,
         u"That payment is gone."_s},
        {"sharedTask", [](Store &s) { return duplicateTask(s, u"task-done"_s); }, true, Store::kViewOnlyRefusal},
        {"sharedEvent", [](Store &s) { return duplicateEvent(s, u"ev-1"_s); }, true, Store::kViewOnlyRefusal},
        {"sharedPayment", [](Store &s) { return duplicatePayment(s, u"cost-rent"_s, kNow); }, true,
         Store::kViewOnlyRefusal},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store().setEditGate([viewOnly = row.viewOnly](const QString &) -> std::optional<QString> {
            return viewOnly ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const auto outcome = row.duplicate(store());
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST(NextUnpaidDueDate, findsTheFirstMonthNotPaid)
{
    struct Row
    {
        const char *name;
        const char *payment;
        std::optional<QString> due;
    };
    const QList<Row> rows{
        {"dueDayKeptInShortMonth", R"({"kind": "recurring", "recurrence": {"dueDayOfMonth": 31}})", u"2024-02-29"_s},
        {"paidMonthsSkipped", R"({"kind": "recurring", "dueAt": "2023-11-10", "paidMonths": ["2024-02", "2024-03"]})",
         u"2024-04-10"_s},
        {"oneOff", R"({"kind": "one_time", "dueAt": "2024-02-10"})", std::nullopt},
        {"noDueDay", R"({"kind": "recurring"})", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nextUnpaidDueDate(test::parseObject(row.payment), QDate(2024, 2, 15)), row.due);
    }
}

} // namespace
} // namespace vuvodozu
