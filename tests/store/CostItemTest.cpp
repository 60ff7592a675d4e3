#include "model/MonthKeys.h"
#include "store/CostItem.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;
using test::utc;

const QByteArray kMinimal = R"("id":"c1","label":"Rent")";

QJsonValue costWith(const char *extra)
{
    return parseJson("{" + kMinimal + "," + extra + "}");
}

TEST(CostItem, onlyIdAndLabelReadAndWriteBack)
{
    const CostItem cost = CostItem::fromJson(parseJson("{" + kMinimal + "}"));
    EXPECT_EQ(cost.amount, std::nullopt);
    EXPECT_EQ(cost.currency, std::nullopt);
    EXPECT_EQ(cost.kind, std::nullopt);
    EXPECT_EQ(cost.toJson(), parseObject("{" + kMinimal + "}"));
}

TEST(CostItem, everyFieldSurvivesARoundTrip)
{
    const QJsonObject stored = parseObject(test::readFixture(u"cost-full.json"_s));
    const auto cost = readRecord<CostItem>(stored);
    ASSERT_TRUE(cost.has_value()) << cost.error().message().toStdString();
    ASSERT_TRUE(cost->payment);
    EXPECT_EQ(cost->payment->status, PaymentStatus::confirmed);
    ASSERT_TRUE(cost->recurrence && cost->recurrence->changesTo);
    EXPECT_EQ(cost->recurrence->changesTo->fromMonth, 7);
    EXPECT_EQ(cost->toJson(), stored);
    EXPECT_EQ(CostItem::fromJson(cost->toJson()), *cost);
}

// One key added to a minimal cost, and how it is written back.
struct CostKeyCase
{
    const char *name;
    const char *extra;
    const char *written; // "" when the key is left out
};

TEST(CostItem, lenientKeysReadAndWriteBack)
{
    const CostKeyCase rows[] = {
        {"amountNullIsAbsent", R"("amount":null)", ""},
        {"wholeAmount", R"("amount":12)", R"("amount":12)"},
        {"paymentUnpaid", R"("payment":{"status":"unpaid"})", R"("payment":{"status":"unpaid"})"},
        {"paymentCaseNameIsPlanned", R"("payment":{"status":"planned"})", R"("payment":{"status":"unpaid"})"},
        {"paymentUnknownIsPlanned", R"("payment":{"status":"Sent"})", R"("payment":{"status":"unpaid"})"},
        {"paymentSent", R"("payment":{"status":"sent"})", R"("payment":{"status":"sent"})"},
        {"paymentFailed", R"("payment":{"status":"failed"})", R"("payment":{"status":"failed"})"},
        {"emptyPayment", R"("payment":{})", R"("payment":{})"},
        {"categoryKept", R"("category":"travel")", R"("category":"travel")"},
        {"categoryBlankIsOther", R"("category":"  ")", R"("category":"other")"},
        {"categoryNumberIsOther", R"("category":5)", R"("category":"other")"},
        {"categoryNullIsAbsent", R"("category":null)", ""},
        {"paidMonthsKeepsValidKeys", R"("paidMonths":["2024-03","2024-13"])", R"("paidMonths":["2024-03"])"},
        {"paidMonthsWithANumberIsEmpty", R"("paidMonths":["2024-03","2024-13",5])", R"("paidMonths":[])"},
        {"paidMonthsTextIsEmpty", R"("paidMonths":"2024-03")", R"("paidMonths":[])"},
        {"paidMonthsNullIsAbsent", R"("paidMonths":null)", ""},
        {"otherPeriodKept", R"("recurrence":{"period":"fortnightly","startsAt":"2024-01-01"})",
         R"("recurrence":{"period":"fortnightly","startsAt":"2024-01-01"})"},
    };
    for (const CostKeyCase &row : rows) {
        SCOPED_TRACE(row.name);
        const auto cost = readRecord<CostItem>(costWith(row.extra));
        ASSERT_TRUE(cost.has_value()) << cost.error().message().toStdString();
        const QByteArray written = *row.written ? "{" + kMinimal + "," + row.written + "}" : "{" + kMinimal + "}";
        EXPECT_EQ(cost->toJson(), parseObject(written));
    }
}

TEST(CostItem, failsOnMistypedValuesAnywhereInside)
{
    const struct
    {
        const char *name;
        const char *json;
        const char *path;
    } rows[] = {
        {"noLabel", R"({"id":"c1"})", "label"},
        {"idNull", R"({"id":null,"label":"Rent"})", "id"},
        {"amountAsText", R"({"id":"c1","label":"Rent","amount":"12.50"})", "amount"},
        {"cancelledAsText", R"({"id":"c1","label":"Rent","cancelled":"true"})", "cancelled"},
        {"paymentStatusNumber", R"({"id":"c1","label":"Rent","payment":{"status":1}})", "payment.status"},
        {"paymentNotObject", R"({"id":"c1","label":"Rent","payment":"paid"})", "payment"},
        {"proofWithoutKind", R"({"id":"c1","label":"Rent","payment":{"proof":[{"id":"p","label":"x"}]}})",
         "payment.proof[0].kind"},
        {"referenceNotTexts", R"({"id":"c1","label":"Rent","payment":{"reference":[12]}})", "payment.reference[0]"},
        {"recurrenceWithoutStart", R"({"id":"c1","label":"Rent","recurrence":{"period":"monthly"}})",
         "recurrence.startsAt"},
        {"dueDayWithFraction", R"({"id":"c1","label":"Rent","recurrence":{"period":"monthly","startsAt":"2024-01-01","dueDayOfMonth":1.5}})",
         "recurrence.dueDayOfMonth"},
        {"fromMonthWithFraction", R"({"id":"c1","label":"Rent","recurrence":{"period":"monthly","startsAt":"2024-01-01","changesTo":{"amount":5,"fromMonth":3.5}}})",
         "recurrence.changesTo.fromMonth"},
        {"changeWithoutAmount", R"({"id":"c1","label":"Rent","recurrence":{"period":"monthly","startsAt":"2024-01-01","changesTo":{"fromMonth":3}}})",
         "recurrence.changesTo.amount"},
        {"sourceNotObject", R"({"id":"c1","label":"Rent","sources":["mail"]})", "sources[0]"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto cost = readRecord<CostItem>(parseJson(row.json));
        ASSERT_FALSE(cost.has_value());
        EXPECT_EQ(cost.error().path(), QString::fromUtf8(row.path));
    }
}

TEST(CostItem, kindFacts)
{
    const struct
    {
        const char *name;
        std::optional<QString> kind;
        bool recurring;
        bool conditional;
    } rows[] = {
        {"recurring", u"recurring"_s, true, false},
        {"conditional", u"conditional"_s, false, true},
        {"oneTime", u"one_time"_s, false, false},
        {"capitalised", u"Recurring"_s, false, false},
        {"absent", std::nullopt, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CostItem cost;
        cost.kind = row.kind;
        EXPECT_EQ(cost.isRecurring(), row.recurring);
        EXPECT_EQ(cost.isConditional(), row.conditional);
    }
}

// A cost set up for the paid question; the defaults make it automatically
// paid from 5 March 2024 (a day in Prague) on.
struct PaidCase
{
    const char *name;
    std::optional<PaymentStatus> payment = std::nullopt;
    std::optional<bool> autoPay = true;
    std::optional<bool> cancelled = std::nullopt;
    std::optional<QString> kind = std::nullopt;
    std::optional<QString> dueAt = u"2024-03-05"_s;
    QDateTime at = utc(2024, 3, 5, 12);
    bool paid = false;
};

TEST(CostItem, isPaidBySentPaymentOrAutomaticPayment)
{
    const PaidCase rows[] = {
        {.name = "plannedWithoutAutoPay", .payment = PaymentStatus::planned, .autoPay = std::nullopt, .paid = false},
        {.name = "sentWhateverTheDueDate", .payment = PaymentStatus::sent, .autoPay = std::nullopt,
         .dueAt = u"2099-01-01"_s, .paid = true},
        {.name = "confirmedWithoutDueDate", .payment = PaymentStatus::confirmed, .autoPay = false,
         .dueAt = std::nullopt, .paid = true},
        {.name = "failedFallsToAutoPay", .payment = PaymentStatus::failed, .paid = true},
        {.name = "autoPayOnDueDay", .paid = true},
        {.name = "autoPayAfterDueDay", .at = utc(2024, 4, 1), .paid = true},
        {.name = "autoPayBeforeDueDay", .at = utc(2024, 3, 4, 12), .paid = false},
        // 23:30 UTC on the 4th is already the 5th in Prague.
        {.name = "dueDayIsTheLocalDay", .at = utc(2024, 3, 4, 23, 30), .paid = true},
        {.name = "localDayOfADueDateTime", .dueAt = u"2024-03-05T23:30:00Z"_s, .at = utc(2024, 3, 5, 22, 59),
         .paid = false},
        {.name = "recurringNeverAutoPaid", .kind = u"recurring"_s, .paid = false},
        {.name = "conditionalAutoPaid", .kind = u"conditional"_s, .paid = true},
        {.name = "cancelledNotAutoPaid", .cancelled = true, .paid = false},
        {.name = "notCancelledAutoPaid", .cancelled = false, .paid = true},
        {.name = "autoPayOff", .autoPay = false, .paid = false},
        {.name = "unreadableDueDate", .dueAt = u"5.3.2024"_s, .paid = false},
        {.name = "noDueDate", .dueAt = std::nullopt, .paid = false},
    };
    for (const PaidCase &row : rows) {
        SCOPED_TRACE(row.name);
        CostItem cost;
        cost.id = u"c1"_s;
        cost.label = u"Rent"_s;
        if (row.payment) {
            cost.payment.emplace();
            cost.payment->status = row.payment;
        }
        cost.autoPay = row.autoPay;
        cost.cancelled = row.cancelled;
        cost.kind = row.kind;
        cost.dueAt = row.dueAt;
        EXPECT_EQ(cost.isPaid(row.at), row.paid);
    }
}

TEST(CostItem, isPaidAsksAboutNowByDefault)
{
    CostItem cost;
    cost.autoPay = true;
    cost.dueAt = u"2001-01-01"_s;
    EXPECT_EQ(cost.isPaid(), true);
    cost.dueAt = u"2999-01-01"_s;
    EXPECT_EQ(cost.isPaid(), false);
}

TEST(BankAccount, readsWritesAndNeedsAnId)
{
    const QJsonObject stored = parseObject(R"({"id":"acct-1","bank":"Fio","holder":"Ann Novak",
        "iban":"CZ6508000000192000145399","bic":"FIOBCZPP","purpose":"household","note":"joint"})");
    const BankAccount account = BankAccount::fromJson(stored);
    EXPECT_EQ(account.toJson(), stored);
    EXPECT_EQ(BankAccount::fromJson(parseJson(R"({"id":"a"})")).toJson(), parseObject(R"({"id":"a"})"));

    const auto missing = readRecord<BankAccount>(parseJson(R"({"bank":"Fio"})"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().path(), u"id"_s);
}

TEST(MonthKeys, keepsOnlyMonthKeys)
{
    const struct
    {
        const char *name;
        const char *text;
        bool valid;
    } rows[] = {
        {"plain", "2024-03", true},
        {"oneDigitMonth", "2024-3", true},
        {"december", "2024-12", true},
        {"month13", "2024-13", false},
        {"month00", "2024-00", false},
        {"shortYear", "24-03", false},
        {"longYear", "02024-03", false},
        {"yearNotNumber", "abcd-03", false},
        {"threeParts", "2024-03-01", false},
        {"noDash", "202403", false},
        {"emptyMonth", "2024-", false},
        {"negativeYear", "-024-03", false},
        {"spaceInMonth", "2024- 3", false},
        {"empty", "", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isMonthKey(QString::fromUtf8(row.text)), row.valid);
    }
}

TEST(MonthKeys, readingNeverFails)
{
    const struct
    {
        const char *name;
        const char *json;
        QStringList keys;
    } rows[] = {
        {"keepsOrder", R"(["2024-05","bad","2023-11"])", {u"2024-05"_s, u"2023-11"_s}},
        {"anyNonTextEmptiesAll", R"(["2024-05",null])", {}},
        {"object", R"({"2024-05":true})", {}},
        {"number", "202405", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MonthKeys::fromJson(parseJson(row.json)).keys, row.keys);
    }
}

TEST(RecurrenceLabel, namesKnownPeriods)
{
    const struct
    {
        const char *period;
        const char *label;
    } rows[] = {
        {"daily", "Every day"}, {"weekly", "Every week"}, {"monthly", "Every month"},
        {"yearly", "Every year"}, {"Monthly", "Repeats"}, {"fortnightly", "Repeats"},
        {"", "Repeats"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.period);
        EXPECT_EQ(recurrenceLabel(QString::fromUtf8(row.period)), QString::fromUtf8(row.label));
    }
}

} // namespace
} // namespace vuvodozu
