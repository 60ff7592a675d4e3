#include "store/BankAccounts.h"

#include "store/EditLog.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kAccounts = u"accounts"_s;
const QString kGone = u"That account is gone."_s;
const QStringList kAccountKeys = {u"purpose"_s, u"holder"_s, u"iban"_s, u"bic"_s, u"bank"_s, u"note"_s};

QString newestEntryId(const QJsonObject &data)
{
    return data.value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
}

// Logs the account's change, marks the structure edited and puts the data
// back into the tree; gives the new entry's id.
QString logAccountChange(Store &store, QJsonObject &tree, QJsonObject &data, const QString &summary,
                         const QString &id, const QJsonObject &undo, const std::optional<QString> &group = std::nullopt)
{
    store.makeAuditEntry(summary, std::nullopt, u"account"_s, id, undo, Store::kUndoSizeLimit, true, data);
    FolderLists::markStructureEdit(data, group);
    tree.insert(u"data"_s, data);
    return newestEntryId(data);
}

bool hasAccount(const Store &store, const QString &id)
{
    const auto accounts = store.accounts();
    return std::any_of(accounts.begin(), accounts.end(), [&id](const BankAccount &account) { return account.id == id; });
}

} // namespace

QJsonArray bankAccountRecords(const QJsonObject &data)
{
    return RecordReferences::listOfObjects(data.value(kAccounts)).value_or(QJsonArray());
}

QString bankAccountName(const QJsonObject &account)
{
    for (const QString &key : {u"purpose"_s, u"bank"_s}) {
        if (const QJsonValue value = account.value(key); value.isString())
            return value.toString();
    }
    return account.value(u"id"_s).toString();
}

std::expected<std::pair<SourceRef, QString>, QString> addBankAccount(Store &store, const SourceDraft &draft)
{
    if (auto problem = draft.problem(SourceKind::bank))
        return std::unexpected(*problem);
    const QString id = store.newID(sourceIdPrefix(SourceKind::bank));
    QJsonObject record{{u"id"_s, id}};
    draft.writeRecord(SourceKind::bank, record);
    const QString title = draft.label.trimmed();
    auto entryId = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, id, record, title, entryId](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray accounts = bankAccountRecords(data);
        accounts.append(record);
        data.insert(kAccounts, accounts);
        const QJsonObject undo{{u"how"_s, u"created"_s}, {u"list"_s, kAccounts}, {u"id"_s, id}, {u"after"_s, record}};
        *entryId = logAccountChange(store, tree, data, u"Added bank account: "_s + title, id, undo);
    });
    if (!kept || !*entryId)
        return std::unexpected(u"The account could not be saved."_s);
    return std::pair{SourceRef{SourceKind::bank, std::nullopt, id}, **entryId};
}

std::expected<QString, QString> editBankAccount(Store &store, const SourceRef &ref, const SourceDraft &draft)
{
    if (auto problem = draft.problem(SourceKind::bank))
        return std::unexpected(*problem);
    const QString title = draft.label.trimmed();
    if (!hasAccount(store, ref.id))
        return std::unexpected(kGone);
    const QString id = ref.id;
    auto entryId = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, id, draft, title, entryId](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray accounts = bankAccountRecords(data);
        const qsizetype index = RecordReferences::indexOfId(accounts, id);
        if (index < 0)
            return;
        QJsonObject account = accounts.at(index).toObject();
        const QJsonObject before = Store::fieldSnapshot(account, kAccountKeys);
        draft.writeRecord(SourceKind::bank, account);
        accounts.replace(index, account);
        data.insert(kAccounts, accounts);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, kAccounts}, {u"id"_s, id}, {u"before"_s, before}};
        *entryId = logAccountChange(store, tree, data, u"Edited bank account: "_s + title, id, undo);
    });
    if (!kept || !*entryId)
        return std::unexpected(kGone);
    return **entryId;
}

std::expected<QString, QString> deleteBankAccount(Store &store, const SourceRef &ref, bool force)
{
    const QList<SourceReference> uses = sourceReferences(store, ref);
    if (!uses.isEmpty() && !force) {
        QStringList titles;
        for (const SourceReference &use : uses)
            titles.append(use.title);
        return std::unexpected(QString::number(uses.size()) + (uses.size() == 1 ? u" payment goes"_s : u" payments go"_s)
                               + u" to this account: "_s + titles.join(u", "_s) + u"."_s);
    }
    if (!hasAccount(store, ref.id))
        return std::unexpected(kGone);
    // Unlinking a payment changes a cost, which may belong to a shared
    // folder by its "marfoldId" or by a folder's "costIds".
    const QJsonObject current = store.data();
    for (const SourceReference &use : uses) {
        const auto cost = store.currentRecord(u"costs", use.id);
        if (!cost)
            continue;
        if (auto refusal = recordEditRefusal(store, current, u"costs", *cost))
            return std::unexpected(*refusal);
    }
    const QString group = store.newID(u"grp");
    const QString id = ref.id;
    auto entryId = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, id, uses, group, entryId](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray accounts = bankAccountRecords(data);
        const qsizetype index = RecordReferences::indexOfId(accounts, id);
        // The account vanished: write nothing, not even the unlinks.
        if (index < 0)
            return;
        const QJsonObject account = accounts.at(index).toObject();
        const QString name = bankAccountName(account);
        QJsonArray costs = data.value(u"costs"_s).toArray();
        for (const SourceReference &use : uses) {
            const qsizetype at = RecordReferences::indexOfId(costs, use.id);
            if (at < 0)
                continue;
            QJsonObject cost = costs.at(at).toObject();
            QJsonObject payment = cost.value(u"payment"_s).toObject();
            if (payment.value(u"accountId"_s) != QJsonValue(id))
                continue;
            const QJsonObject before = Store::fieldSnapshot(cost, {u"payment"_s});
            payment.remove(u"accountId"_s);
            cost.insert(u"payment"_s, payment);
            costs.replace(at, cost);
            data.insert(u"costs"_s, costs);
            const QJsonValue label = cost.value(u"label"_s);
            const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"costs"_s}, {u"id"_s, use.id}, {u"before"_s, before}};
            store.makeAuditEntry(u"Unlinked payment from "_s + name + u": "_s + (label.isString() ? label.toString() : use.id),
                                 std::nullopt, u"cost"_s, use.id, undo, Store::kUndoSizeLimit, true, data);
            FolderLists::markStructureEdit(data, group);
        }
        accounts.removeAt(index);
        data.insert(kAccounts, accounts);
        const QJsonObject undo{{u"how"_s, u"record"_s}, {u"list"_s, kAccounts}, {u"id"_s, id}, {u"before"_s, account},
                               {u"at"_s, index}};
        *entryId = logAccountChange(store, tree, data, u"Deleted bank account: "_s + name, id, undo,
                                    uses.isEmpty() ? std::nullopt : std::optional(group));
    });
    if (!kept || !*entryId)
        return std::unexpected(kGone);
    return **entryId;
}

} // namespace vuvodozu
