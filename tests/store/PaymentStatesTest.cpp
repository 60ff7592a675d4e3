#include "store/PaymentStates.h"

#include "store/Payments.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2025, 3, 10, 10, 0);
const QString kNowText = u"2025-03-10T10:00:00Z"_s;
const QString kEarlier = u"2025-03-01T08:00:00Z"_s;

QJsonObject obj(const QByteArray &json) { return test::parseObject(json); }

// Noon of a day in the user's calendar, as stored.
QString noonOf(int year, int month, int day)
{
    return storedDateTimeText(QDate(year, month, day).startOfDay().addSecs(43200));
}

class PaymentStatesTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    // One folder and one payment in it with the given "payment" state.
    std::unique_ptr<Store> openStore(const QByteArray &paymentState, const QJsonObject &settings = {})
    {
        QByteArray cost = R"({"id": "cost-1", "label": "Rent", "amount": 900, "currency": "EUR", "marfoldId": "mf-a")";
        if (!paymentState.isEmpty())
            cost += R"(, "payment": )" + paymentState;
        cost += "}";
        QJsonObject tree = test::documentWithData(
            {{u"costs"_s, QJsonArray{obj(cost)}},
             {u"vuvodozu"_s, QJsonArray{obj(R"({"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                                                "costIds": ["cost-1"]})")}}});
        if (!settings.isEmpty())
            tree.insert(u"settings"_s, settings);
        return test::openStoreOn(m_dir.filePath(QString::number(++m_count) + u"/state.json"_s), tree, &clock);
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonObject dataWithoutAudit(const Store &store)
    {
        QJsonObject d = data(store);
        d.remove(u"audit"_s);
        return d;
    }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }
    static QJsonValue paymentState(const Store &store)
    {
        return store.currentRecord(u"costs", u"cost-1")->value(u"payment"_s);
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

// ---- Marking -----------------------------------------------------------------

TEST_F(PaymentStatesTest, markingStampsSentAtByTheRules)
{
    struct Row
    {
        const char *name;
        QByteArray state; // empty: no "payment" yet
        PaymentStatus status;
        std::optional<QString> dueDay;
        QByteArray expected; // empty: nothing written
        const char *summary;
    };
    const QByteArray sentEarlier = R"({"status": "sent", "sentAt": ")" + kEarlier.toUtf8() + R"("})";
    const Row rows[] = {
        {"paidAfterSentKeepsSentAt", sentEarlier, PaymentStatus::confirmed, std::nullopt,
         R"({"status": "confirmed", "sentAt": ")" + kEarlier.toUtf8() + R"("})", "Rent: marked as paid"},
        {"paidWhileUnpaidStampsTheMoment", "", PaymentStatus::confirmed, std::nullopt,
         R"({"accountId": "", "reference": [], "status": "confirmed", "sentAt": ")" + kNowText.toUtf8() + R"("})",
         "Rent: marked as paid"},
        {"paidAfterFailedStamps", R"({"status": "failed"})", PaymentStatus::confirmed, std::nullopt,
         R"({"status": "confirmed", "sentAt": ")" + kNowText.toUtf8() + R"("})", "Rent: marked as paid"},
        {"sentForALaterDueDayStampsItsNoon", "", PaymentStatus::sent, u"2025-03-20"_s,
         R"({"accountId": "", "reference": [], "status": "sent", "sentAt": ")" + noonOf(2025, 3, 20).toUtf8() + R"("})",
         "Rent: marked as sent"},
        {"sentForTodayStampsTheMoment", "", PaymentStatus::sent, u"2025-03-10T00:00:00Z"_s,
         R"({"accountId": "", "reference": [], "status": "sent", "sentAt": ")" + kNowText.toUtf8() + R"("})",
         "Rent: marked as sent"},
        {"sentForAnUnreadableDayStampsTheMoment", "", PaymentStatus::sent, u"2025-04"_s,
         R"({"accountId": "", "reference": [], "status": "sent", "sentAt": ")" + kNowText.toUtf8() + R"("})",
         "Rent: marked as sent"},
        {"sentAgainRestamps", sentEarlier, PaymentStatus::sent, std::nullopt,
         R"({"status": "sent", "sentAt": ")" + kNowText.toUtf8() + R"("})", "Rent: marked as sent"},
        {"unpaidAgainKeepsSentAt", sentEarlier, PaymentStatus::planned, std::nullopt,
         R"({"status": "unpaid", "sentAt": ")" + kEarlier.toUtf8() + R"("})", "Rent: marked as unpaid"},
        {"unpaidWhileUnpaidWritesNothing", R"({"status": "unpaid"})", PaymentStatus::planned, std::nullopt, "", ""},
        {"failedIsNeverWritten", "", PaymentStatus::failed, std::nullopt, "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore(row.state);
        const QJsonObject before = dataWithoutAudit(*store);
        const qsizetype entries = audit(*store).size();

        EXPECT_EQ(setPaymentStatus(*store, u"cost-1"_s, row.status, kNow, row.dueDay), std::nullopt);
        if (row.expected.isEmpty()) {
            EXPECT_EQ(dataWithoutAudit(*store), before);
            EXPECT_EQ(audit(*store).size(), entries);
            continue;
        }
        EXPECT_EQ(paymentState(*store), obj(row.expected));
        const QJsonObject entry = audit(*store).first().toObject();
        EXPECT_EQ(entry.value(u"summary"_s), QString::fromUtf8(row.summary));
        EXPECT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(dataWithoutAudit(*store), before);
    }
}

// ---- Transfers ---------------------------------------------------------------

TEST_F(PaymentStatesTest, recordingATransferStoresItsDetails)
{
    struct Row
    {
        const char *name;
        QByteArray state;
        std::optional<double> rate;
        std::optional<double> amount;
        QString currency;
        QByteArray expected;
    };
    const QByteArray sent = kNowText.toUtf8();
    const QString fallback = defaultCurrencyCode();
    const Row rows[] = {
        {"unpaidBecomesSent", "", 25.1, 35.9, u" czk "_s,
         R"({"accountId": "", "reference": [], "status": "sent", "sentAt": ")" + sent
             + R"(", "exchangeRate": 25.1, "amountPaidInSourceCurrency": 35.9, "sourceCurrency": "CZK"})"},
        {"noRateRemovesTheOldOne", R"({"status": "confirmed", "exchangeRate": 24, "amountPaidInSourceCurrency": 10})",
         std::nullopt, std::nullopt, u"USD"_s,
         R"({"status": "confirmed", "sentAt": ")" + sent + R"(", "sourceCurrency": "USD"})"},
        {"unreadableCurrencyTakesTheLocalOne", R"({"status": "sent"})", std::nullopt, 5.0, u"money"_s,
         R"({"status": "sent", "sentAt": ")" + sent + R"(", "amountPaidInSourceCurrency": 5, "sourceCurrency": ")"
             + fallback.toUtf8() + R"("})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore(row.state);
        const QJsonObject before = dataWithoutAudit(*store);

        EXPECT_EQ(recordTransfer(*store, u"cost-1"_s, kNow, row.rate, row.amount, row.currency), std::nullopt);
        EXPECT_EQ(paymentState(*store), obj(row.expected));
        const QJsonObject entry = audit(*store).first().toObject();
        EXPECT_EQ(entry.value(u"summary"_s), u"Rent: recorded the transfer"_s);
        EXPECT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(dataWithoutAudit(*store), before);
    }
}

TEST_F(PaymentStatesTest, viewOnlyFolderRefusesBothWriters)
{
    auto store = openStore("");
    store->setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject before = data(*store);
    EXPECT_EQ(setPaymentStatus(*store, u"cost-1"_s, PaymentStatus::sent, kNow), Store::kViewOnlyRefusal);
    EXPECT_EQ(recordTransfer(*store, u"cost-1"_s, kNow, 1.0, 1.0, u"EUR"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(*store), before);
}

// ---- Exchange rates and the forecast -------------------------------------------

TEST_F(PaymentStatesTest, exchangeRatesKeepOneDirectionOfAPair)
{
    struct Row
    {
        const char *name;
        const char *settings;
        QString from;
        QString to;
        std::optional<double> rate;
        const char *expected; // the two keys afterwards
    };
    const char *const both = R"({"eurCzkRate": 25, "exchangeRates": {"CZK>EUR": 0.04, "USD>EUR": 0.9}})";
    const Row rows[] = {
        {"eurIntoCzkClearsTheOpposite", both, u"eur"_s, u"CZK"_s, 24.5,
         R"({"eurCzkRate": 24.5, "exchangeRates": {"USD>EUR": 0.9}})"},
        {"czkIntoEurClearsTheSingleKey", both, u"CZK"_s, u"EUR"_s, 0.041,
         R"({"exchangeRates": {"CZK>EUR": 0.041, "USD>EUR": 0.9}})"},
        {"zeroRemoves", both, u"USD"_s, u"EUR"_s, 0.0, R"({"eurCzkRate": 25, "exchangeRates": {"CZK>EUR": 0.04}})"},
        {"negativeRemoves", both, u"USD"_s, u"EUR"_s, -1.0, R"({"eurCzkRate": 25, "exchangeRates": {"CZK>EUR": 0.04}})"},
        {"infiniteRemoves", both, u"USD"_s, u"EUR"_s, std::numeric_limits<double>::infinity(),
         R"({"eurCzkRate": 25, "exchangeRates": {"CZK>EUR": 0.04}})"},
        {"noRateRemoves", both, u"USD"_s, u"EUR"_s, std::nullopt,
         R"({"eurCzkRate": 25, "exchangeRates": {"CZK>EUR": 0.04}})"},
        {"sameCurrencyChangesNothing", both, u" eur"_s, u"EUR"_s, 2.0, both},
        {"unreadableCountsAsEur", "{}", u"??"_s, u"CZK"_s, 25.0, R"({"eurCzkRate": 25})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore("", obj(row.settings));
        exchangeRateSetting(*store, row.from, row.to, row.rate);
        QJsonObject pair;
        for (const QString &key : {u"eurCzkRate"_s, u"exchangeRates"_s}) {
            if (const auto value = store->setting({key}))
                pair.insert(key, *value);
        }
        EXPECT_EQ(pair, obj(row.expected));
    }
}

TEST_F(PaymentStatesTest, setExchangeRateWritesTheRateAsOneStep)
{
    auto store = openStore("");
    setExchangeRate(*store, u"USD"_s, u"CZK"_s, 23.0);
    EXPECT_EQ(store->setting({u"exchangeRates"_s, u"USD>CZK"_s}), QJsonValue(23.0));
    ASSERT_EQ(store->sessionHistory().size(), 1);
    EXPECT_EQ(store->sessionHistory().first().toObject().value(u"action"_s), u"Change Exchange Rate"_s);

    // Inside a step already open the change joins that step.
    StoreSteps::record(*store, {u"Edit Money"_s, std::nullopt, std::nullopt, std::nullopt},
                       [&] { setExchangeRate(*store, u"USD"_s, u"CZK"_s, 22.0); });
    ASSERT_EQ(store->sessionHistory().size(), 2);
    EXPECT_EQ(store->sessionHistory().first().toObject().value(u"action"_s), u"Edit Money"_s);
}

TEST_F(PaymentStatesTest, projectionMonthsDefaultsToTwelve)
{
    struct Row { const char *name; const char *settings; int months; };
    const Row rows[] = {
        {"absent", "{}", 12},
        {"notANumber", R"({"projectionMonths": "24"})", 12},
        {"number", R"({"projectionMonths": 24})", 24},
        {"fractionTruncated", R"({"projectionMonths": 6.7})", 6},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore("", obj(row.settings));
        EXPECT_EQ(projectionMonths(*store), row.months);
    }
}

} // namespace
} // namespace vuvodozu
