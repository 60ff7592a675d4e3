#pragma once

// The documents a folder needs, kept in step with their folders on disk:
// documents root / folder name / document label, both in folder-name form.

#include "store/FolderContent.h"
#include "store/FolderLook.h"

#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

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
