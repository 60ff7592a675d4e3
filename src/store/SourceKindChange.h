#pragma once

// Giving a source another kind: the record is rebuilt for the new kind and
// moved to that kind's list, in the same folder, into another folder, into
// the data object's bank accounts or out of them, as one undoable structure
// step. A record something points at stays where it is, and a document that
// is more than a plain entry stays a document.

#include "model/SourceKind.h"
#include "store/Filing.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

struct SourceKindChange
{
    SourceRef ref;                  // the record afterwards; the ref given when refused or unchanged
    std::optional<QString> entryId; // the newest change-log entry written
    std::optional<QString> refusal;

    friend bool operator==(const SourceKindChange &, const SourceKindChange &) = default;
};

// Why the document must stay a document ("This document stays a document:
// it has attachments, ..."), or nothing. Files count only inside the
// documents root: with no root, or a document folder that resolves outside
// it or cannot be listed, there are none. Hidden entries do not count.
[[nodiscard]] std::optional<QString> documentStaysReasons(const SourceRef &ref, const QJsonObject &record,
                                                          const std::optional<QString> &documentsRoot,
                                                          const Store &store);

// Moves the source to the new kind. The destination folder only matters when
// the record leaves its list (it defaults to the ref's folder, and for a bank
// account to the first folder). The same unshelved kind changes nothing.
// Every folder written to asks the edit gate first; a refusal, or an edit
// the store does not keep, writes nothing and is answered as a sentence.
[[nodiscard]] SourceKindChange changeSourceKind(Store &store, const SourceRef &ref, SourceKind newKind,
                                                const std::optional<QString> &destination,
                                                const std::optional<QString> &documentsRoot);

} // namespace vuvodozu
