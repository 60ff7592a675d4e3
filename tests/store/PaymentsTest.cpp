#include "store/Payments.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2025, 3, 10, 10, 0);
const QString kToday = u"2025-03-10"_s;
const QStringList kVisible = {u"finance"_s, u"home"_s, u"work"_s};

QJsonObject obj(const char *json) { return test::parseObject(QByteArray(json)); }

class PaymentsTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const QJsonObject &sections)
    {
        return test::openStoreOn(m_dir.filePath(QString::number(++m_count) + u"/state.json"_s),
                                 test::documentWithData(sections), &clock);
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonObject dataWithoutAudit(const Store &store)
    {
        QJsonObject d = data(store);
        d.remove(u"audit"_s);
        return d;
    }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }
    static QJsonObject newestEntry(const Store &store) { return audit(store).first().toObject(); }

    // Undoes the newest entry and checks the data is exactly as before.
    static void expectUndoRestores(Store &store, const QJsonObject &before)
    {
        const QString entryId = newestEntry(store).value(u"id"_s).toString();
        EXPECT_EQ(store.undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(dataWithoutAudit(store), before);
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

const char *const kFolders =
    R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "costIds": ["cost-old"]},
                     {"id": "mf-b", "name": "Work", "category": "work", "taskIds": []}],
        "costs": [{"id": "cost-old", "label": "Rent", "amount": 900, "currency": "EUR", "kind": "recurring",
                   "category": "home", "marfoldId": "mf-a"}]})";

// ---- Shared pieces -------------------------------------------------------------

TEST(PaymentPiecesTest, recurrenceFromDayTakesTheDayOnlyFromThreeNumbers)
{
    struct Row { const char *name; QString day; std::optional<qint64> dueDay; };
    const Row rows[] = {
        {"fullDay", u"2025-03-15"_s, 15},
        {"yearAndMonthOnly", u"2025-03"_s, std::nullopt},
        {"blankPiecesDropped", u"2025--03-15"_s, 15},
        {"nonNumericPieceDropped", u"2025-03-xx-07"_s, 7},
        {"fourNumbers", u"2025-03-15-01"_s, std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject expected{{u"period"_s, u"monthly"_s}, {u"startsAt"_s, row.day}};
        if (row.dueDay)
            expected.insert(u"dueDayOfMonth"_s, *row.dueDay);
        EXPECT_EQ(recurrenceFromDay(row.day), expected);
    }
}

TEST(PaymentPiecesTest, paymentRecordDefaultsToUnpaid)
{
    EXPECT_EQ(costPaymentRecord(obj(R"({"id": "c"})")),
              obj(R"({"accountId": "", "reference": [], "status": "unpaid"})"));
    EXPECT_EQ(costPaymentRecord(obj(R"({"id": "c", "payment": {"status": "sent"}})")), obj(R"({"status": "sent"})"));
    EXPECT_EQ(costPaymentRecord(obj(R"({"id": "c", "payment": "sent"})")).value(u"status"_s), u"unpaid"_s);
    EXPECT_EQ(trimmedOrNil(u"  a note \n"_s), u"a note"_s);
    EXPECT_EQ(trimmedOrNil(u" \n "_s), std::nullopt);
    EXPECT_EQ(trimmedOrNil(std::nullopt), std::nullopt);
}

// ---- New payments --------------------------------------------------------------

TEST_F(PaymentsTest, addCostWritesThePaymentAndUndoTakesItBack)
{
    struct Row
    {
        const char *name;
        NewCost cost;
        const char *expected; // the payment without its id
        QJsonArray folderIds; // "costIds" of mf-b afterwards; undefined: absent
    };
    const auto cost = [](QString label, QString kind) {
        NewCost c;
        c.label = std::move(label);
        c.kind = std::move(kind);
        c.amount = 120;
        c.currency = u"czk"_s;
        c.category = Category{u"home"_s};
        return c;
    };
    NewCost recurringDay = cost(u"  Gym\n"_s, u"recurring"_s);
    recurringDay.day = u"2025-03-15"_s;
    NewCost recurringToday = cost(u"Gym"_s, u"recurring"_s);
    NewCost recurringBlankDay = cost(u"Gym"_s, u"recurring"_s);
    recurringBlankDay.day = QString();
    NewCost emptyDay = cost(u"Shoes"_s, u"one_time"_s);
    emptyDay.day = QString();
    emptyDay.condition = u"if it rains"_s;
    emptyDay.autoPay = true;
    NewCost conditional = cost(u"Bonus"_s, u"conditional"_s);
    conditional.condition = u"  if the deal closes "_s;
    conditional.autoPay = true;
    conditional.note = u"  "_s;
    conditional.day = u"2025-04-01"_s;
    NewCost open = cost(u"Tax"_s, u"one_time"_s);
    open.amount = std::nullopt;
    open.currency = u"??"_s;
    open.category = Category{u"secret"_s};
    open.note = u" ask the accountant "_s;
    open.marfoldId = u"mf-b"_s;
    NewCost unknownFolder = cost(u"Lost"_s, u"one_time"_s);
    unknownFolder.marfoldId = u"mf-gone"_s;

    const QString fallback = defaultCurrencyCode();
    const QByteArray openExpected =
        QByteArray(R"({"label": "Tax", "amount": null, "currency": ")") + fallback.toUtf8()
        + R"(", "kind": "one_time", "category": "finance", "note": "ask the accountant", "marfoldId": "mf-b"})";
    const Row rows[] = {
        {"recurringWithDay", recurringDay,
         R"({"label": "Gym", "amount": 120, "currency": "CZK", "kind": "recurring", "category": "home",
             "recurrence": {"period": "monthly", "startsAt": "2025-03-15", "dueDayOfMonth": 15}})",
         {}},
        {"recurringStartsToday", recurringToday,
         R"({"label": "Gym", "amount": 120, "currency": "CZK", "kind": "recurring", "category": "home",
             "recurrence": {"period": "monthly", "startsAt": "2025-03-10", "dueDayOfMonth": 10}})",
         {}},
        {"recurringBlankDayStartsToday", recurringBlankDay,
         R"({"label": "Gym", "amount": 120, "currency": "CZK", "kind": "recurring", "category": "home",
             "recurrence": {"period": "monthly", "startsAt": "2025-03-10", "dueDayOfMonth": 10}})",
         {}},
        {"oneTimeEmptyDayNoConditionButAutoPay", emptyDay,
         R"({"label": "Shoes", "amount": 120, "currency": "CZK", "kind": "one_time", "category": "home",
             "autoPay": true})",
         {}},
        {"conditionalKeepsTrimmedConditionNeverAutoPay", conditional,
         R"({"label": "Bonus", "amount": 120, "currency": "CZK", "kind": "conditional", "category": "home",
             "dueAt": "2025-04-01", "condition": "if the deal closes"})",
         {}},
        {"openAmountIsNullFallbacksAndFolder", open, openExpected.constData(), QJsonArray()},
        {"unknownFolderStillNamed", unknownFolder,
         R"({"label": "Lost", "amount": 120, "currency": "CZK", "kind": "one_time", "category": "home",
             "marfoldId": "mf-gone"})",
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore(obj(kFolders));
        const QJsonObject before = dataWithoutAudit(*store);

        const AddOutcome outcome = addCost(*store, row.cost, kVisible);
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->has_value());
        const QString id = **outcome;
        EXPECT_TRUE(id.startsWith(u"cost-"_s));

        QJsonObject expected = obj(row.expected);
        expected.insert(u"id"_s, id);
        EXPECT_EQ(store->currentRecord(u"costs", id), expected);
        const QJsonObject entry = newestEntry(*store);
        EXPECT_EQ(entry.value(u"summary"_s), u"Added payment "_s + row.cost.label.trimmed());
        const QJsonObject folderB = data(*store).value(u"vuvodozu"_s).toArray().at(1).toObject();
        if (row.cost.marfoldId == u"mf-b") {
            EXPECT_EQ(folderB.value(u"costIds"_s), QJsonArray{id});
            EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"refs"_s).toArray().size(), 1);
        } else {
            EXPECT_FALSE(folderB.contains(u"costIds"_s));
            EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"refs"_s), QJsonArray());
        }
        expectUndoRestores(*store, before);
    }
}

TEST_F(PaymentsTest, addCostGivesNoIdWhenNothingWasWritten)
{
    NewCost cost;
    cost.label = u"Rent"_s;
    cost.kind = u"one_time"_s;
    cost.marfoldId = u"mf-a"_s;

    auto gated = openStore(obj(kFolders));
    gated->setEditGate([](const QString &folder) -> std::optional<QString> {
        return folder == u"mf-a" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const QJsonObject before = data(*gated);
    EXPECT_EQ(addCost(*gated, cost, kVisible), AddOutcome(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(data(*gated), before);

    auto closed = openStore(obj(kFolders));
    closed->close();
    EXPECT_EQ(addCost(*closed, cost, kVisible), AddOutcome(std::optional<QString>()));
}

// ---- Editing payments ------------------------------------------------------------

TEST(ApplyCostChangeTest, writesTouchedFieldsByTheirRules)
{
    struct Row
    {
        const char *name;
        const char *record;
        CostChange change;
        const char *expected;
    };
    const auto change = [](auto setUp) {
        CostChange c;
        setUp(c);
        return c;
    };
    using S = FieldEdit<QString>;
    const Row rows[] = {
        {"amountClearsUnknownReason", R"({"id": "c", "amount": null, "unknownAmountReason": "waiting"})",
         change([](CostChange &c) { c.amount = FieldEdit<double>::set(40); }), R"({"id": "c", "amount": 40})"},
        {"newReasonWinsOverAmount", R"({"id": "c", "amount": null, "unknownAmountReason": "waiting"})",
         change([](CostChange &c) {
             c.amount = FieldEdit<double>::set(40);
             c.unknownAmountReason = S::set(u" estimate "_s);
         }),
         R"({"id": "c", "amount": 40, "unknownAmountReason": "estimate"})"},
        {"clearedAmountIsNull", R"({"id": "c", "amount": 5})",
         change([](CostChange &c) { c.amount = FieldEdit<double>::cleared(); }), R"({"id": "c", "amount": null})"},
        {"rejectedValuesChangeNothing", R"({"id": "c", "label": "Rent", "currency": "EUR", "category": "home", "kind": "one_time"})",
         change([](CostChange &c) {
             c.label = S::set(QString());
             c.currency = S::set(u"money"_s);
             c.category = S::set(u"hidden"_s);
             c.kind = S::set(u"weekly"_s);
         }),
         R"({"id": "c", "label": "Rent", "currency": "EUR", "category": "home", "kind": "one_time"})"},
        {"acceptedValues", R"({"id": "c", "label": "Rent", "currency": "EUR", "category": "home", "autoPay": true})",
         change([](CostChange &c) {
             c.label = S::set(u" Flat "_s);
             c.currency = S::set(u" usd"_s);
             c.category = S::set(u"work"_s);
             c.autoPay = FieldEdit<bool>::set(false);
             c.cancelled = FieldEdit<bool>::cleared();
             c.note = S::set(u"  "_s);
             c.source = S::set(u" bank "_s);
         }),
         R"({"id": "c", "label": " Flat ", "currency": "USD", "category": "work", "cancelled": false, "source": "bank"})"},
        {"dueNoteTurnsOneTimeIntoMonthly", R"({"id": "c", "kind": "one_time", "dueAt": "2025-05-20T10:00:00Z"})",
         change([](CostChange &c) { c.dueNote = S::set(u" after payday "_s); }),
         R"({"id": "c", "kind": "recurring", "dueAt": "2025-05-20T10:00:00Z",
             "recurrence": {"period": "monthly", "startsAt": "2025-05-20", "dueDayOfMonth": 20, "dueNote": "after payday"}})"},
        {"dueNoteWithoutDueDayStartsToday", R"({"id": "c", "kind": "one_time"})",
         change([](CostChange &c) { c.dueNote = S::set(u"x"_s); }),
         R"({"id": "c", "kind": "recurring",
             "recurrence": {"period": "monthly", "startsAt": "2025-03-10", "dueDayOfMonth": 10, "dueNote": "x"}})"},
        {"dueDayBelowRangeIsOne", R"({"id": "c", "kind": "recurring", "recurrence": {"period": "monthly", "startsAt": "2025-01-05", "dueDayOfMonth": 5}})",
         change([](CostChange &c) { c.dueDayOfMonth = FieldEdit<qint64>::set(0); }),
         R"({"id": "c", "kind": "recurring", "recurrence": {"period": "monthly", "startsAt": "2025-01-05", "dueDayOfMonth": 1}})"},
        {"dueDayAboveRangeIs31", R"({"id": "c", "kind": "recurring", "recurrence": {"period": "monthly", "startsAt": "2025-01-05", "dueDayOfMonth": 5}})",
         change([](CostChange &c) { c.dueDayOfMonth = FieldEdit<qint64>::set(40); }),
         R"({"id": "c", "kind": "recurring", "recurrence": {"period": "monthly", "startsAt": "2025-01-05", "dueDayOfMonth": 31}})"},
        {"firstDayMovesStartAndDueDayKeepsTheRest",
         R"({"id": "c", "kind": "recurring", "recurrence": {"period": "yearly", "startsAt": "2025-01-05", "dueDayOfMonth": 5, "endsAt": "2026-01-01"}})",
         change([](CostChange &c) {
             c.firstDay = S::set(u"2025-02-17"_s);
             c.endsDay = S::set(u" "_s);
         }),
         R"({"id": "c", "kind": "recurring", "recurrence": {"period": "monthly", "startsAt": "2025-02-17", "dueDayOfMonth": 17}})"},
        {"recurringKindKeepsExistingRecurrence",
         R"({"id": "c", "kind": "one_time", "dueAt": "2025-06-01", "recurrence": {"period": "monthly", "startsAt": "2024-01-09", "endsAt": "2025-12-31"}})",
         change([](CostChange &c) { c.kind = S::set(u"recurring"_s); }),
         R"({"id": "c", "kind": "recurring", "dueAt": "2025-06-01",
             "recurrence": {"period": "monthly", "startsAt": "2024-01-09", "dueDayOfMonth": 1, "endsAt": "2025-12-31"}})"},
        {"paymentDetailsStartFromTheDefault", R"({"id": "c"})",
         change([](CostChange &c) {
             c.reference = FieldEdit<QStringList>::set({u"VS 123"_s, QString(), u"KS 0308"_s});
             c.transactionId = S::set(u" tx-1 "_s);
             c.mustBeSeparate = FieldEdit<bool>::set(true);
         }),
         R"({"id": "c", "payment": {"accountId": "", "status": "unpaid", "reference": ["VS 123", "KS 0308"],
             "transactionId": "tx-1", "mustBeSeparate": true}})"},
        {"paymentDetailsClear", R"({"id": "c", "payment": {"status": "sent", "accountId": "acc-1", "transactionId": "t", "mustBeSeparate": true}})",
         change([](CostChange &c) {
             c.accountId = S::cleared();
             c.transactionId = S::cleared();
             c.reference = FieldEdit<QStringList>::cleared();
             c.mustBeSeparate = FieldEdit<bool>::set(false);
         }),
         R"({"id": "c", "payment": {"status": "sent", "accountId": "", "reference": []}})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject record = obj(row.record);
        applyCostChange(record, kToday, row.change, kVisible);
        EXPECT_EQ(record, obj(row.expected));
    }
}

TEST_F(PaymentsTest, updateCostLogsAFieldEntryThatUndoes)
{
    auto store = openStore(obj(kFolders));
    const QJsonObject before = dataWithoutAudit(*store);
    CostChange change;
    change.amount = FieldEdit<double>::set(950);
    change.note = FieldEdit<QString>::set(u"indexed"_s);

    EXPECT_EQ(updateCost(*store, u"cost-old"_s, change, kVisible), std::nullopt);
    const QJsonObject entry = newestEntry(*store);
    EXPECT_EQ(entry.value(u"summary"_s), u"Edited payment Rent"_s);
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s), obj(R"({"amount": 900, "note": null})"));

    // Saving the same values again records nothing.
    const qsizetype entries = audit(*store).size();
    EXPECT_EQ(updateCost(*store, u"cost-old"_s, change, kVisible, u"Again"_s), std::nullopt);
    EXPECT_EQ(audit(*store).size(), entries);

    expectUndoRestores(*store, before);
}

TEST_F(PaymentsTest, movingAPaymentRelinksBothFoldersAndCannotBeUndone)
{
    auto store = openStore(obj(kFolders));
    CostChange change;
    change.marfold = FieldEdit<QString>::set(u"mf-b"_s);

    EXPECT_EQ(updateCost(*store, u"cost-old"_s, change, kVisible, u"Moved rent"_s), std::nullopt);
    const QJsonArray folders = data(*store).value(u"vuvodozu"_s).toArray();
    EXPECT_EQ(folders.at(0).toObject().value(u"costIds"_s), QJsonArray());
    EXPECT_EQ(folders.at(1).toObject().value(u"costIds"_s), QJsonArray{u"cost-old"_s});
    EXPECT_EQ(store->currentRecord(u"costs", u"cost-old")->value(u"marfoldId"_s), u"mf-b"_s);
    const QJsonObject entry = newestEntry(*store);
    EXPECT_EQ(entry.value(u"summary"_s), u"Moved rent"_s);
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s), u"none"_s);
}

TEST_F(PaymentsTest, editsAskTheGateOfBothFolders)
{
    struct Row { const char *name; QString viewOnly; };
    const Row rows[] = {{"currentFolder", u"mf-a"_s}, {"targetFolder", u"mf-b"_s}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore(obj(kFolders));
        store->setEditGate([folder = row.viewOnly](const QString &id) -> std::optional<QString> {
            return id == folder ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const QJsonObject before = data(*store);
        CostChange change;
        change.marfold = FieldEdit<QString>::set(u"mf-b"_s);
        EXPECT_EQ(updateCost(*store, u"cost-old"_s, change, kVisible), Store::kViewOnlyRefusal);
        EXPECT_EQ(deleteCost(*store, u"cost-old"_s), row.viewOnly == u"mf-a" ? std::optional(Store::kViewOnlyRefusal)
                                                                             : std::nullopt);
        if (row.viewOnly == u"mf-a") {
            EXPECT_EQ(data(*store), before);
        }
    }
}

// ---- Deleting payments -----------------------------------------------------------

TEST_F(PaymentsTest, deleteRemovesEveryLinkAndUndoPutsItBackInPlace)
{
    auto store = openStore(obj(
        R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "costIds": ["cost-2", "cost-1", "cost-2"]},
                         {"id": "mf-b", "name": "Work", "category": "work", "taskIds": [], "costIds": ["cost-1"]}],
            "costs": [{"id": "cost-1", "label": "Rent", "amount": 1, "currency": "EUR"},
                      {"id": "cost-2", "label": "Gym", "amount": 2, "currency": "EUR"},
                      {"id": "cost-3", "label": "Tax", "amount": 3, "currency": "EUR"}],
            "tasks": [{"id": "task-1", "title": "Pay gym", "category": "home", "status": "todo", "costId": "cost-2"}],
            "mail": [{"id": "mail-1", "sender": "bank@example.com", "subject": "Invoice", "costId": "cost-2", "marfoldId": "mf-b"}]})"));
    const QJsonObject before = dataWithoutAudit(*store);

    EXPECT_EQ(deleteCost(*store, u"cost-2"_s), std::nullopt);
    const QJsonObject after = data(*store);
    EXPECT_EQ(after.value(u"costs"_s).toArray().size(), 2);
    EXPECT_EQ(after.value(u"vuvodozu"_s).toArray().at(0).toObject().value(u"costIds"_s), QJsonArray{u"cost-1"_s});
    EXPECT_EQ(after.value(u"tasks"_s).toArray().at(0).toObject(),
              obj(R"({"id": "task-1", "title": "Pay gym", "category": "home", "status": "todo"})"));
    EXPECT_FALSE(after.value(u"mail"_s).toArray().at(0).toObject().contains(u"costId"_s));
    const QJsonObject entry = newestEntry(*store);
    EXPECT_EQ(entry.value(u"summary"_s), u"Deleted payment Gym"_s);
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"refs"_s),
              test::parseJson(R"([{"list": "vuvodozu", "id": "mf-a", "key": "costIds", "value": "cost-2"},
                                  {"list": "tasks", "id": "task-1", "key": "costId", "value": "cost-2"},
                                  {"list": "mail", "id": "mail-1", "key": "costId", "value": "cost-2"}])"));

    const QString entryId = entry.value(u"id"_s).toString();
    EXPECT_EQ(store->undoAuditEntry(entryId), std::nullopt);
    QJsonObject restored = dataWithoutAudit(*store);
    // The folder list gets the id back once, at its end.
    QJsonObject expected = before;
    QJsonArray folders = expected.value(u"vuvodozu"_s).toArray();
    QJsonObject home = folders.at(0).toObject();
    home.insert(u"costIds"_s, QJsonArray{u"cost-1"_s, u"cost-2"_s});
    folders.replace(0, home);
    expected.insert(u"vuvodozu"_s, folders);
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(restored.value(u"costs"_s), before.value(u"costs"_s));
}

TEST_F(PaymentsTest, deletingAnUnknownPaymentWritesNothing)
{
    auto store = openStore(obj(kFolders));
    const QJsonObject before = data(*store);
    EXPECT_EQ(deleteCost(*store, u"cost-nope"_s), std::nullopt);
    EXPECT_EQ(data(*store), before);
}

} // namespace
} // namespace vuvodozu
