// Putting back recorded changes: the decision whether a change-log entry can
// still be undone, the dispatch to the service that owns its kind, and the
// edit that reverses the generic record changes.

#include "store/Store.h"

#include "store/UndoSentences.h"

#include "store/RecordReferences.h"

#include "store/StoredDate.h"
#include "store/Trash.h"

#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using RecordReferences::indexOfId;
using RecordReferences::insertPosition;
using RecordReferences::listOfObjects;
using RecordReferences::referencesOf;
using RecordReferences::textOf;

const QString &kEntryGone = UndoSentences::entryGone;
const QString &kAlreadyUndone = UndoSentences::alreadyUndone;
const QString &kNothingRecorded = UndoSentences::nothingRecorded;
const QString kRecordGone = u"The record it points at is gone."_s;
const QString kNoLongerExists = u"That record no longer exists."_s;
const QString &kChangedAgain = UndoSentences::changedAgain;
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
    if (const auto step = RecordReferences::objectWithId(m_sessionHistory, entryId)) {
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
    const auto found = dataValue.isObject() && auditValue.isArray() ? RecordReferences::objectWithId(auditValue.toArray(), entryId)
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

    if (!undo.value(u"how"_s).isString() || !textOf(undo, "list"_L1) || !textOf(undo, "id"_L1))
        return kNothingRecorded;
    const QJsonValue beforeValue = undo.value(u"before"_s);
    if (how != u"created" && !beforeValue.isObject() && !beforeValue.isUndefined())
        return kNothingRecorded;

    auto refusal = std::make_shared<std::optional<QString>>();
    change([this, undo, entryId, entry, refusal](QJsonObject &tree) {
        applyUndoRecord(tree, undo, entryId, entry, *refusal);
    });
    if (*refusal)
        return *refusal;
    // The store drops edits while closed and keeps none it cannot read back;
    // only an entry marked undone was really put back.
    const auto after = RecordReferences::objectWithId(m_raw.value(u"data"_s).toObject().value(u"audit"_s).toArray(), entryId);
    if (!after || !after->contains(u"undoneAt"_s))
        return m_problem.value_or(kNothingRecorded);
    return std::nullopt;
}

std::optional<QString> Store::putBackRecord(QJsonObject &data, const QJsonObject &undo)
{
    const QString how = howOf(undo);
    const auto list = textOf(undo, "list"_L1);
    const auto id = textOf(undo, "id"_L1);
    if (!list || !id)
        return kNothingRecorded;
    const QJsonValue beforeValue = undo.value(u"before"_s);
    if (how != u"created" && !beforeValue.isObject() && !beforeValue.isUndefined())
        return kNothingRecorded;
    const QJsonObject before = beforeValue.toObject();
    const auto found = listOfObjects(data.value(*list));
    if (!found)
        return kListGone;
    QJsonArray records = *found;

    if (how == u"field") {
        const qsizetype index = indexOfId(records, *id);
        if (index < 0)
            return kNoLongerExists;
        QJsonObject record = records.at(index).toObject();
        if (!holdsAfterState(record, undo.value(u"after"_s).toObject()))
            return kChangedAgain;
        RecordReferences::applyFieldValues(record, before);
        records.replace(index, record);
        data.insert(*list, records);
        const QJsonValue relinks = undo.value(u"relink"_s);
        if (relinks.isArray())
            RecordReferences::applyRelinks(relinks.toArray(), true, data);
        return std::nullopt;
    }
    if (how == u"record") {
        if (indexOfId(records, *id) >= 0)
            return kExistsAgain;
        // An empty record would go back into the list as a blank item.
        if (before.isEmpty())
            return kNothingRecorded;
        records.insert(insertPosition(undo.value(u"at"_s), records.size()), before);
        data.insert(*list, records);
        dropTrashEntries(data, *list, *id);
        RecordReferences::restoreReferences(referencesOf(undo), data, {});
        return std::nullopt;
    }
    if (how == u"created") {
        const qsizetype index = indexOfId(records, *id);
        if (index < 0)
            return kAlreadyDeleted;
        const QJsonValue after = undo.value(u"after"_s);
        if (!after.isObject() || records.at(index).toObject() != after.toObject())
            return kChangedAfterAdded;
        records.removeAt(index);
        data.insert(*list, records);
        RecordReferences::takeBackReferences(referencesOf(undo), data,
                                              {.skipList = *list, .dropFreshEmptyLists = true});
        return std::nullopt;
    }
    return kNothingRecorded;
}

void Store::applyUndoRecord(QJsonObject &tree, const QJsonObject &undo, const QString &entryId,
                            const QJsonObject &entry, std::optional<QString> &refusal)
{
    // Works on a copy and writes the tree only at the end, so a refusal
    // leaves it exactly as it was.
    refusal.reset();
    const QJsonValue dataValue = tree.value(u"data"_s);
    if (!dataValue.isObject()) {
        refusal = kListGone;
        return;
    }
    QJsonObject data = dataValue.toObject();
    if ((refusal = putBackRecord(data, undo)))
        return;
    recordPutBack(entryId, entry, data);
    tree.insert(u"data"_s, data);
}

void Store::recordPutBack(const QString &entryId, const QJsonObject &entry, QJsonObject &data)
{
    const qsizetype index = RecordReferences::indexOfId(data.value(u"audit"_s).toArray(), entryId);
    if (index >= 0) {
        // Taken out so the list is changed in place rather than copied.
        QJsonArray audit = data.take(u"audit"_s).toArray();
        QJsonObject old = audit.at(index).toObject();
        old.insert(u"undoneAt"_s, storedDateTimeText(now()));
        old.remove(u"undo"_s);
        audit.replace(index, old);
        data.insert(u"audit"_s, audit);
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
