#pragma once

// A marfold's name, which is also the name of its folder on disk, and the
// fields that make up its look ("tint", "folderStyle", "folderIcon",
// "sections", "toolbar"). Both are field changes of the marfold record with
// one undoable change-log entry each.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// What a folder edit did: the new entry, a refusal, or neither when nothing
// needed changing.
struct FolderEditOutcome
{
    std::optional<QString> entryId;
    std::optional<QString> refusal;
    friend bool operator==(const FolderEditOutcome &, const FolderEditOutcome &) = default;
};

// One edit of a marfold record: the keys whose old values the undo record
// keeps, the entry's wording, extra keys for the undo record, and the edit,
// which may refuse (then nothing is written).
struct MarfoldFieldEdit
{
    QString marfoldId;
    QStringList keys;
    QString summary;
    std::optional<QString> detail;
    std::optional<QString> targetKind;
    QString targetId;
    QJsonObject extraUndo;
    std::function<std::optional<QString>(QJsonObject &marfold)> edit;
};

// One store change with a "field" undo record on "vuvodozu". Refuses "That
// folder is gone." and the edit gate's sentence without writing.
[[nodiscard]] FolderEditOutcome editMarfoldFields(Store &store, const MarfoldFieldEdit &edit);

// Why a marfold may not be called this: "Give the folder a name.", "That name
// cannot be a folder name.", or "Another folder is already called “…”." when
// another marfold (not the excluded one) has the same folder name, composed
// and ignoring case. Nothing when the name is fine.
[[nodiscard]] std::optional<QString> marfoldNameProblem(const Store &store, const QString &name,
                                                        const std::optional<QString> &excludedId);

// "slozky" beside the store's state file.
QString defaultFoldersRoot(const Store &store);

// Renames the marfold and its folder inside the folders root (the default
// when none is given). A failed folder rename refuses with its own sentence;
// when the store does not keep the new name the folder gets its old name
// back at once, and when a later save drops the edit it does so then.
// Neither entry nor refusal: the trimmed name is the current one.
[[nodiscard]] FolderEditOutcome renameMarfold(Store &store, const QString &marfoldId, const QString &newName,
                                              const std::optional<QString> &foldersRoot);

// Sets one look key, or removes it when given nothing (or null). A "tint"
// is stored as its Finder colour; one without a Finder colour removes the
// tint. Other keys are refused with "That folder is gone.".
[[nodiscard]] FolderEditOutcome setMarfoldLook(Store &store, const QString &marfoldId, const QString &key,
                                               const std::optional<QJsonValue> &value);

bool hasAuditEntry(const Store &store, const QString &entryId);

// Undo and redo of marfold renames that also renamed the folder on disk
// ("field" records with "folderRename"): the folder is renamed back only
// inside the given folders root (the default when none), and everything
// else about the entry is put back as any "field" record. Other "field"
// entries are put back exactly as the store does.
void installFolderRenameUndo(Store &store, const std::optional<QString> &foldersRoot = std::nullopt);

} // namespace vuvodozu
