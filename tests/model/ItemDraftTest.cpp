#include "model/ItemDraft.h"

#include "model/Amounts.h"
#include "model/Currencies.h"
#include "model/StepLinkRecords.h"
#include "support/TestSupport.h"

#include <limits>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;

// ---- Task and event links ---------------------------------------------------

struct LinkRow
{
    const char *name;
    QList<TaskLink> links;
    QByteArray stored;
};

TEST(ItemDraftLinks, storesUsableLinksInOrder)
{
    const QList<LinkRow> rows = {
        {"no links", {}, "[]"},
        {"url only spaces is dropped", {{u"Site"_s, u"   "_s, std::nullopt, std::nullopt}}, "[]"},
        {"url of line breaks is dropped", {{u"Site"_s, u"\n\r\n"_s, std::nullopt, std::nullopt}}, "[]"},
        {"blank label takes the url as typed",
         {{u" \t "_s, u" https://a.example/x "_s, std::nullopt, std::nullopt}},
         R"([{"label": " https://a.example/x ", "url": "https://a.example/x"}])"},
        {"label is never trimmed",
         {{u" Docs "_s, u"https://a.example/\n"_s, std::nullopt, std::nullopt}},
         R"([{"label": " Docs ", "url": "https://a.example/"}])"},
        {"a label of a line break is kept",
         {{u"\n"_s, u"https://a.example/"_s, std::nullopt, std::nullopt}},
         R"([{"label": "\n", "url": "https://a.example/"}])"},
        {"kind and code only when present",
         {{u"Ticket"_s, u"https://t.example/1"_s, u"ticket"_s, u"T-1"_s},
          {u"Plain"_s, u"https://p.example/"_s, std::nullopt, std::nullopt}},
         R"([{"label": "Ticket", "url": "https://t.example/1", "kind": "ticket", "code": "T-1"},
             {"label": "Plain", "url": "https://p.example/"}])"},
    };
    for (const LinkRow &row : rows) {
        SCOPED_TRACE(row.name);
        ItemDraft draft;
        draft.links = row.links;
        EXPECT_EQ(QJsonValue(draft.linkRecords()), parseJson(row.stored));
    }
}

// ---- Step links -----------------------------------------------------------------

struct StepLinkRow
{
    const char *name;
    QList<StepLinks::Input> inputs;
    QByteArray stored; // empty: refused with `refusal`
    QString refusal;
};

TEST(StepLinkRecords, acceptsWebAndMailAddressesOnly)
{
    using P = StepLink::Purpose;
    const QString badAddress = u"” can't be a step link. Use a web address (https://…) without a user name or "
                               u"password, or a mailto: address."_s;
    const QList<StepLinkRow> rows = {
        {"trimmed id, label and address",
         {{u" a "_s, u" Form "_s, u" https://Gov.example/form "_s, P::action}},
         R"([{"id": "a", "label": "Form", "url": "https://gov.example/form", "purpose": "action"}])",
         {}},
        {"missing and repeated ids get new ones",
         {{std::nullopt, u"One"_s, u"https://a.example/"_s, P::source},
          {u"x"_s, u"Two"_s, u"https://b.example/"_s, P::source},
          {u"x"_s, u"Three"_s, u"mailto:ann@example.com"_s, P::source}},
         R"([{"id": "link-1", "label": "One", "url": "https://a.example/", "purpose": "source"},
             {"id": "x", "label": "Two", "url": "https://b.example/", "purpose": "source"},
             {"id": "link-2", "label": "Three", "url": "mailto:ann@example.com", "purpose": "source"}])",
         {}},
        {"blank label is made from purpose and address",
         {{u"a"_s, u" "_s, u"https://www.shop.example/cart"_s, P::action},
          {u"b"_s, {}, u"mailto:ann@example.com"_s, P::source}},
         R"([{"id": "a", "label": "Open shop.example", "url": "https://www.shop.example/cart", "purpose": "action"},
             {"id": "b", "label": "ann@example.com", "url": "mailto:ann@example.com", "purpose": "source"}])",
         {}},
        {"plain http", {{u"a"_s, u"A"_s, u"http://a.example/"_s, P::source}}, {}, u"“http://a.example/"_s + badAddress},
        {"a local file", {{u"a"_s, u"A"_s, u"file:///etc/passwd"_s, P::source}}, {}, u"“file:///etc/passwd"_s + badAddress},
        {"a user name", {{u"a"_s, u"A"_s, u"https://me:pw@a.example/"_s, P::source}}, {},
         u"“https://me:pw@a.example/"_s + badAddress},
        {"no host", {{u"a"_s, u"A"_s, u"https:///path"_s, P::source}}, {}, u"“https:///path"_s + badAddress},
        {"a script", {{u"a"_s, u"A"_s, u"javascript:alert(1)"_s, P::source}}, {}, u"“javascript:alert(1)"_s + badAddress},
    };
    for (const StepLinkRow &row : rows) {
        SCOPED_TRACE(row.name);
        int made = 0;
        const auto records = StepLinks::records(row.inputs, [&made] { return u"link-"_s + QString::number(++made); });
        if (row.stored.isEmpty()) {
            ASSERT_FALSE(records.has_value());
            EXPECT_EQ(records.error(), row.refusal);
            continue;
        }
        ASSERT_TRUE(records.has_value()) << records.error().toStdString();
        EXPECT_EQ(QJsonValue(*records), parseJson(row.stored));
    }
}

TEST(StepLinkRecords, refusesMoreThanTwentyLinksAndCutsLongLabels)
{
    const StepLinks::Input link{std::nullopt, QString(400, u'x'), u"https://a.example/"_s, StepLink::Purpose::source};
    int made = 0;
    const auto newID = [&made] { return u"link-"_s + QString::number(++made); };

    const auto twenty = StepLinks::records(QList<StepLinks::Input>(20, link), newID);
    ASSERT_TRUE(twenty.has_value());
    EXPECT_EQ(twenty->size(), 20);
    EXPECT_EQ(twenty->first()[u"label"_s].toString().size(), 300);

    const auto tooMany = StepLinks::records(QList<StepLinks::Input>(21, link), newID);
    EXPECT_EQ(tooMany, (std::expected<QJsonArray, QString>(std::unexpected(u"A step can have at most 20 links."_s))));
}

// ---- Amounts, recurrences and currencies ------------------------------------------

TEST(Amounts, amountTextWritesWholeNumbersWithoutFraction)
{
    const struct
    {
        const char *name;
        double amount;
        QString text;
    } rows[] = {
        {"whole", 12, u"12"_s},
        {"fraction", 12.5, u"12.5"_s},
        {"negative whole", -3, u"-3"_s},
        {"just below the limit", 999'999'999'999'999.0, u"999999999999999"_s},
        {"at the limit", 1e15, u"1e+15"_s},
        {"infinite", std::numeric_limits<double>::infinity(), u"inf"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(amountText(row.amount), row.text);
    }
}

TEST(Amounts, recurrenceStartTakesTheDayOfAThreePartDate)
{
    const struct
    {
        const char *name;
        QString day;
        QByteArray start;
    } rows[] = {
        {"day text", u"2024-03-05"_s, R"({"period": "monthly", "startsAt": "2024-03-05", "dueDayOfMonth": 5})"},
        {"not three parts", u"2024-03"_s, R"({"period": "monthly", "startsAt": "2024-03"})"},
        {"not a number", u"2024-03-x5"_s, R"({"period": "monthly", "startsAt": "2024-03-x5"})"},
        {"blank inside", u"2024-03- 5"_s, R"({"period": "monthly", "startsAt": "2024-03- 5"})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QJsonValue(recurrenceStart(row.day)), parseJson(row.start));
    }
}

TEST(Amounts, currencyChoicesPutPreferredFirstAndListEachCodeOnce)
{
    const QStringList choices = Currencies::choices({u"CZK"_s, u"EUR"_s});
    EXPECT_EQ(choices.mid(0, 2), (QStringList{u"CZK"_s, u"EUR"_s}));
    EXPECT_EQ(choices.count(u"EUR"_s), 1);
    for (const QString &code : {u"USD"_s, u"GBP"_s, u"JPY"_s, u"CHF"_s})
        EXPECT_TRUE(choices.contains(code)) << code.toStdString();
    EXPECT_FALSE(choices.contains(u"XYZ"_s));
}

} // namespace
} // namespace vuvodozu
