#pragma once

// The one-time move of stored colours from the old hex palettes to system
// colour names ("blue", "teal", ...), which follow light and dark appearance.
// Only a colour that is exactly an old palette colour changes; colours the
// user picked freely stay as they are. The move is one store edit with one
// change-log entry (undo kind "appleColours"), so it can be undone and redone.

#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace vuvodozu {

// The old palettes. Where a colour is stored decides which are searched and
// in which order, since a few colours carry different names in different ones.
enum class OldPalette { folder, category, toolbar, plate };

// What one migration converted.
struct AppleColourChange
{
    qint64 vuvodozu = 0;   // folder tints
    qint64 categories = 0; // category colours
    qint64 tools = 0;      // toolbar tool colours
    bool plate = false;
    bool allFolders = false;

    qint64 total() const { return vuvodozu + categories + tools + (plate ? 1 : 0) + (allFolders ? 1 : 0); }

    friend bool operator==(const AppleColourChange &, const AppleColourChange &) = default;
};

// The system colour name of a "#rrggbb" text (trimmed, "#" optional, any case)
// from the first of the palettes that has it; nothing for any other text,
// three-digit shorthands and colour names included.
std::optional<QString> systemColourName(QStringView colour, std::initializer_list<OldPalette> palettes);

// Converts every place that holds a colour, in place: folder tints of data
// "vuvodozu", and in settings the category colours, the toolbar tool colours,
// the toolbar plate ("plateColor" becomes "plate") and the all-folders colour.
// Gives the folder changes ({"id", "before", "after"}) and the counts.
std::pair<QJsonArray, AppleColourChange> appleColourChanges(QJsonObject &data, QJsonObject &settings);

// True when settings "appleColours" "migrated" is a whole number above 0;
// such a state is never migrated again, not even after an undo.
bool appleColoursMigrated(const Store &store);

// Writes a safety copy of the state under the given name and gives its path;
// nothing when no copy could be written.
using SafetyBackupWriter = std::function<std::optional<QString>(const QString &name)>;

// Runs the migration once per document. With a backup requested and anything
// to convert, a safety copy named "apple-colours" is written first; when that
// fails nothing happens (the next pass tries again). An empty writer takes no
// copy. The marker is set even when nothing needed converting. Nothing when
// no state is loaded, it already ran, or nothing was converted.
std::optional<AppleColourChange> migrateToAppleColours(Store &store, bool backupRequested, const QDateTime &now,
                                                       const SafetyBackupWriter &writeSafetyBackup = {});

// Whether a migration entry can be put back, as Store::undoRefusal answers.
Store::UndoDecision appleColoursUndoRefusal(const QJsonObject &entry, const Store &store);

// Nothing when the record can be undone (or redone) over the current state,
// else the sentence. The three settings keys are compared whole, so any later
// edit of a category or tool style blocks it; folders gone since are passed over.
std::optional<QString> appleColoursRefusal(const QJsonObject &record, bool forRedo, const QJsonObject &settings,
                                           const QJsonObject &data);
// Puts the record's "after" (redo) or "before" (undo) colours into place.
void applyAppleColourRecord(const QJsonObject &record, bool toAfter, QJsonObject &settings, QJsonObject &data);

// Undoes the migration entry with this id as one store edit: nothing when
// done, else the sentence. A refusal changes nothing.
[[nodiscard]] std::optional<QString> undoAppleColours(Store &store, const QString &entryId);
// Re-applies an undo record as one store edit logged "Redid: " + summary with
// the record attached, so it can be undone again.
[[nodiscard]] std::optional<QString> redoAppleColours(Store &store, const QString &summary,
                                                      const std::optional<QJsonObject> &target,
                                                      const QJsonObject &payload);

// Registers the check and put-back of "appleColours" entries with the store.
void installColourMigrationUndo(Store &store);

} // namespace vuvodozu
