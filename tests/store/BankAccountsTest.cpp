#include "store/BankAccounts.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kValidIban = u"DE89370400440532013000"_s;

// Two costs pay from the rent account (one of them belongs to a folder), a
// third from the savings account; the bare account has neither purpose nor bank.
const char *const kSections = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "costIds": ["cost-4"]}],
    "accounts": [{"id": "account-1", "purpose": "Rent", "iban": "DE89370400440532013000"},
                 {"id": "account-2", "purpose": "Savings", "bank": "Fio"},
                 {"id": "account-3"},
                 {"id": "account-4", "bank": "Fio"}],
    "costs": [
        {"id": "cost-1", "label": "Flat", "payment": {"accountId": "account-1", "status": "paid"}},
        {"id": "cost-2", "label": "Insurance", "payment": {"accountId": "account-2"}},
        {"id": "cost-3", "label": "Garage"},
        {"id": "cost-4", "label": "Water", "payment": {"accountId": "account-1"}},
        {"id": "cost-5", "label": "Phone", "payment": {"accountId": "account-3"}}]})";

SourceDraft bankDraft(const QString &label, const QString &iban = kValidIban)
{
    SourceDraft draft;
    draft.label = label;
    draft.iban = iban;
    return draft;
}

SourceRef bankRef(const QString &id)
{
    return SourceRef{SourceKind::bank, std::nullopt, id};
}

class BankAccountsTest : public test::StoreFixture
{
protected:
    BankAccountsTest() : test::StoreFixture(kSections) {}

    QJsonObject entry(int index) const { return audit().at(index).toObject(); }
    QJsonObject account(const QString &id) const
    {
        for (const QJsonValue &value : data().value(u"accounts"_s).toArray()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(id))
                return value.toObject();
        }
        return {};
    }
    QJsonObject cost(const QString &id) const
    {
        for (const QJsonValue &value : data().value(u"costs"_s).toArray()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(id))
                return value.toObject();
        }
        return {};
    }
};

TEST_F(BankAccountsTest, addingStoresTheNormalisedAccountAndUndoRemovesIt)
{
    const QJsonObject before = records();
    SourceDraft draft = bankDraft(u"  Holiday  "_s, u"de89 3704-0044 0532 0130 00"_s);
    draft.bic = u"cobade ff"_s;
    const auto added = addBankAccount(store(), draft);
    ASSERT_TRUE(added.has_value()) << added.error().toStdString();
    const auto &[ref, entryId] = *added;
    EXPECT_EQ(ref.kind, SourceKind::bank);
    EXPECT_EQ(ref.marfoldId, std::nullopt);
    EXPECT_TRUE(ref.id.startsWith(u"account-"_s));

    const QJsonObject expected{{u"id"_s, ref.id}, {u"purpose"_s, u"Holiday"_s}, {u"holder"_s, u""_s},
                               {u"iban"_s, kValidIban}, {u"bic"_s, u"COBADEFF"_s}};
    EXPECT_EQ(data().value(u"accounts"_s).toArray().last().toObject(), expected);
    EXPECT_EQ(entry(0).value(u"id"_s).toString(), entryId);
    EXPECT_EQ(entry(0).value(u"summary"_s).toString(), u"Added bank account: Holiday"_s);
    EXPECT_EQ(entry(0).value(u"undo"_s).toObject().value(u"how"_s).toString(), u"created"_s);
    EXPECT_EQ(entry(0).value(u"structure"_s), QJsonValue(true));

    ASSERT_EQ(store().undoAuditEntry(entryId), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(BankAccountsTest, anInvalidDraftIsRefusedAndWritesNothing)
{
    struct Row
    {
        const char *name;
        SourceDraft draft;
        QString refusal;
    };
    const std::vector<Row> rows = {
        {"blankPurpose", bankDraft(u"   "_s), u"Say what this account is for."_s},
        {"noIban", bankDraft(u"Rent"_s, u" - "_s), u"Enter the IBAN."_s},
        {"shortIban", bankDraft(u"Rent"_s, u"DE8937040044053201300"_s),
         u"A DE IBAN has 22 characters; this one has 21."_s},
        {"swappedDigits", bankDraft(u"Rent"_s, u"DE89370400440532031000"_s),
         u"The check digits do not match — one character is probably mistyped."_s},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto added = addBankAccount(store(), row.draft);
        EXPECT_EQ(added.has_value() ? QString() : added.error(), row.refusal);
        const auto edited = editBankAccount(store(), bankRef(u"account-1"_s), row.draft);
        EXPECT_EQ(edited.has_value() ? QString() : edited.error(), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(BankAccountsTest, undoingAnAddedAccountThatChangedSinceIsRefused)
{
    const auto added = addBankAccount(store(), bankDraft(u"Holiday"_s));
    ASSERT_TRUE(added.has_value());
    SourceDraft changed = bankDraft(u"Holiday"_s);
    changed.note = u"Closed soon"_s;
    ASSERT_TRUE(editBankAccount(store(), added->first, changed).has_value());
    EXPECT_EQ(store().undoAuditEntry(added->second), u"It was changed since. Delete it instead."_s);
}

TEST_F(BankAccountsTest, editingKeepsOtherKeysAndUndoesInOrder)
{
    const QJsonObject before = records();
    SourceDraft draft = SourceDraft::fromRecord(account(u"account-1"_s), SourceKind::bank);
    draft.iban = u"GB82 WEST 1234 5698 7654 32"_s;
    const auto ibanEdit = editBankAccount(store(), bankRef(u"account-1"_s), draft);
    ASSERT_TRUE(ibanEdit.has_value()) << ibanEdit.error().toStdString();
    EXPECT_EQ(account(u"account-1"_s).value(u"iban"_s).toString(), u"GB82WEST12345698765432"_s);
    EXPECT_EQ(entry(0).value(u"summary"_s).toString(), u"Edited bank account: Rent"_s);
    const QJsonObject undo = entry(0).value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"how"_s).toString(), u"field"_s);
    EXPECT_EQ(undo.value(u"before"_s).toObject().keys(),
              (QStringList{u"bank"_s, u"bic"_s, u"holder"_s, u"iban"_s, u"note"_s, u"purpose"_s}));

    draft.note = u"Landlord changed"_s;
    const auto noteEdit = editBankAccount(store(), bankRef(u"account-1"_s), draft);
    ASSERT_TRUE(noteEdit.has_value());

    EXPECT_EQ(store().undoAuditEntry(*ibanEdit), u"It was changed again since. Undoing would overwrite that."_s);
    ASSERT_EQ(store().undoAuditEntry(*noteEdit), std::nullopt);
    ASSERT_EQ(store().undoAuditEntry(*ibanEdit), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(BankAccountsTest, editingOrDeletingAMissingAccountIsRefused)
{
    const QJsonObject before = data();
    const auto edited = editBankAccount(store(), bankRef(u"account-9"_s), bankDraft(u"Rent"_s));
    EXPECT_EQ(edited.has_value() ? QString() : edited.error(), u"That account is gone."_s);
    const auto deleted = deleteBankAccount(store(), bankRef(u"account-9"_s), true);
    EXPECT_EQ(deleted.has_value() ? QString() : deleted.error(), u"That account is gone."_s);
    EXPECT_EQ(data(), before);
}

TEST_F(BankAccountsTest, deletingAnAccountInUseNamesThePaymentsUnlessForced)
{
    struct Row
    {
        const char *name;
        QString account;
        QString refusal;
    };
    const std::vector<Row> rows = {
        {"onePayment", u"account-2"_s, u"1 payment goes to this account: Insurance."_s},
        {"twoPayments", u"account-1"_s, u"2 payments go to this account: Flat, Water."_s},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto deleted = deleteBankAccount(store(), bankRef(row.account), false);
        EXPECT_EQ(deleted.has_value() ? QString() : deleted.error(), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(BankAccountsTest, forcedDeletionUnlinksEveryPaymentAndUndoesAsOneStep)
{
    const QJsonObject before = records();
    const auto deleted = deleteBankAccount(store(), bankRef(u"account-1"_s), true);
    ASSERT_TRUE(deleted.has_value()) << deleted.error().toStdString();

    EXPECT_EQ(account(u"account-1"_s), QJsonObject());
    EXPECT_EQ(cost(u"cost-1"_s).value(u"payment"_s).toObject(), (QJsonObject{{u"status"_s, u"paid"_s}}));
    EXPECT_EQ(cost(u"cost-4"_s).value(u"payment"_s).toObject(), QJsonObject());
    EXPECT_EQ(cost(u"cost-2"_s), records().value(u"costs"_s).toArray().at(1).toObject());

    EXPECT_EQ(entry(0).value(u"id"_s).toString(), *deleted);
    const QStringList summaries = {entry(0).value(u"summary"_s).toString(), entry(1).value(u"summary"_s).toString(),
                                   entry(2).value(u"summary"_s).toString()};
    EXPECT_EQ(summaries, (QStringList{u"Deleted bank account: Rent"_s, u"Unlinked payment from Rent: Water"_s,
                                      u"Unlinked payment from Rent: Flat"_s}));
    const QJsonValue group = entry(0).value(u"group"_s);
    EXPECT_TRUE(group.isString());
    EXPECT_EQ(entry(1).value(u"group"_s), group);
    EXPECT_EQ(entry(2).value(u"group"_s), group);
    EXPECT_EQ(entry(0).value(u"undo"_s).toObject().value(u"at"_s), QJsonValue(0));

    // Undoing any entry of the step puts back the account and both links.
    ASSERT_EQ(store().undoAuditEntry(entry(2).value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(BankAccountsTest, deletingAnUnusedAccountIsNamedByPurposeBankOrId)
{
    struct Row
    {
        const char *name;
        QString account;
        QString summary;
    };
    const std::vector<Row> rows = {
        {"byBank", u"account-4"_s, u"Deleted bank account: Fio"_s},
        {"byId", u"account-3"_s, u"Deleted bank account: account-3"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromUtf8(row.name));
        const QJsonObject before = records();
        const auto deleted = deleteBankAccount(store(), bankRef(row.account), true);
        ASSERT_TRUE(deleted.has_value()) << deleted.error().toStdString();
        EXPECT_EQ(entry(0).value(u"summary"_s).toString(), row.summary);
        ASSERT_EQ(store().undoAuditEntry(*deleted), std::nullopt);
        EXPECT_EQ(records(), before);
    }
    // Without uses the deletion is a step of its own.
    reopen(u"noGroup"_s);
    ASSERT_TRUE(deleteBankAccount(store(), bankRef(u"account-4"_s), false).has_value());
    EXPECT_FALSE(entry(0).contains(u"group"_s));
}

TEST_F(BankAccountsTest, viewOnlyFolderOfAPaymentStopsTheForcedDeletion)
{
    store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject before = data();
    // cost-4 belongs to the shared folder through its "costIds".
    const auto deleted = deleteBankAccount(store(), bankRef(u"account-1"_s), true);
    EXPECT_EQ(deleted.has_value() ? QString() : deleted.error(), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);

    // Accounts themselves belong to no folder, so the gate lets them through.
    EXPECT_TRUE(addBankAccount(store(), bankDraft(u"Holiday"_s)).has_value());
    EXPECT_TRUE(editBankAccount(store(), bankRef(u"account-2"_s), bankDraft(u"Savings"_s)).has_value());
    EXPECT_TRUE(deleteBankAccount(store(), bankRef(u"account-2"_s), true).has_value());
}

} // namespace
} // namespace vuvodozu
