#pragma once

// Two events that are the same real event: keeping one hides the other as
// its duplicate ("duplicateOf") and may move chosen values into the kept
// event, remembering in the kept record's "mergeMoved" what they replaced;
// separating takes the mark away and puts back the moved values nobody has
// changed since. An outside event keeps what the user adds in its record of
// "eventAnnotations" ("place" and "note" there stand for "location" and
// "notes" of an own event).
//
// The functions on a data object run inside recorded merges; `stamp` is
// the "updatedAt" an annotation gets when it changes.

#include "model/MergeRules.h"
#include "store/MergeLog.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;
struct CalendarEvent;

// "eventAnnotations" for outside ids and unknown events, else "events".
QString eventRecordList(const QString &eventId, const QJsonObject &data);

// Edits the event's record; with `create`, an outside event without an
// annotation gets {"id"} first. False when the record is missing and not
// made; an edit that changes nothing writes nothing.
bool editEventRecord(QJsonObject &data, const QString &eventId, bool create,
                     const std::function<void(QJsonObject &)> &edit, const QString &stamp);
bool setDuplicateMark(QJsonObject &data, const QString &eventId, bool create, const QString &keptId,
                      const QString &stamp);
bool clearDuplicateMark(QJsonObject &data, const QString &eventId, bool create, const QString &stamp);
// The first event stops being a duplicate, and what was moved from it into
// the second goes back: the pair as if it had never been merged this way.
void resetDuplicatePair(QJsonObject &data, const QString &firstId, const QString &secondId, const QString &stamp);
void undoMergeMove(QJsonObject &data, const QString &receivingId, const QString &sourceId, const QString &stamp);
// Updates: key to new value, null removing the key.
bool recordMergeMove(QJsonObject &data, const QString &keptId, const QJsonObject &updates, const QString &otherId,
                     const QString &stamp);
bool applyMergeWrites(QJsonObject &data, const QString &keptId, const EventMergePlan::Writes &writes,
                      const QString &otherId, const QString &stamp);
MergeEventSide mergeSide(const CalendarEvent &event, const QJsonObject &data);

// Folder, (empty) category and project names by id.
MergeNames mergeNames(const Store &store);
std::optional<QJsonObject> rawTask(const Store &store, const QString &taskId);

// The writers ask the edit gate of both events' folders; the gate's
// sentence is their only refusal. Nothing done answers nothing.
[[nodiscard]] MergeOutcome keepDuplicateEvent(Store &store, const CalendarEvent &kept, const CalendarEvent &other,
                                              const MergeChoices &choices);
[[nodiscard]] MergeOutcome separateMergedEvents(Store &store, const QString &eventId);
// The rows for the pair as it was before any merge of the two; the store is not changed.
QList<MergeRow> eventMergeRows(const Store &store, const CalendarEvent &kept, const CalendarEvent &other);

// The refusal of the edit gate for the folders both events show.
std::optional<QString> eventPairGateRefusal(const Store &store, const CalendarEvent &kept,
                                            const CalendarEvent &other);

} // namespace vuvodozu
