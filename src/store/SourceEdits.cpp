#include "store/SourceEdits.h"

#include "store/BankAccounts.h"
#include "store/DocumentFolders.h"
#include "store/FolderLists.h"
#include "store/Marfold.h"
#include "store/SamePaper.h"
#include "store/SourceReferences.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kFolderGone = u"That folder is gone."_s;
const QString kRecordGone = u"That record is gone."_s;

template <typename Record>
std::optional<QJsonObject> encodedById(const std::optional<QList<Record>> &records, const QString &id)
{
    for (const Record &record : records.value_or(QList<Record>())) {
        if (record.id == id)
            return record.toJson();
    }
    return std::nullopt;
}

std::optional<QJsonObject> encodedFact(const std::optional<QList<Fact>> &facts, const QString &record)
{
    for (const Fact &fact : facts.value_or(QList<Fact>())) {
        const QString address = fact.recordID.value_or(kLabelReference.toString() + fact.label);
        if (address == record)
            return fact.toJson();
    }
    return std::nullopt;
}

std::optional<QJsonObject> encodedRecord(const Store &store, const SourceRef &ref)
{
    if (ref.kind == SourceKind::bank) {
        for (const BankAccount &account : store.accounts()) {
            if (account.id == ref.id)
                return account.toJson();
        }
        return std::nullopt;
    }
    if (!ref.marfoldId)
        return std::nullopt;
    const auto folder = store.marfold(*ref.marfoldId);
    if (!folder)
        return std::nullopt;
    switch (ref.kind) {
    case SourceKind::place:
        return encodedById(folder->places, ref.id);
    case SourceKind::practical:
        return encodedById(folder->practical, ref.id);
    case SourceKind::account:
    case SourceKind::personal:
        return encodedById(folder->accounts, ref.id);
    case SourceKind::fact:
        return encodedFact(folder->facts, ref.id);
    case SourceKind::app:
        return encodedById(folder->apps, ref.id);
    case SourceKind::link:
        return encodedById(folder->webLinks, ref.id);
    case SourceKind::document:
        return encodedById(folder->documents, ref.id);
    case SourceKind::bank:
        break;
    }
    return std::nullopt;
}

QJsonArray objectList(const QJsonObject &folder, const QString &key)
{
    const QJsonValue value = folder.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

QString lowerTitle(SourceKind kind)
{
    return sourceTitle(kind).toLower();
}

} // namespace

std::optional<SourceDraft> sourceDraft(const Store &store, const SourceRef &ref)
{
    const auto record = encodedRecord(store, ref);
    if (!record)
        return std::nullopt;
    return SourceDraft::fromRecord(*record, ref.kind);
}

SourceAddOutcome addSource(Store &store, SourceKind kind, const std::optional<QString> &folderId,
                           const SourceDraft &draft)
{
    if (auto problem = draft.problem(kind))
        return {std::nullopt, std::nullopt, *problem};
    if (kind == SourceKind::bank) {
        const auto added = addBankAccount(store, draft);
        if (!added)
            return {std::nullopt, std::nullopt, added.error()};
        return {added->first, added->second, std::nullopt};
    }
    if (!folderId)
        return {std::nullopt, std::nullopt, u"Pick a folder for it."_s};

    const QString id = store.newID(sourceIdPrefix(kind));
    QJsonObject record{{u"id"_s, id}};
    draft.writeRecord(kind, record);
    // The shelf is what tells an account from a personal detail.
    if (isShelvedSource(kind))
        record.insert(u"shelf"_s, rawValue(kind));
    const QString key = listKey(kind);
    FolderLists::FolderEdit edit{*folderId,
                                 {key},
                                 u"Added "_s + lowerTitle(kind) + u": "_s + draft.label.trimmed(),
                                 std::nullopt,
                                 EntryTarget{u"marfold"_s, *folderId},
                                 [key, record](QJsonObject &folder) -> std::optional<QString> {
                                     QJsonArray list = objectList(folder, key);
                                     list.append(record);
                                     folder.insert(key, list);
                                     return std::nullopt;
                                 }};
    const auto entry = FolderLists::editMarfoldRecords(store, edit);
    if (!entry)
        return {std::nullopt, std::nullopt, entry.error()};
    return {SourceRef{kind, folderId, id}, *entry, std::nullopt};
}

FolderEditOutcome editSource(Store &store, const SourceRef &ref, const SourceDraft &draft,
                             const std::optional<QString> &documentsRoot)
{
    if (auto problem = draft.problem(ref.kind))
        return {std::nullopt, *problem};
    const QString title = draft.label.trimmed();
    if (ref.kind == SourceKind::bank) {
        const auto edited = editBankAccount(store, ref, draft);
        if (!edited)
            return {std::nullopt, edited.error()};
        return {*edited, std::nullopt};
    }
    if (!ref.marfoldId || !store.marfold(*ref.marfoldId))
        return {std::nullopt, kFolderGone};
    const QString key = listKey(ref.kind);
    FolderLists::FolderEdit edit{*ref.marfoldId,
                                 {key},
                                 u"Edited "_s + lowerTitle(ref.kind) + u": "_s + title,
                                 std::nullopt,
                                 EntryTarget{u"marfold"_s, *ref.marfoldId},
                                 [key, ref, draft](QJsonObject &folder) -> std::optional<QString> {
                                     QJsonArray list = objectList(folder, key);
                                     const auto index = recordIndex(list, ref);
                                     if (!index)
                                         return kRecordGone;
                                     QJsonObject record = list.at(*index).toObject();
                                     draft.writeRecord(ref.kind, record);
                                     list.replace(*index, record);
                                     folder.insert(key, list);
                                     return std::nullopt;
                                 }};
    const bool isDocument = ref.kind == SourceKind::document;
    DocumentFolderMove move;
    if (isDocument && documentsRoot) {
        auto moved = moveDocumentFolder(store, *ref.marfoldId, ref.id, title, *documentsRoot);
        if (!moved)
            return {std::nullopt, moved.error()};
        move = std::move(*moved);
        edit.extraUndo = move.extraUndo;
    }
    const auto shared =
        isDocument ? documentStatusToShare(store, *ref.marfoldId, ref.id, draft.status) : std::nullopt;
    if (shared)
        edit.group = store.newID(u"grp"_s);
    const auto entry = FolderLists::editMarfoldRecords(store, edit);
    settleDocumentFolderMove(store, move, entry);
    if (!entry)
        return {std::nullopt, entry.error()};
    if (shared) {
        const DocumentAddress document{*ref.marfoldId, ref.id};
        if (auto newest = shareDocumentStatus(store, document, *shared, *edit.group))
            return {*newest, std::nullopt};
    }
    return {*entry, std::nullopt};
}

FolderEditOutcome deleteSource(Store &store, const SourceRef &ref, bool force)
{
    const QList<SourceReference> uses = sourceReferences(store, ref);
    if (ref.kind == SourceKind::bank) {
        const auto deleted = deleteBankAccount(store, ref, force);
        if (!deleted)
            return {std::nullopt, deleted.error()};
        return {*deleted, std::nullopt};
    }
    if (ref.kind == SourceKind::document && !uses.isEmpty()) {
        QStringList titles;
        for (const SourceReference &use : uses)
            titles.append(use.title);
        return {std::nullopt, u"Still used by "_s + titles.join(u", "_s) + u". Remove it there first."_s};
    }
    if (!ref.marfoldId)
        return {std::nullopt, kFolderGone};
    const auto draft = sourceDraft(store, ref);
    const QString title = draft ? draft->label : sourceTitle(ref.kind);
    const QString key = listKey(ref.kind);
    FolderLists::FolderEdit edit{*ref.marfoldId,
                                 {key},
                                 u"Deleted "_s + lowerTitle(ref.kind) + u": "_s + title,
                                 std::nullopt,
                                 EntryTarget{u"marfold"_s, *ref.marfoldId},
                                 [key, ref](QJsonObject &folder) -> std::optional<QString> {
                                     QJsonArray list = objectList(folder, key);
                                     const auto index = recordIndex(list, ref);
                                     if (!index)
                                         return kRecordGone;
                                     list.removeAt(*index);
                                     folder.insert(key, list);
                                     return std::nullopt;
                                 }};
    const auto entry = FolderLists::editMarfoldRecords(store, edit);
    if (!entry)
        return {std::nullopt, entry.error()};
    return {*entry, std::nullopt};
}

} // namespace vuvodozu
