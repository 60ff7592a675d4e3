#include "store/QuickEditWriter.h"

#include "connections/MirrorBridge.h"
#include "model/ItemDraft.h"
#include "store/AddRecords.h"
#include "store/EditLog.h"
#include "store/EventAdditions.h"
#include "store/Planning.h"
#include "store/RecordEdits.h"
#include "store/RecordReferences.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMetaObject>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using Field = QuickEditField;

bool has(const QuickEditFields &changes, Field field)
{
    return changes.contains(field);
}

bool meets(const QuickEditFields &changes, std::initializer_list<Field> fields)
{
    for (Field field : fields) {
        if (changes.contains(field))
            return true;
    }
    return false;
}

constexpr std::initializer_list<Field> kTaskFields{Field::title,  Field::notes,    Field::url,     Field::deadline,
                                                   Field::folder, Field::category, Field::priority};
constexpr std::initializer_list<Field> kEventFields{Field::title,    Field::notes,    Field::url,  Field::deadline,
                                                    Field::folder,   Field::category, Field::priority,
                                                    Field::date,     Field::time,     Field::location};

QList<TaskLink> linksOf(const QJsonObject &record)
{
    QList<TaskLink> links;
    for (const QJsonValue &value : record.value(u"links"_s).toArray()) {
        if (value.isObject())
            links.append(TaskLink::fromJson(value));
    }
    return links;
}

QJsonArray linkArray(const QList<TaskLink> &links)
{
    QJsonArray array;
    for (const TaskLink &link : links)
        array.append(link.toJson());
    return array;
}

QJsonArray peopleArray(const QList<EventPerson> &people)
{
    QJsonArray array;
    for (const EventPerson &person : people)
        array.append(person.toJson());
    return array;
}

QString textOr(const QJsonObject &record, const QString &key, const QString &fallback)
{
    const QJsonValue value = record.value(key);
    return value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
}

// The title of the entry: the new title when the user changed it to
// something, else the stored one.
QString summaryTitle(const QuickEditFields &changes, const QuickEditDraft &draft, const QString &stored)
{
    const QString typed = draft.title.trimmed();
    if (has(changes, Field::title) && !typed.isEmpty())
        return typed;
    return stored.trimmed();
}

int reminderPriority(Priority priority)
{
    switch (priority) {
    case Priority::low:
        return 9;
    case Priority::normal:
        return 0;
    case Priority::high:
        return 5;
    case Priority::urgent:
        return 1;
    }
    return 0;
}

// The outside write happens after the store writes have returned, in a later
// turn of the main event loop, the way the editor expects it.
void later(std::function<void()> work)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
        return;
    }
    work();
}

std::optional<QString> gateRefusal(const Store &store, const QString &list, const QString &id,
                                   const std::optional<QString> &target)
{
    const QJsonObject data = store.data();
    const auto record = Store::rawRecord(list, id, data);
    if (!record)
        return std::nullopt;
    return recordEditRefusal(store, data, list, *record, target);
}

// Asked once up front, so a view-only folder gets nothing half written; the
// refusal goes to `failed`. True when the edit may not go ahead.
bool refusedEdit(const Store &store, const QString &list, const QString &id, const QuickEditFields &changes,
                 const QuickEditDraft &draft, const std::function<void(const QString &)> &failed)
{
    const std::optional<QString> folder = has(changes, Field::folder) ? draft.marfoldId : std::nullopt;
    const auto refusal = gateRefusal(store, list, id, folder);
    if (refusal && failed)
        failed(*refusal);
    return refusal.has_value();
}

} // namespace

std::optional<QString> QuickEditWriter::nonBlank(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> QuickEditWriter::write(const QuickEditSubject &subject, const QuickEditFields &changes,
                                              const QuickEditDraft &original, const QuickEditDraft &draft) const
{
    switch (subject.kind) {
    case QuickEditSubject::Kind::newItem:
        return add(draft);
    case QuickEditSubject::Kind::ownTask:
        writeOwnTask(subject.id, changes, draft);
        return std::nullopt;
    case QuickEditSubject::Kind::ownEvent:
        writeOwnEvent(subject.id, changes, original, draft);
        return std::nullopt;
    case QuickEditSubject::Kind::reminder:
        writeReminder(subject, changes, draft);
        return std::nullopt;
    case QuickEditSubject::Kind::appleEvent:
        writeCalendarEvent(subject, changes, draft);
        return std::nullopt;
    case QuickEditSubject::Kind::serviceTask:
        if (meets(changes, {Field::date, Field::time}) && schedule)
            schedule(subject.id, QuickEditDrafts::plan(draft, calendar));
        return std::nullopt;
    case QuickEditSubject::Kind::readOnly:
    case QuickEditSubject::Kind::payment:
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- New items ------------------------------------------------------------------------------

std::optional<QString> QuickEditWriter::add(const QuickEditDraft &draft) const
{
    if (!store || draft.title.trimmed().isEmpty())
        return std::nullopt;
    const bool isEvent = draft.kind == QuickEditKind::event;

    ItemDraft item;
    item.kind = isEvent ? QuickAdd::Kind::event : QuickAdd::Kind::task;
    item.title = draft.title;
    if (nonBlank(draft.notes))
        item.notes = draft.notes;
    if (!draft.category.isEmpty())
        item.category = Category{draft.category};
    item.marfoldId = draft.marfoldId;
    item.links = QuickEditDrafts::mergedLinks(draft.url, {});
    if (isEvent) {
        const auto start = QuickEditDrafts::start(draft, calendar);
        item.date = start ? *start : store->now().toTimeZone(calendar).date().startOfDay(calendar);
        item.hasTime = draft.timed;
        item.location = draft.location.trimmed();
    } else if (draft.deadline && draft.due) {
        item.date = *draft.due;
        item.hasTime = draft.dueTimed;
    }

    const AddOutcome added = addItem(*store, item);
    if (!added) {
        if (failed)
            failed(added.error());
        return std::nullopt;
    }
    if (!*added)
        return std::nullopt;
    const QString id = **added;

    const QJsonObject extras = newItemExtras(draft);
    if (extras.isEmpty())
        return id;
    const QString list = isEvent ? u"events"_s : u"tasks"_s;
    const QString kind = isEvent ? u"event"_s : u"task"_s;
    const QString summary = u"Edited "_s + kind + u": "_s + draft.title.trimmed();
    Store *owner = store.data();
    (void)store->tryChange([owner, list, kind, id, extras, summary](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonArray records = data.value(list).toArray();
        const qsizetype index = RecordReferences::indexOfId(records, id);
        if (index < 0)
            return;
        const QJsonObject before = records.at(index).toObject();
        QJsonObject after = before;
        for (auto it = extras.begin(); it != extras.end(); ++it)
            after.insert(it.key(), it.value());
        if (after == before)
            return;
        records.replace(index, after);
        data.insert(list, records);
        // One undo takes the new item away together with these keys.
        if (!foldIntoCreationEntry(list, id, before, after, data)) {
            const QJsonObject undo{{u"how"_s, u"field"_s},
                                   {u"list"_s, list},
                                   {u"id"_s, id},
                                   {u"before"_s, Store::fieldSnapshot(before, extras.keys())}};
            owner->makeAuditEntry(summary, std::nullopt, kind, id, undo, Store::kUndoSizeLimit, true, data);
        }
        tree.insert(u"data"_s, data);
    });
    return id;
}

QJsonObject QuickEditWriter::newItemExtras(const QuickEditDraft &draft) const
{
    QJsonObject extras;
    const bool isTask = draft.kind == QuickEditKind::task;
    if (draft.priority != Priority::normal)
        extras.insert(u"priority"_s, rawValue(draft.priority));
    if (isTask) {
        if (const auto plan = QuickEditDrafts::plan(draft, calendar)) {
            extras.insert(u"scheduledAt"_s, plan->minutes ? PlannerExternal::isoText(plan->start)
                                                         : PlannerExternal::dayText(plan->start, 0, true, calendar));
            if (plan->minutes)
                extras.insert(u"scheduledMinutes"_s, *plan->minutes);
        }
        if (!draft.repeats.isEmpty()) {
            extras.insert(u"recurrence"_s, QJsonObject{{u"period"_s, draft.repeats}});
            if (!(draft.deadline && draft.due)) {
                const QDateTime day = draft.day ? draft.day->startOfDay(calendar)
                                                : (store ? store->now() : QDateTime::currentDateTimeUtc());
                extras.insert(u"dueAt"_s, PlannerExternal::dayText(day, 0, true, calendar));
            }
        }
        return extras;
    }
    if (draft.timed) {
        if (const auto end = QuickEditDrafts::end(draft, calendar))
            extras.insert(u"endsAt"_s, PlannerExternal::isoText(*end));
    }
    if (draft.deadline)
        extras.insert(u"kind"_s, u"deadline"_s);
    const QList<EventPerson> people = QuickEditDrafts::invitees(draft);
    if (!people.isEmpty()) {
        QJsonArray names;
        for (const EventPerson &person : people)
            names.append(QJsonObject{{u"name"_s, person.name}});
        extras.insert(u"people"_s, names);
    }
    return extras;
}

// ---- Own tasks and events ------------------------------------------------------------------

void QuickEditWriter::writeOwnTask(const QString &taskId, const QuickEditFields &changes,
                                   const QuickEditDraft &draft) const
{
    if (!store)
        return;
    Store &target = *store;
    const std::optional<WorkTask> task = target.task(taskId);
    const auto raw = target.currentRecord(u"tasks"_s, taskId);
    if (!task || !raw)
        return;
    if (refusedEdit(target, u"tasks"_s, taskId, changes, draft, failed))
        return;

    const QString summary = u"Edited task: "_s + summaryTitle(changes, draft, task->title);
    editAsOne(u"tasks"_s, u"task"_s, taskId, summary, [&] {
        if (meets(changes, kTaskFields)) {
            TaskUpdate update;
            if (has(changes, Field::title))
                update.title = draft.title.trimmed();
            if (has(changes, Field::notes)) {
                const auto notes = nonBlank(draft.notes);
                update.notes = notes ? FieldUpdate<QString>(*notes) : FieldUpdate<QString>::cleared();
            }
            if (has(changes, Field::category))
                update.category = draft.category;
            if (has(changes, Field::deadline)) {
                if (draft.deadline && draft.due) {
                    update.dueAt = *draft.due;
                    update.dueHasTime = draft.dueTimed;
                } else {
                    update.dueAt = FieldUpdate<QDateTime>::cleared();
                }
            }
            if (has(changes, Field::priority))
                update.priority = draft.priority;
            if (has(changes, Field::url))
                update.links = QuickEditDrafts::mergedLinks(draft.url, linksOf(*raw));
            if (has(changes, Field::folder))
                update.marfoldId = draft.marfoldId ? FieldUpdate<QString>(*draft.marfoldId)
                                                   : FieldUpdate<QString>::cleared();
            // The editor changes no status, so no refusal can come back to show.
            (void)updateTask(target, taskId, update);
        }
        if (meets(changes, {Field::date, Field::time}))
            (void)setTaskPlan(target, taskId, QuickEditDrafts::plan(draft, calendar));
        if (has(changes, Field::repeats)) {
            std::optional<TaskRecurrence> rule;
            if (!draft.repeats.trimmed().isEmpty()) {
                rule = task->recurrence.value_or(TaskRecurrence{{}, 1, std::nullopt, std::nullopt});
                rule->period = draft.repeats.trimmed();
            }
            (void)setTaskRecurrence(target, taskId, rule);
        }
    });
}

void QuickEditWriter::writeOwnEvent(const QString &eventId, const QuickEditFields &changes,
                                    const QuickEditDraft &original, const QuickEditDraft &draft) const
{
    if (!store)
        return;
    Store &target = *store;
    const auto raw = target.currentRecord(u"events"_s, eventId);
    if (!raw)
        return;
    if (refusedEdit(target, u"events"_s, eventId, changes, draft, failed))
        return;

    const QString summary = u"Edited event: "_s + summaryTitle(changes, draft, raw->value(u"title"_s).toString());
    editAsOne(u"events"_s, u"event"_s, eventId, summary, [&] {
        const bool moved = meets(changes, {Field::date, Field::time});
        const std::optional<QDateTime> start = QuickEditDrafts::start(draft, calendar);
        FieldUpdate<QDateTime> startsAt;
        FieldUpdate<QDateTime> endsAt;
        FieldUpdate<bool> allDay;
        if (moved && start) {
            startsAt = *start;
            if (draft.timed) {
                if (const auto end = QuickEditDrafts::end(draft, calendar))
                    endsAt = *end;
                allDay = false;
            } else if (original.timed) {
                endsAt = FieldUpdate<QDateTime>::cleared();
                allDay = true;
            }
        }

        if (meets(changes, kEventFields)) {
            EventUpdate update;
            if (has(changes, Field::title))
                update.title = draft.title.trimmed();
            if (has(changes, Field::notes)) {
                const auto notes = nonBlank(draft.notes);
                update.notes = notes ? FieldUpdate<QString>(*notes) : FieldUpdate<QString>::cleared();
            }
            if (has(changes, Field::location)) {
                const auto location = nonBlank(draft.location);
                update.location = location ? FieldUpdate<QString>(*location) : FieldUpdate<QString>::cleared();
            }
            if (has(changes, Field::category))
                update.category = draft.category;
            if (has(changes, Field::priority))
                update.priority = draft.priority;
            if (has(changes, Field::url))
                update.links = QuickEditDrafts::mergedLinks(draft.url, linksOf(*raw));
            if (has(changes, Field::folder))
                update.marfoldId = draft.marfoldId ? FieldUpdate<QString>(*draft.marfoldId)
                                                   : FieldUpdate<QString>::cleared();
            if (has(changes, Field::deadline))
                update.kind = draft.deadline ? u"deadline"_s : u"appointment"_s;
            update.startsAt = startsAt;
            update.endsAt = endsAt;
            update.allDay = allDay;
            (void)updateEvent(target, eventId, update);
        }
        if (has(changes, Field::invitees))
            (void)setEventAdditions(target, eventId,
                                    {{AdditionField::people, peopleArray(QuickEditDrafts::invitees(draft))}});
        // A planned event no longer waits in Available.
        if (raw->value(u"plannerAvailable"_s).toBool(false) && moved && start)
            (void)setEventAdditions(target, eventId, {{AdditionField::plannerAvailable, std::nullopt}});
    });
}

// ---- Reminders and the system's calendar -----------------------------------------------------

void QuickEditWriter::writeReminder(const QuickEditSubject &subject, const QuickEditFields &changes,
                                    const QuickEditDraft &draft) const
{
    if (meets(changes, {Field::date, Field::time}) && schedule)
        schedule(subject.id, QuickEditDrafts::plan(draft, calendar));

    std::set<ReminderField> changed;
    const std::pair<Field, ReminderField> table[] = {
        {Field::title, ReminderField::title}, {Field::notes, ReminderField::notes},
        {Field::priority, ReminderField::priority}, {Field::url, ReminderField::url},
        {Field::alert, ReminderField::alert}, {Field::repeats, ReminderField::repeats},
    };
    for (const auto &[field, reminderField] : table) {
        if (has(changes, field))
            changed.insert(reminderField);
    }
    if (changed.empty())
        return;

    ReminderPatch patch;
    patch.changed = changed;
    patch.fields.title = draft.title.trimmed();
    if (!draft.notes.isEmpty())
        patch.fields.notes = draft.notes;
    patch.fields.completed = false;
    patch.fields.priority = reminderPriority(draft.priority);
    if (const QString url = draft.url.trimmed(); !url.isEmpty())
        patch.fields.url = url;
    patch.fields.alert = draft.alert;
    patch.fields.repeats = draft.repeats;

    const QString message = u"“"_s + draft.title + u"” could not be changed in Reminders."_s;
    later([bridge = bridge, reference = subject.reference, patch, failed = failed, message] {
        const bool saved = bridge && bridge->updateReminder(reference, patch);
        if (!saved && failed)
            failed(message);
    });
}

void QuickEditWriter::writeCalendarEvent(const QuickEditSubject &subject, const QuickEditFields &changes,
                                         const QuickEditDraft &draft) const
{
    if (store) {
        AdditionChanges additions;
        if (has(changes, Field::invitees))
            additions[AdditionField::people] = peopleArray(QuickEditDrafts::invitees(draft));
        if (has(changes, Field::url)) {
            const EventAdditions current = eventAdditions(*store, subject.id);
            additions[AdditionField::links]
                = linkArray(QuickEditDrafts::mergedLinks(draft.url, current.links.value_or(QList<TaskLink>{})));
        }
        if (has(changes, Field::folder) && draft.marfoldId)
            additions[AdditionField::marfold] = *draft.marfoldId;
        if (!additions.empty())
            (void)setEventAdditions(*store, subject.id, additions);
    }

    std::set<EventField> changed;
    if (has(changes, Field::title))
        changed.insert(EventField::title);
    if (has(changes, Field::notes))
        changed.insert(EventField::notes);
    if (has(changes, Field::location))
        changed.insert(EventField::location);
    if (meets(changes, {Field::date, Field::time}))
        changed.insert({EventField::start, EventField::end, EventField::allDay});
    if (changed.empty())
        return;
    const std::optional<QDateTime> start = QuickEditDrafts::start(draft, calendar);
    if (!start)
        return;

    EventPatch patch;
    patch.changed = changed;
    patch.fields.title = draft.title.trimmed();
    if (!draft.notes.isEmpty())
        patch.fields.notes = draft.notes;
    if (!draft.location.isEmpty())
        patch.fields.location = draft.location;
    patch.fields.start = *start;
    patch.fields.end = QuickEditDrafts::end(draft, calendar).value_or(*start);
    patch.fields.allDay = !draft.timed;

    const QString message = u"“"_s + draft.title + u"” could not be changed in Calendar."_s;
    later([bridge = bridge, reference = subject.reference, patch, failed = failed, message] {
        const bool saved = bridge && bridge->updateEvent(reference, patch);
        if (!saved && failed)
            failed(message);
    });
}

// ---- One entry per commit ------------------------------------------------------------------

void QuickEditWriter::editAsOne(const QString &list, const QString &kind, const QString &id,
                                const QString &summary, const std::function<void()> &block) const
{
    if (!store)
        return;
    const QJsonArray entries = store->auditEntries();
    std::optional<QString> newest;
    if (!entries.isEmpty())
        newest = entries.first().toObject().value(u"id"_s).toString();

    block();

    if (!store)
        return;
    Store *owner = store.data();
    (void)store->tryChange([owner, newest, list, kind, id, summary](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        if (foldEntries(*owner, data, newest, list, kind, id, summary))
            tree.insert(u"data"_s, data);
    });
}

bool foldEntries(Store &store, QJsonObject &data, const std::optional<QString> &newestBefore, const QString &list,
                 const QString &kind, const QString &id, const QString &summary)
{
    QJsonArray audit = data.value(u"audit"_s).toArray();
    qsizetype count = 0;
    while (count < audit.size()) {
        if (newestBefore && audit.at(count).toObject().value(u"id"_s).toString() == *newestBefore)
            break;
        ++count;
    }
    // The remembered entry is gone (the log was cut meanwhile): what lies
    // above it is unknown, so nothing is folded.
    if (newestBefore && count == audit.size())
        return false;
    if (count < 2)
        return false;

    QJsonObject before;
    QJsonArray relinks;
    QStringList touched;
    for (qsizetype i = count - 1; i >= 0; --i) {
        const QJsonObject entry = audit.at(i).toObject();
        const QJsonObject undo = entry.value(u"undo"_s).toObject();
        if (entry.contains(u"undoneAt"_s) || undo.value(u"how"_s) != QJsonValue(u"field"_s)
            || undo.value(u"list"_s) != QJsonValue(list) || undo.value(u"id"_s) != QJsonValue(id)
            || !undo.value(u"before"_s).isObject())
            return false;
        // The oldest entry knows what a key was before the whole commit.
        const QJsonObject entryBefore = undo.value(u"before"_s).toObject();
        for (auto it = entryBefore.begin(); it != entryBefore.end(); ++it) {
            if (!before.contains(it.key()))
                before.insert(it.key(), it.value());
        }
        for (const QJsonValue &relink : undo.value(u"relink"_s).toArray())
            relinks.append(relink);
        for (const QJsonValue &text : entry.value(u"touched"_s).toArray()) {
            if (text.isString() && !touched.contains(text.toString()))
                touched.append(text.toString());
        }
    }

    for (qsizetype i = 0; i < count; ++i)
        audit.removeFirst();
    data.insert(u"audit"_s, audit);
    QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"before"_s, before}};
    if (!relinks.isEmpty())
        undo.insert(u"relink"_s, relinks);
    store.makeAuditEntry(summary, std::nullopt, kind, id, undo, Store::kUndoSizeLimit, true, data);
    if (!touched.isEmpty()) {
        QJsonArray withTouched = data.value(u"audit"_s).toArray();
        QJsonObject entry = withTouched.first().toObject();
        entry.insert(u"touched"_s, QJsonArray::fromStringList(touched));
        withTouched.replace(0, entry);
        data.insert(u"audit"_s, withTouched);
    }
    return true;
}

// ---- Repeat rules -------------------------------------------------------------------------------

std::expected<bool, QString> setTaskRecurrence(Store &store, const QString &taskId,
                                               const std::optional<TaskRecurrence> &recurrence)
{
    const auto raw = store.currentRecord(u"tasks"_s, taskId);
    if (!raw)
        return false;
    if (const auto refusal = gateRefusal(store, u"tasks"_s, taskId, std::nullopt))
        return std::unexpected(*refusal);

    const std::optional<QJsonObject> rule = recurrence ? std::optional(recurrence->toJson()) : std::nullopt;
    Store *owner = &store;
    auto written = std::make_shared<bool>(false);
    const bool kept = store.tryChange([owner, taskId, rule, written](QJsonObject &tree) {
        *written = false;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        const auto found = RecordReferences::listOfObjects(data.value(u"tasks"_s));
        if (!found)
            return;
        QJsonArray tasks = *found;
        const qsizetype index = RecordReferences::indexOfId(tasks, taskId);
        if (index < 0)
            return;
        const QJsonObject before = tasks.at(index).toObject();
        QJsonObject task = before;
        if (rule)
            task.insert(u"recurrence"_s, *rule);
        else
            task.remove(u"recurrence"_s);
        if (sameJson(before.value(u"recurrence"_s), task.value(u"recurrence"_s)))
            return;
        tasks.replace(index, task);
        data.insert(u"tasks"_s, tasks);
        const QString title = textOr(task, u"title"_s, u"Task"_s);
        const QString what = rule ? u"repeats "_s + rule->value(u"period"_s).toString() : u"no longer repeats"_s;
        const QJsonObject undo{{u"how"_s, u"field"_s},
                               {u"list"_s, u"tasks"_s},
                               {u"id"_s, taskId},
                               {u"before"_s, Store::fieldSnapshot(before, {u"recurrence"_s})}};
        owner->makeAuditEntry(title + u": "_s + what, std::nullopt, u"task"_s, taskId, undo, Store::kUndoSizeLimit,
                              true, data);
        tree.insert(u"data"_s, data);
        *written = true;
    });
    return kept && *written;
}

} // namespace vuvodozu
