#pragma once

// Adding, editing and deleting a folder's sources (places, practical info,
// accounts, personal details, facts, apps, links, documents) as folder
// structure edits, each one undoable change-log entry. Bank accounts belong
// to no folder and go to BankAccounts.

#include "model/SourceDraft.h"
#include "store/Filing.h"
#include "store/FolderLook.h"

#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// What the sources editor shows after an edit, and the entry to undo it by.
struct StructureReceipt
{
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString text;
    std::optional<QString> entry; // present when the edit was recorded
    bool problem = false;         // true when `text` is a refusal

    friend bool operator==(const StructureReceipt &, const StructureReceipt &) = default;
};

// The source as an editing form, read from its decoded record (so as the
// model writes it, not as the raw tree holds it); none when it is gone.
std::optional<SourceDraft> sourceDraft(const Store &store, const SourceRef &ref);

struct SourceAddOutcome
{
    std::optional<SourceRef> ref;
    std::optional<QString> entryId;
    std::optional<QString> refusal;

    friend bool operator==(const SourceAddOutcome &, const SourceAddOutcome &) = default;
};

// Adds the source the draft describes to the folder (bank accounts to the
// data object's own list): the new ref and entry, or the refusal.
[[nodiscard]] SourceAddOutcome addSource(Store &store, SourceKind kind, const std::optional<QString> &folderId,
                                         const SourceDraft &draft);
// Saves the draft over the source; keys the draft does not manage stay.
// With a documents root, a document's folder on disk follows its new label
// (refused when another document of the folder has that folder name, or the
// disk refuses) and undo moves it back; without one the disk is left alone.
// A document whose status turns missing or have passes it on to the other
// copies of its paper in the same undo step; the answer is then the newest
// entry of that step.
[[nodiscard]] FolderEditOutcome editSource(Store &store, const SourceRef &ref, const SourceDraft &draft,
                                           const std::optional<QString> &documentsRoot = std::nullopt);
// Deletes the source. A document still needed by a step or a plan is
// refused; `force` only matters for bank accounts that payments use.
[[nodiscard]] FolderEditOutcome deleteSource(Store &store, const SourceRef &ref, bool force);

} // namespace vuvodozu
