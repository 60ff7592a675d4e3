// Redo of recorded changes: routing an undone change's record to the owner of
// its kind, and applying the generic record changes again.

#include "store/ShellUndo.h"

#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/Trash.h"

#include <QJsonArray>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using RecordReferences::indexOfId;
using RecordReferences::textOf;

const QString kNothingRecorded = u"Nothing was recorded to redo."_s;
const QString kCannotRedo = u"This kind of change can't be redone."_s;
const QString kListGone = u"That list is gone."_s;
const QString kNoLongerExists = u"That record no longer exists."_s;
const QString kChangedAgain = u"It was changed again since. Redoing would overwrite that."_s;
const QString kExistsAgain = u"Something with that id exists again."_s;
const QString kAlreadyGone = u"It is already gone."_s;
const QString kChangedAfterBack = u"It was changed after it came back. Redoing would delete that."_s;

// The record's values under the keys of `before`, a missing key as null.
QJsonObject projection(const QJsonObject &record, const QJsonObject &before)
{
    QJsonObject projected;
    for (auto it = before.begin(); it != before.end(); ++it)
        projected.insert(it.key(), record.contains(it.key()) ? record.value(it.key()) : QJsonValue(QJsonValue::Null));
    return projected;
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!(std::abs(number) < 9e15) || std::trunc(number) != number)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<QString> ShellUndo::redoRecordedChange(const QString &summary, const std::optional<EntryTarget> &target,
                                                     const QJsonObject &payload, Store &store, const QDateTime &now)
{
    const auto kind = textOf(payload, "how"_L1);
    if (kind == u"step")
        return StoreSteps::redoStep(store, summary, target, payload);

    auto &handlers = store.undoHandlers();
    static const QSet<QString> owned{u"apple-contact-edit"_s, u"categories"_s, u"appleColours"_s,
                                     u"finderColours"_s, u"tracker"_s};
    if (kind && owned.contains(*kind)) {
        const auto route = handlers.redoByHow.value(*kind);
        const QString routedSummary = *kind == u"apple-contact-edit" ? u"Redid: Edited Apple contact"_s : summary;
        if (route) {
            if (const auto answer = route(store, routedSummary, target, payload))
                return answer->refusal;
        }
    }
    if (handlers.redoOrderChange) {
        if (const auto answer = handlers.redoOrderChange(store, summary, target, payload))
            return answer->refusal;
    }

    const auto list = textOf(payload, "list"_L1);
    const auto id = textOf(payload, "id"_L1);
    if (!kind || !list || !id)
        return kNothingRecorded;
    if (*kind != u"field" && *kind != u"record" && *kind != u"created")
        return kCannotRedo;
    const QJsonValue beforeValue = payload.value(u"before"_s);
    if (!beforeValue.isObject() && *kind != u"created")
        return kNothingRecorded;
    const QJsonObject before = beforeValue.toObject();

    const qint64 revision = store.dataRevision();
    auto result = std::make_shared<std::optional<QString>>();
    store.change([&store, list = *list, kind = *kind, payload, id = *id, before, summary, target, now,
                  result](QJsonObject &tree) {
        applyRecordedRedo(store, tree, list, kind, payload, id, before, summary, target, now, *result);
    });
    if (*result)
        return *result;
    // Every redo that goes ahead logs an entry; an unmoved revision means the
    // store dropped or refused the edit, which must not pass for success.
    if (store.dataRevision() == revision)
        return store.problem().value_or(kNothingRecorded);
    return std::nullopt;
}

void ShellUndo::applyRecordedRedo(Store &store, QJsonObject &tree, const QString &list, const QString &kind,
                                  const QJsonObject &payload, const QString &id, const QJsonObject &before,
                                  const QString &summary, const std::optional<EntryTarget> &target,
                                  const QDateTime &now, std::optional<QString> &result)
{
    // Works on copies and writes the tree only at the end, so a refusal
    // leaves it exactly as it was.
    result.reset();
    const QJsonValue dataValue = tree.value(u"data"_s);
    const auto found =
        dataValue.isObject() ? RecordReferences::listOfObjects(dataValue.toObject().value(list)) : std::nullopt;
    if (!found) {
        result = kListGone;
        return;
    }
    QJsonObject data = dataValue.toObject();
    QJsonArray records = *found;
    const auto references = RecordReferences::referencesOf(payload);

    if (kind == u"field") {
        const QJsonValue after = payload.value(u"after"_s);
        if (!after.isObject()) {
            result = kNothingRecorded;
            return;
        }
        const qsizetype index = indexOfId(records, id);
        if (index < 0) {
            result = kNoLongerExists;
            return;
        }
        QJsonObject record = records.at(index).toObject();
        if (projection(record, before) != before) {
            result = kChangedAgain;
            return;
        }
        const QJsonObject changes = after.toObject();
        RecordReferences::applyFieldValues(record, changes);
        records.replace(index, record);
        data.insert(list, records);
        const QJsonValue relinks = payload.value(u"relink"_s);
        if (relinks.isArray())
            RecordReferences::applyRelinks(relinks.toArray(), false, data);
        records = data.value(list).toArray();
    } else if (kind == u"created") {
        if (indexOfId(records, id) >= 0) {
            result = kExistsAgain;
            return;
        }
        const QJsonValue after = payload.value(u"after"_s);
        if (!after.isObject()) {
            result = kNothingRecorded;
            return;
        }
        records.insert(RecordReferences::insertPosition(payload.value(u"at"_s), records.size()), after);
        data.insert(list, records);
        RecordReferences::restoreReferences(references, data, {.atRecordedPosition = true, .skipList = list});
        records = data.value(list).toArray();
    } else if (kind == u"record") {
        const qsizetype index = indexOfId(records, id);
        if (index < 0) {
            result = kAlreadyGone;
            return;
        }
        if (records.at(index).toObject() != before) {
            result = kChangedAfterBack;
            return;
        }
        records.removeAt(index);
        data.insert(list, records);
        // Lists of the record's own kind lose the id too.
        RecordReferences::takeBackReferences(references, data, {});
        records = data.value(list).toArray();
        const QJsonValue kept = payload.value(u"trash"_s);
        retrashRecord(store, data, list, before, payload.value(u"refs"_s).toArray(),
                      wholeNumber(payload.value(u"at"_s)),
                      kept.isObject() ? std::optional(kept.toObject()) : std::nullopt, now);
    } else {
        result = kCannotRedo;
        return;
    }

    data.insert(list, records);
    store.makeAuditEntry(u"Redid: "_s + summary, std::nullopt,
                         target ? std::optional(target->kind) : std::nullopt, target ? target->id : QString(),
                         payload, Store::kUndoSizeLimit, true, data);
    tree.insert(u"data"_s, data);
}

} // namespace vuvodozu
