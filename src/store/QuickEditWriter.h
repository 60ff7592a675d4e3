#pragma once

// Turns one commit of the quick editor into writes. Own tasks and events
// change through the store, and a commit leaves one change-log entry; a
// reminder or an event of the system's calendar is written through the
// mirror bridge after the store writes, in a later turn of the event loop;
// a task of a connected service only gets its plan. A failure of the bridge
// is reported through `failed` and never rolled back in the store.
//
// Main thread only. The writer keeps nothing between commits.

#include "model/QuickEditDraft.h"
#include "model/QuickEntry.h"
#include "model/TaskRecurrence.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

class MirrorBridge;
class Store;

// What a quick edit works on.
struct QuickEditSubject
{
    enum class Kind { ownTask, ownEvent, reminder, appleEvent, serviceTask, readOnly, payment, newItem };

    Kind kind = Kind::readOnly;
    // The task or event id, or the planner's item key of an outside item
    // (for a calendar event also the id its additions are kept under).
    QString id;
    // The reminder's calendar-item identifier, or the calendar event's reference.
    QString reference;

    static QuickEditSubject ownTask(QString taskId) { return {Kind::ownTask, std::move(taskId), {}}; }
    static QuickEditSubject ownEvent(QString eventId) { return {Kind::ownEvent, std::move(eventId), {}}; }
    static QuickEditSubject reminder(QString itemKey, QString calendarItemId)
    {
        return {Kind::reminder, std::move(itemKey), std::move(calendarItemId)};
    }
    static QuickEditSubject appleEvent(QString itemKey, QString eventReference)
    {
        return {Kind::appleEvent, std::move(itemKey), std::move(eventReference)};
    }
    static QuickEditSubject serviceTask(QString itemKey) { return {Kind::serviceTask, std::move(itemKey), {}}; }
    static QuickEditSubject newItem() { return {Kind::newItem, {}, {}}; }
};

struct QuickEditWriter
{
    QPointer<Store> store;
    std::shared_ptr<MirrorBridge> bridge;
    // Plans an outside item on the planner (none unplans it).
    std::function<void(const QString &itemKey, const std::optional<TaskPlan> &plan)> schedule;
    // Shows a sentence in the quick editor; the caller makes it a no-op once
    // the editor is gone.
    std::function<void(const QString &message)> failed;
    QTimeZone calendar = QTimeZone::systemTimeZone();

    // Writes one commit: `changes` are the changed editable fields (ignored
    // for a new item, which is made when the draft's title is not blank).
    // Gives the id of a new item, none otherwise. A folder the user may only
    // view changes nothing and its sentence goes to `failed`.
    std::optional<QString> write(const QuickEditSubject &subject, const QuickEditFields &changes,
                                 const QuickEditDraft &original, const QuickEditDraft &draft) const;
    // A new task or event from the draft, with the fields the plain adding
    // does not know merged into the same undoable entry. None for a blank
    // title, a refusal, or when nothing was written.
    std::optional<QString> add(const QuickEditDraft &draft) const;
    // The keys of a new record that the plain adding does not write.
    QJsonObject newItemExtras(const QuickEditDraft &draft) const;

    void writeOwnTask(const QString &taskId, const QuickEditFields &changes, const QuickEditDraft &draft) const;
    void writeOwnEvent(const QString &eventId, const QuickEditFields &changes, const QuickEditDraft &original,
                       const QuickEditDraft &draft) const;
    void writeReminder(const QuickEditSubject &subject, const QuickEditFields &changes,
                       const QuickEditDraft &draft) const;
    void writeCalendarEvent(const QuickEditSubject &subject, const QuickEditFields &changes,
                            const QuickEditDraft &draft) const;

    // Runs the block and then folds the change-log entries it wrote into one
    // entry with `summary`, when every one of them is a field change of this
    // record; otherwise they all stay as written.
    void editAsOne(const QString &list, const QString &kind, const QString &id, const QString &summary,
                   const std::function<void()> &block) const;

    // The text as typed, or none when it is blank.
    static std::optional<QString> nonBlank(const QString &text);
};

// Writes or clears a task's repeat rule with one undoable change-log entry.
// False when the task is gone or nothing would change; the sentence of the
// edit gate when the task's folder may only be viewed.
[[nodiscard]] std::expected<bool, QString> setTaskRecurrence(Store &store, const QString &taskId,
                                                             const std::optional<TaskRecurrence> &recurrence);

// Folds the change-log entries above the entry `newestBefore` (all entries
// when none) into one, from inside an edit; see QuickEditWriter::editAsOne.
// True when folded.
bool foldEntries(Store &store, QJsonObject &data, const std::optional<QString> &newestBefore, const QString &list,
                 const QString &kind, const QString &id, const QString &summary);

} // namespace vuvodozu
