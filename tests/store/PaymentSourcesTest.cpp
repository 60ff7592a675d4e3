#include "store/PaymentSources.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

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

QList<CostItem> costs(const std::vector<QByteArray> &jsons)
{
    QList<CostItem> items;
    for (const QByteArray &json : jsons)
        items.append(cost(json));
    return items;
}

BankAccount bankAccount(const QByteArray &json)
{
    return BankAccount::fromJson(test::parseObject(json));
}

AccountInfo accountInfo(const QByteArray &json)
{
    return AccountInfo::fromJson(test::parseObject(json));
}

QStringList datesOf(const QList<W9SrcPaymentLine> &lines)
{
    QStringList dates;
    for (const W9SrcPaymentLine &line : lines)
        dates.append(line.date.value_or(u"-"_s));
    return dates;
}

// Month keys from the first month for a number of months.
QJsonArray monthKeys(int year, int month, int count)
{
    QJsonArray keys;
    for (int i = 0; i < count; ++i) {
        const int index = year * 12 + month - 1 + i;
        keys.append(u"%1-%2"_s.arg(index / 12).arg(index % 12 + 1, 2, 10, QChar(u'0')));
    }
    return keys;
}

QByteArray compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// ---- Texts -----------------------------------------------------------------------

TEST(PaymentSourcesTest, accountLineJoinsTheNameAndTheShortenedIBAN)
{
    struct Row
    {
        const char *name;
        std::optional<QString> bank;
        std::optional<QString> iban;
        QString expected;
    };
    const std::vector<Row> rows{
        {"a name and a long IBAN", u"Fio banka"_s, u"CZ6508000000192000145399"_s, u"Fio banka · CZ65 … 5399"_s},
        {"spaces and hyphens do not count", u"  Fio  "_s, u"cz65 0800-0000 1920 0014 5399"_s, u"Fio · CZ65 … 5399"_s},
        {"eight characters are shown whole", std::nullopt, u"ab12 34-56"_s, u"AB123456"_s},
        {"nine characters are shortened", std::nullopt, u"AB1234567"_s, u"AB12 … 4567"_s},
        {"only a name", u"Revolut"_s, std::nullopt, u"Revolut"_s},
        {"a blank name and no IBAN", u"   "_s, u""_s, u""_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W9SrcPaymentItem::makeAccountLine(row.bank, row.iban), row.expected);
    }
}

TEST(PaymentSourcesTest, cadenceWords)
{
    struct Row
    {
        std::optional<QString> period;
        QString expected;
    };
    const std::vector<Row> rows{
        {std::nullopt, u"Monthly"_s}, {u"monthly"_s, u"Monthly"_s},     {u"weekly"_s, u"Weekly"_s},
        {u"quarterly"_s, u"Quarterly"_s}, {u"yearly"_s, u"Yearly"_s}, {u"annual"_s, u"Yearly"_s},
        {u"annually"_s, u"Yearly"_s},  {u"fortnightly"_s, u"Fortnightly"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.period.value_or(u"none"_s).toStdString());
        EXPECT_EQ(W9SrcPaymentItem::cadenceWord(row.period), row.expected);
    }
}

TEST(PaymentSourcesTest, bankTextsAreAccountNumbersAndCreditorIdentifiers)
{
    struct Row
    {
        const char *name;
        QString text;
        bool expected;
    };
    const std::vector<Row> rows{
        {"an IBAN as printed", u"CZ65 0800 0000 1920 0014 5399"_s, true},
        {"a lower-case IBAN", u"de89370400440532013000"_s, true},
        {"a creditor identifier", u"CZ12ZZZ12345678"_s, true},
        {"a login", u"jana.novakova"_s, false},
        {"a phone number", u"+420 777 123 456"_s, false},
        {"too short for an account number", u"CZ650800"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W9SrcPaymentItem::isBankText(row.text), row.expected);
    }
}

TEST(PaymentSourcesTest, lineIdJoinsThePaymentAndTheDate)
{
    W9SrcPaymentLine line{u"cost-1"_s, u"Rent"_s, 10.0, u"EUR"_s, u"2025-03-15"_s, FinanceStatus::due};
    EXPECT_EQ(line.id(), u"cost-1|2025-03-15"_s);
    line.date.reset();
    EXPECT_EQ(line.id(), u"cost-1|-"_s);
}

TEST(PaymentSourcesTest, paymentDateTextShowsTheTimeOnlyWhenStored)
{
    const auto day = paymentDateText(u"2025-03-12"_s, kNow);
    const auto withTime = paymentDateText(u"2025-03-12T14:30:00Z"_s, kNow);
    ASSERT_TRUE(day.has_value());
    ASSERT_TRUE(withTime.has_value());
    EXPECT_TRUE(withTime->startsWith(*day)) << withTime->toStdString();
    EXPECT_NE(*withTime, *day);
    EXPECT_EQ(paymentDateText(u"next week"_s, kNow), std::nullopt);
}

TEST(PaymentSourcesTest, linesSortByDateWithUndatedLinesAtTheirEnd)
{
    const auto line = [](const char *cost, std::optional<QString> date) {
        return W9SrcPaymentLine{QString::fromLatin1(cost), u"x"_s, std::nullopt, u"EUR"_s, date, FinanceStatus::planned};
    };
    const QList<W9SrcPaymentLine> lines{line("a", u"2026-05-10"_s), line("b", std::nullopt),
                                        line("c", u"2026-05-02"_s), line("d", u"soon"_s),
                                        line("e", u"2026-05-10T00:00:00Z"_s)};

    // The day "2026-05-10" is local midnight, two hours before midnight UTC.
    EXPECT_EQ(datesOf(PaymentLines::sortUpcoming(lines)),
              (QStringList{u"2026-05-02"_s, u"2026-05-10"_s, u"2026-05-10T00:00:00Z"_s, u"-"_s, u"soon"_s}));
    EXPECT_EQ(datesOf(PaymentLines::sortSent(lines)),
              (QStringList{u"-"_s, u"soon"_s, u"2026-05-10T00:00:00Z"_s, u"2026-05-10"_s, u"2026-05-02"_s}));
}

// ---- Sources ---------------------------------------------------------------------

TEST(PaymentSourcesTest, bankItemTitlesFallBackToTheBankAndTheId)
{
    struct Row
    {
        const char *name;
        QByteArray account;
        QString title;
        QString accountLine;
    };
    const std::vector<Row> rows{
        {"the purpose", R"({"id": "acc-1", "purpose": "Household", "bank": "Fio", "iban": "CZ6508000000192000145399"})",
         u"Household"_s, u"Fio · CZ65 … 5399"_s},
        {"the bank", R"({"id": "acc-1", "bank": "Fio", "iban": "CZ6508000000192000145399"})", u"Fio"_s,
         u"Fio · CZ65 … 5399"_s},
        {"the id", R"({"id": "acc-1", "iban": "CZ6508000000192000145399"})", u"acc-1"_s, u"CZ65 … 5399"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const W9SrcPaymentItem item = W9SrcPaymentItem::forBank(bankAccount(row.account), {}, kNow);
        EXPECT_EQ(item.id, u"bank:acc-1"_s);
        EXPECT_EQ(item.title, row.title);
        EXPECT_EQ(item.accountLine, row.accountLine);
    }
}

TEST(PaymentSourcesTest, bankItemLinksThePaymentsPaidFromItThatAreNotCancelled)
{
    const QList<CostItem> all = costs({
        R"({"id": "c1", "label": "Rent", "payment": {"accountId": "acc-1"}})",
        R"({"id": "c2", "label": "Gym", "payment": {"accountId": "acc-2"}})",
        R"({"id": "c3", "label": "Old gym", "cancelled": true, "payment": {"accountId": "acc-1"}})",
        R"({"id": "c4", "label": "Gift"})",
        R"({"id": "c5", "label": "Water", "payment": {"accountId": "acc-1", "status": "sent"}})",
    });
    const W9SrcPaymentItem item =
        W9SrcPaymentItem::forBank(bankAccount(R"({"id": "acc-1", "holder": "Jana"})"), all, kNow);

    QStringList linked;
    for (const CostItem &c : item.costs)
        linked.append(c.id);
    EXPECT_EQ(linked, (QStringList{u"c1"_s, u"c5"_s}));
    EXPECT_EQ(item.subtitle, u"Jana"_s);
}

TEST(PaymentSourcesTest, outsideAccountFindsItsBankAccountByIBAN)
{
    const QList<BankAccount> banks{bankAccount(R"({"id": "acc-1", "bank": "Fio", "iban": "CZ65 0800 0000 1920 0014 5399"})")};
    const QList<CostItem> all = costs({R"({"id": "c1", "label": "Electricity", "kind": "one_time", "amount": 60,
                                           "dueAt": "2025-03-20", "payment": {"accountId": "acc-1"}})"});
    struct Row
    {
        const char *name;
        QByteArray fields;
        bool matched;
        QString accountLine;
    };
    const std::vector<Row> rows{
        {"an IBAN typed another way", R"([{"label": "Number", "value": "1234"}, {"label": "IBAN", "value": "cz65-0800-0000-1920-0014-5399"}])",
         true, u"Fio · CZ65 … 5399"_s},
        {"an IBAN no bank account has", R"([{"label": "IBAN", "value": "DE89 3704 0044 0532 0130 00"}])", false,
         u"DE89 … 3000"_s},
        {"a creditor identifier is no IBAN", R"([{"label": "Creditor", "value": "CZ65ZZZ00000192000145399"}])", false, u""_s},
        {"the third and fourth characters must be digits", R"([{"label": "IBAN", "value": "CZX508000000192000145399"}])",
         false, u""_s},
        {"fewer than 15 characters", R"([{"label": "IBAN", "value": "CZ65 0800 0000 19"}])", false, u""_s},
        {"no fields", R"([])", false, u""_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const AccountInfo info = accountInfo(R"({"id": "ac-1", "service": "ČEZ", "description": "Electricity", "fields": )"
                                             + row.fields + "}");
        const W9SrcPaymentItem item = W9SrcPaymentItem::forAccount(info, u"mf-a"_s, banks, all, kNow);
        EXPECT_EQ(item.id, u"account:mf-a:ac-1"_s);
        EXPECT_EQ(item.title, u"ČEZ"_s);
        EXPECT_EQ(item.subtitle, u"Electricity"_s);
        EXPECT_EQ(item.account.has_value(), row.matched);
        EXPECT_EQ(item.accountLine, row.accountLine);
        EXPECT_EQ(item.costs.size(), row.matched ? 1 : 0);
        EXPECT_EQ(item.upcoming.size(), row.matched ? 1 : 0);
    }
}

// ---- Lines -----------------------------------------------------------------------

TEST(PaymentSourcesTest, recurringPaymentsListPaidMonthsAsSentAndUnpaidMonthsAhead)
{
    struct Row
    {
        const char *name;
        QString startsAt;
        QJsonArray paidMonths;
        QStringList sent; // dates; empty checks only the count below
        qsizetype sentCount;
    };
    const std::vector<Row> rows{
        {"three years, all paid", u"2022-03-01"_s, monthKeys(2022, 3, 36), {}, 36},
        {"unpaid months before this one are left out", u"2022-03-01"_s, QJsonArray{u"2024-06"_s, u"2023-01"_s},
         {u"2024-06-15"_s, u"2023-01-15"_s}, 2},
        {"no further back than five years", u"2015-01-01"_s, QJsonArray{u"2019-12"_s, u"2020-03"_s, u"2020-04"_s},
         {u"2020-04-15"_s, u"2020-03-15"_s}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CostItem monthly = cost(R"({"id": "c1", "label": "Rent", "kind": "recurring", "amount": 900,
            "currency": "CZK", "recurrence": {"period": "monthly", "dueDayOfMonth": 15, "startsAt": ")"
                                      + row.startsAt.toUtf8() + R"("}, "paidMonths": )" + compact(row.paidMonths) + "}");
        const auto [upcoming, sent] = W9SrcPaymentItem::lines({monthly}, kNow);

        ASSERT_EQ(sent.size(), row.sentCount);
        if (!row.sent.isEmpty()) {
            EXPECT_EQ(datesOf(sent), row.sent);
        }
        EXPECT_EQ(datesOf(upcoming),
                  (QStringList{u"2025-03-15"_s, u"2025-04-15"_s, u"2025-05-15"_s, u"2025-06-15"_s, u"2025-07-15"_s,
                               u"2025-08-15"_s, u"2025-09-15"_s, u"2025-10-15"_s, u"2025-11-15"_s, u"2025-12-15"_s,
                               u"2026-01-15"_s, u"2026-02-15"_s}));
        EXPECT_EQ(upcoming.first(), (W9SrcPaymentLine{u"c1"_s, u"Rent"_s, 900.0, u"CZK"_s, u"2025-03-15"_s,
                                                      FinanceStatus::due}));
        EXPECT_EQ(upcoming.at(1).status, FinanceStatus::planned);
        for (const W9SrcPaymentLine &line : sent)
            EXPECT_EQ(line.status, FinanceStatus::paid);
    }
}

TEST(PaymentSourcesTest, recordedPaymentCountsForTheMonthItPays)
{
    // Sent on 10 March, before the 15th: it pays February.
    const CostItem monthly = cost(R"({"id": "c1", "label": "Rent", "kind": "recurring", "amount": 900,
        "recurrence": {"period": "monthly", "dueDayOfMonth": 15, "startsAt": "2025-01-01"},
        "payment": {"status": "sent", "sentAt": "2025-03-10T08:00:00Z"}})");
    const auto [upcoming, sent] = W9SrcPaymentItem::lines({monthly}, kNow);

    EXPECT_EQ(datesOf(sent), (QStringList{u"2025-02-15"_s}));
    EXPECT_EQ(upcoming.first().date, u"2025-03-15"_s);
    EXPECT_EQ(upcoming.first().status, FinanceStatus::due);
}

TEST(PaymentSourcesTest, oneTimePaymentsGoToSentOrUpcoming)
{
    struct Row
    {
        const char *name;
        QByteArray json;
        std::optional<W9SrcPaymentLine> upcoming;
        std::optional<W9SrcPaymentLine> sent;
    };
    const auto line = [](const char *date, FinanceStatus status) {
        return W9SrcPaymentLine{u"c1"_s, u"Gas"_s, 70.0, u"EUR"_s, QString::fromLatin1(date), status};
    };
    const std::vector<Row> rows{
        {"direct debit due yesterday", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "one_time", "autoPay": true,
                                          "dueAt": "2025-03-09"})",
         std::nullopt, line("2025-03-09", FinanceStatus::paid)},
        {"direct debit due tomorrow", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "one_time", "autoPay": true,
                                         "dueAt": "2025-03-11"})",
         line("2025-03-11", FinanceStatus::due), std::nullopt},
        {"sent, dated by when it was sent", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "one_time",
                                              "dueAt": "2025-03-01", "payment": {"status": "sent", "sentAt": "2025-02-27T09:00:00Z"}})",
         std::nullopt, line("2025-02-27", FinanceStatus::paid)},
        {"confirmed without a send time", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "one_time",
                                             "dueAt": "2025-03-01T12:00:00Z", "payment": {"status": "confirmed"}})",
         std::nullopt, line("2025-03-01T12:00:00Z", FinanceStatus::paid)},
        {"overdue", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "one_time", "dueAt": "2025-03-01"})",
         line("2025-03-01", FinanceStatus::overdue), std::nullopt},
        {"due in a month", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "one_time", "dueAt": "2025-04-10"})",
         line("2025-04-10", FinanceStatus::planned), std::nullopt},
        {"cancelled", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "one_time", "cancelled": true,
                          "dueAt": "2025-03-20"})",
         std::nullopt, std::nullopt},
        {"no kind", R"({"id": "c1", "label": "Gas", "amount": 70, "dueAt": "2025-03-20"})", std::nullopt, std::nullopt},
        {"conditional", R"({"id": "c1", "label": "Gas", "amount": 70, "kind": "conditional", "dueAt": "2025-03-20"})",
         std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto [upcoming, sent] = W9SrcPaymentItem::lines({cost(row.json)}, kNow);
        EXPECT_EQ(upcoming, row.upcoming ? QList{*row.upcoming} : QList<W9SrcPaymentLine>());
        EXPECT_EQ(sent, row.sent ? QList{*row.sent} : QList<W9SrcPaymentLine>());
    }
}

// ---- Summary ---------------------------------------------------------------------

TEST(PaymentSourcesTest, summaryTellsHowOftenAndHowMuch)
{
    struct Row
    {
        const char *name;
        std::vector<QByteArray> costs; // each paid from acc-1
        QString cadence;
        std::optional<double> amount;
        QString currency = u"EUR"_s;
    };
    const std::vector<Row> rows{
        {"nothing linked", {}, u"No payments linked"_s, std::nullopt},
        {"one conditional", {R"("kind": "conditional", "amount": 300)"}, u"If it happens"_s, std::nullopt},
        {"two conditionals", {R"("kind": "conditional")", R"("kind": "conditional")"}, u"2 possible payments"_s,
         std::nullopt},
        {"one one-time", {R"("kind": "one_time", "amount": 45, "currency": "CZK", "dueAt": "2025-04-01")"},
         u"One-time"_s, 45, u"CZK"_s},
        {"three one-time, one amount still open",
         {R"("kind": "one_time", "amount": 10, "dueAt": "2025-04-01")", R"("kind": "one_time", "dueAt": "2025-04-02")",
          R"("kind": "one_time", "amount": 5.5, "dueAt": "2025-04-03")"},
         u"3 one-time payments"_s, 15.5},
        {"monthly first, with direct debit on the other",
         {R"("kind": "recurring", "amount": 30, "recurrence": {"period": "monthly", "startsAt": "2025-01-01"})",
          R"("kind": "one_time", "amount": 99, "autoPay": true, "dueAt": "2025-04-01")"},
         u"Monthly · +1 more · Direct debit"_s, 30},
        {"the changed amount once in force",
         {R"("kind": "recurring", "amount": 100, "recurrence": {"period": "quarterly", "startsAt": "2025-01-01",
             "changesTo": {"amount": 80, "fromMonth": 3}})"},
         u"Quarterly"_s, 80},
        {"the changed amount not yet in force",
         {R"("kind": "recurring", "amount": 100, "recurrence": {"period": "monthly", "startsAt": "2025-01-01",
             "changesTo": {"amount": 80, "fromMonth": 4}})"},
         u"Monthly"_s, 100},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<CostItem> linked;
        int n = 0;
        for (const QByteArray &fields : row.costs) {
            linked.append(cost(R"({"id": "c)" + QByteArray::number(++n) + R"(", "label": "Bill", )" + fields
                               + R"(, "payment": {"accountId": "acc-1"}})"));
        }
        const W9SrcPaymentItem item = W9SrcPaymentItem::forBank(bankAccount(R"({"id": "acc-1"})"), linked, kNow);
        EXPECT_EQ(item.cadence, row.cadence);
        EXPECT_EQ(item.amount, row.amount);
        EXPECT_EQ(item.currency, row.currency);
    }
}

TEST(PaymentSourcesTest, summaryStatusComesFromTheNextPayment)
{
    struct Row
    {
        const char *name;
        std::vector<QByteArray> costs;
        std::optional<FinanceStatus> status;
        QString prefix;
        std::optional<QString> date; // written after the prefix
    };
    const std::vector<Row> rows{
        {"due soon", {R"("kind": "one_time", "dueAt": "2025-04-20")", R"("kind": "one_time", "dueAt": "2025-03-12")"},
         FinanceStatus::due, u"Due "_s, u"2025-03-12"_s},
        {"overdue", {R"("kind": "one_time", "dueAt": "2025-03-01T09:30:00Z")"}, FinanceStatus::overdue,
         u"Overdue since "_s, u"2025-03-01T09:30:00Z"_s},
        {"later", {R"("kind": "one_time", "dueAt": "2025-05-01")"}, FinanceStatus::planned, u"Next "_s, u"2025-05-01"_s},
        {"no date yet", {R"("kind": "one_time")"}, FinanceStatus::planned, u"Not scheduled"_s, std::nullopt},
        {"only paid", {R"("kind": "one_time", "dueAt": "2025-03-01", "payment": {"accountId": "acc-1", "status": "sent"})"},
         FinanceStatus::paid, u"Paid"_s, std::nullopt},
        {"nothing scheduled", {R"("kind": "conditional")"}, std::nullopt, u"Nothing scheduled"_s, std::nullopt},
        {"nothing linked", {}, std::nullopt, u"Nothing linked"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<CostItem> linked;
        int n = 0;
        for (const QByteArray &fields : row.costs) {
            QByteArray json = R"({"id": "c)" + QByteArray::number(++n) + R"(", "label": "Bill", )" + fields;
            if (!fields.contains("payment"))
                json += R"(, "payment": {"accountId": "acc-1"})";
            linked.append(cost(json + "}"));
        }
        const W9SrcPaymentItem item = W9SrcPaymentItem::forBank(bankAccount(R"({"id": "acc-1"})"), linked, kNow);
        EXPECT_EQ(item.status.has_value(), row.status.has_value());
        if (row.status && item.status) {
            EXPECT_EQ(rawValue(*item.status), rawValue(*row.status));
        }
        const QString expected = row.prefix + (row.date ? paymentDateText(*row.date, kNow).value_or(u"?"_s) : QString());
        EXPECT_EQ(item.statusText, expected);
    }
}

} // namespace
} // namespace vuvodozu
