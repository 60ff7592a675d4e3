#pragma once

// The revision areas of the state document and the rules that map the
// difference between two raw trees to the areas an edit touched.
//
// An absent value is QJsonValue::Undefined. None of these fails: a value of
// an unexpected shape widens the answer instead.

#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

namespace vuvodozu {

// An area set is a bit mask of these.
namespace StoreAreas {
inline constexpr int tasks = 1;        // "tasks", and the setting "reminderRefs"
inline constexpr int folders = 2;      // folder records, except their workspace and contacts
inline constexpr int workspace = 4;    // the "workspace" of folder records
inline constexpr int people = 8;       // the "contacts" of folder records
inline constexpr int mail = 16;        // "mail"
inline constexpr int events = 32;      // "events" and "eventAnnotations"
inline constexpr int payments = 64;    // "costs" and "accounts"
inline constexpr int history = 128;    // "audit", the change log
inline constexpr int other = 256;      // every other section of "data" and every other top-level key
inline constexpr int settings = 512;   // every member of "settings" except "shell"
inline constexpr int windowState = 1024; // the "shell" member of "settings"

inline constexpr int all = 2047;
// The nine data areas, without settings and window state.
inline constexpr int data = 511;
inline constexpr int settingsAndWindowState = 1536;
// A whole folder record: folders, workspace and people.
inline constexpr int wholeFolder = 14;
} // namespace StoreAreas

// The areas in which the two trees differ; 0 when they are deep-equal.
// A changed "schemaVersion" counts as every data area.
int areasTouched(const QJsonObject &oldTree, const QJsonObject &newTree);

// The areas touched by a change of the "settings" object: settingsAndWindowState
// when either side is absent or not an object.
int settingsAreas(const QJsonValue &oldSettings, const QJsonValue &newSettings);

// The areas touched by a change of the "data" object: every data area when
// either side is absent or not an object.
int dataAreas(const QJsonValue &oldData, const QJsonValue &newData);

// The areas touched by a change of the folder list, compared record by
// record: wholeFolder when either side is not an array, the lengths differ,
// or a changed position does not hold two objects with the same text "id"
// (a folder added, removed, replaced or moved).
int marfoldAreas(const QJsonValue &oldFolders, const QJsonValue &newFolders);

// The keys whose values differ between two objects (a key on one side only
// always differs); no set at all when either value is not an object.
std::optional<QSet<QString>> changedTopLevelKeys(const QJsonValue &oldValue, const QJsonValue &newValue);

} // namespace vuvodozu
