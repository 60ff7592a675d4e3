#pragma once

// Edits of the user's category list (settings "categories") and of a
// folder's category. Each edit is one store change with one change-log
// entry; the category entries carry an undo record {"how": "categories",
// "before", "after", "items"} with the whole list before and after and, for
// a delete, every item that moved to another category. Undo (from the change
// log) and redo (from the edit menu) first check that the list and the moved
// items still hold what the step left, and refuse with a sentence otherwise.
// After every change that was kept, CategoryLive follows at once.

#include "model/CategoryCatalog.h"
#include "store/EntryTarget.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

// ---- Edits of the list ------------------------------------------------------------

// The id of the new category, or of a visible category whose name matches
// ignoring case and accents (then nothing is written). Nothing for a blank
// name, or when the store kept no change. Without a usable colour the first
// of seven colours no visible category uses is taken; an empty symbol is "tag".
[[nodiscard]] std::optional<QString> addCategory(Store &store, const QString &name,
                                                 const std::optional<QString> &colour = std::nullopt,
                                                 const std::optional<QString> &symbol = std::nullopt);
// Each answers whether the stored list changed: blank names and symbols, a
// colour text that is no colour, unknown ids and values equal to the current
// ones write nothing.
[[nodiscard]] bool renameCategory(Store &store, const QString &id, const QString &name);
[[nodiscard]] bool recolorCategory(Store &store, const QString &id, const QString &colour);
[[nodiscard]] bool setCategorySymbol(Store &store, const QString &id, const QString &symbol);
// The given ids first (unknown and repeated ones skipped), then the rest in
// their order; orders become positions.
[[nodiscard]] bool reorderCategories(Store &store, const QStringList &ids);
// Moves the visible categories at these offsets (a set; offsets outside the
// list are dropped) to where `destination` pointed before the move; hidden
// categories follow the visible ones.
[[nodiscard]] bool moveCategories(Store &store, const QList<qsizetype> &offsets, qsizetype destination);

// Hides the category and moves its items to `target` (blank reads "other").
// The value: the number of items moved, or nothing when refused (target is
// the category itself, the category is "other", the target is not a
// visible category) or nothing changed. The error: an item to move lies in
// a folder the user may only view; then nothing is written.
[[nodiscard]] std::expected<std::optional<qsizetype>, QString> deleteCategory(Store &store, const QString &id,
                                                                              const QString &target);

// Sets a folder's "category" ("other" becomes the offered category nearest to
// "personal"), logged with a "field" undo record. The value: whether it
// changed; the error: the edit gate's sentence.
[[nodiscard]] std::expected<bool, QString> setMarfoldCategory(Store &store, const QString &marfoldId,
                                                              const QString &category);

// ---- Undo and redo -----------------------------------------------------------------

// The list an edit starts from: the catalogue of these settings and data
// without "other", no entry marked found.
QList<CategoryEntry> categoryWorkingList(const QJsonObject &settings, const QJsonObject &data);

// Absent and null are the same; otherwise equal values, numbers by value.
bool sameStoredValue(const QJsonValue &a, const QJsonValue &b);

// Nothing when the record can be undone (or redone) over these settings and
// data, else the sentence. Moved items that are gone are passed over.
std::optional<QString> categoryUndoRefusal(const QJsonObject &record, bool redo, const QJsonObject &settings,
                                           const QJsonObject &data);
// Puts back the list and the items' categories the record holds for that direction.
void applyCategoryUndo(const QJsonObject &record, bool redo, QJsonObject &settings, QJsonObject &data);

// The check before an undo is offered: nothing when the entry holds no undo
// object (the store decides), else whether it can be put back now.
std::optional<Store::UndoDecision> categoryUndoProblem(const Store &store, const QJsonObject &entry);
// Undoes the change-log entry with this id: nothing when done, else the sentence.
[[nodiscard]] std::optional<QString> undoCategoryEntry(Store &store, const QString &entryId);
// Applies the record again, logged "Redid: " + summary with the same record,
// so it can be undone once more.
[[nodiscard]] std::optional<QString> redoCategoryEdit(Store &store, const QJsonObject &record, const QString &summary,
                                                      const std::optional<EntryTarget> &target);

// Inside a store edit: hands "data" and "settings" (empty objects when
// missing or not objects) to the change and writes both back.
void editDataAndSettings(QJsonObject &tree, const std::function<void(QJsonObject &data, QJsonObject &settings)> &change);

// Registers the check, undo and redo of "categories" records with the store.
void installCategoryEditsUndo(Store &store);

} // namespace vuvodozu
