#pragma once

// Sending a record from one folder to another: workspace items (with what is
// nested below them), a folder's content records (places, documents, links...)
// and outside items read from connected sources, whose folder is only the
// assignment kept in data "externalFolders". Refusals are sentences; a
// refusal writes nothing.

#include "store/Filing.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <expected>
#include <optional>
#include <variant>

namespace vuvodozu {

class Store;

// Workspace items chosen in one folder.
struct WorkspaceAssign
{
    QString marfold;
    QSet<QString> items;

    friend bool operator==(const WorkspaceAssign &, const WorkspaceAssign &) = default;
};

// One content record of a folder. Its id is "label:" and the label for a
// record stored without an id.
struct SourceAssign
{
    SourceRef ref;

    friend bool operator==(const SourceAssign &, const SourceAssign &) = default;
};

// An outside item by its key, with the folder it is assigned to now.
struct ExternalAssign
{
    QString key;
    std::optional<QString> current;

    friend bool operator==(const ExternalAssign &, const ExternalAssign &) = default;
};

using MarfoldAssignTarget = std::variant<WorkspaceAssign, SourceAssign, ExternalAssign>;

// The folder the target is in now; an empty outside assignment counts as none.
std::optional<QString> currentMarfoldId(const MarfoldAssignTarget &target);
// Whether a menu may offer to move it at all: bank accounts and records
// without a folder never move, and neither do an empty selection or key.
bool isMovable(const MarfoldAssignTarget &target);
size_t qHash(const MarfoldAssignTarget &target, size_t seed = 0);

struct MarfoldAssignOutcome
{
    QString text;                  // the confirmation; empty whenever there is a problem
    std::optional<QString> entry;  // the newest change-log entry written
    std::optional<QString> problem; // when present, nothing moved

    friend bool operator==(const MarfoldAssignOutcome &, const MarfoldAssignOutcome &) = default;
};

// Sends the target to the destination folder; no destination takes an
// outside item out of its folder and is refused for everything else.
[[nodiscard]] MarfoldAssignOutcome assign(Store &store, const MarfoldAssignTarget &target,
                                          const std::optional<QString> &destination);

// What a menu shows instead of offering the destination; nothing when it may.
[[nodiscard]] std::optional<QString> assignProblem(const Store &store, const MarfoldAssignTarget &target,
                                                   const QString &destination);

struct SourceMoveResult
{
    SourceRef ref; // the record in its new place; meaningless with a problem
    std::optional<QString> entry;
    std::optional<QString> problem;

    friend bool operator==(const SourceMoveResult &, const SourceMoveResult &) = default;
};

// Moves a content record into another folder as one store edit with two
// grouped structure entries (one per folder), undone together. A record
// stored without an id gets a new one; its place in the old workspace is
// dropped. `foldersRoot` is where document folders live ("slozky" beside
// the state file when absent).
[[nodiscard]] SourceMoveResult moveSourceRecord(Store &store, const SourceRef &ref, const QString &destination,
                                                const std::optional<QString> &foldersRoot = std::nullopt);

// Why a document cannot leave its folder: attachments, or files (other than
// hidden ones) in its folder on disk under `foldersRoot`. Nothing when it may.
[[nodiscard]] std::optional<QString> documentMoveProblem(const QJsonObject &document, const QString &marfoldId,
                                                         const std::optional<QString> &foldersRoot);

// The existing folder root/marfold/label (names already made safe) holding a
// document's files, matched exactly or by composed form among visible
// entries, and only when it lies inside the root. Creates nothing.
std::optional<QString> documentFolderPath(const QString &safeLabel, const QString &safeMarfoldId,
                                          const QString &foldersRoot);

// Records (or with no folder, clears) the folder of an outside item in data
// "externalFolders", with one undoable entry. True when it wrote, false when
// it already was so; the refusal when the key is empty, the folder is gone,
// or the edit gate refuses the old or the new folder.
[[nodiscard]] std::expected<bool, QString> assignOutsideItem(Store &store, const QString &key,
                                                             const std::optional<QString> &marfoldId);

} // namespace vuvodozu
