#pragma once

// The documents a folder needs, kept in step with their folders on disk:
// documents root / folder name / document label, both in folder-name form.

#include "store/FolderContent.h"
#include "store/FolderLook.h"

#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// A document's folder renamed on disk ahead of the store change that gives
// the document its new label.
struct DocumentFolderMove
{
    QJsonObject extraUndo;            // "folderRename" when a folder moved
    std::function<void()> renameBack; // empty when nothing moved
};

// Checks the title against the folder's other documents and the edit gate,
// then renames the document's folder on disk. Nothing moves, and nothing is
// refused, for a folder or document that is gone (the store change tells),
// the same label, or a document without a folder on disk.
[[nodiscard]] std::expected<DocumentFolderMove, QString> moveDocumentFolder(Store &store, const QString &folderId,
                                                                            const QString &documentId,
                                                                            const QString &title,
                                                                            const QString &documentsRoot);

// After the store change: a change refused, or one the change log does not
// hold, gets the folder its old name back; a kept one hands the store the
// way back, for when the edit never reaches the state file.
void settleDocumentFolderMove(Store &store, const DocumentFolderMove &move,
                              const std::expected<QString, QString> &written);

// Gives the document a new label (trimmed) and its folder on disk the same
// name, as one undoable structure entry whose undo renames the folder back.
// Refuses a blank label ("Give it a name."), a label whose folder name
// another document of the folder already has (ignoring case and
// composition), the edit gate, and a rename the disk refuses; a refusal
// changes neither disk nor document. The same label writes nothing. A
// document without a folder on disk is relabelled alone.
[[nodiscard]] FolderEditOutcome renameDocument(Store &store, const QString &folderId, const QString &documentId,
                                               const QString &label, const QString &documentsRoot);

// The status a document's other copies of the same paper should take when
// it is set to `statusText`: "missing" or "have" when that differs from its
// status now and the stored document has a paper id; none otherwise.
std::optional<DocumentStatus> documentStatusToShare(const Store &store, const QString &folderId,
                                                    const QString &documentId, const QString &statusText);

} // namespace vuvodozu
