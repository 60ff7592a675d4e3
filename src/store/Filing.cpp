#include "store/Filing.h"

#include "store/FolderLists.h"
#include "store/Store.h"
#include "store/WorkspaceEdits.h"
#include "store/WorkspaceItemUndo.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolderGone = u"That folder is gone."_s;
const QString kRecordGone = u"That record is gone."_s;
const QString kAppsStay = u"Apps stay on the workspace. They can't go into a folder."_s;
const QString kBankEverywhere = u"Bank accounts belong to every folder, so they can't go into one."_s;

// The same rule as sourceRecordIndex, over typed records.
template<typename Record, typename IdOf, typename LabelOf>
std::optional<SourceRecord> pick(const std::optional<QList<Record>> &list, const QString &reference, IdOf idOf,
                                 LabelOf labelOf)
{
    if (!list)
        return std::nullopt;
    if (reference.startsWith(kLabelReference)) {
        const QString label = reference.mid(kLabelReference.size());
        for (const Record &record : *list) {
            if (!idOf(record) && labelOf(record) == label)
                return SourceRecord(record);
        }
        for (const Record &record : *list) {
            if (labelOf(record) == label)
                return SourceRecord(record);
        }
        return std::nullopt;
    }
    for (const Record &record : *list) {
        if (idOf(record) == reference)
            return SourceRecord(record);
    }
    return std::nullopt;
}

template<typename Record>
std::optional<SourceRecord> pickById(const std::optional<QList<Record>> &list, const QString &id)
{
    return pick(
        list, id, [](const Record &r) { return std::optional(r.id); }, [](const Record &) { return QString(); });
}

} // namespace

std::optional<SourceRecord> source(const Store &store, const SourceRef &ref)
{
    if (!ref.marfoldId)
        return std::nullopt;
    const auto folder = store.marfold(*ref.marfoldId);
    if (!folder)
        return std::nullopt;
    switch (ref.kind) {
    case SourceKind::place:
        return pickById(folder->places, ref.id);
    case SourceKind::practical:
        return pickById(folder->practical, ref.id);
    case SourceKind::account:
    case SourceKind::personal:
    case SourceKind::bank:
        return pickById(folder->accounts, ref.id);
    case SourceKind::fact:
        return pick(
            folder->facts, ref.id, [](const Fact &f) { return f.recordID; }, [](const Fact &f) { return f.label; });
    case SourceKind::app:
        return pickById(folder->apps, ref.id);
    case SourceKind::link:
        return pickById(folder->webLinks, ref.id);
    case SourceKind::document:
        return pickById(folder->documents, ref.id);
    }
    return std::nullopt;
}

std::optional<QJsonObject> rawSource(const Store &store, const SourceRef &ref)
{
    if (!ref.marfoldId)
        return std::nullopt;
    const auto folder = Store::rawRecord(u"vuvodozu", *ref.marfoldId, store.data());
    if (!folder)
        return std::nullopt;
    const QJsonArray list = folder->value(listKey(ref.kind)).toArray();
    const auto index = sourceRecordIndex(list, ref.id);
    if (!index)
        return std::nullopt;
    return list.at(*index).toObject();
}

QString sourceTitle(const SourceRecord &record)
{
    return std::visit(
        [](const auto &r) -> QString {
            using Record = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<Record, AccountInfo>)
                return r.service;
            else if constexpr (std::is_same_v<Record, MarfoldApp>)
                return r.name;
            else
                return r.label;
        },
        record);
}

QList<WorkspaceItem> workspaceFolders(const Store &store, const QString &marfoldId)
{
    QList<WorkspaceItem> folders;
    const auto folder = store.marfold(marfoldId);
    if (!folder || !folder->workspace)
        return folders;
    for (const WorkspaceItem &item : *folder->workspace) {
        if (item.kind == u"folder")
            folders.append(item);
    }
    return folders;
}

std::optional<QString> validWorkspaceFolderID(const std::optional<QString> &id, const Marfold &folder)
{
    if (!id || !folder.workspace)
        return std::nullopt;
    for (const WorkspaceItem &item : *folder.workspace) {
        if (item.id == *id && item.kind == u"folder")
            return id;
    }
    return std::nullopt;
}

std::optional<QString> workspaceItemTitle(const QString &id, const Marfold &folder)
{
    if (!folder.workspace)
        return std::nullopt;
    for (const WorkspaceItem &item : *folder.workspace) {
        if (item.id == id)
            return item.title;
    }
    return std::nullopt;
}

FilingOutcome fileRecord(Store &store, const SourceRef &ref, const std::optional<QString> &target)
{
    if (ref.kind == SourceKind::app)
        return {std::nullopt, kAppsStay};
    if (ref.kind == SourceKind::bank)
        return {std::nullopt, kBankEverywhere};
    const auto folder = ref.marfoldId ? store.marfold(*ref.marfoldId) : std::nullopt;
    if (!folder)
        return {std::nullopt, kFolderGone};
    if (auto refusal = store.editRefusal(folder->id))
        return {std::nullopt, refusal};

    std::optional<WorkspaceItem> targetFolder;
    if (target) {
        for (const WorkspaceItem &item : folder->workspace.value_or(QList<WorkspaceItem>())) {
            if (item.id == *target) {
                targetFolder = item;
                break;
            }
        }
        if (!targetFolder || targetFolder->kind != u"folder")
            return {std::nullopt, kFolderGone};
    }

    const auto record = source(store, ref);
    if (!record)
        return {std::nullopt, kRecordGone};
    const QString title = sourceTitle(*record).trimmed();

    const auto raw = rawSource(store, ref);
    const QJsonValue stored = raw ? raw->value(u"workspaceFolder"_s) : QJsonValue();
    const std::optional<QString> current =
        validWorkspaceFolderID(stored.isString() ? std::optional(stored.toString()) : std::nullopt, *folder);
    if (current == target)
        return {};

    QString summary;
    if (targetFolder) {
        summary = u"Moved “"_s + title + u"” to “"_s + targetFolder->title + u"”"_s;
    } else {
        const QString from = workspaceItemTitle(*current, *folder).value_or(u"its folder"_s);
        summary = u"Removed “"_s + title + u"” from “"_s + from + u"”"_s;
    }

    const QString key = listKey(ref.kind);
    const auto entry = FolderLists::editMarfoldRecords(
        store, {folder->id, {key}, summary, std::nullopt, EntryTarget{u"marfold"_s, folder->id},
                [key, id = ref.id, target](QJsonObject &raw) -> std::optional<QString> {
                    QJsonArray list = raw.value(key).toArray();
                    const auto found = sourceRecordIndex(list, id);
                    const qsizetype index = found.value_or(-1);
                    if (index < 0)
                        return kRecordGone;
                    QJsonObject record = list.at(index).toObject();
                    if (target)
                        record.insert(u"workspaceFolder"_s, *target);
                    else
                        record.remove(u"workspaceFolder"_s);
                    list.replace(index, record);
                    raw.insert(key, list);
                    return std::nullopt;
                }});
    if (!entry)
        return {std::nullopt, entry.error()};
    return {*entry, std::nullopt};
}

std::optional<QString> moveBoardEntry(Store &store, const BoardEntryMove &entry, const std::optional<QString> &target)
{
    const QString cannot = u"“"_s + entry.title + u"” can't go into a folder."_s;
    if (!entry.canGoIntoFolder)
        return entry.isApp ? kAppsStay : cannot;
    if (entry.workspaceItemId && entry.marfoldId)
        return moveItem(store, *entry.marfoldId, *entry.workspaceItemId, target);
    if (entry.ref)
        return fileRecord(store, *entry.ref, target).refusal;
    return cannot;
}

} // namespace vuvodozu
