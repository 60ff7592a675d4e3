#pragma once

// The seven Finder tag colours every stored colour of vuvodozu, categories,
// the toolbar and statistics is kept as: "red", "orange", "yellow", "green",
// "blue", "purple", "gray".

#include "store/EntryTarget.h"
#include "store/Store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace vuvodozu {

// The Finder colour a stored colour stands for: a Finder name gives itself,
// an older name its nearest Finder colour ("teal" is "blue"), a hex colour
// of an old palette that palette's name, any other hex colour the nearest
// hue (greys and very dark colours "gray"). Nothing for nothing, blank text,
// unknown names and malformed hex.
std::optional<QString> finderColor(const std::optional<QString> &colour);

// Red, green and blue (0 to 1) of "#rrggbb" (the "#" optional); nothing otherwise.
struct ColourComponents
{
    double red = 0;
    double green = 0;
    double blue = 0;
};
std::optional<ColourComponents> colourComponents(QStringView colour);

// ---- The one-time move of every stored colour to its Finder colour ----------

// What one migration changed.
struct FinderColourCounts
{
    qint64 vuvodozu = 0;   // folder tints
    qint64 categories = 0; // category colours
    qint64 tools = 0;      // toolbar tool colours
    qint64 statistics = 0; // tints inside the statistics board
    bool plate = false;
    bool allFolders = false;

    qint64 total() const { return vuvodozu + categories + tools + statistics + (plate ? 1 : 0) + (allFolders ? 1 : 0); }
    friend bool operator==(const FinderColourCounts &, const FinderColourCounts &) = default;
};

// The settings keys the migration may change, in the order its undo record keeps them.
const QStringList &finderColourSettingKeys();

// The Finder colour of a text value when it has one and it differs from the text.
std::optional<QString> finderColourIfChanged(const std::optional<QJsonValue> &value);
// The toolbar plate's colour name: its Finder colour, but grey plates become
// "white", "black" or "graphite" by their brightness.
std::optional<QString> finderPlateColour(const std::optional<QString> &colour);
// Rewrites every text under a "tint" key at any depth; the number rewritten.
qint64 migrateTintsInTree(QJsonValue &value);

// Rewrites folder tints, category colours, toolbar colours and plate, the
// all-folders colour and statistics tints in place. Folders whose ids are in
// lockedFolders (shared folders the user may only view) keep their tints.
// Gives the folder tint changes ({"id", "before", "after"}) and the counts.
std::pair<QJsonArray, FinderColourCounts> migrateFinderColours(QJsonObject &data, QJsonObject &settings,
                                                               const QSet<QString> &lockedFolders = {});

bool finderColoursMigrated(const Store &store);

// Writes a copy of the state file named after the label before the
// migration; nothing when it could not.
using FinderBackupWriter = std::function<std::optional<QString>(const QString &label, const QDateTime &now)>;

// Runs once per document: the counts when colours changed, else nothing (no
// state, already migrated, the backup failed, or nothing to change; then the
// document is marked migrated all the same). A backup is written first only
// when something will change and one is asked for (an empty writer counts
// as a failed backup).
std::optional<FinderColourCounts> migrateToFinderColours(Store &store, bool makeBackup, const QDateTime &now,
                                                         const FinderBackupWriter &backup = {});

// Whether the record can be undone (redo false) or redone now: nothing, or the sentence.
std::optional<QString> finderColourConflict(const QJsonObject &record, bool redo, const QJsonObject &settings,
                                            const QJsonObject &data);
void applyFinderColourRecord(const QJsonObject &record, bool redo, QJsonObject &settings, QJsonObject &data);

// Nothing: undecided (no undo record); else the decision.
std::optional<Store::UndoDecision> finderColourUndoRefusal(const Store &store, const QJsonObject &entry);
[[nodiscard]] std::optional<QString> undoFinderColours(Store &store, const QString &entryId);
[[nodiscard]] std::optional<QString> redoFinderColours(Store &store, const QString &summary,
                                                       const std::optional<EntryTarget> &target,
                                                       const QJsonObject &record);

// Registers the check, put-back and redo route of "finderColours" entries.
void installFinderColoursUndo(Store &store);

} // namespace vuvodozu
