#pragma once

// Access to the system's reminders and calendar for writes that start in
// the program (the quick editor). A patch carries all fields and names the
// ones to set; the bridge leaves the others alone.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <set>

namespace vuvodozu {

enum class ReminderField { title, notes, due, completed, priority, url, alert, repeats };

struct ReminderFields
{
    QString title;
    std::optional<QString> notes;
    std::optional<QDateTime> due;
    bool completed = false;
    int priority = 0; // the reminders' number: 0 none, 1 highest, 9 lowest
    std::optional<QString> url;
    std::optional<int> alert; // minutes before
    QString repeats;

    friend bool operator==(const ReminderFields &, const ReminderFields &) = default;
};

struct ReminderPatch
{
    ReminderFields fields;
    std::set<ReminderField> changed;

    friend bool operator==(const ReminderPatch &, const ReminderPatch &) = default;
};

enum class EventField { title, notes, location, start, end, allDay };

struct EventFields
{
    QString title;
    std::optional<QString> notes;
    std::optional<QString> location;
    QDateTime start;
    QDateTime end;
    bool allDay = false;

    friend bool operator==(const EventFields &, const EventFields &) = default;
};

struct EventPatch
{
    EventFields fields;
    std::set<EventField> changed;

    friend bool operator==(const EventPatch &, const EventPatch &) = default;
};

class MirrorBridge
{
public:
    virtual ~MirrorBridge();

    // True when the reminder was found and saved; sets only the changed
    // fields, and only where they differ.
    [[nodiscard]] virtual bool updateReminder(const QString &calendarItemId, const ReminderPatch &patch) = 0;
    // True when the event was found and saved; sets only the changed fields.
    [[nodiscard]] virtual bool updateEvent(const QString &eventReference, const EventPatch &patch) = 0;
};

// Keeps the calls it gets and answers as told; for tests and for running
// without a system calendar.
class InMemoryMirrorBridge : public MirrorBridge
{
public:
    struct ReminderCall
    {
        QString calendarItemId;
        ReminderPatch patch;
        friend bool operator==(const ReminderCall &, const ReminderCall &) = default;
    };
    struct EventCall
    {
        QString eventReference;
        EventPatch patch;
        friend bool operator==(const EventCall &, const EventCall &) = default;
    };

    bool updateReminder(const QString &calendarItemId, const ReminderPatch &patch) override;
    bool updateEvent(const QString &eventReference, const EventPatch &patch) override;

    const QList<ReminderCall> &reminderCalls() const { return m_reminderCalls; }
    const QList<EventCall> &eventCalls() const { return m_eventCalls; }
    // What the next calls answer; true unless set.
    void setAnswer(bool saved) { m_answer = saved; }

private:
    QList<ReminderCall> m_reminderCalls;
    QList<EventCall> m_eventCalls;
    bool m_answer = true;
};

} // namespace vuvodozu
