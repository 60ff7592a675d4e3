#pragma once

// Combining two duplicate events: the first stays and takes, field by field,
// what the user picks of the second, including fields the event merge plan
// does not cover (title, description, sources and the other keys of an own
// event); the second is hidden as the first's duplicate. An event of another
// calendar is never renamed: only an own kept event takes leftover fields.
// Separating a combined pair is separateMergedEvents.

#include "model/MergeRules.h"
#include "store/MergeLog.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vuvodozu {

class Store;
struct CalendarEvent;

// The keys the event merge plan writes itself.
const QStringList &planFieldKeys();
// The keys an outside other event can still give an own kept event.
const QStringList &titleFieldKeys();

// An own event's stored record; an outside event's values with its
// annotation laid over them ("place" as "location", "note" as "notes").
QJsonObject eventMergeRecord(const CalendarEvent &event, const QJsonObject &data);
// The two records reduced to the fields combined outside the plan; nothing
// when the kept event is not an own event.
std::optional<std::pair<QJsonObject, QJsonObject>> leftoverEventFields(const CalendarEvent &kept,
                                                                       const CalendarEvent &other,
                                                                       const QJsonObject &data);
QList<MergeRow> combineRowsFromPlan(const MergeEventSide &kept, const MergeEventSide &other, const MergeNames &names,
                                    MergeChoice newer);
MergeChoices combineChoices(const MergeEventSide &kept, const MergeEventSide &other, const MergeChoices &choices,
                            const QList<MergeRow> &rows);
std::optional<MergeMain> applyEventCombine(QJsonObject &data, const CalendarEvent &kept, const CalendarEvent &other,
                                           const MergeChoices &choices, const MergeNames &names,
                                           const QString &stamp);

// Asks the edit gate of both events' folders; nothing when the two are one.
[[nodiscard]] MergeOutcome combineDuplicateEvents(Store &store, const CalendarEvent &kept, const CalendarEvent &other,
                                                  const MergeChoices &choices);
// The kept event's record as combining would leave it; the store is not changed.
std::optional<QJsonObject> previewEventCombine(const Store &store, const CalendarEvent &kept,
                                               const CalendarEvent &other, const MergeChoices &choices);
QList<MergeRow> eventCombineRows(const Store &store, const CalendarEvent &kept, const CalendarEvent &other);

} // namespace vuvodozu
