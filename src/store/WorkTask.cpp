#include "store/WorkTask.h"

#include "store/JsonRead.h"

#include <algorithm>

namespace vuvodozu {

using namespace Qt::StringLiterals;

std::optional<TaskStatus> taskStatusFromRaw(QStringView raw)
{
    if (raw == u"todo")
        return TaskStatus::todo;
    if (raw == u"waiting")
        return TaskStatus::waiting;
    if (raw == u"done")
        return TaskStatus::done;
    if (raw == u"cancelled")
        return TaskStatus::cancelled;
    if (raw == u"in_progress")
        return TaskStatus::inProgress;
    return std::nullopt;
}

QString rawValue(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return u"todo"_s;
    case TaskStatus::waiting:
        return u"waiting"_s;
    case TaskStatus::done:
        return u"done"_s;
    case TaskStatus::cancelled:
        return u"cancelled"_s;
    case TaskStatus::inProgress:
        return u"in_progress"_s;
    }
    return u"todo"_s;
}

QString label(TaskStatus status)
{
    switch (status) {
    case TaskStatus::todo:
        return u"To Do"_s;
    case TaskStatus::waiting:
        return u"Waiting"_s;
    case TaskStatus::done:
        return u"Done"_s;
    case TaskStatus::cancelled:
        return u"Dropped"_s;
    case TaskStatus::inProgress:
        return u"In Progress"_s;
    }
    return u"To Do"_s;
}

bool isClosed(TaskStatus status)
{
    return status == TaskStatus::done || status == TaskStatus::cancelled;
}

std::optional<Priority> priorityFromRaw(QStringView raw)
{
    if (raw == u"low")
        return Priority::low;
    if (raw == u"normal")
        return Priority::normal;
    if (raw == u"high")
        return Priority::high;
    if (raw == u"urgent")
        return Priority::urgent;
    return std::nullopt;
}

QString rawValue(Priority priority)
{
    switch (priority) {
    case Priority::low:
        return u"low"_s;
    case Priority::normal:
        return u"normal"_s;
    case Priority::high:
        return u"high"_s;
    case Priority::urgent:
        return u"urgent"_s;
    }
    return u"normal"_s;
}

QString marks(Priority priority)
{
    switch (priority) {
    case Priority::low:
        return u"!"_s;
    case Priority::normal:
        return {};
    case Priority::high:
        return u"!!"_s;
    case Priority::urgent:
        return u"!!!"_s;
    }
    return {};
}

namespace {

// Step ids come from titles when a step has none, so two steps called
// "Call" would clash; every later clash gets a numbered id.
void makeStepIDsUnique(QList<TaskStep> &steps)
{
    if (steps.isEmpty())
        return;
    QStringList ids;
    ids.reserve(steps.size());
    for (const TaskStep &step : std::as_const(steps))
        ids.append(step.id);
    ids = uniqueIDs(ids);
    for (qsizetype i = 0; i < steps.size(); ++i)
        steps[i].id = ids.at(i);
}

} // namespace

WorkTask WorkTask::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    WorkTask task;
    task.id = r.required<QString>("id"_L1);
    task.title = r.required<QString>("title"_L1);
    task.description = r.strict<QString>("description"_L1);
    task.category = r.required<Category>("category"_L1);
    task.status = taskStatusFromRaw(r.required<QString>("status"_L1)).value_or(TaskStatus::todo);
    task.dueAt = r.strict<QString>("dueAt"_L1);
    task.hardDeadline = r.strict<bool>("hardDeadline"_L1);
    task.blockedBy = r.strict<QStringList>("blockedBy"_L1);
    task.links = r.strict<QList<TaskLink>>("links"_L1);
    task.notes = r.strict<QString>("notes"_L1);
    task.completedAt = r.strict<QString>("completedAt"_L1);
    task.createdAt = r.strict<QString>("createdAt"_L1);
    task.marfoldId = r.strict<QString>("marfoldId"_L1);
    task.costId = r.strict<QString>("costId"_L1);
    task.origin = r.strict<QString>("origin"_L1);
    task.sources = r.strict<QList<ItemSource>>("sources"_L1);
    if (const std::optional<QString> priority = r.strict<QString>("priority"_L1))
        task.priority = priorityFromRaw(*priority).value_or(Priority::normal);
    task.eventId = r.strict<QString>("eventId"_L1);

    task.steps = r.tolerantSlots<TaskStep>("steps"_L1);
    if (task.steps)
        makeStepIDsUnique(*task.steps);
    task.fromBundle = r.tolerant<QString>("fromBundle"_L1);
    task.assignees = r.tolerantSlots<TaskAssignee>("assignees"_L1);
    task.available = r.tolerant<bool>("available"_L1);
    task.pays = r.tolerant<bool>("pays"_L1);
    task.recurrence = r.tolerant<TaskRecurrence>("recurrence"_L1);
    task.appleRef = r.tolerant<AppleRef>("appleRef"_L1);
    task.scheduledAt = r.tolerant<QString>("scheduledAt"_L1);
    task.scheduledMinutes = r.tolerant<qint64>("scheduledMinutes"_L1);
    task.plannerAvailable = r.tolerant<bool>("plannerAvailable"_L1);
    task.projectId = r.tolerant<QString>("projectId"_L1);
    task.projectColumn = r.tolerant<QString>("projectColumn"_L1);
    task.startAt = r.tolerant<QString>("startAt"_L1);
    task.attachments = r.tolerantSlots<TaskAttachment>("attachments"_L1);
    task.requiresAttachment = r.tolerant<bool>("requiresAttachment"_L1);
    task.acceptedTypes = r.tolerant<QStringList>("acceptedTypes"_L1);
    task.movedFrom = r.tolerant<TaskMovedFrom>("movedFrom"_L1);
    task.mirror = r.tolerant<QString>("mirror"_L1);
    task.mergedRefs = r.tolerant<QList<AppleRef>>("mergedRefs"_L1);
    task.question = r.tolerant<bool>("question"_L1);
    task.answer = r.tolerant<QString>("answer"_L1);
    task.answeredAt = r.tolerant<QString>("answeredAt"_L1);
    task.answerProcessed = r.tolerant<AnswerUse>("answerProcessed"_L1);
    return task;
}

QJsonObject WorkTask::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("title"_L1, title);
    w.put("description"_L1, description);
    w.put("category"_L1, category);
    w.put("status"_L1, rawValue(status));
    w.put("dueAt"_L1, dueAt);
    w.put("hardDeadline"_L1, hardDeadline);
    w.put("blockedBy"_L1, blockedBy);
    w.put("links"_L1, links);
    w.put("notes"_L1, notes);
    w.put("completedAt"_L1, completedAt);
    w.put("createdAt"_L1, createdAt);
    w.put("marfoldId"_L1, marfoldId);
    w.put("costId"_L1, costId);
    w.put("origin"_L1, origin);
    w.put("sources"_L1, sources);
    if (priority)
        w.put("priority"_L1, rawValue(*priority));
    w.put("eventId"_L1, eventId);
    w.put("steps"_L1, steps);
    w.put("fromBundle"_L1, fromBundle);
    w.put("assignees"_L1, assignees);
    w.put("available"_L1, available);
    w.put("pays"_L1, pays);
    w.put("recurrence"_L1, recurrence);
    w.put("appleRef"_L1, appleRef);
    w.put("scheduledAt"_L1, scheduledAt);
    w.put("scheduledMinutes"_L1, scheduledMinutes);
    w.put("plannerAvailable"_L1, plannerAvailable);
    w.put("projectId"_L1, projectId);
    w.put("projectColumn"_L1, projectColumn);
    w.put("startAt"_L1, startAt);
    w.put("attachments"_L1, attachments);
    w.put("requiresAttachment"_L1, requiresAttachment);
    w.put("acceptedTypes"_L1, acceptedTypes);
    w.put("movedFrom"_L1, movedFrom);
    w.put("mirror"_L1, mirror);
    w.put("mergedRefs"_L1, mergedRefs);
    w.put("question"_L1, question);
    w.put("answer"_L1, answer);
    w.put("answeredAt"_L1, answeredAt);
    w.put("answerProcessed"_L1, answerProcessed);
    return w.take();
}

bool WorkTask::isClosed() const
{
    return vuvodozu::isClosed(status);
}

bool WorkTask::hasRequiredAttachment() const
{
    if (requiresAttachment != true)
        return true;
    if (!attachments)
        return false;
    return std::ranges::any_of(*attachments,
                               [&](const TaskAttachment &file) { return file.satisfies(acceptedTypes); });
}

std::optional<QString> WorkTask::missingAttachmentMessage() const
{
    if (isClosed() || hasRequiredAttachment())
        return std::nullopt;
    if (const std::optional<QString> kinds = acceptedTypesText(acceptedTypes))
        return u"This task needs a file ("_s + *kinds + u"). Attach one before marking it done."_s;
    return u"This task needs a file. Attach one before marking it done."_s;
}

} // namespace vuvodozu
