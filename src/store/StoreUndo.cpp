// Putting back recorded changes: the decision whether a change-log entry can
// still be undone, the dispatch to the service that owns its kind, and the
// edit that reverses the generic record changes.

#include "store/Store.h"

#include "store/UndoSentences.h"

#include "store/StoredDate.h"
#include "store/Trash.h"

#include <QJsonArray>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString &kEntryGone = UndoSentences::entryGone;
const QString &kAlreadyUndone = UndoSentences::alreadyUndone;
const QString &kNothingRecorded = UndoSentences::nothingRecorded;
const QString kRecordGone = u"The record it points at is gone."_s;
const QString kNoLongerExists = u"That record no longer exists."_s;
const QString kChangedAgain = u"It was changed again since. Undoing would overwrite that."_s;
const QString kExistsAgain = u"Something with that id exists again."_s;
const QString kAlreadyDeleted = u"It was already deleted."_s;
const QString kChangedAfterAdded = u"It was changed after it was added. Delete it instead."_s;
const QString kListGone = u"That list is gone."_s;

// Kinds whose owners test and put them back; with no owner installed such an
// entry cannot be undone at all (the generic reading would misread them).
bool isOwnedKind(const QString &how)
{
    return how == u"categories" || how == u"appleColours" || how == u"finderColours" || how == u"tracker"
           || how == u"plans-migration";
}

QString noneSentence(const QJsonValue &why)
{
    if (why == QJsonValue(u"too-large"_s))
        return u"Too large to keep a copy of."_s;
    if (why == QJsonValue(u"external"_s))
        return u"It was written to another app, not to this file."_s;
    if (why == QJsonValue(u"emptied"_s))
        return u"It was removed from the Trash for good."_s;
    return kNothingRecorded;
}

QString howOf(const QJsonObject &undo)
{
    const QJsonValue how = undo.value(u"how"_s);
    return how.isString() ? how.toString() : u"none"_s;
}

bool isStructureEntry(const QJsonObject &entry)
{
    return entry.value(u"structure"_s) == QJsonValue(true);
}

bool isReferenceListKey(QStringView key)
{
    return key.endsWith(u"Ids") || key == u"blockedBy";
}

std::optional<QString> textOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Index of the first object whose "id" is this text; -1 when none.
qsizetype indexOfId(const QJsonArray &records, QStringView id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonValue recordId = records.at(i).toObject().value(u"id"_s);
        if (recordId.isString() && recordId.toString() == id)
            return i;
    }
    return -1;
}

std::optional<QJsonArray> listOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray records = value.toArray();
    for (const QJsonValue &record : records) {
        if (!record.isObject())
            return std::nullopt;
    }
    return records;
}

// The record still holds what the change left: every key of `after` has that
// value now, a missing key counting as null.
bool holdsAfterState(const QJsonObject &record, const QJsonObject &after)
{
    for (auto it = after.begin(); it != after.end(); ++it) {
        const QJsonValue now = record.contains(it.key()) ? record.value(it.key()) : QJsonValue(QJsonValue::Null);
        if (now != it.value())
            return false;
    }
    return true;
}

// A stored position as a whole number clamped into 0...size; the end when
// there is none.
qsizetype insertPosition(const QJsonValue &at, qsizetype size)
{
    if (!at.isDouble())
        return size;
    const double position = at.toDouble();
    if (!std::isfinite(position) || std::trunc(position) != position)
        return size;
    if (position <= 0)
        return 0;
    return position >= double(size) ? size : qsizetype(position);
}

struct Reference
{
    QString list;
    QString id;
    QString key;
    QString value;
    bool fresh = false;
};

QList<Reference> referencesOf(const QJsonObject &undo)
{
    QList<Reference> references;
    for (const QJsonValue &element : undo.value(u"refs"_s).toArray()) {
        const QJsonObject ref = element.toObject();
        const auto list = textOf(ref, "list"_L1);
        const auto id = textOf(ref, "id"_L1);
        const auto key = textOf(ref, "key"_L1);
        const auto value = textOf(ref, "value"_L1);
        if (list && id && key && value)
            references.append({*list, *id, *key, *value, ref.value(u"fresh"_s) == QJsonValue(true)});
    }
    return references;
}

// Runs `change` on the referring record; a missing list or record is skipped.
template<typename Change>
void editReferringRecord(QJsonObject &data, const Reference &ref, Change change)
{
    const QJsonValue listValue = data.value(ref.list);
    if (!listValue.isArray())
        return;
    QJsonArray records = listValue.toArray();
    const qsizetype index = indexOfId(records, ref.id);
    if (index < 0)
        return;
    QJsonObject record = records.at(index).toObject();
    change(record);
    records.replace(index, record);
    data.insert(ref.list, records);
}

void restoreReferences(const QList<Reference> &references, QJsonObject &data)
{
    for (const Reference &ref : references) {
        editReferringRecord(data, ref, [&](QJsonObject &record) {
            if (isReferenceListKey(ref.key)) {
                QJsonArray ids = record.value(ref.key).toArray();
                if (!ids.contains(QJsonValue(ref.value)))
                    ids.append(ref.value);
                record.insert(ref.key, ids);
                return;
            }
            // A reference set since the deletion is newer and wins.
            const QJsonValue current = record.value(ref.key);
            if (current.isString() && current.toString() != ref.value)
                return;
            record.insert(ref.key, ref.value);
        });
    }
}

void takeBackReferences(const QList<Reference> &references, const QString &ownList, QJsonObject &data)
{
    for (const Reference &ref : references) {
        if (ref.list == ownList)
            continue;
        editReferringRecord(data, ref, [&](QJsonObject &record) {
            if (isReferenceListKey(ref.key)) {
                QJsonArray ids = record.value(ref.key).toArray();
                for (qsizetype i = ids.size() - 1; i >= 0; --i) {
                    if (ids.at(i) == QJsonValue(ref.value))
                        ids.removeAt(i);
                }
                if (ids.isEmpty() && ref.fresh)
                    record.remove(ref.key);
                else
                    record.insert(ref.key, ids);
                return;
            }
            if (record.value(ref.key) == QJsonValue(ref.value))
                record.remove(ref.key);
        });
    }
}

// Moves each relinked id from the folder it went into back to the one it
// came from. Missing folders are skipped.
void reverseRelinks(const QJsonArray &relinks, QJsonObject &data)
{
    const QJsonValue foldersValue = data.value(u"vuvodozu"_s);
    if (!foldersValue.isArray())
        return;
    QJsonArray folders = foldersValue.toArray();
    for (const QJsonValue &element : relinks) {
        const QJsonObject relink = element.toObject();
        const auto key = textOf(relink, "key"_L1);
        const auto value = textOf(relink, "value"_L1);
        if (!key || !value)
            continue;
        if (const auto to = textOf(relink, "to"_L1)) {
            const qsizetype index = indexOfId(folders, *to);
            if (index >= 0) {
                QJsonObject folder = folders.at(index).toObject();
                QJsonArray ids = folder.value(*key).toArray();
                for (qsizetype i = ids.size() - 1; i >= 0; --i) {
                    if (ids.at(i) == QJsonValue(*value))
                        ids.removeAt(i);
                }
                folder.insert(*key, ids);
                folders.replace(index, folder);
            }
        }
        if (const auto from = textOf(relink, "from"_L1)) {
            const qsizetype index = indexOfId(folders, *from);
            if (index >= 0) {
                QJsonObject folder = folders.at(index).toObject();
                QJsonArray ids = folder.value(*key).toArray();
                if (!ids.contains(QJsonValue(*value)))
                    ids.append(*value);
                folder.insert(*key, ids);
                folders.replace(index, folder);
            }
        }
    }
    data.insert(u"vuvodozu"_s, folders);
}

std::optional<QJsonObject> findEntry(const QJsonArray &entries, const QString &entryId)
{
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(u"id"_s) == QJsonValue(entryId))
            return entry;
    }
    return std::nullopt;
}

std::optional<QString> sentenceOf(const std::optional<Store::UndoPutBack> &answer)
{
    if (!answer)
        return kNothingRecorded;
    return answer->refusal;
}

} // namespace

Store::UndoDecision Store::undoRefusal(const QJsonObject &entry) const
{
    if (entry.contains(u"undoneAt"_s))
        return UndoDecision::refused(kAlreadyUndone);
    const QJsonValue undoValue = entry.value(u"undo"_s);
    if (!undoValue.isObject())
        return UndoDecision::noUndoRecord();
    const QJsonObject undo = undoValue.toObject();
    const QString how = howOf(undo);
    if (how == u"apple-contact-edit")
        return UndoDecision::canUndo();

    for (const auto *check : {&m_undoHandlers.checkStep, &m_undoHandlers.checkBoard, &m_undoHandlers.checkPeople}) {
        if (!*check)
            continue;
        if (auto decision = (*check)(*this, entry))
            return *decision;
    }

    if (how == u"none")
        return UndoDecision::refused(noneSentence(undo.value(u"why"_s)));

    const QJsonValue dataValue = m_raw.value(u"data"_s);
    if (isStructureEntry(entry)) {
        const auto decision = m_undoHandlers.checkStructure ? m_undoHandlers.checkStructure(*this, entry) : std::nullopt;
        return decision.value_or(UndoDecision::refused(kNothingRecorded));
    }
    if (isOwnedKind(how) || m_undoHandlers.checkByHow.contains(how)) {
        if (how == u"plans-migration" && !dataValue.isObject())
            return UndoDecision::refused(kRecordGone);
        const auto check = m_undoHandlers.checkByHow.value(how);
        const auto decision = check ? check(*this, entry) : std::nullopt;
        return decision.value_or(UndoDecision::refused(kNothingRecorded));
    }

    const auto list = textOf(undo, "list"_L1);
    const auto id = textOf(undo, "id"_L1);
    if (!list || !id || !dataValue.isObject())
        return UndoDecision::refused(kRecordGone);
    const auto record = rawRecord(*list, *id, dataValue.toObject());
    const QJsonValue after = undo.value(u"after"_s);

    if (how == u"field") {
        if (!record)
            return UndoDecision::refused(kNoLongerExists);
        return holdsAfterState(*record, after.toObject()) ? UndoDecision::canUndo()
                                                          : UndoDecision::refused(kChangedAgain);
    }
    if (how == u"record")
        return record ? UndoDecision::refused(kExistsAgain) : UndoDecision::canUndo();
    if (how == u"created") {
        if (!record)
            return UndoDecision::refused(kAlreadyDeleted);
        if (!after.isObject())
            return UndoDecision::refused(kNothingRecorded);
        return *record == after.toObject() ? UndoDecision::canUndo() : UndoDecision::refused(kChangedAfterAdded);
    }
    return UndoDecision::refused(kNothingRecorded);
}

std::optional<QString> Store::undoAuditEntry(const QString &entryId)
{
    if (const auto step = findEntry(m_sessionHistory, entryId)) {
        const UndoDecision decision = undoRefusal(*step);
        switch (decision.kind) {
        case UndoDecision::Kind::refused:
            return decision.sentence;
        case UndoDecision::Kind::noUndoRecord:
            return kNothingRecorded;
        case UndoDecision::Kind::canUndo:
            break;
        }
        return m_undoHandlers.undoStep ? sentenceOf(m_undoHandlers.undoStep(*this, *step)) : kNothingRecorded;
    }

    const QJsonValue dataValue = m_raw.value(u"data"_s);
    const QJsonValue auditValue = dataValue.toObject().value(u"audit"_s);
    const auto found = dataValue.isObject() && auditValue.isArray() ? findEntry(auditValue.toArray(), entryId)
                                                                    : std::nullopt;
    if (!found)
        return kEntryGone;
    const QJsonObject entry = *found;
    const UndoDecision decision = undoRefusal(entry);
    switch (decision.kind) {
    case UndoDecision::Kind::refused:
        return decision.sentence;
    case UndoDecision::Kind::noUndoRecord:
        return kNothingRecorded;
    case UndoDecision::Kind::canUndo:
        break;
    }

    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    const QString how = howOf(undo);
    if (isStructureEntry(entry)) {
        const auto &handler = m_undoHandlers.undoStructure;
        return handler ? sentenceOf(handler(*this, entry)) : kNothingRecorded;
    }
    if (how == u"apple-contact-edit") {
        const auto &handler = m_undoHandlers.undoAppleContactEdit;
        return handler ? sentenceOf(handler(*this, entry)) : kNothingRecorded;
    }
    for (const auto *handler : {&m_undoHandlers.undoStep, &m_undoHandlers.undoBoard, &m_undoHandlers.undoPeople}) {
        if (!*handler)
            continue;
        if (const auto answer = (*handler)(*this, entry))
            return answer->refusal;
    }
    if (isOwnedKind(how) || m_undoHandlers.undoByHow.contains(how)) {
        const auto handler = m_undoHandlers.undoByHow.value(how);
        return handler ? sentenceOf(handler(*this, entry)) : kNothingRecorded;
    }

    const auto list = textOf(undo, "list"_L1);
    const auto id = textOf(undo, "id"_L1);
    if (!undo.value(u"how"_s).isString() || !list || !id)
        return kNothingRecorded;
    const QJsonValue beforeValue = undo.value(u"before"_s);
    if (how != u"created" && !beforeValue.isObject() && !beforeValue.isUndefined())
        return kNothingRecorded;
    const QJsonObject before = beforeValue.toObject();

    auto refusal = std::make_shared<std::optional<QString>>();
    change([this, list = *list, id = *id, how, undo, before, entryId, entry, refusal](QJsonObject &tree) {
        applyUndoRecord(tree, list, id, how, undo, before, entryId, entry, *refusal);
    });
    if (*refusal)
        return *refusal;
    // The store drops edits while closed and keeps none it cannot read back;
    // only an entry marked undone was really put back.
    const auto after = findEntry(m_raw.value(u"data"_s).toObject().value(u"audit"_s).toArray(), entryId);
    if (!after || !after->contains(u"undoneAt"_s))
        return m_problem.value_or(kNothingRecorded);
    return std::nullopt;
}

void Store::applyUndoRecord(QJsonObject &tree, const QString &list, const QString &id, const QString &how,
                            const QJsonObject &undo, const QJsonObject &before, const QString &entryId,
                            const QJsonObject &entry, std::optional<QString> &refusal)
{
    // Works on copies and writes the tree only at the end, so a refusal
    // leaves it exactly as it was.
    refusal.reset();
    const QJsonValue dataValue = tree.value(u"data"_s);
    const auto found = dataValue.isObject() ? listOfObjects(dataValue.toObject().value(list)) : std::nullopt;
    if (!found) {
        refusal = kListGone;
        return;
    }
    QJsonObject data = dataValue.toObject();
    QJsonArray records = *found;

    if (how == u"field") {
        const qsizetype index = indexOfId(records, id);
        if (index < 0) {
            refusal = kNoLongerExists;
            return;
        }
        QJsonObject record = records.at(index).toObject();
        if (!holdsAfterState(record, undo.value(u"after"_s).toObject())) {
            refusal = kChangedAgain;
            return;
        }
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.value().isNull())
                record.remove(it.key());
            else
                record.insert(it.key(), it.value());
        }
        records.replace(index, record);
        data.insert(list, records);
        const QJsonValue relinks = undo.value(u"relink"_s);
        if (relinks.isArray())
            reverseRelinks(relinks.toArray(), data);
        records = data.value(list).toArray();
    } else if (how == u"record") {
        if (indexOfId(records, id) >= 0) {
            refusal = kExistsAgain;
            return;
        }
        // An empty record would go back into the list as a blank item.
        if (before.isEmpty()) {
            refusal = kNothingRecorded;
            return;
        }
        records.insert(insertPosition(undo.value(u"at"_s), records.size()), before);
        data.insert(list, records);
        dropTrashEntries(data, list, id);
        restoreReferences(referencesOf(undo), data);
        records = data.value(list).toArray();
    } else if (how == u"created") {
        const qsizetype index = indexOfId(records, id);
        if (index < 0) {
            refusal = kAlreadyDeleted;
            return;
        }
        const QJsonValue after = undo.value(u"after"_s);
        if (!after.isObject() || records.at(index).toObject() != after.toObject()) {
            refusal = kChangedAfterAdded;
            return;
        }
        records.removeAt(index);
        data.insert(list, records);
        takeBackReferences(referencesOf(undo), list, data);
        records = data.value(list).toArray();
    } else {
        refusal = kNothingRecorded;
        return;
    }

    data.insert(list, records);
    recordPutBack(entryId, entry, data);
    tree.insert(u"data"_s, data);
}

void Store::recordPutBack(const QString &entryId, const QJsonObject &entry, QJsonObject &data)
{
    QJsonArray audit = data.value(u"audit"_s).toArray();
    for (qsizetype i = 0; i < audit.size(); ++i) {
        QJsonObject old = audit.at(i).toObject();
        if (old.value(u"id"_s) != QJsonValue(entryId))
            continue;
        old.insert(u"undoneAt"_s, storedDateTimeText(now()));
        old.remove(u"undo"_s);
        audit.replace(i, old);
        data.insert(u"audit"_s, audit);
        break;
    }

    const QJsonValue summary = entry.value(u"summary"_s);
    const QJsonObject target = entry.value(u"target"_s).toObject();
    const auto targetKind = textOf(target, "kind"_L1);
    const auto targetId = textOf(target, "id"_L1);
    makeAuditEntry(u"Undid: "_s + (summary.isString() ? summary.toString() : u"a change"_s), std::nullopt,
                   targetKind && targetId ? targetKind : std::nullopt, targetId.value_or(QString()), std::nullopt,
                   kUndoSizeLimit, true, data);
}

} // namespace vuvodozu
