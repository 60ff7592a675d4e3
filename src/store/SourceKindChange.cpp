#include "store/SourceKindChange.h"

#include "model/SourceDraft.h"
#include "platform/DocumentStorage.h"
#include "store/FolderLists.h"
#include "store/Marfold.h"
#include "store/RecordReferences.h"
#include "store/SourceEdits.h"
#include "store/SourceReferences.h"
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <expected>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kBankAccounts = u"accounts"_s;
const QString kFolderGone = u"That folder is gone."_s;
const QString kRecordGone = u"That record is gone."_s;
const QString kAccountGone = u"That account is gone."_s;
const QString kNotSaved = u"The change could not be saved."_s;

SourceKindChange refused(const SourceRef &ref, const QString &sentence)
{
    return {ref, std::nullopt, sentence};
}

bool isNonEmptyText(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty();
}

QJsonArray arrayAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

QString lowerTitle(SourceKind kind)
{
    return sourceTitle(kind).toLower();
}

QString newestEntryId(const QJsonObject &data)
{
    return data.value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
}

// True when the folder, links resolved, lies inside the root: only the
// root's own document folders may be looked into.
bool liesInside(const QString &folder, const QString &root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalRoot.isEmpty() && canonicalFolder.startsWith(canonicalRoot + u'/');
}

bool holdsVisibleEntries(const QString &folder)
{
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(names.begin(), names.end(), [](const QString &name) { return !name.startsWith(u'.'); });
}

bool hasFilesOnDisk(const SourceRef &ref, const QJsonObject &record, const QString &root, const Store &store)
{
    if (!ref.marfoldId)
        return false;
    const auto folder = store.currentRecord(kFolders, *ref.marfoldId);
    if (!folder)
        return false;
    // None when a name has no folder-name form: then the path would be the
    // root or the marfold's folder, whose files belong to others.
    const auto path = DocumentStorage::documentFolder(folder->value(u"name"_s).toString(),
                                                      record.value(u"label"_s).toString(), root);
    if (!path || !QFileInfo(*path).isDir() || !liesInside(*path, root))
        return false;
    return holdsVisibleEntries(*path);
}

// The record's keys for its new kind: the old kind's content and its
// "id" and "shelf" stay behind; text under a key the new kind uses for its
// own content joins the note, so the new content does not take it over.
QJsonObject carriedKeys(const QJsonObject &old, SourceKind oldKind, SourceKind newKind, SourceDraft &draft)
{
    QStringList dropped = sourceContentKeys(oldKind);
    dropped << u"id"_s << u"shelf"_s;
    const QStringList newContent = sourceContentKeys(newKind);
    QJsonObject carried;
    for (auto it = old.begin(); it != old.end(); ++it) {
        if (dropped.contains(it.key()))
            continue;
        if (newContent.contains(it.key())) {
            const QJsonValue value = it.value();
            if (value.isString() && !value.toString().trimmed().isEmpty())
                draft.note = draft.note.isEmpty() ? value.toString() : draft.note + u'\n' + value.toString();
            continue;
        }
        carried.insert(it.key(), it.value());
    }
    return carried;
}

// The list the record lands in, as it is now: where its id must be free.
QJsonArray targetList(const Store &store, SourceKind kind, const std::optional<QString> &folderId)
{
    const QJsonObject data = store.data();
    if (kind == SourceKind::bank)
        return arrayAt(data, kBankAccounts);
    if (!folderId)
        return {};
    const auto folder = store.currentRecord(kFolders, *folderId);
    return folder ? arrayAt(*folder, listKey(kind)) : QJsonArray();
}

std::optional<QString> firstFolderId(const Store &store)
{
    for (const Marfold &folder : store.vuvodozu())
        return folder.id;
    return std::nullopt;
}

// The pieces of one move that the two-entry edits share.
struct Move
{
    SourceRef ref;
    SourceKind newKind = SourceKind::place;
    QString id;
    QString title;
    QString summary;
    QJsonObject record;
    QString group;
};

// Takes the record out of its folder's list and writes the folder back;
// the folder's old list as the undo record's "before".
std::optional<QString> takeFromFolder(const Move &move, QJsonObject &data, QJsonObject &before)
{
    QJsonArray folders = arrayAt(data, kFolders);
    const qsizetype index = RecordReferences::indexOfId(folders, move.ref.marfoldId.value_or(QString()));
    if (index < 0)
        return kFolderGone;
    QJsonObject folder = folders.at(index).toObject();
    const QString key = listKey(move.ref.kind);
    before = Store::fieldSnapshot(folder, {key});
    QJsonArray list = arrayAt(folder, key);
    const auto at = recordIndex(list, move.ref);
    if (!at)
        return kRecordGone;
    list.removeAt(*at);
    folder.insert(key, list);
    folders.replace(index, folder);
    data.insert(kFolders, folders);
    return std::nullopt;
}

std::optional<QString> appendToFolder(const Move &move, const QString &folderId, QJsonObject &data,
                                      QJsonObject &before)
{
    QJsonArray folders = arrayAt(data, kFolders);
    const qsizetype index = RecordReferences::indexOfId(folders, folderId);
    if (index < 0)
        return kFolderGone;
    QJsonObject folder = folders.at(index).toObject();
    const QString key = listKey(move.newKind);
    before = Store::fieldSnapshot(folder, {key});
    QJsonArray list = arrayAt(folder, key);
    list.append(move.record);
    folder.insert(key, list);
    folders.replace(index, folder);
    data.insert(kFolders, folders);
    return std::nullopt;
}

QJsonObject folderUndo(const QString &folderId, const QJsonObject &before)
{
    return {{u"how"_s, u"field"_s}, {u"list"_s, kFolders}, {u"id"_s, folderId}, {u"before"_s, before}};
}

void writeEntry(Store &store, const Move &move, const QString &summary, const QString &targetKind,
                const QString &targetId, const QJsonObject &undo, QJsonObject &data)
{
    store.makeAuditEntry(summary, std::nullopt, targetKind, targetId, undo, Store::kUndoSizeLimit, true, data);
    FolderLists::markStructureEdit(data, move.group);
}

using TwoEntryEdit = std::function<std::optional<QString>(Store &, QJsonObject &data)>;

// Runs both entries of a step in one store change: a refusal inside leaves
// the document as it was. The newest entry's id, or the sentence.
std::expected<QString, QString> runTwoEntryStep(Store &store, const TwoEntryEdit &edit)
{
    auto refusal = std::make_shared<std::optional<QString>>();
    auto entryId = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, edit, refusal, entryId](QJsonObject &tree) {
        refusal->reset();
        entryId->reset();
        QJsonObject data = tree.value(u"data"_s).toObject();
        if ((*refusal = edit(store, data)))
            return;
        *entryId = newestEntryId(data);
        tree.insert(u"data"_s, data);
    });
    if (*refusal)
        return std::unexpected(**refusal);
    if (!kept || !*entryId)
        return std::unexpected(store.problem().value_or(kNotSaved));
    return **entryId;
}

std::expected<QString, QString> intoBankAccount(Store &store, const Move &move)
{
    return runTwoEntryStep(store, [move](Store &owner, QJsonObject &data) -> std::optional<QString> {
        QJsonObject before;
        if (auto refusal = takeFromFolder(move, data, before))
            return refusal;
        QJsonArray accounts = arrayAt(data, kBankAccounts);
        accounts.append(move.record);
        data.insert(kBankAccounts, accounts);
        const QString folderId = *move.ref.marfoldId;
        writeEntry(owner, move, move.summary, u"marfold"_s, folderId, folderUndo(folderId, before), data);
        writeEntry(owner, move, u"Added bank account: "_s + move.title, u"account"_s, move.id,
                   {{u"how"_s, u"created"_s}, {u"list"_s, kBankAccounts}, {u"id"_s, move.id}, {u"after"_s, move.record}},
                   data);
        return std::nullopt;
    });
}

std::expected<QString, QString> outOfBankAccount(Store &store, const Move &move, const QString &targetId)
{
    return runTwoEntryStep(store, [move, targetId](Store &owner, QJsonObject &data) -> std::optional<QString> {
        if (RecordReferences::indexOfId(arrayAt(data, kFolders), targetId) < 0)
            return kFolderGone;
        QJsonArray accounts = arrayAt(data, kBankAccounts);
        const qsizetype at = RecordReferences::indexOfId(accounts, move.ref.id);
        if (at < 0)
            return kAccountGone;
        const QJsonObject account = accounts.at(at).toObject();
        accounts.removeAt(at);
        data.insert(kBankAccounts, accounts);
        writeEntry(owner, move, move.summary, u"account"_s, move.ref.id,
                   {{u"how"_s, u"record"_s}, {u"list"_s, kBankAccounts}, {u"id"_s, move.ref.id},
                    {u"before"_s, account}, {u"at"_s, at}},
                   data);
        QJsonObject before;
        if (auto refusal = appendToFolder(move, targetId, data, before))
            return refusal;
        writeEntry(owner, move, u"Added "_s + lowerTitle(move.newKind) + u": "_s + move.title, u"marfold"_s, targetId,
                   folderUndo(targetId, before), data);
        return std::nullopt;
    });
}

std::expected<QString, QString> betweenFolders(Store &store, const Move &move, const QString &targetId)
{
    return runTwoEntryStep(store, [move, targetId](Store &owner, QJsonObject &data) -> std::optional<QString> {
        QJsonObject sourceBefore;
        if (auto refusal = takeFromFolder(move, data, sourceBefore))
            return refusal;
        const QString sourceId = *move.ref.marfoldId;
        writeEntry(owner, move, move.summary, u"marfold"_s, sourceId, folderUndo(sourceId, sourceBefore), data);
        QJsonObject targetBefore;
        if (auto refusal = appendToFolder(move, targetId, data, targetBefore))
            return refusal;
        writeEntry(owner, move, u"Added "_s + lowerTitle(move.newKind) + u": "_s + move.title, u"marfold"_s, targetId,
                   folderUndo(targetId, targetBefore), data);
        return std::nullopt;
    });
}

} // namespace

std::optional<QString> documentStaysReasons(const SourceRef &ref, const QJsonObject &record,
                                            const std::optional<QString> &documentsRoot, const Store &store)
{
    QStringList reasons;
    if (isNonEmptyText(record.value(u"paperId"_s)))
        reasons.append(u"it is linked as the same paper elsewhere"_s);
    const QJsonValue attachments = record.value(u"attachments"_s);
    if (attachments.isArray() && !attachments.toArray().isEmpty())
        reasons.append(u"it has attachments"_s);
    if (isNonEmptyText(record.value(u"taskId"_s)))
        reasons.append(u"a task points at it"_s);
    if (documentsRoot && hasFilesOnDisk(ref, record, *documentsRoot, store))
        reasons.append(u"it has files in its folder"_s);
    if (reasons.isEmpty())
        return std::nullopt;
    return u"This document stays a document: "_s + reasons.join(u", "_s) + u"."_s;
}

SourceKindChange changeSourceKind(Store &store, const SourceRef &ref, SourceKind newKind,
                                  const std::optional<QString> &destination,
                                  const std::optional<QString> &documentsRoot)
{
    const SourceKind oldKind = ref.kind;
    if (newKind == oldKind && !isShelvedSource(newKind))
        return {ref, std::nullopt, std::nullopt};

    const auto draft = sourceDraft(store, ref);
    if (!draft)
        return refused(ref, kRecordGone);
    if (const QList<SourceReference> uses = sourceReferences(store, ref); !uses.isEmpty()) {
        QStringList titles;
        for (const SourceReference &use : uses)
            titles.append(use.title);
        return refused(ref, u"Still used by "_s + titles.join(u", "_s)
                                + u". It stays where it is so that link keeps working."_s);
    }
    const QJsonObject old = sourceRecord(store, ref).value_or(QJsonObject());
    if (oldKind == SourceKind::document && newKind != SourceKind::document) {
        if (auto reasons = documentStaysReasons(ref, old, documentsRoot, store))
            return refused(ref, *reasons);
    }

    SourceDraft newDraft = draft->converted(newKind);
    const QJsonObject carried = carriedKeys(old, oldKind, newKind, newDraft);
    if (auto problem = newDraft.problem(newKind))
        return refused(ref, u"It cannot become a "_s + lowerTitle(newKind) + u": "_s + *problem);

    const QString title = draft->label.trimmed();
    const QString summary = u"Moved "_s + title + u" from "_s + sourceTitle(oldKind) + u" to "_s + sourceTitle(newKind);
    const bool eitherBank = oldKind == SourceKind::bank || newKind == SourceKind::bank;

    if (listKey(oldKind) == listKey(newKind) && !eitherBank) {
        if (!ref.marfoldId)
            return refused(ref, kFolderGone);
        const QString key = listKey(newKind);
        const QString shelf = rawValue(newKind);
        FolderLists::FolderEdit edit{*ref.marfoldId,
                                     {key},
                                     summary,
                                     std::nullopt,
                                     EntryTarget{u"marfold"_s, *ref.marfoldId},
                                     [key, ref, shelf](QJsonObject &folder) -> std::optional<QString> {
                                         QJsonArray list = arrayAt(folder, key);
                                         const auto index = recordIndex(list, ref);
                                         if (!index)
                                             return kRecordGone;
                                         QJsonObject record = list.at(*index).toObject();
                                         record.insert(u"shelf"_s, shelf);
                                         list.replace(*index, record);
                                         folder.insert(key, list);
                                         return std::nullopt;
                                     }};
        const auto entry = FolderLists::editMarfoldRecords(store, edit);
        if (!entry)
            return refused(ref, entry.error());
        return {SourceRef{newKind, ref.marfoldId, ref.id}, *entry, std::nullopt};
    }

    const bool withinFolder = !eitherBank && ref.marfoldId && (!destination || *destination == *ref.marfoldId);
    std::optional<QString> target;
    if (newKind == SourceKind::bank)
        target = std::nullopt;
    else if (oldKind == SourceKind::bank)
        target = destination ? destination : firstFolderId(store);
    else
        target = withinFolder ? ref.marfoldId : destination;

    // A fact stored without an id gets one now. An id the landing list
    // already holds would make the answer name that other record, since the
    // first record with an id wins, so the moved record gets a fresh one.
    QString id = ref.id.startsWith(kLabelReference) ? store.newID(sourceIdPrefix(newKind)) : ref.id;
    if (RecordReferences::indexOfId(targetList(store, newKind, target), id) >= 0)
        id = store.newID(sourceIdPrefix(newKind));

    QJsonObject record = carried;
    record.insert(u"id"_s, id);
    newDraft.writeRecord(newKind, record);
    if (isShelvedSource(newKind))
        record.insert(u"shelf"_s, rawValue(newKind));

    if (withinFolder) {
        const QString oldKey = listKey(oldKind);
        const QString newKey = listKey(newKind);
        FolderLists::FolderEdit edit{*ref.marfoldId,
                                     {oldKey, newKey},
                                     summary,
                                     std::nullopt,
                                     EntryTarget{u"marfold"_s, *ref.marfoldId},
                                     [oldKey, newKey, ref, record](QJsonObject &folder) -> std::optional<QString> {
                                         QJsonArray oldList = arrayAt(folder, oldKey);
                                         const auto index = recordIndex(oldList, ref);
                                         if (!index)
                                             return kRecordGone;
                                         oldList.removeAt(*index);
                                         folder.insert(oldKey, oldList);
                                         QJsonArray newList = arrayAt(folder, newKey);
                                         newList.append(record);
                                         folder.insert(newKey, newList);
                                         return std::nullopt;
                                     }};
        const auto entry = FolderLists::editMarfoldRecords(store, edit);
        if (!entry)
            return refused(ref, entry.error());
        return {SourceRef{newKind, ref.marfoldId, id}, *entry, std::nullopt};
    }

    const Move move{ref, newKind, id, title, summary, record, store.newID(u"grp")};
    std::expected<QString, QString> entry;
    if (newKind == SourceKind::bank && ref.marfoldId) {
        if (auto refusal = store.editRefusal(ref.marfoldId))
            return refused(ref, *refusal);
        entry = intoBankAccount(store, move);
    } else if (oldKind == SourceKind::bank) {
        if (!target)
            return refused(ref, u"Pick a folder for it."_s);
        if (auto refusal = store.editRefusal(target))
            return refused(ref, *refusal);
        entry = outOfBankAccount(store, move, *target);
    } else {
        if (!ref.marfoldId || !target)
            return refused(ref, kFolderGone);
        if (auto refusal = store.editRefusal(ref.marfoldId))
            return refused(ref, *refusal);
        if (auto refusal = store.editRefusal(target))
            return refused(ref, *refusal);
        entry = betweenFolders(store, move, *target);
    }
    if (!entry)
        return refused(ref, entry.error());
    return {SourceRef{newKind, newKind == SourceKind::bank ? std::nullopt : target, id}, *entry, std::nullopt};
}

} // namespace vuvodozu
