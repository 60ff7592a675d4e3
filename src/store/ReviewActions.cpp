#include "store/ReviewActions.h"

#include "model/QuickEditDraft.h"
#include "model/Texts.h"
#include "store/AssignRecords.h"
#include "store/DeleteRecords.h"
#include "store/EventAdditions.h"
#include "store/Planning.h"
#include "store/RecordEdits.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/TaskProjects.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kFolderGone = u"That folder is gone."_s;
const QString kViewOnly = u"You can view this folder; ask the owner for edit access."_s;
const QString kAlreadyThere = u"It is in that folder already."_s;
const QString kEventGone = u"The event is gone."_s;
const QString kTaskGone = u"The task is gone."_s;
const QString kReminderUnread = u"This reminder isn’t read right now."_s;
const QString kCannotFile = u"This item can’t be filed from Review."_s;
const QString kCannotLink = u"This reminder can’t be linked."_s;
const QString kOwnTaskGone = u"The Vuvodozu task is gone."_s;
const QString kShownAsOne = u"They are shown as one already."_s;
const QString kDidNotWork = u"That didn't work."_s;
const QString kReminderPrefix = u"connected-reminders-"_s;

// The step runner with the action as its summary too.
StoreSteps::StepInfo stepNamed(const QString &action, const std::optional<QString> &summary = std::nullopt)
{
    return {action, summary.value_or(action), std::nullopt, std::nullopt};
}

// Folders a task belongs to: its own "marfoldId" and every folder listing it.
QStringList foldersOfTask(const QJsonObject &data, const QString &taskId)
{
    QStringList folders;
    if (const auto task = Store::rawRecord(u"tasks", taskId, data)) {
        const QString own = task->value(u"marfoldId"_s).toString();
        if (!own.isEmpty())
            folders.append(own);
    }
    for (const QJsonValue &value : data.value(u"vuvodozu"_s).toArray()) {
        const QJsonObject folder = value.toObject();
        const QString id = folder.value(u"id"_s).toString();
        if (!id.isEmpty() && !folders.contains(id) && folder.value(u"taskIds"_s).toArray().contains(QJsonValue(taskId)))
            folders.append(id);
    }
    return folders;
}

bool mayEditTask(const Store &store, const QString &taskId)
{
    const QStringList folders = foldersOfTask(store.data(), taskId);
    return std::ranges::none_of(folders, [&](const QString &id) { return store.editRefusal(id).has_value(); });
}

bool isOwnTask(const UnifiedItem &item)
{
    return item.kind == UnifiedKind::task && item.source == UnifiedSource::vuvodozu;
}

// An own task the user may change that is still in the store.
bool isOwnEditableTask(const Store &store, const UnifiedItem &item)
{
    if (!isOwnTask(item))
        return false;
    if (item.marfoldID && store.editRefusal(*item.marfoldID))
        return false;
    return store.task(item.externalID) && mayEditTask(store, item.externalID);
}

// Marks the newest change-log entry as the assistant's, made in Review.
void markNewestAsAssistant(QJsonObject &data)
{
    QJsonArray audit = data.value(u"audit"_s).toArray();
    if (audit.isEmpty() || !audit.first().isObject())
        return;
    QJsonObject entry = audit.first().toObject();
    entry.insert(u"actor"_s, u"assistant"_s);
    entry.insert(u"via"_s, u"Review"_s);
    audit.replace(0, entry);
    data.insert(u"audit"_s, audit);
}

std::optional<QString> fileOutsideItem(Store &store, const QString &key, const QString &marfoldId)
{
    const auto wrote = assignOutsideItem(store, key, marfoldId);
    if (!wrote)
        return wrote.error();
    if (!*wrote)
        return kAlreadyThere;
    return std::nullopt;
}

std::optional<QString> fileEvent(Store &store, const UnifiedItem &item, const QString &marfoldId,
                                 const QString &folderName)
{
    if (item.source == UnifiedSource::vuvodozu) {
        if (!isOwnEventID(store, item.externalID))
            return kEventGone;
        EventUpdate update;
        update.marfoldId = marfoldId;
        return updateEvent(store, item.externalID, update);
    }
    const EventAdditions additions = eventAdditions(store, item.externalID);
    if (additions.marfoldId == marfoldId)
        return kAlreadyThere;
    // The folder it is filed in now must allow the change too.
    if (auto refusal = store.editRefusal(additions.marfoldId))
        return refusal;
    const QString summary =
        u"Filed an event from "_s + title(item.source) + u" in "_s + quoted(folderName);
    if (!setEventAdditions(store, item.externalID, {{AdditionField::marfold, QJsonValue(marfoldId)}}, summary))
        return kAlreadyThere;
    return std::nullopt;
}

std::optional<QString> fileTask(Store &store, const UnifiedItem &item, const QString &marfoldId,
                                const std::optional<WorkTask> &reminderCopy)
{
    if (item.source == UnifiedSource::vuvodozu) {
        if (!store.task(item.externalID))
            return kTaskGone;
        TaskUpdate update;
        update.marfoldId = marfoldId;
        // A refusal here (the task's own folder is view-only) means nothing
        // moved, so it is reported rather than taken for success.
        return updateTask(store, item.externalID, update);
    }
    if (item.source == UnifiedSource::reminders) {
        if (!reminderCopy)
            return kReminderUnread;
        return fileOutsideItem(store, outsideTaskExtrasKey(*reminderCopy), marfoldId);
    }
    if (isTaskService(item.source) && item.origin && !item.origin->isEmpty())
        return fileOutsideItem(store, u"task:"_s + *item.origin + u':' + item.externalID, marfoldId);
    return kCannotFile;
}

std::optional<QString> fileByKind(Store &store, const UnifiedItem &item, const QString &marfoldId,
                                  const QString &folderName, const std::optional<WorkTask> &reminderCopy)
{
    switch (item.kind) {
    case UnifiedKind::event:
        return fileEvent(store, item, marfoldId, folderName);
    case UnifiedKind::message: {
        if (item.source != UnifiedSource::savedMail)
            return kCannotFile;
        ConversationUpdate update;
        update.marfoldId = marfoldId;
        return editConversation(store, item.externalID, update);
    }
    case UnifiedKind::mention:
        return kCannotFile;
    case UnifiedKind::task:
        return fileTask(store, item, marfoldId, reminderCopy);
    }
    return kCannotFile;
}

std::optional<WorkTask> copyFor(const ReminderCopies &reminders, const UnifiedItem &item)
{
    if (const auto found = reminders.constFind(item.externalID); found != reminders.constEnd())
        return *found;
    return std::nullopt;
}

void keepFirst(ReviewBatchResult &result, const std::optional<QString> &refusal)
{
    if (!refusal) {
        ++result.changed;
        return;
    }
    if (!result.firstRefusal)
        result.firstRefusal = refusal;
}

} // namespace

QString title(UnifiedSource source)
{
    switch (source) {
    case UnifiedSource::vuvodozu: return u"Vuvodozu"_s;
    case UnifiedSource::reminders: return u"Apple Reminders"_s;
    case UnifiedSource::appleCalendar: return u"Apple Calendar"_s;
    case UnifiedSource::googleCalendar: return u"Google Calendar"_s;
    case UnifiedSource::outlookCalendar: return u"Outlook Calendar"_s;
    case UnifiedSource::otherCalendar: return u"Calendar"_s;
    case UnifiedSource::appleMail: return u"Mail"_s;
    case UnifiedSource::gmail: return u"Gmail"_s;
    case UnifiedSource::outlookMail: return u"Outlook"_s;
    case UnifiedSource::imap: return u"Mail"_s;
    case UnifiedSource::slack: return u"Slack"_s;
    case UnifiedSource::beeper: return u"Beeper"_s;
    case UnifiedSource::savedMail: return u"Vuvodozu"_s;
    case UnifiedSource::otherMessages: return u"Messages"_s;
    case UnifiedSource::todoist: return u"Todoist"_s;
    case UnifiedSource::notion: return u"Notion"_s;
    case UnifiedSource::microsoftToDo: return u"Microsoft To Do"_s;
    case UnifiedSource::googleTasks: return u"Google Tasks"_s;
    case UnifiedSource::things: return u"Things"_s;
    case UnifiedSource::linear: return u"Linear"_s;
    case UnifiedSource::jira: return u"Jira"_s;
    case UnifiedSource::asana: return u"Asana"_s;
    case UnifiedSource::github: return u"GitHub"_s;
    case UnifiedSource::trello: return u"Trello"_s;
    case UnifiedSource::otherTasks: return u"Tasks"_s;
    }
    return {};
}

bool isTaskService(UnifiedSource source)
{
    return source >= UnifiedSource::todoist && source <= UnifiedSource::otherTasks;
}

std::optional<QString> outsideTaskSourceKey(const WorkTask &copy)
{
    if (!copy.origin || copy.origin->isEmpty())
        return std::nullopt;
    const QString prefix = u"connected-"_s + *copy.origin + u'-';
    const QString there = copy.id.startsWith(prefix) ? copy.id.mid(prefix.size()) : copy.id;
    if (there.isEmpty())
        return std::nullopt;
    return *copy.origin + u':' + there;
}

QString outsideTaskExtrasKey(const WorkTask &copy)
{
    return u"task:"_s + outsideTaskSourceKey(copy).value_or(copy.id);
}

std::optional<QString> fileReviewItem(Store &store, const UnifiedItem &item, const QString &marfoldId,
                                      const std::optional<WorkTask> &reminderCopy,
                                      const std::optional<QString> &proposer, bool record)
{
    const auto folder = marfoldId.isEmpty() ? std::nullopt : store.marfold(marfoldId);
    if (!folder)
        return kFolderGone;
    if (store.editRefusal(marfoldId))
        return kViewOnly;
    if (auto refusal = fileByKind(store, item, marfoldId, folder->name, reminderCopy))
        return refusal;
    if (record)
        recordReviewDecision(store, u"Filed "_s + quoted(item.title) + u" in "_s + quoted(folder->name), proposer);
    return std::nullopt;
}

ReviewBatchResult moveReviewItems(Store &store, const QList<UnifiedItem> &items, const ReviewMoveTarget &target,
                                  const ReminderCopies &reminders)
{
    return StoreSteps::recorded(store, stepNamed(u"Move to"_s), [&] {
        ReviewBatchResult result;
        for (const UnifiedItem &item : items) {
            if (target.isProject) {
                if (!isOwnTask(item)) {
                    keepFirst(result, u"Only Vuvodozu tasks go into a project — "_s + quoted(item.title) +
                                          u" stays where it is."_s);
                    continue;
                }
                keepFirst(result, moveTaskIntoProject(store, item.externalID, target.id));
                continue;
            }
            if (item.marfoldID && *item.marfoldID == target.space) {
                keepFirst(result, std::nullopt);
                continue;
            }
            keepFirst(result, fileReviewItem(store, item, target.space, copyFor(reminders, item), std::nullopt, false));
        }
        return result;
    });
}

ReviewBatchResult markReviewItemsDone(Store &store, const QList<UnifiedItem> &items)
{
    return StoreSteps::recorded(store, stepNamed(u"Mark as Done"_s), [&] {
        ReviewBatchResult result;
        for (const UnifiedItem &item : items) {
            if (item.done || !isOwnEditableTask(store, item))
                continue;
            TaskUpdate update;
            update.status = TaskStatus::done;
            keepFirst(result, updateTask(store, item.externalID, update));
        }
        return result;
    });
}

int deleteReviewTasks(Store &store, const QList<UnifiedItem> &items)
{
    return StoreSteps::recorded(store, stepNamed(u"Delete Tasks"_s), [&] {
        int deleted = 0;
        for (const UnifiedItem &item : items) {
            if (isOwnEditableTask(store, item) && !deleteTask(store, item.externalID, true))
                ++deleted;
        }
        return deleted;
    });
}

int setReviewItemsDue(Store &store, const QList<UnifiedItem> &items, const QDate &day,
                      const ReminderCopies &reminders, const QDateTime &now, const QTimeZone &calendar)
{
    if (!day.isValid())
        return 0;
    const QDateTime start(day, QTime(0, 0), calendar);
    return StoreSteps::recorded(store, stepNamed(u"Set Due Date"_s), [&] {
        int changed = 0;
        for (const UnifiedItem &item : items) {
            if (item.kind != UnifiedKind::task || item.done)
                continue;
            if (item.source == UnifiedSource::vuvodozu) {
                if (!isOwnEditableTask(store, item))
                    continue;
                TaskUpdate update;
                update.dueAt = start;
                update.dueHasTime = false;
                if (!updateTask(store, item.externalID, update))
                    ++changed;
                continue;
            }
            if (item.source != UnifiedSource::reminders)
                continue;
            const auto copy = copyFor(reminders, item);
            if (!copy)
                continue;
            const auto key = outsideTaskSourceKey(*copy);
            if (!key)
                continue;
            // "reminders" is the source the planner's Reminders sync writes
            // back; any other source would leave the day in the plan only.
            if (setExternalPlan(store, *key, u"reminders"_s, copy->title, copy->dueAt.value_or(QString()),
                                PlannerExternal::dayText(start, 0, true, calendar), std::nullopt, now))
                ++changed;
        }
        return changed;
    });
}

int moveOverdueToToday(Store &store, const QList<UnifiedItem> &items, const ReminderCopies &reminders,
                       const std::optional<QString> &proposer, const QDateTime &now, const QTimeZone &calendar)
{
    const QDate today = now.toTimeZone(calendar).date();
    const int changed = setReviewItemsDue(store, items, today, reminders, now, calendar);
    if (changed == 1)
        recordReviewDecision(store, u"Moved an overdue task to today"_s, proposer);
    else if (changed > 1)
        recordReviewDecision(store, u"Moved "_s + QString::number(changed) + u" overdue tasks to today"_s, proposer);
    return changed;
}

ReviewBatchResult acceptAllFindings(Store &store, const QList<ReviewFilingFinding> &findings,
                                    const ReminderCopies &reminders)
{
    const QString folderName = findings.isEmpty() || !findings.first().folderName ||
                                       findings.first().folderName->isEmpty()
                                   ? u"the Space"_s
                                   : *findings.first().folderName;
    const QString summary = u"Filed "_s + QString::number(findings.size()) + u" suggested items in "_s +
                            quoted(folderName);
    return StoreSteps::recorded(store, stepNamed(u"Accept All"_s, summary), [&] {
        ReviewBatchResult result;
        for (const ReviewFilingFinding &finding : findings) {
            if (finding.items.isEmpty() || finding.folderID.isEmpty())
                continue;
            const UnifiedItem &item = finding.items.first();
            keepFirst(result, fileReviewItem(store, item, finding.folderID, copyFor(reminders, item), finding.by, true));
        }
        return result;
    });
}

std::optional<QString> showAsOneWithReminder(Store &store, const QString &taskId, const UnifiedItem &reminder,
                                             const std::optional<QString> &proposer)
{
    if (!reminder.externalID.startsWith(kReminderPrefix) || reminder.externalID.size() == kReminderPrefix.size())
        return kCannotLink;
    const QString localId = reminder.externalID.mid(kReminderPrefix.size());
    if (!store.task(taskId))
        return kOwnTaskGone;
    if (!mayEditTask(store, taskId))
        return kViewOnly;

    QJsonObject ref{{u"localId"_s, localId}};
    if (reminder.reminderCalendarID && !reminder.reminderCalendarID->isEmpty())
        ref.insert(u"calendarId"_s, *reminder.reminderCalendarID);
    if (reminder.reminderExternalID && !reminder.reminderExternalID->isEmpty())
        ref.insert(u"externalId"_s, *reminder.reminderExternalID);
    if (!reminder.title.isEmpty())
        ref.insert(u"titleAtSync"_s, reminder.title);
    const QString detail = proposer ? u"Proposed by "_s + *proposer + u" in Review · the reminder stays in Reminders"_s
                                    : QString();

    enum class Outcome { gone, shownAlready, appended };
    Outcome outcome = Outcome::gone;
    const bool kept = store.tryChange([&store, &outcome, taskId, ref, localId, detail](QJsonObject &tree) {
        outcome = Outcome::gone;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        const qsizetype at = RecordReferences::indexOfId(tasks, taskId);
        if (at < 0)
            return;
        QJsonObject task = tasks.at(at).toObject();
        QJsonArray refs = task.value(u"mergedRefs"_s).toArray();
        for (const QJsonValue &existing : refs) {
            if (existing.toObject().value(u"localId"_s) == QJsonValue(localId)) {
                outcome = Outcome::shownAlready;
                return;
            }
        }
        const QJsonObject before = Store::fieldSnapshot(task, {u"mergedRefs"_s});
        refs.append(ref);
        task.insert(u"mergedRefs"_s, refs);
        tasks.replace(at, task);
        data.insert(u"tasks"_s, tasks);
        const QString name = task.value(u"title"_s).toString();
        const QJsonObject undo{
            {u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId}, {u"before"_s, before}};
        store.makeAuditEntry(u"Showed "_s + quoted(name) + u" and its reminder as one"_s,
                             detail.isEmpty() ? std::nullopt : std::optional(detail), u"task"_s, taskId, undo,
                             Store::kUndoSizeLimit, true, data);
        markNewestAsAssistant(data);
        tree.insert(u"data"_s, data);
        outcome = Outcome::appended;
    });
    switch (outcome) {
    case Outcome::gone:
        return kOwnTaskGone;
    case Outcome::shownAlready:
        return kShownAsOne;
    case Outcome::appended:
        break;
    }
    if (!kept)
        return store.problem().value_or(kDidNotWork);
    return std::nullopt;
}

void recordReviewDecision(Store &store, const QString &summary, const std::optional<QString> &proposer)
{
    const std::optional<QString> detail =
        proposer ? std::optional(u"Proposed by "_s + *proposer + u" in Review"_s) : std::nullopt;
    store.change([&store, summary, detail](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        store.makeAuditEntry(summary, detail, std::nullopt, QString(), std::nullopt, Store::kUndoSizeLimit, true,
                             data);
        markNewestAsAssistant(data);
        tree.insert(u"data"_s, data);
    });
}

} // namespace vuvodozu
