#include "store/Payments.h"

#include "model/Currencies.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kCosts = u"costs"_s;
const QString kCostIds = u"costIds"_s;

bool isWholeNumberText(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

QString categoryOrFinance(const QString &category, const QStringList &visibleCategories)
{
    return visibleCategories.contains(category) ? category : u"finance"_s;
}

QString currencyOrDefault(const QString &typed)
{
    return Currencies::normalizeCode(typed).value_or(defaultCurrencyCode());
}

QJsonObject paymentObject(const NewCost &cost, const QString &id, const QString &todayKey,
                          const QStringList &visibleCategories)
{
    QJsonObject object{{u"id"_s, id},
                       {u"label"_s, cost.label.trimmed()},
                       {u"amount"_s, cost.amount ? QJsonValue(*cost.amount) : QJsonValue(QJsonValue::Null)},
                       {u"currency"_s, currencyOrDefault(cost.currency)},
                       {u"kind"_s, cost.kind},
                       {u"category"_s, categoryOrFinance(cost.category.rawValue, visibleCategories)}};
    const bool hasDay = cost.day && !cost.day->isEmpty();
    // A blank day would leave the recurrence without a start.
    if (cost.kind == u"recurring")
        object.insert(u"recurrence"_s, recurrenceFromDay(hasDay ? *cost.day : todayKey));
    else if (hasDay)
        object.insert(u"dueAt"_s, *cost.day);
    if (const auto note = trimmedOrNil(cost.note))
        object.insert(u"note"_s, *note);
    if (cost.kind == u"conditional") {
        if (const auto condition = trimmedOrNil(cost.condition))
            object.insert(u"condition"_s, *condition);
    }
    if (cost.autoPay && cost.kind != u"conditional")
        object.insert(u"autoPay"_s, true);
    if (cost.marfoldId)
        object.insert(u"marfoldId"_s, *cost.marfoldId);
    return object;
}

// The first 10 characters of the stored due day, or today's key.
QString dueDayOrToday(const QJsonObject &cost, const QString &todayKey)
{
    const QJsonValue due = cost.value(u"dueAt"_s);
    return due.isString() ? due.toString().left(10) : todayKey;
}

void writeTrimmed(QJsonObject &cost, const QString &key, const FieldEdit<QString> &edit)
{
    if (!edit.touched)
        return;
    if (const auto text = trimmedOrNil(edit.value))
        cost.insert(key, *text);
    else
        cost.remove(key);
}

std::optional<QString> textMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The folders that hold the payment: its own "marfoldId" and every folder
// whose "costIds" lists it.
QStringList foldersOfCost(const QJsonObject &data, const QString &id, const std::optional<QJsonObject> &cost)
{
    QStringList folders;
    if (cost) {
        if (const auto folder = textMember(*cost, u"marfoldId"_s))
            folders.append(*folder);
    }
    for (const QJsonValue &value : data.value(u"vuvodozu"_s).toArray()) {
        const QJsonObject folder = value.toObject();
        if (folder.value(kCostIds).toArray().contains(QJsonValue(id))) {
            if (const auto folderId = textMember(folder, u"id"_s))
                folders.append(*folderId);
        }
    }
    return folders;
}

std::optional<QString> gateRefusal(const Store &store, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (const auto refusal = store.editRefusal(folder))
            return refusal;
    }
    return std::nullopt;
}

} // namespace

// ---- Shared pieces -----------------------------------------------------------

QString defaultCurrencyCode()
{
    return Currencies::normalizeCode(QLocale().currencySymbol(QLocale::CurrencyIsoCode)).value_or(u"EUR"_s);
}

QJsonObject costPaymentRecord(const QJsonObject &cost)
{
    const QJsonValue payment = cost.value(u"payment"_s);
    if (payment.isObject())
        return payment.toObject();
    return QJsonObject{{u"accountId"_s, QString()}, {u"reference"_s, QJsonArray()}, {u"status"_s, u"unpaid"_s}};
}

std::optional<QString> trimmedOrNil(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QJsonObject recurrenceFromDay(const QString &dayKey)
{
    QJsonObject recurrence{{u"period"_s, u"monthly"_s}, {u"startsAt"_s, dayKey}};
    QList<qint64> numbers;
    for (const QString &piece : dayKey.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        if (ok && isWholeNumberText(piece))
            numbers.append(number);
    }
    if (numbers.size() == 3)
        recurrence.insert(u"dueDayOfMonth"_s, numbers.at(2));
    return recurrence;
}

// ---- New payments --------------------------------------------------------------

AddOutcome addCost(Store &store, const NewCost &cost, const QStringList &visibleCategories)
{
    if (const auto refusal = store.editRefusal(cost.marfoldId))
        return std::unexpected(*refusal);
    const QString id = store.newID(u"cost");
    const QJsonObject payment = paymentObject(cost, id, dateKey(store.now()), visibleCategories);
    const QString summary = u"Added payment "_s + cost.label.trimmed();
    const bool kept = store.tryChange([&store, payment, id, summary, folderId = cost.marfoldId](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray refs;
        if (folderId) {
            if (const auto ref = FolderLists::linkIDToMarfold(id, kCostIds, *folderId, data))
                refs.append(*ref);
        }
        QJsonArray costs = data.value(kCosts).toArray();
        costs.append(payment);
        data.insert(kCosts, costs);
        const QJsonObject undo{{u"how"_s, u"created"_s}, {u"list"_s, kCosts}, {u"id"_s, id},
                               {u"after"_s, payment}, {u"refs"_s, refs}};
        store.makeAuditEntry(summary, std::nullopt, u"cost"_s, id, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    // The id only when this very payment is in the list now.
    const auto written = kept ? store.currentRecord(kCosts, id) : std::nullopt;
    if (written && *written == payment)
        return std::optional<QString>(id);
    return std::optional<QString>();
}

// ---- Editing payments ------------------------------------------------------------

void applyCostChange(QJsonObject &cost, const QString &todayKey, const CostChange &change,
                     const QStringList &visibleCategories)
{
    if (change.label.touched && change.label.value && !change.label.value->isEmpty())
        cost.insert(u"label"_s, *change.label.value);
    if (change.amount.touched) {
        if (change.amount.value) {
            cost.insert(u"amount"_s, *change.amount.value);
            cost.remove(u"unknownAmountReason"_s);
        } else {
            cost.insert(u"amount"_s, QJsonValue(QJsonValue::Null));
        }
    }
    if (change.currency.touched) {
        if (const auto code = Currencies::normalizeCode(change.currency.value))
            cost.insert(u"currency"_s, *code);
    }
    if (change.category.touched && change.category.value && visibleCategories.contains(*change.category.value))
        cost.insert(u"category"_s, *change.category.value);
    if (change.dueDay.touched) {
        if (change.dueDay.value)
            cost.insert(u"dueAt"_s, *change.dueDay.value);
        else
            cost.remove(u"dueAt"_s);
    }
    writeTrimmed(cost, u"note"_s, change.note);
    writeTrimmed(cost, u"source"_s, change.source);
    writeTrimmed(cost, u"condition"_s, change.condition);
    writeTrimmed(cost, u"unknownAmountReason"_s, change.unknownAmountReason);
    if (change.cancelled.touched)
        cost.insert(u"cancelled"_s, change.cancelled.value.value_or(false));
    if (change.autoPay.touched) {
        if (change.autoPay.value.value_or(false))
            cost.insert(u"autoPay"_s, true);
        else
            cost.remove(u"autoPay"_s);
    }
    if (change.marfold.touched) {
        if (change.marfold.value)
            cost.insert(u"marfoldId"_s, *change.marfold.value);
        else
            cost.remove(u"marfoldId"_s);
    }
    if (change.kind.touched && change.kind.value) {
        const QString kind = *change.kind.value;
        if (kind == u"one_time" || kind == u"recurring" || kind == u"conditional") {
            cost.insert(u"kind"_s, kind);
            if (kind == u"recurring") {
                // What the payment already repeats by wins over the defaults.
                QJsonObject recurrence = recurrenceFromDay(dueDayOrToday(cost, todayKey));
                const QJsonObject existing = cost.value(u"recurrence"_s).toObject();
                for (auto it = existing.begin(); it != existing.end(); ++it)
                    recurrence.insert(it.key(), it.value());
                cost.insert(u"recurrence"_s, recurrence);
            }
        }
    }

    if (change.firstDay.touched || change.dueDayOfMonth.touched || change.endsDay.touched
        || change.dueNote.touched) {
        const QJsonValue stored = cost.value(u"recurrence"_s);
        QJsonObject recurrence =
            stored.isObject() ? stored.toObject() : recurrenceFromDay(dueDayOrToday(cost, todayKey));
        if (change.firstDay.touched && change.firstDay.value && !change.firstDay.value->isEmpty()) {
            QJsonObject start = recurrenceFromDay(*change.firstDay.value);
            start.remove(u"period"_s);
            for (auto it = start.begin(); it != start.end(); ++it)
                recurrence.insert(it.key(), it.value());
        }
        if (change.dueDayOfMonth.touched) {
            if (change.dueDayOfMonth.value)
                recurrence.insert(u"dueDayOfMonth"_s, std::clamp<qint64>(*change.dueDayOfMonth.value, 1, 31));
            else
                recurrence.remove(u"dueDayOfMonth"_s);
        }
        writeTrimmed(recurrence, u"endsAt"_s, change.endsDay);
        writeTrimmed(recurrence, u"dueNote"_s, change.dueNote);
        recurrence.insert(u"period"_s, u"monthly"_s);
        cost.insert(u"recurrence"_s, recurrence);
        cost.insert(u"kind"_s, u"recurring"_s);
    }

    if (change.accountId.touched || change.transactionId.touched || change.reference.touched
        || change.mustBeSeparate.touched) {
        QJsonObject payment = costPaymentRecord(cost);
        if (change.accountId.touched)
            payment.insert(u"accountId"_s, change.accountId.value.value_or(QString()));
        writeTrimmed(payment, u"transactionId"_s, change.transactionId);
        if (change.reference.touched) {
            QJsonArray reference;
            for (const QString &text : change.reference.value.value_or(QStringList())) {
                if (!text.isEmpty())
                    reference.append(text);
            }
            payment.insert(u"reference"_s, reference);
        }
        if (change.mustBeSeparate.touched) {
            if (change.mustBeSeparate.value.value_or(false))
                payment.insert(u"mustBeSeparate"_s, true);
            else
                payment.remove(u"mustBeSeparate"_s);
        }
        cost.insert(u"payment"_s, payment);
    }
}

bool costFieldDiffers(const QString &key, const QJsonObject &a, const QJsonObject &b)
{
    const QJsonValue left = a.contains(key) ? a.value(key) : QJsonValue(QJsonValue::Null);
    const QJsonValue right = b.contains(key) ? b.value(key) : QJsonValue(QJsonValue::Null);
    return left != right;
}

std::optional<QString> updateCost(Store &store, const QString &id, const CostChange &change,
                                  const QStringList &visibleCategories, const std::optional<QString> &summary)
{
    // The payment's folder and, for a move, the folder it goes to.
    QStringList folders = foldersOfCost(store.data(), id, store.currentRecord(kCosts, id));
    if (change.marfold.touched && change.marfold.value)
        folders.append(*change.marfold.value);
    if (const auto refusal = gateRefusal(store, folders))
        return refusal;

    const QString todayKey = dateKey(store.now());
    store.change([&store, id, change, visibleCategories, summary, todayKey](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray costs = data.value(kCosts).toArray();
        const qsizetype index = RecordReferences::indexOfId(costs, id);
        if (index < 0)
            return;
        const QJsonObject old = costs.at(index).toObject();
        QJsonObject edited = old;
        applyCostChange(edited, todayKey, change, visibleCategories);
        if (edited == old)
            return;
        costs.replace(index, edited);
        data.insert(kCosts, costs);

        const auto oldFolder = textMember(old, u"marfoldId"_s);
        const bool moved = change.marfold.touched && change.marfold.value != oldFolder;
        if (moved) {
            QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
            for (qsizetype i = 0; i < folders.size(); ++i) {
                QJsonObject folder = folders.at(i).toObject();
                QJsonArray ids = folder.value(kCostIds).toArray();
                if (change.marfold.value && folder.value(u"id"_s) == QJsonValue(*change.marfold.value)) {
                    if (!ids.contains(QJsonValue(id)))
                        ids.append(id);
                } else {
                    for (qsizetype at = ids.size() - 1; at >= 0; --at) {
                        if (ids.at(at) == QJsonValue(id))
                            ids.removeAt(at);
                    }
                }
                folder.insert(kCostIds, ids);
                folders.replace(i, folder);
            }
            data.insert(u"vuvodozu"_s, folders);
        }

        QStringList keys = old.keys();
        for (const QString &key : edited.keys()) {
            if (!keys.contains(key))
                keys.append(key);
        }
        keys.removeIf([&](const QString &key) { return !costFieldDiffers(key, old, edited); });

        const QJsonObject undo = change.marfold.touched && keys.contains(u"marfoldId"_s)
            ? QJsonObject{{u"how"_s, u"none"_s}}
            : QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, kCosts}, {u"id"_s, id},
                          {u"before"_s, Store::fieldSnapshot(old, keys)}};
        const QJsonValue label = edited.value(u"label"_s);
        const QString text = summary.value_or(u"Edited payment "_s + (label.isString() ? label.toString() : u"Payment"_s));
        store.makeAuditEntry(text, std::nullopt, u"cost"_s, id, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return std::nullopt;
}

// ---- Deleting payments -----------------------------------------------------------

std::optional<QString> deleteCost(QJsonObject &tree, const QString &id, Store &store)
{
    QJsonObject data = tree.value(u"data"_s).toObject();
    QJsonArray costs = data.value(kCosts).toArray();
    const qsizetype position = RecordReferences::indexOfId(costs, id);
    if (position < 0)
        return std::nullopt;
    const QJsonObject deleted = costs.at(position).toObject();
    if (const auto refusal = gateRefusal(store, foldersOfCost(data, id, deleted)))
        return refusal;

    for (qsizetype at = costs.size() - 1; at >= 0; --at) {
        if (costs.at(at).toObject().value(u"id"_s) == QJsonValue(id))
            costs.removeAt(at);
    }
    data.insert(kCosts, costs);

    QJsonArray refs;
    if (data.value(u"vuvodozu"_s).isArray()) {
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        for (qsizetype i = 0; i < folders.size(); ++i) {
            QJsonObject folder = folders.at(i).toObject();
            const QJsonArray ids = folder.value(kCostIds).toArray();
            if (!ids.contains(QJsonValue(id)))
                continue;
            QJsonArray kept;
            for (const QJsonValue &value : ids) {
                if (value != QJsonValue(id))
                    kept.append(value);
            }
            folder.insert(kCostIds, kept);
            folders.replace(i, folder);
            refs.append(FolderLists::referenceRecord(folder.value(u"id"_s).toString(), kCostIds, id));
        }
        data.insert(u"vuvodozu"_s, folders);
    }
    for (const QString &list : {u"tasks"_s, u"mail"_s}) {
        if (!data.value(list).isArray())
            continue;
        QJsonArray records = data.value(list).toArray();
        bool changed = false;
        for (qsizetype i = 0; i < records.size(); ++i) {
            QJsonObject record = records.at(i).toObject();
            if (record.value(u"costId"_s) != QJsonValue(id))
                continue;
            record.remove(u"costId"_s);
            records.replace(i, record);
            changed = true;
            refs.append(QJsonObject{{u"list"_s, list}, {u"id"_s, record.value(u"id"_s)}, {u"key"_s, u"costId"_s},
                                    {u"value"_s, id}});
        }
        if (changed)
            data.insert(list, records);
    }

    const QJsonValue label = deleted.value(u"label"_s);
    // "at" puts the payment back where it stood, not at the end of the list.
    const QJsonObject undo{{u"how"_s, u"record"_s}, {u"list"_s, kCosts}, {u"id"_s, id}, {u"before"_s, deleted},
                           {u"at"_s, position},      {u"refs"_s, refs}};
    store.makeAuditEntry(u"Deleted payment "_s + (label.isString() ? label.toString() : QString()), std::nullopt,
                         u"cost"_s, id, undo, Store::kUndoSizeLimit, true, data);
    tree.insert(u"data"_s, data);
    return std::nullopt;
}

std::optional<QString> deleteCost(Store &store, const QString &id)
{
    // Shared, since the store may run the edit again later when it merges.
    auto refusal = std::make_shared<std::optional<QString>>();
    store.change([&store, id, refusal](QJsonObject &tree) { *refusal = deleteCost(tree, id, store); });
    return *refusal;
}

} // namespace vuvodozu
