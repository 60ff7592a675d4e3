#include "store/DocumentFolders.h"

#include "platform/DocumentStorage.h"
#include "store/FolderLists.h"
#include "store/Marfold.h"
#include "store/RecordReferences.h"
#include "store/Store.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

std::optional<RequiredDocument> documentOf(const Marfold &folder, const QString &documentId)
{
    for (const RequiredDocument &document : folder.documents.value_or(QList<RequiredDocument>())) {
        if (document.id == documentId)
            return document;
    }
    return std::nullopt;
}

} // namespace

std::expected<DocumentFolderMove, QString> moveDocumentFolder(Store &store, const QString &folderId,
                                                             const QString &documentId, const QString &title,
                                                             const QString &documentsRoot)
{
    const auto folder = store.marfold(folderId);
    if (!folder)
        return DocumentFolderMove{};
    const auto document = documentOf(*folder, documentId);
    if (!document || title == document->label)
        return DocumentFolderMove{};
    for (const RequiredDocument &other : folder->documents.value_or(QList<RequiredDocument>())) {
        if (other.id != documentId && DocumentStorage::sameFolderName(other.label, title))
            return std::unexpected(u"Another document in this folder is already called “"_s + title + u"”."_s);
    }
    // Asked before the disk is touched, so a refused edit moves nothing.
    if (auto refusal = store.editRefusal(folderId))
        return std::unexpected(*refusal);

    const auto moved = DocumentStorage::renameFolder(folder->name, document->label, title, documentsRoot);
    if (!moved)
        return std::unexpected(moved.error().description());
    if (!moved->has_value())
        return DocumentFolderMove{};
    const QString oldLabel = document->label;
    const QString folderName = folder->name;
    DocumentFolderMove move;
    move.extraUndo = QJsonObject{{u"folderRename"_s, QJsonObject{{u"root"_s, documentsRoot},
                                                                   {u"marfold"_s, folderName},
                                                                   {u"from"_s, title},
                                                                   {u"to"_s, oldLabel}}}};
    move.renameBack = [folderName, oldLabel, title, documentsRoot] {
        (void)DocumentStorage::renameFolder(folderName, title, oldLabel, documentsRoot);
    };
    return move;
}

void settleDocumentFolderMove(Store &store, const DocumentFolderMove &move,
                              const std::expected<QString, QString> &written)
{
    if (!move.renameBack)
        return;
    const auto logged = [&store](const QString &entryId) {
        for (const QJsonValue &entry : store.auditEntries()) {
            if (entry.toObject().value(u"id"_s) == QJsonValue(entryId))
                return true;
        }
        return false;
    };
    if (!written || written->isEmpty() || !logged(*written)) {
        move.renameBack();
        return;
    }
    // Kept with the edit until it is saved: a save merged over another
    // program's version may drop it, and the folder must follow.
    store.addDiskUndo(move.renameBack);
}

FolderEditOutcome renameDocument(Store &store, const QString &folderId, const QString &documentId,
                                 const QString &label, const QString &documentsRoot)
{
    const auto folder = store.marfold(folderId);
    if (!folder)
        return {std::nullopt, u"That folder is gone."_s};
    const auto document = documentOf(*folder, documentId);
    if (!document)
        return {std::nullopt, u"That document is gone."_s};
    const QString title = label.trimmed();
    if (title.isEmpty())
        return {std::nullopt, u"Give it a name."_s};
    if (title == document->label)
        return {};
    const auto move = moveDocumentFolder(store, folderId, documentId, title, documentsRoot);
    if (!move)
        return {std::nullopt, move.error()};

    FolderLists::FolderEdit edit;
    edit.folderId = folderId;
    edit.keys = {u"documents"_s};
    edit.summary = u"Edited document: "_s + title;
    edit.target = EntryTarget{u"marfold"_s, folderId};
    edit.extraUndo = move->extraUndo;
    edit.edit = [documentId, title](QJsonObject &record) -> std::optional<QString> {
        QJsonArray documents = record.value(u"documents"_s).toArray();
        const qsizetype index = RecordReferences::indexOfId(documents, documentId);
        if (index < 0)
            return u"That document is gone."_s;
        QJsonObject raw = documents.at(index).toObject();
        raw.insert(u"label"_s, title);
        documents.replace(index, raw);
        record.insert(u"documents"_s, documents);
        return std::nullopt;
    };
    const auto written = FolderLists::editMarfoldRecords(store, edit);
    settleDocumentFolderMove(store, *move, written);
    if (!written)
        return {std::nullopt, written.error()};
    return {*written, std::nullopt};
}

std::optional<DocumentStatus> documentStatusToShare(const Store &store, const QString &folderId,
                                                    const QString &documentId, const QString &statusText)
{
    const auto folder = store.marfold(folderId);
    if (!folder)
        return std::nullopt;
    const auto document = documentOf(*folder, documentId);
    if (!document)
        return std::nullopt;
    const auto status = documentStatusFromRaw(statusText);
    if (!status || *status == document->status || *status == DocumentStatus::submitted
        || *status == DocumentStatus::notNeeded)
        return std::nullopt;
    const auto raw = store.currentRecord(u"vuvodozu"_s, folderId);
    const QJsonArray documents = raw ? raw->value(u"documents"_s).toArray() : QJsonArray();
    const auto stored = RecordReferences::objectWithId(documents, documentId);
    const QJsonValue paper = stored ? stored->value(u"paperId"_s) : QJsonValue();
    if (!paper.isString() || paper.toString().isEmpty())
        return std::nullopt;
    return status;
}

} // namespace vuvodozu
