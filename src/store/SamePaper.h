#pragma once

// Required documents linked as the same physical paper: documents (of one
// folder or several) with one equal, non-empty "paperId". Setting one copy
// to "have" or "missing" sets every other copy too, except copies already
// "submitted" or "not_needed", which are facts about one folder's use of it.
//
// A document is addressed by its folder's "id" and its own "id". Every
// change writes one undoable change-log entry per folder it changed, marked
// as a structure edit and grouped when there is more than one.

#include "store/FolderContent.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

struct DocumentAddress
{
    QString marfoldId;
    QString documentId;

    friend bool operator==(const DocumentAddress &, const DocumentAddress &) = default;
};

struct SamePaperDocument
{
    QString marfoldId;
    QString documentId;
    QString label; // "Document" when the document has none

    friend bool operator==(const SamePaperDocument &, const SamePaperDocument &) = default;
};

// The wording of a status in change-log summaries: "missing", "have it",
// "submitted", "not needed".
QString documentStatusPhrase(DocumentStatus status);

// The other documents of the document's paper, in folder and document order,
// other documents of its own folder included. Empty when the document is
// missing or belongs to no paper.
QList<SamePaperDocument> samePaperDocuments(const Store &store, const DocumentAddress &document);

// With `other`, links the two documents as one paper: B's paper id, else
// A's, else a new one; when both already had papers, every member of either
// joins. Without `other`, takes A out of its paper (the other members stay
// linked). Refusals: "That folder is gone.", "That document is gone.", "The
// other document is gone.", "That is the same document.", "It isn't linked
// to another paper.", "They are already the same paper.", or the edit gate
// of any folder the link would change; a refusal changes nothing.
[[nodiscard]] std::optional<QString> linkSamePaper(Store &store, const DocumentAddress &document,
                                                   const std::optional<DocumentAddress> &other);

// Sets the document's status and carries "have" or "missing" over to its
// other copies. A missing folder or document changes nothing and is no
// refusal. Refused by the edit gate of the document's own folder; copies in
// folders the user may only view are left as they are.
[[nodiscard]] std::optional<QString> setDocumentStatus(Store &store, const DocumentAddress &document,
                                                       DocumentStatus status);

// After the document's own status change was recorded: carries the status
// over to the other copies of its paper, one structure entry of `group` per
// changed folder; folders the user may only view are left alone. Gives the
// newest entry's id when it wrote any, none otherwise.
std::optional<QString> shareDocumentStatus(Store &store, const DocumentAddress &document, DocumentStatus status,
                                           const QString &group);

// Inside an edit, on data: the status change and its carry-over, one entry
// per changed folder (the other folders first, the document's own last).
// Without includeSelf the caller has written the document's own status and
// only the copies change. Folders in leaveAlone are not touched. Gives the
// number of folders changed.
int applyDocumentStatus(Store &store, const DocumentAddress &document, DocumentStatus status,
                        std::optional<QString> group, bool includeSelf, QJsonObject &data,
                        const QSet<QString> &leaveAlone = {});

} // namespace vuvodozu
