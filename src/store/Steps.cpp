#include "store/Steps.h"

#include "model/ProjectLookups.h"
#include "store/EditLog.h"
#include "store/JsonRead.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/TaskRules.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTasks = u"tasks"_s;
const QString kSteps = u"steps"_s;
const QString kStatus = u"status"_s;
const QString kCompletedAt = u"completedAt"_s;
// Depths 0 to 3 re-settle linking tasks; deeper calls only free waiting tasks.
constexpr int kDeepestCarry = 3;

bool isClosedText(const QString &status)
{
    return status == u"done" || status == u"cancelled";
}

std::optional<QString> linkedTaskOf(const QJsonObject &step)
{
    const QJsonValue id = step.value(u"taskId"_s);
    return id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
}

// Whether the raw entry has the file it requires; an entry that does not
// read as a task cannot show one.
bool fileRequirementMet(const QJsonObject &task)
{
    if (task.value(u"requiresAttachment"_s) != QJsonValue(true))
        return true;
    try {
        return WorkTask::fromJson(task).hasRequiredAttachment();
    } catch (const JsonReadError &) {
        return false;
    }
}

QJsonObject fieldUndo(const QString &taskId, const QJsonObject &before)
{
    return QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, kTasks}, {u"id"_s, taskId}, {u"before"_s, before}};
}

// `written` is the task's first entry as it now stands, when at hand: the
// entry's "after" is then taken from it instead of searching the list again.
void logTaskEntry(Store &store, const QString &summary, const QString &taskId, const QJsonObject &before,
                  QJsonObject &data, const QJsonObject *written = nullptr)
{
    QJsonObject undo = fieldUndo(taskId, before);
    if (written)
        undo.insert(u"after"_s, Store::fieldSnapshot(*written, before.keys()));
    store.makeAuditEntry(summary, std::nullopt, u"task"_s, taskId, undo, Store::kUndoSizeLimit, true, data);
}

} // namespace

// ---- Raw helpers ---------------------------------------------------------------

bool Steps::isRequired(const QJsonObject &step)
{
    return step.value(u"required"_s) != QJsonValue(false);
}

QJsonArray Steps::stepsOfTask(const QJsonObject &task)
{
    const auto steps = RecordReferences::listOfObjects(task.value(kSteps));
    return steps ? *steps : QJsonArray();
}

QHash<QString, QString> Steps::statusByStepID(const QJsonArray &tasks)
{
    QHash<QString, QString> statuses;
    for (const QJsonValue &value : tasks) {
        const QJsonObject task = value.toObject();
        const QJsonValue id = task.value(u"id"_s);
        if (!id.isString() || statuses.contains(id.toString()))
            continue;
        const QJsonValue status = task.value(kStatus);
        statuses.insert(id.toString(), status.isString() ? status.toString() : u"todo"_s);
    }
    return statuses;
}

QJsonArray Steps::openRequiredSteps(const QJsonObject &task, const QHash<QString, QString> &statuses)
{
    const QJsonValue ownId = task.value(u"id"_s);
    QJsonArray open;
    for (const QJsonValue &value : stepsOfTask(task)) {
        const QJsonObject step = value.toObject();
        if (!isRequired(step))
            continue;
        const auto linked = linkedTaskOf(step);
        bool closed = step.value(u"done"_s) == QJsonValue(true);
        if (linked && QJsonValue(*linked) != ownId && statuses.contains(*linked))
            closed = isClosedText(statuses.value(*linked));
        if (!closed)
            open.append(step);
    }
    return open;
}

QStringList Steps::openStepTitles(const WorkTask &task, const QHash<QString, TaskStatus> &statuses)
{
    if (!task.steps)
        return {};
    const QList<TaskStep> &steps = *task.steps;
    const bool anyRequired = std::any_of(steps.begin(), steps.end(),
                                         [](const TaskStep &step) { return step.required.value_or(true); });
    QStringList titles;
    for (const TaskStep &step : steps) {
        if (anyRequired && !step.required.value_or(true))
            continue;
        bool open = !step.done.value_or(false);
        if (step.taskId && *step.taskId != task.id && statuses.contains(*step.taskId))
            open = !isClosed(statuses.value(*step.taskId));
        if (open)
            titles.append(step.title);
    }
    return titles;
}

std::optional<Steps::Outcome> Steps::settleCompletion(QJsonObject &task, bool completes, const QString &stamp,
                                                      const QHash<QString, QString> &statuses)
{
    if (stepsOfTask(task).isEmpty())
        return std::nullopt;
    const QJsonValue rawStatus = task.value(kStatus);
    const QString status = rawStatus.isString() ? rawStatus.toString() : u"todo"_s;
    const bool anyOpen = !openRequiredSteps(task, statuses).isEmpty();
    if (status == u"done" && anyOpen) {
        task.insert(kStatus, u"todo"_s);
        task.remove(kCompletedAt);
        return Outcome::reopened;
    }
    const bool open = status == u"todo" || status == u"waiting" || status == u"in_progress";
    if (completes && !anyOpen && open && fileRequirementMet(task)) {
        task.insert(kStatus, u"done"_s);
        task.insert(kCompletedAt, stamp);
        return Outcome::completed;
    }
    return std::nullopt;
}

std::optional<QJsonValue> projectColumnForStatus(QJsonObject &task, const QJsonObject &data)
{
    const QJsonValue projectId = task.value(u"projectId"_s);
    if (!projectId.isString() || projectId.toString().isEmpty())
        return std::nullopt;
    const auto project = findProject(data, projectId.toString());
    if (!project || project->columns.size() < 2)
        return std::nullopt;
    const auto doneColumn = project->doneColumnID();
    if (!doneColumn)
        return std::nullopt;
    const QJsonValue current = task.value(u"projectColumn"_s);
    const bool closed = isClosedText(task.value(kStatus).toString());
    std::optional<QString> target;
    if (closed && current != QJsonValue(*doneColumn)) {
        target = doneColumn;
    } else if (!closed && current == QJsonValue(*doneColumn)) {
        for (const ProjectColumn &column : project->columns) {
            if (column.id != *doneColumn) {
                target = column.id;
                break;
            }
        }
    }
    if (!target)
        return std::nullopt;
    const QJsonValue previous = current.isUndefined() ? QJsonValue(QJsonValue::Null) : current;
    task.insert(u"projectColumn"_s, *target);
    return previous;
}

QHash<QString, TaskStatus> taskStatusesById(const Store &store)
{
    QHash<QString, TaskStatus> statuses;
    for (const WorkTask &task : store.tasks()) {
        if (!statuses.contains(task.id))
            statuses.insert(task.id, task.status);
    }
    return statuses;
}

QString rawTaskTitle(const QJsonObject &task)
{
    const QJsonValue title = task.value(u"title"_s);
    return title.isString() ? title.toString() : u"Task"_s;
}

std::optional<QString> taskEditRefusal(const Store &store, const QString &taskId)
{
    // Without a gate nothing refuses: the record need not be looked up.
    if (!store.hasEditGate())
        return std::nullopt;
    const QJsonObject data = store.data();
    const auto raw = Store::rawRecord(kTasks, taskId, data);
    if (!raw)
        return std::nullopt;
    return recordEditRefusal(store, data, kTasks, *raw);
}

// ---- Writes inside an edit -------------------------------------------------------

namespace {

// The carrying of setStepDone over links read once per change.
void carryCompletion(Store &store, const QString &taskId, bool done, QJsonObject &data, int depth, const TaskLinks &links)
{
    releaseWaitingTasks(store, taskId, data, links);
    if (depth > kDeepestCarry || !links.allObjects())
        return;
    std::optional<QString> stamp;

    struct Settled
    {
        qsizetype index;
        QString id;
        QJsonObject task;
        QJsonObject before;
        Steps::Outcome outcome;
    };
    QList<Settled> settled;
    {
        const QJsonArray tasks = data.value(kTasks).toArray();
        const QList<qsizetype> linking = links.stepLinks(tasks, taskId);
        for (const qsizetype i : linking) {
            QJsonObject task = tasks.at(i).toObject();
            const QJsonValue id = task.value(u"id"_s);
            if (!id.isString() || id.toString() == taskId)
                continue;
            const QJsonArray steps = Steps::stepsOfTask(task);
            const auto link = std::find_if(steps.begin(), steps.end(), [&](const QJsonValue &step) {
                return linkedTaskOf(step.toObject()) == taskId;
            });
            if (link == steps.end())
                continue;
            if (!stamp)
                stamp = storedDateTimeText(store.now());
            const QJsonObject before = Store::fieldSnapshot(task, {kStatus, kCompletedAt});
            const bool completes = done && Steps::isRequired(link->toObject());
            // Checked on the task as it is, so a view-only folder keeps its tasks as they were.
            if (recordEditRefusal(store, data, kTasks, task))
                continue;
            // Every task of this level is judged by the statuses from before the level.
            const auto outcome = Steps::settleCompletion(task, completes, *stamp, links.stepStatuses(tasks, task));
            if (!outcome)
                continue;
            settled.append({i, id.toString(), task, before, *outcome});
        }
    }
    if (settled.isEmpty())
        return;
    // Taken out while written so the list is not copied for each entry.
    QJsonArray tasks = data.take(kTasks).toArray();
    for (const Settled &entry : std::as_const(settled))
        tasks.replace(entry.index, entry.task);
    data.insert(kTasks, tasks);
    tasks = QJsonArray();
    for (const Settled &entry : std::as_const(settled)) {
        const QString title = rawTaskTitle(entry.task);
        const QString summary = entry.outcome == Steps::Outcome::completed
                                    ? title + u": done — all steps done"_s
                                    : title + u": reopened — a step is open again"_s;
        const bool first = links.firstIndex(data.value(kTasks).toArray(), entry.id) == entry.index;
        logTaskEntry(store, summary, entry.id, entry.before, data, first ? &entry.task : nullptr);
    }
    for (const Settled &entry : std::as_const(settled))
        carryCompletion(store, entry.id, entry.outcome == Steps::Outcome::completed, data, depth + 1, links);
}

} // namespace

void setStepDone(Store &store, const QString &taskId, bool done, QJsonObject &data, int depth)
{
    TaskLinks links = TaskLinks::read(data.value(kTasks).toArray());
    carryCompletion(store, taskId, done, data, depth, links);
}

void writeTaskStatus(Store &store, const QString &taskId, TaskStatus status, bool carryOn, QJsonObject &data)
{
    auto tasks = RecordReferences::listOfObjects(data.value(kTasks));
    if (!tasks)
        return;
    const qsizetype index = RecordReferences::indexOfId(*tasks, taskId);
    if (index < 0)
        return;
    QJsonObject task = tasks->at(index).toObject();
    QJsonObject before = Store::fieldSnapshot(task, {kStatus, kCompletedAt});
    task.insert(kStatus, rawValue(status));
    if (status == TaskStatus::done)
        task.insert(kCompletedAt, storedDateTimeText(store.now()));
    else
        task.remove(kCompletedAt);
    if (const auto previousColumn = projectColumnForStatus(task, data))
        before.insert(u"projectColumn"_s, *previousColumn);
    tasks->replace(index, task);
    data.insert(kTasks, *tasks);
    logTaskEntry(store, rawTaskTitle(task) + u": "_s + rawValue(status), taskId, before, data);
    if (carryOn)
        setStepDone(store, taskId, status == TaskStatus::done, data, 0);
}

// ---- Store operations --------------------------------------------------------------

namespace {

// editSteps once the edit gate has let the task through.
void changeSteps(Store &store, const QString &taskId, const StepSummary &summary,
                 const StepsCompleteTest &completes, const StepsEdit &edit)
{
    Store *owner = &store;
    store.change([owner, taskId, summary, completes, edit](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        auto tasks = RecordReferences::listOfObjects(data.value(kTasks));
        if (!tasks)
            return;
        // The links of the list before the edit are mostly at hand already.
        const qsizetype index = TaskLinks::read(*tasks).firstIndex(*tasks, taskId);
        if (index < 0)
            return;
        QJsonObject task = tasks->at(index).toObject();
        const QString title = rawTaskTitle(task);
        const QJsonObject before = Store::fieldSnapshot(task, {kSteps, kStatus, kCompletedAt});
        QJsonArray steps = Steps::stepsOfTask(task);
        const bool finishes = completes && completes(steps);
        edit(steps);
        if (steps.isEmpty())
            task.remove(kSteps);
        else
            task.insert(kSteps, steps);
        tasks->replace(index, task);
        // Read once for this task and for whatever its completion carries to.
        TaskLinks links = TaskLinks::read(*tasks);
        const QString stamp = storedDateTimeText(owner->now());
        const auto outcome = Steps::settleCompletion(task, finishes, stamp, links.stepStatuses(*tasks, task));
        tasks->replace(index, task);
        data.insert(kTasks, *tasks);
        // Dropped so the carrying below writes the list without copying it.
        tasks.reset();

        std::optional<QString> text;
        if (summary) {
            text = summary(title);
            if (outcome == Steps::Outcome::completed)
                *text += u" — task done"_s;
            else if (outcome == Steps::Outcome::reopened)
                *text += u" — task reopened"_s;
        } else if (outcome == Steps::Outcome::completed) {
            text = title + u": done"_s;
        } else if (outcome == Steps::Outcome::reopened) {
            text = title + u": reopened — a step is open"_s;
        }
        if (text)
            logTaskEntry(*owner, *text, taskId, before, data, &task);
        if (outcome)
            carryCompletion(*owner, taskId, outcome == Steps::Outcome::completed, data, 0, links);
        tree.insert(u"data"_s, data);
    });
}

} // namespace

std::optional<QString> editSteps(Store &store, const QString &taskId, const StepSummary &summary,
                                 const StepsCompleteTest &completes, const StepsEdit &edit)
{
    if (const auto refusal = taskEditRefusal(store, taskId))
        return refusal;
    changeSteps(store, taskId, summary, completes, edit);
    return std::nullopt;
}

std::optional<QString> tickStep(Store &store, const QString &taskId, const QString &stepId, bool done)
{
    // A tick in a view-only folder changes nothing, even through a linked task.
    if (const auto refusal = taskEditRefusal(store, taskId))
        return refusal;
    const auto task = store.task(taskId);
    QString stepTitle = u"Step"_s;
    if (task && task->steps) {
        const QList<TaskStep> &steps = *task->steps;
        const auto step = std::find_if(steps.begin(), steps.end(), [&](const TaskStep &s) { return s.id == stepId; });
        if (step != steps.end()) {
            stepTitle = step->title;
            const auto linked = step->taskId && *step->taskId != taskId ? store.task(*step->taskId) : std::nullopt;
            if (linked) {
                const QString linkedId = linked->id;
                if (done && !linked->isClosed()) {
                    if (auto note = waitingOnNote(store, linkedId)) {
                        store.setTickRefusal(note);
                        return note;
                    }
                }
                if (const auto refusal = taskEditRefusal(store, linkedId))
                    return refusal;
                Store *owner = &store;
                store.change([owner, linkedId, done](QJsonObject &tree) {
                    if (!tree.value(u"data"_s).isObject())
                        return;
                    QJsonObject data = tree.value(u"data"_s).toObject();
                    writeTaskStatus(*owner, linkedId, done ? TaskStatus::done : TaskStatus::todo, true, data);
                    tree.insert(u"data"_s, data);
                });
                return std::nullopt;
            }
        }
    }

    const QString what = done ? u"done"_s : u"not done"_s;
    // The gate was asked above.
    changeSteps(
        store, taskId,
        [stepTitle, what](const QString &title) { return title + u" · “"_s + stepTitle + u"”: "_s + what; },
        [stepId, done](const QJsonArray &steps) {
            const qsizetype at = RecordReferences::indexOfId(steps, stepId);
            return done && at >= 0 && Steps::isRequired(steps.at(at).toObject());
        },
        [stepId, done](QJsonArray &steps) {
            const qsizetype at = RecordReferences::indexOfId(steps, stepId);
            if (at < 0)
                return;
            QJsonObject step = steps.at(at).toObject();
            step.insert(u"done"_s, done);
            step.remove(u"doneByAnswer"_s);
            steps.replace(at, step);
        });
    return std::nullopt;
}

} // namespace vuvodozu
