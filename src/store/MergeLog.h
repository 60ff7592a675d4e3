#pragma once

// Recording an operation that merges, combines or separates duplicate
// records: it changes several records of several lists at once, and every
// record it created, removed or changed gets its own change-log entry, so
// the general undo can put each record back alone, while the shared "group"
// (marked as a structure change) lets one undo take back the whole merge.

#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace vuvodozu {

class Store;

// The list and id of the record a merge is about.
struct MergeMain
{
    QString list;
    QString id;
};

// Runs on the "data" object, changing it in place; nothing cancels and
// leaves the document exactly as it was.
using MergeOperation = std::function<std::optional<MergeMain>(QJsonObject &data)>;

// What a merge operation of the store answers: the refusal sentence of the
// edit gate, or the newest entry's id (nothing when nothing was done).
using MergeOutcome = std::expected<std::optional<QString>, QString>;

// True when the values under key differ; an absent key counts as null.
bool valueDiffers(const QString &key, const QJsonObject &a, const QJsonObject &b);

// Compares "events", "eventAnnotations", "tasks", "vuvodozu", "mail" and
// "costs" before and after the operation and writes one entry per changed
// record (created first, then removed from the highest former index down,
// then changed), all in one "merge-" group; the main record's entry carries
// the summary and is the newest. Answers that entry's id; nothing when the
// operation cancelled or changed no record of those lists (then nothing at
// all is kept, not even changes elsewhere), or the store dropped the edit.
std::optional<QString> recordMerge(Store &store, const QString &summary, const MergeOperation &operation);

} // namespace vuvodozu
