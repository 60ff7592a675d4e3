#include "store/SamePaper.h"

#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"

#include <QJsonArray>

#include <algorithm>
#include <expected>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kDocuments = u"documents"_s;
const QString kFolderGone = u"That folder is gone."_s;

QString textOr(const QJsonObject &object, QLatin1StringView key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// Only a non-empty text links documents.
std::optional<QString> paperOf(const QJsonObject &document)
{
    const QJsonValue paper = document.value(u"paperId"_s);
    if (!paper.isString() || paper.toString().isEmpty())
        return std::nullopt;
    return paper.toString();
}

QString labelOf(const QJsonObject &document)
{
    return textOr(document, "label"_L1, u"Document"_s);
}

QString keyOf(const QString &folderId, const QJsonObject &document)
{
    return folderId + u'/' + textOr(document, "id"_L1, QString());
}

std::optional<QJsonObject> findDocument(const QJsonArray &folders, const DocumentAddress &address)
{
    const auto folder = RecordReferences::objectWithId(folders, address.marfoldId);
    if (!folder)
        return std::nullopt;
    return RecordReferences::objectWithId(folder->value(kDocuments).toArray(), address.documentId);
}

// One folder whose documents changed, with what undo puts back.
struct FolderChange
{
    qsizetype position = 0;
    QString folderId;
    std::optional<QString> name;
    QJsonObject before;
};

// Walks every document of every folder, letting `update` (folder index,
// folder id, document) change it; the
// folders with a changed document get their "documents" written back.
template<typename Update>
QList<FolderChange> updateDocuments(QJsonArray &folders, Update update)
{
    QList<FolderChange> changes;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QJsonObject folder = folders.at(i).toObject();
        const QJsonValue documentsValue = folder.value(kDocuments);
        if (!documentsValue.isArray())
            continue;
        const QJsonObject before = Store::fieldSnapshot(folder, {kDocuments});
        const QString folderId = textOr(folder, "id"_L1, QString());
        QJsonArray documents = documentsValue.toArray();
        bool changed = false;
        for (qsizetype k = 0; k < documents.size(); ++k) {
            QJsonObject document = documents.at(k).toObject();
            if (!update(i, folderId, document))
                continue;
            documents.replace(k, document);
            changed = true;
        }
        if (!changed)
            continue;
        folder.insert(kDocuments, documents);
        folders.replace(i, folder);
        const QJsonValue name = folder.value(u"name"_s);
        changes.append({i, folderId, name.isString() ? std::optional(name.toString()) : std::nullopt, before});
    }
    return changes;
}

void writeFolderEntry(Store &store, const FolderChange &change, const QString &summary,
                      const std::optional<QString> &group, QJsonObject &data)
{
    const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, kFolders}, {u"id"_s, change.folderId},
                           {u"before"_s, change.before}};
    store.makeAuditEntry(summary, std::nullopt, u"marfold"_s, change.folderId, undo, Store::kUndoSizeLimit, true,
                         data);
    FolderLists::markStructureEdit(data, group);
}

struct LinkPlan
{
    QString summary;
    QList<FolderChange> changes;
};

// Links or unlinks on data's folders in place; data is left as it was on a
// refusal.
std::expected<LinkPlan, QString> linkDocuments(QJsonObject &data, const DocumentAddress &a,
                                               const std::optional<DocumentAddress> &b, const QString &newPaper)
{
    const QJsonValue foldersValue = data.value(kFolders);
    if (!foldersValue.isArray())
        return std::unexpected(kFolderGone);
    QJsonArray folders = foldersValue.toArray();
    const auto documentA = findDocument(folders, a);
    if (!documentA)
        return std::unexpected(u"That document is gone."_s);
    const QString labelA = labelOf(*documentA);

    LinkPlan plan;
    if (b) {
        const auto documentB = findDocument(folders, *b);
        if (!documentB)
            return std::unexpected(u"The other document is gone."_s);
        if (a == *b)
            return std::unexpected(u"That is the same document."_s);
        const QString target = paperOf(*documentB).value_or(paperOf(*documentA).value_or(newPaper));
        QSet<QString> oldPapers;
        for (const auto &paper : {paperOf(*documentA), paperOf(*documentB)}) {
            if (paper)
                oldPapers.insert(*paper);
        }
        const QSet<QString> selected{keyOf(a.marfoldId, *documentA), keyOf(b->marfoldId, *documentB)};
        plan.summary = u"Linked “"_s + labelA + u"” and “"_s + labelOf(*documentB) + u"” as the same paper"_s;
        plan.changes = updateDocuments(folders, [&](qsizetype, const QString &folderId, QJsonObject &document) {
            const auto paper = paperOf(document);
            const bool member = selected.contains(keyOf(folderId, document)) || (paper && oldPapers.contains(*paper));
            if (!member || document.value(u"paperId"_s) == QJsonValue(target))
                return false;
            document.insert(u"paperId"_s, target);
            return true;
        });
    } else {
        if (!documentA->contains(u"paperId"_s))
            return std::unexpected(u"It isn't linked to another paper."_s);
        const QString selected = keyOf(a.marfoldId, *documentA);
        plan.summary = u"Unlinked “"_s + labelA + u"” from the same paper"_s;
        plan.changes = updateDocuments(folders, [&](qsizetype, const QString &folderId, QJsonObject &document) {
            if (keyOf(folderId, document) != selected || !document.contains(u"paperId"_s))
                return false;
            document.remove(u"paperId"_s);
            return true;
        });
    }
    if (plan.changes.isEmpty())
        return std::unexpected(u"They are already the same paper."_s);
    data.insert(kFolders, folders);
    return plan;
}

// Copies in folders the user may only view stay as they are.
QSet<QString> viewOnlyCopies(const Store &store, const DocumentAddress &document)
{
    QSet<QString> viewOnly;
    for (const QJsonValue &folder : store.data().value(kFolders).toArray()) {
        const QString folderId = textOr(folder.toObject(), "id"_L1, QString());
        if (folderId != document.marfoldId && store.editRefusal(folderId))
            viewOnly.insert(folderId);
    }
    return viewOnly;
}

} // namespace

QString documentStatusPhrase(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::missing:
        return u"missing"_s;
    case DocumentStatus::have:
        return u"have it"_s;
    case DocumentStatus::submitted:
        return u"submitted"_s;
    case DocumentStatus::notNeeded:
        return u"not needed"_s;
    }
    return u"missing"_s;
}

QList<SamePaperDocument> samePaperDocuments(const Store &store, const DocumentAddress &document)
{
    const QJsonArray folders = store.data().value(kFolders).toArray();
    const auto found = findDocument(folders, document);
    const auto paper = found ? paperOf(*found) : std::nullopt;
    if (!paper)
        return {};
    QList<SamePaperDocument> others;
    for (const QJsonValue &folderValue : folders) {
        const QJsonObject folder = folderValue.toObject();
        const QString folderId = textOr(folder, "id"_L1, QString());
        for (const QJsonValue &documentValue : folder.value(kDocuments).toArray()) {
            const QJsonObject other = documentValue.toObject();
            if (other.value(u"paperId"_s) != QJsonValue(*paper))
                continue;
            const QString documentId = textOr(other, "id"_L1, QString());
            if (folderId == document.marfoldId && documentId == document.documentId)
                continue;
            others.append({folderId, documentId, labelOf(other)});
        }
    }
    return others;
}

std::optional<QString> linkSamePaper(Store &store, const DocumentAddress &document,
                                     const std::optional<DocumentAddress> &other)
{
    const QString newPaper = store.newID(u"paper");
    const QString group = store.newID(u"grp");

    // Every folder the link would change must be the user's to edit; a dry
    // run on the current data tells which those are.
    QJsonObject probe = store.data();
    if (const auto plan = linkDocuments(probe, document, other, newPaper)) {
        for (const FolderChange &change : plan->changes) {
            if (auto refusal = store.editRefusal(change.folderId))
                return refusal;
        }
    }

    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, document, other, newPaper, group, refusal](QJsonObject &tree) {
        refusal->reset();
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!tree.value(u"data"_s).isObject()) {
            *refusal = kFolderGone;
            return;
        }
        const auto plan = linkDocuments(data, document, other, newPaper);
        if (!plan) {
            *refusal = plan.error();
            return;
        }
        const bool grouped = plan->changes.size() > 1;
        for (qsizetype i = 0; i < plan->changes.size(); ++i) {
            const FolderChange &change = plan->changes.at(i);
            // The last entry written ends on top of the log, with the plain summary.
            const bool last = i == plan->changes.size() - 1;
            const QString summary =
                last ? plan->summary : plan->summary + u" ("_s + change.name.value_or(u"folder"_s) + u")"_s;
            writeFolderEntry(store, change, summary, grouped ? std::optional(group) : std::nullopt, data);
        }
        tree.insert(u"data"_s, data);
    });
    if (*refusal)
        return *refusal;
    if (!kept)
        return store.problem().value_or(u"The change could not be saved."_s);
    return std::nullopt;
}

int applyDocumentStatus(Store &store, const DocumentAddress &document, DocumentStatus status,
                        std::optional<QString> group, bool includeSelf, QJsonObject &data,
                        const QSet<QString> &leaveAlone)
{
    const QJsonValue foldersValue = data.value(kFolders);
    if (!foldersValue.isArray())
        return 0;
    QJsonArray folders = foldersValue.toArray();
    const auto found = findDocument(folders, document);
    if (!found)
        return 0;
    const QString label = labelOf(*found);
    const auto paper = paperOf(*found);
    const QString stored = rawValue(status);
    const bool carries = status == DocumentStatus::missing || status == DocumentStatus::have;
    // The first folder with the id is the document's own; a later one with
    // the same id is just another folder.
    const qsizetype ownPosition = RecordReferences::indexOfId(folders, document.marfoldId);

    // Whether a document takes the new status.
    const auto takesStatus = [&](qsizetype folderIndex, const QString &folderId, const QJsonObject &doc) {
        const QJsonValue current = doc.value(u"status"_s);
        if (current == QJsonValue(stored))
            return false;
        const bool ownFolder = folderIndex == ownPosition;
        if (ownFolder && doc.value(u"id"_s) == QJsonValue(document.documentId))
            return includeSelf;
        if (!ownFolder && leaveAlone.contains(folderId))
            return false;
        if (!carries || !paper || doc.value(u"paperId"_s) != QJsonValue(*paper))
            return false;
        // Handed in or not needed is about one folder's use of the paper.
        return current != QJsonValue(u"submitted"_s) && current != QJsonValue(u"not_needed"_s);
    };
    QList<FolderChange> changes =
        updateDocuments(folders, [&](qsizetype folderIndex, const QString &folderId, QJsonObject &doc) {
            if (!takesStatus(folderIndex, folderId, doc))
                return false;
            doc.insert(u"status"_s, stored);
            return true;
        });
    if (changes.isEmpty())
        return 0;
    data.insert(kFolders, folders);

    std::stable_partition(changes.begin(), changes.end(),
                          [&](const FolderChange &change) { return change.position != ownPosition; });
    if (includeSelf && changes.size() == 1)
        group.reset();
    for (const FolderChange &change : changes) {
        const QString name = change.name.value_or(u"Folder"_s);
        const QString phrase = documentStatusPhrase(status);
        const QString summary = change.position == ownPosition
                                    ? name + u" — "_s + label + u": "_s + phrase
                                    : name + u" — same paper “"_s + label + u"”: "_s + phrase;
        writeFolderEntry(store, change, summary, group, data);
    }
    return int(changes.size());
}

std::optional<QString> setDocumentStatus(Store &store, const DocumentAddress &document, DocumentStatus status)
{
    if (auto refusal = store.editRefusal(document.marfoldId))
        return refusal;
    const QSet<QString> viewOnly = viewOnlyCopies(store, document);
    const QString group = store.newID(u"grp");
    const bool kept = store.tryChange([&store, document, status, group, viewOnly](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        applyDocumentStatus(store, document, status, group, true, data, viewOnly);
        tree.insert(u"data"_s, data);
    });
    if (!kept)
        return store.problem().value_or(u"The change could not be saved."_s);
    return std::nullopt;
}

std::optional<QString> shareDocumentStatus(Store &store, const DocumentAddress &document, DocumentStatus status,
                                           const QString &group)
{
    const QSet<QString> viewOnly = viewOnlyCopies(store, document);
    auto written = std::make_shared<int>(0);
    const bool kept = store.tryChange([&store, document, status, group, viewOnly, written](QJsonObject &tree) {
        *written = 0;
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        *written = applyDocumentStatus(store, document, status, group, false, data, viewOnly);
        tree.insert(u"data"_s, data);
    });
    if (!kept || *written == 0)
        return std::nullopt;
    const QJsonArray entries = store.auditEntries();
    if (entries.isEmpty())
        return std::nullopt;
    return entries.first().toObject().value(u"id"_s).toString();
}

} // namespace vuvodozu
