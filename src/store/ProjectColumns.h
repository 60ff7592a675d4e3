#pragma once

// The columns of a project's board: adding, renaming, moving and deleting
// them. Each write is one store change with one undoable change-log entry on
// the project; deleting a column also moves its tasks to the first column
// that remains.
//
// Every write asks the edit gate of the project's home folder (and, for a
// delete, of the folders of the tasks it moves) and hands back its refusal
// without writing.

#include "store/ProjectEdits.h"

#include <QJsonArray>
#include <QString>

#include <optional>
#include <utility>

namespace vuvodozu {

class Store;

// Trimmed of spaces and line breaks, at most 60 characters, "Untitled" when
// nothing is left.
QString cleanColumnName(const QString &name);

// The raw column helpers below work on a stored "columns" array. A column
// that is not an object or has no text "id" never matches an id.

// Inserts {id, cleaned name} at the position clamped to 0...count; none
// appends.
QJsonArray insertProjectColumn(QJsonArray columns, const QString &id, const QString &name,
                               std::optional<qsizetype> position);
// Every column with this id gets the cleaned name.
QJsonArray renameColumnEntries(QJsonArray columns, const QString &id, const QString &name);
// The first column with this id goes to the position clamped to 0...count-1;
// an unknown id leaves the array as it was.
QJsonArray moveColumnEntry(QJsonArray columns, const QString &id, qsizetype position);
// The columns without those of this id, and the id of the first that
// remains; none when no column had the id, none remains, or the first that
// remains has no text id.
std::optional<std::pair<QJsonArray, QString>> removeColumnEntry(const QJsonArray &columns, const QString &id);

// The new column's id, or none when nothing was written (project gone).
[[nodiscard]] ProjectWriteResult addProjectColumn(Store &store, const QString &projectId, const QString &name,
                                                  std::optional<qsizetype> position = std::nullopt);
// Whether a column changed: an unknown column or the same cleaned name
// records nothing.
[[nodiscard]] ProjectEditResult renameProjectColumn(Store &store, const QString &projectId,
                                                    const QString &columnId, const QString &name);
// Whether the order changed: a position past either end is clamped.
[[nodiscard]] ProjectEditResult moveProjectColumn(Store &store, const QString &projectId,
                                                  const QString &columnId, qsizetype position);
// The refusal, or none when the column is gone and its tasks moved. A
// project keeps at least one column.
[[nodiscard]] std::optional<QString> deleteProjectColumn(Store &store, const QString &projectId,
                                                         const QString &columnId);

} // namespace vuvodozu
