#include "store/Planning.h"

#include "model/DateStyle.h"
#include "model/Texts.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/TaskAttachments.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QStringList kTaskKeys{u"scheduledAt"_s, u"scheduledMinutes"_s, u"plannerAvailable"_s};
const QStringList kEventKeys{u"startsAt"_s, u"allDay"_s, u"endsAt"_s, u"plannerAvailable"_s};
const QStringList kExternalKeys{u"due"_s, u"minutes"_s, u"changedAt"_s};

// An invalid start would be stored as an empty text, and a length under a
// minute would end an event before it starts.
bool isWritable(const TaskPlan &plan)
{
    return plan.start.isValid() && (!plan.minutes || *plan.minutes >= 1);
}

bool waitsInAvailable(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

struct EntryText
{
    QString summary;
    std::optional<QString> detail;
};

// One record of one list of "data", changed by `edit` and logged with a
// "field" undo record of `keys`. With `fresh`, a missing record (or list) is
// made from it first. Writes nothing when the tree is malformed, the record
// is gone or the edit changes nothing.
struct RecordWrite
{
    QString list;
    QString id;
    QStringList keys;
    std::optional<QJsonObject> fresh;
    std::function<void(QJsonObject &record)> edit;
    std::function<EntryText(const QJsonObject &record)> text;
    std::optional<QString> targetKind;
};

bool writeRecord(Store &store, const RecordWrite &write)
{
    auto written = std::make_shared<bool>(false);
    const bool kept = store.tryChange([&store, write, written](QJsonObject &tree) {
        *written = false;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        const QJsonValue listValue = data.value(write.list);
        const bool missingList = listValue.isUndefined() || listValue.isNull();
        if (!listValue.isArray() && !(missingList && write.fresh))
            return;
        QJsonArray records = listValue.toArray();
        qsizetype index = RecordReferences::indexOfId(records, write.id);
        if (index < 0) {
            if (!write.fresh)
                return;
            records.append(*write.fresh);
            index = records.size() - 1;
        }
        const QJsonObject record = records.at(index).toObject();
        QJsonObject changed = record;
        write.edit(changed);
        if (changed == record)
            return;
        const QJsonObject before = Store::fieldSnapshot(record, write.keys);
        records.replace(index, changed);
        data.insert(write.list, records);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, write.list}, {u"id"_s, write.id},
                               {u"before"_s, before}};
        const EntryText text = write.text(changed);
        store.makeAuditEntry(text.summary, text.detail, write.targetKind, write.targetKind ? write.id : QString(),
                             undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        *written = true;
    });
    return kept && *written;
}

std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

} // namespace

QString storedStart(const TaskPlan &plan)
{
    if (!plan.minutes)
        return dateKey(plan.start);
    return storedDateTimeText(plan.start);
}

QString durationText(int minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + u" min"_s;
    if (minutes % 60 == 0)
        return QString::number(minutes / 60) + u" h"_s;
    return QString::number(minutes / 60) + u" h "_s + QString::number(minutes % 60) + u" min"_s;
}

QString summaryText(const TaskPlan &plan, const QDateTime &now, const QLocale &locale, const QTimeZone &zone)
{
    const QString day = DateStyle::text(DateStyle::Shape::row, plan.start, true, false, now, locale, zone);
    if (!plan.minutes)
        return day;
    const QString time = DateStyle::text(DateStyle::Shape::time, plan.start, false, false, now, locale, zone);
    return day + u' ' + time + u", "_s + durationText(*plan.minutes);
}

std::optional<TaskPlan> scheduledDate(const WorkTask &task)
{
    if (waitsInAvailable(task.plannerAvailable) || !task.scheduledAt)
        return std::nullopt;
    const std::optional<QDateTime> start = parseStoredDate(*task.scheduledAt);
    if (!start)
        return std::nullopt;
    if (!task.scheduledAt->contains(u'T'))
        return TaskPlan{*start, std::nullopt};
    const qint64 minutes = std::clamp<qint64>(task.scheduledMinutes.value_or(30), 15, 1440);
    return TaskPlan{*start, int(minutes)};
}

QSet<QString> tiedTaskIDs(const QList<CalendarEvent> &events, const QList<WorkTask> &tasks)
{
    QSet<QString> liveEvents;
    QSet<QString> tied;
    for (const CalendarEvent &event : events) {
        if (event.isCancelled() || waitsInAvailable(event.plannerAvailable.wrappedValue))
            continue;
        liveEvents.insert(event.id);
        if (event.taskId && !event.taskId->isEmpty())
            tied.insert(*event.taskId);
    }
    for (const WorkTask &task : tasks) {
        if (task.eventId && liveEvents.contains(*task.eventId))
            tied.insert(task.id);
    }
    for (const WorkTask &task : tasks) {
        if (waitsInAvailable(task.plannerAvailable))
            tied.remove(task.id);
    }
    return tied;
}

namespace PlannerExternal {

QHash<QString, Record> storedPlans(const QJsonObject &data)
{
    QHash<QString, Record> plans;
    for (const QJsonValue &value : data.value(u"externalPlans"_s).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(u"id"_s);
        if (!id.isString() || plans.contains(id.toString()))
            continue;
        Record record;
        record.id = id.toString();
        record.source = object.value(u"source"_s).toString();
        record.title = object.value(u"title"_s).toString();
        record.due = object.value(u"due"_s).toString();
        record.minutes = wholeNumber(object.value(u"minutes"_s));
        if (const QJsonValue changedAt = object.value(u"changedAt"_s); changedAt.isString())
            record.changedAt = changedAt.toString();
        plans.insert(record.id, record);
    }
    return plans;
}

} // namespace PlannerExternal

namespace W12Stage {

QString sourceName(const QString &source)
{
    if (source == u"reminders")
        return u"Reminders"_s;
    if (source == u"notion")
        return u"Notion"_s;
    if (source.isEmpty())
        return source;
    return source.left(1).toUpper() + source.mid(1);
}

} // namespace W12Stage

bool scheduleEventFromAvailable(Store &store, const QString &eventId, const TaskPlan &plan)
{
    if (!isWritable(plan) || !store.state() || !store.state()->data.events)
        return false;
    const auto &events = *store.state()->data.events;
    const auto event = std::find_if(events.begin(), events.end(),
                                    [&eventId](const CalendarEvent &candidate) { return candidate.id == eventId; });
    if (event == events.end() || store.editRefusal(event->marfoldId))
        return false;

    const QString startsAt = storedStart(plan);
    const std::optional<QString> endsAt =
        plan.minutes ? std::optional(storedDateTimeText(plan.start.addSecs(qint64(*plan.minutes) * 60))) : std::nullopt;
    RecordWrite write;
    write.list = u"events"_s;
    write.id = eventId;
    write.keys = kEventKeys;
    write.targetKind = u"event"_s;
    write.edit = [startsAt, endsAt](QJsonObject &record) {
        record.insert(u"startsAt"_s, startsAt);
        record.insert(u"allDay"_s, !endsAt.has_value());
        if (endsAt)
            record.insert(u"endsAt"_s, *endsAt);
        else
            record.remove(u"endsAt"_s);
        record.remove(u"plannerAvailable"_s);
    };
    write.text = [](const QJsonObject &) { return EntryText{u"Scheduled an event from Available"_s, std::nullopt}; };
    return writeRecord(store, write);
}

bool setTaskPlan(Store &store, const QString &taskId, const std::optional<TaskPlan> &plan)
{
    if (plan && !isWritable(*plan))
        return false;
    const std::optional<WorkTask> task = store.task(taskId);
    if (!task || store.editRefusal(marfoldOfTask(store, taskId)))
        return false;

    const std::optional<TaskPlan> current = scheduledDate(*task);
    QList<CalendarEvent> events;
    if (store.state() && store.state()->data.events) {
        for (const CalendarEvent &event : *store.state()->data.events)
            events.append(event);
    }
    const bool tied = tiedTaskIDs(events, {*task}).contains(taskId);
    if (current == plan && (plan || !tied))
        return false;

    // Texts that depend on "now" are made before the change, which may run again later.
    const std::optional<QString> start = plan ? std::optional(storedStart(*plan)) : std::nullopt;
    const std::optional<QString> detail = plan ? std::optional(summaryText(*plan, store.now())) : std::nullopt;
    const std::optional<int> minutes = plan ? plan->minutes : std::nullopt;
    const QString verb = !plan ? u"Unscheduled"_s : current ? u"Rescheduled"_s : u"Scheduled"_s;

    RecordWrite write;
    write.list = u"tasks"_s;
    write.id = taskId;
    write.keys = kTaskKeys;
    write.targetKind = u"task"_s;
    write.edit = [start, minutes, tied](QJsonObject &record) {
        if (!start && tied)
            record.insert(u"plannerAvailable"_s, true);
        else
            record.remove(u"plannerAvailable"_s);
        if (start)
            record.insert(u"scheduledAt"_s, *start);
        else
            record.remove(u"scheduledAt"_s);
        if (minutes)
            record.insert(u"scheduledMinutes"_s, *minutes);
        else
            record.remove(u"scheduledMinutes"_s);
    };
    write.text = [verb, detail](const QJsonObject &record) {
        const QJsonValue title = record.value(u"title"_s);
        return EntryText{verb + u' ' + quoted(title.isString() ? title.toString() : u"Task"_s), detail};
    };
    return writeRecord(store, write);
}

bool setExternalPlan(Store &store, const QString &itemId, const QString &source, const QString &title,
                     const QString &ownDue, const QString &due, std::optional<int> minutes, const QDateTime &changedAt)
{
    if (itemId.isEmpty() || (minutes && *minutes < 1))
        return false;
    const QHash<QString, PlannerExternal::Record> plans = PlannerExternal::storedPlans(store.data());
    if (const auto stored = plans.constFind(itemId); stored != plans.constEnd()) {
        if (stored->due == due && stored->minutes == minutes)
            return false;
    } else if (due == ownDue && !minutes) {
        return false;
    }

    const QString changedText = storedDateTimeText(changedAt);
    const bool timed = !due.isEmpty() && (due.contains(u'T') || !ownDue.contains(u'T'));
    const QString summary = (timed ? u"Scheduled "_s : u"Unscheduled "_s) + quoted(title);
    const QString name = W12Stage::sourceName(source);
    const QString detail =
        source == u"reminders" ? u"Written to "_s + name : u"Plan kept in Vuvodozu ("_s + name + u')';

    RecordWrite write;
    write.list = u"externalPlans"_s;
    write.id = itemId;
    write.keys = kExternalKeys;
    write.fresh = QJsonObject{{u"id"_s, itemId}, {u"source"_s, source}, {u"due"_s, ownDue}};
    write.edit = [due, minutes, changedText, title](QJsonObject &record) {
        record.insert(u"due"_s, due);
        if (minutes)
            record.insert(u"minutes"_s, *minutes);
        else
            record.remove(u"minutes"_s);
        record.insert(u"changedAt"_s, changedText);
        record.insert(u"title"_s, title);
    };
    write.text = [summary, detail](const QJsonObject &) { return EntryText{summary, detail}; };
    return writeRecord(store, write);
}

} // namespace vuvodozu
