#include "store/DirectDebit.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// 11:00 on Monday 10 March 2025 in the tests' zone.
const QDateTime kNow = test::utc(2025, 3, 10, 10, 0);

CostItem cost(const QByteArray &json)
{
    return CostItem::fromJson(test::parseObject(json));
}

// ---- Payment calendar ----------------------------------------------------------

TEST(DirectDebitCalendarTest, dueDayInAMonthFollowsTheDueDayAndTheStart)
{
    struct Row
    {
        const char *name;
        QByteArray recurrence;
        int year;
        int month0;
        QString expected;
    };
    const std::vector<Row> rows{
        {"the 31st of April is the 1st of May", R"({"period": "monthly", "startsAt": "2026-01-01", "dueDayOfMonth": 31})",
         2026, 3, u"2026-05-01"_s},
        {"the 31st of February is the 3rd of March", R"({"period": "monthly", "startsAt": "2026-01-01", "dueDayOfMonth": 31})",
         2026, 1, u"2026-03-03"_s},
        {"no due day means the 3rd", R"({"period": "monthly", "startsAt": "2026-01-01"})", 2026, 6, u"2026-07-03"_s},
        {"the start month falls due on the start day", R"({"period": "monthly", "startsAt": "2026-05-20", "dueDayOfMonth": 3})",
         2026, 4, u"2026-05-20"_s},
        {"later months fall due on the due day", R"({"period": "monthly", "startsAt": "2026-05-20", "dueDayOfMonth": 3})",
         2026, 5, u"2026-06-03"_s},
        {"month 12 rolls into the next year", R"({"period": "monthly", "startsAt": "2026-01-01", "dueDayOfMonth": 9})",
         2026, 12, u"2027-01-09"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CostItem item = cost(R"({"id": "c", "label": "Rent", "kind": "recurring", "recurrence": )" + row.recurrence + "}");
        EXPECT_EQ(firstDueMonth(item, row.year, row.month0), row.expected);
    }
}

TEST(DirectDebitCalendarTest, monthNumberCountsFromTheStartMonthUntilTheEnd)
{
    struct Row
    {
        const char *name;
        QByteArray recurrence; // empty: none
        int year;
        int month0;
        std::optional<int> expected;
    };
    const QByteArray open = R"({"period": "monthly", "startsAt": "2026-01-15"})";
    const QByteArray ending = R"({"period": "monthly", "startsAt": "2026-01-15", "endsAt": "2026-03-10"})";
    const std::vector<Row> rows{
        {"the start month is the first", open, 2026, 0, 1},
        {"March is the third", open, 2026, 2, 3},
        {"before the start", open, 2025, 11, std::nullopt},
        {"the month the recurrence ends in still counts", ending, 2026, 2, 3},
        {"after the end", ending, 2026, 3, std::nullopt},
        {"an unreadable start", R"({"period": "monthly", "startsAt": "soon"})", 2026, 2, std::nullopt},
        {"no recurrence", {}, 2026, 2, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray json = R"({"id": "c", "label": "Rent", "kind": "recurring")";
        if (!row.recurrence.isEmpty())
            json += R"(, "recurrence": )" + row.recurrence;
        EXPECT_EQ(monthNumber(cost(json + "}"), row.year, row.month0), row.expected);
    }
}

TEST(DirectDebitCalendarTest, statusNowOfAPaymentOnItsDueDay)
{
    struct Row
    {
        const char *name;
        QByteArray extra;
        std::optional<QString> due;
        bool ignorePayment;
        FinanceStatus expected;
    };
    const std::vector<Row> rows{
        {"cancelled", R"("cancelled": true, "payment": {"status": "sent"})", u"2025-03-12"_s, false, FinanceStatus::cancelled},
        {"sent counts as paid", R"("payment": {"status": "sent"})", u"2025-04-30"_s, false, FinanceStatus::paid},
        {"confirmed counts as paid", R"("payment": {"status": "confirmed"})", u"2025-01-01"_s, false, FinanceStatus::paid},
        {"a sent payment ignored", R"("payment": {"status": "sent"})", u"2025-03-12"_s, true, FinanceStatus::due},
        {"no due day", "", std::nullopt, false, FinanceStatus::planned},
        {"an unreadable due day", "", u"next week"_s, false, FinanceStatus::planned},
        {"due later today", "", u"2025-03-10T20:00:00Z"_s, false, FinanceStatus::due},
        {"a week ahead is due", "", u"2025-03-17"_s, false, FinanceStatus::due},
        {"eight days ahead is planned", "", u"2025-03-18"_s, false, FinanceStatus::planned},
        {"yesterday is overdue", "", u"2025-03-09"_s, false, FinanceStatus::overdue},
        {"direct debit due today is paid", R"("autoPay": true)", u"2025-03-10"_s, false, FinanceStatus::paid},
        {"direct debit due last month is paid", R"("autoPay": true)", u"2025-02-03"_s, false, FinanceStatus::paid},
        {"direct debit due soon is due", R"("autoPay": true)", u"2025-03-12"_s, false, FinanceStatus::due},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray json = R"({"id": "c", "label": "Rent", "kind": "one_time")";
        if (!row.extra.isEmpty())
            json += ", " + row.extra;
        EXPECT_EQ(rawValue(statusNow(cost(json + "}"), row.due, kNow, row.ignorePayment)), rawValue(row.expected));
    }
}

// ---- Direct debit ----------------------------------------------------------------

TEST(DirectDebitTest, activeOnlyWhenSwitchedOnAndNotCancelled)
{
    struct Row
    {
        const char *name;
        QByteArray extra;
        bool expected;
    };
    const std::vector<Row> rows{
        {"switched on", R"(, "autoPay": true)", true},
        {"switched on but cancelled", R"(, "autoPay": true, "cancelled": true)", false},
        {"switched off", R"(, "autoPay": false)", false},
        {"never set", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isActiveDirectDebit(cost(R"({"id": "c", "label": "Gas")" + row.extra + "}")), row.expected);
    }
}

TEST(DirectDebitTest, oneTimeDebitIsCollectedFromItsDueDay)
{
    struct Row
    {
        const char *name;
        QByteArray json;
        bool expected;
    };
    const std::vector<Row> rows{
        {"due today", R"({"id": "c", "label": "Gas", "kind": "one_time", "autoPay": true, "dueAt": "2025-03-10"})", true},
        {"due yesterday", R"({"id": "c", "label": "Gas", "kind": "one_time", "autoPay": true, "dueAt": "2025-03-09"})", true},
        {"due tomorrow", R"({"id": "c", "label": "Gas", "kind": "one_time", "autoPay": true, "dueAt": "2025-03-11"})", false},
        // 00:30 on the 10th in the user's zone, though the 9th in UTC.
        {"due just after local midnight", R"({"id": "c", "label": "Gas", "kind": "one_time", "autoPay": true,
                                              "dueAt": "2025-03-09T23:30:00Z"})", true},
        {"recurring never through this rule", R"({"id": "c", "label": "Gas", "kind": "recurring", "autoPay": true,
                                                  "dueAt": "2025-03-01"})", false},
        {"an unreadable due day", R"({"id": "c", "label": "Gas", "kind": "one_time", "autoPay": true, "dueAt": "March"})", false},
        {"no direct debit", R"({"id": "c", "label": "Gas", "kind": "one_time", "dueAt": "2025-03-01"})", false},
        {"cancelled", R"({"id": "c", "label": "Gas", "kind": "one_time", "autoPay": true, "cancelled": true,
                          "dueAt": "2025-03-01"})", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(directDebitCollected(cost(row.json), kNow), row.expected);
    }
}

TEST(DirectDebitTest, recurringDebitIsCollectedInTheMonthsWhoseDueDayHasPassed)
{
    struct Row
    {
        const char *name;
        QByteArray json;
        QDateTime asked;
        QStringList expected;
    };
    const QByteArray monthly = R"({"id": "c", "label": "Gym", "kind": "recurring", "autoPay": true,
        "recurrence": {"period": "monthly", "startsAt": "2025-01-01", "dueDayOfMonth": 15}})";
    const std::vector<Row> rows{
        {"before this month's due day", monthly, kNow, {u"2025-01"_s, u"2025-02"_s}},
        {"on this month's due day", monthly, test::utc(2025, 3, 15, 9), {u"2025-01"_s, u"2025-02"_s, u"2025-03"_s}},
        {"before the start", monthly, test::utc(2024, 12, 20), {}},
        {"the first month falls due on the start day",
         R"({"id": "c", "label": "Gym", "kind": "recurring", "autoPay": true,
             "recurrence": {"period": "monthly", "startsAt": "2025-01-20", "dueDayOfMonth": 15}})",
         test::utc(2025, 1, 20, 9), {u"2025-01"_s}},
        {"not after the end",
         R"({"id": "c", "label": "Gym", "kind": "recurring", "autoPay": true,
             "recurrence": {"period": "monthly", "startsAt": "2025-01-01", "endsAt": "2025-02-10", "dueDayOfMonth": 15}})",
         test::utc(2025, 5, 20), {u"2025-01"_s, u"2025-02"_s}},
        {"switched off",
         R"({"id": "c", "label": "Gym", "kind": "recurring",
             "recurrence": {"period": "monthly", "startsAt": "2025-01-01", "dueDayOfMonth": 15}})",
         kNow, {}},
        {"one-time", R"({"id": "c", "label": "Gym", "kind": "one_time", "autoPay": true, "dueAt": "2025-01-01"})", kNow, {}},
        {"an unreadable start",
         R"({"id": "c", "label": "Gym", "kind": "recurring", "autoPay": true,
             "recurrence": {"period": "monthly", "startsAt": "January"}})",
         kNow, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(directDebitMonths(cost(row.json), row.asked), row.expected);
    }
}

// ---- Switching direct debit ------------------------------------------------------

// A one-time bill of the Home folder with a payment task and a reminder task;
// another payment's task; a recurring gym fee without tasks; a conditional
// repair; a bill of the view-only Shared folder, and a cleaning fee outside
// any folder whose task lives in the Shared folder.
const char *const kSections = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "housing", "taskIds": ["task-pay", "task-note"],
                  "costIds": ["cost-1"]},
                 {"id": "mf-shared", "name": "Shared", "category": "housing", "taskIds": [], "costIds": ["cost-5"]}],
    "tasks": [{"id": "task-pay", "title": "Pay electricity", "category": "finance", "status": "todo",
               "costId": "cost-1", "pays": true, "marfoldId": "mf-a"},
              {"id": "task-note", "title": "Read the meter", "category": "housing", "status": "todo",
               "costId": "cost-1", "marfoldId": "mf-a"},
              {"id": "task-water", "title": "Pay water", "category": "finance", "status": "todo",
               "costId": "cost-2", "pays": true},
              {"id": "task-cleaning", "title": "Plan the cleaning", "category": "housing", "status": "todo",
               "costId": "cost-6", "marfoldId": "mf-shared"}],
    "costs": [{"id": "cost-1", "label": "Electricity", "amount": 50, "kind": "one_time", "dueAt": "2025-03-20",
               "marfoldId": "mf-a", "category": "finance", "taskId": "task-pay"},
              {"id": "cost-2", "label": "Water", "amount": 20, "kind": "one_time", "dueAt": "2025-03-25"},
              {"id": "cost-3", "label": "Gym", "amount": 30, "kind": "recurring", "autoPay": true,
               "recurrence": {"period": "monthly", "startsAt": "2025-01-01", "dueDayOfMonth": 15},
               "paidMonths": ["2025-01", "2025-02"]},
              {"id": "cost-4", "label": "Repair", "kind": "conditional", "autoPay": true},
              {"id": "cost-5", "label": "Shared rent", "amount": 400, "kind": "one_time", "dueAt": "2025-03-05",
               "marfoldId": "mf-shared"},
              {"id": "cost-6", "label": "Cleaning", "amount": 80, "kind": "recurring", "autoPay": true,
               "recurrence": {"period": "monthly", "startsAt": "2025-01-01"}, "taskId": "task-cleaning"}]})";

class DirectDebitSwitchTest : public test::StoreFixture
{
protected:
    DirectDebitSwitchTest() : test::StoreFixture(kSections, kNow, u"mf-shared"_s) {}

    QStringList taskIDs() const
    {
        QStringList ids;
        for (const QJsonValue &task : data().value(u"tasks"_s).toArray())
            ids.append(task.toObject().value(u"id"_s).toString());
        return ids;
    }
};

TEST_F(DirectDebitSwitchTest, switchingOnDeletesOnlyThePaymentsPayingTasksAndUndoesAsOneStep)
{
    const QJsonObject before = records();
    const auto result = setDirectDebit(store(), u"cost-1"_s, true, kNow);

    ASSERT_TRUE(result.has_value()) << result.error().toStdString();
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(record(u"costs"_s, u"cost-1"_s).value(u"autoPay"_s), QJsonValue(true));
    EXPECT_EQ(taskIDs(), (QStringList{u"task-note"_s, u"task-water"_s, u"task-cleaning"_s}));
    EXPECT_EQ(record(u"vuvodozu"_s, u"mf-a"_s).value(u"taskIds"_s), (QJsonArray{u"task-note"_s}));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Electricity: direct debit on"_s));

    EXPECT_EQ(store().undoAuditEntry(newestEntry().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(DirectDebitSwitchTest, switchingToTheCurrentValueWritesNothing)
{
    struct Row
    {
        const char *name;
        QString costId;
        bool on;
        bool switchedBefore = false;
    };
    const std::vector<Row> rows{
        {"on twice", u"cost-1"_s, true, true},
        {"off when never set", u"cost-2"_s, false},
        {"on when already on", u"cost-3"_s, true},
        {"an unknown payment", u"cost-9"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        if (row.switchedBefore) {
            ASSERT_TRUE(setDirectDebit(store(), row.costId, row.on, kNow).has_value());
        }
        const QJsonObject data = this->data();
        const auto result = setDirectDebit(store(), row.costId, row.on, kNow);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, std::nullopt);
        EXPECT_EQ(this->data(), data);
    }
}

TEST_F(DirectDebitSwitchTest, switchingOffGivesARecurringPaymentItsTaskAgain)
{
    const QJsonObject before = records();
    const auto result = setDirectDebit(store(), u"cost-3"_s, false, kNow);

    ASSERT_TRUE(result.has_value()) << result.error().toStdString();
    ASSERT_TRUE(result->has_value());
    const QString taskId = **result;
    EXPECT_TRUE(taskId.startsWith(u"task-"_s));
    QJsonObject task = record(u"tasks"_s, taskId);
    EXPECT_TRUE(task.value(u"createdAt"_s).isString());
    task.remove(u"createdAt"_s);
    // March is the first month not paid yet.
    EXPECT_EQ(task, test::parseObject(R"({"id": ")" + taskId.toUtf8() + R"(", "title": "Gym", "category": "finance",
        "status": "todo", "blockedBy": [], "links": [], "origin": "manual", "priority": "normal", "hardDeadline": false,
        "costId": "cost-3", "pays": true, "dueAt": "2025-03-15", "recurrence": {"period": "monthly"}})"));
    EXPECT_EQ(record(u"costs"_s, u"cost-3"_s).value(u"taskId"_s), QJsonValue(taskId));
    EXPECT_EQ(CostItem::fromJson(record(u"costs"_s, u"cost-3"_s)).autoPay.value_or(false), false);

    EXPECT_EQ(store().undoAuditEntry(newestEntry().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(DirectDebitSwitchTest, switchingOffWhenNoTaskIsPlannedStillRecordsTheChange)
{
    const auto result = setDirectDebit(store(), u"cost-4"_s, false, kNow);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(CostItem::fromJson(record(u"costs"_s, u"cost-4"_s)).autoPay.value_or(false), false);
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Repair: direct debit off"_s));
    EXPECT_EQ(taskIDs(), (QStringList{u"task-pay"_s, u"task-note"_s, u"task-water"_s, u"task-cleaning"_s}));
}

TEST_F(DirectDebitSwitchTest, aViewOnlyFolderRefusesWithoutWriting)
{
    struct Row
    {
        const char *name;
        QString costId;
        bool on;
    };
    const std::vector<Row> rows{
        {"the payment's folder", u"cost-5"_s, true},
        {"the folder its new task would go to", u"cost-6"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject data = this->data();
        const auto result = setDirectDebit(store(), row.costId, row.on, kNow);

        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), Store::kViewOnlyRefusal);
        EXPECT_EQ(this->data(), data);
    }
}

} // namespace
} // namespace vuvodozu
