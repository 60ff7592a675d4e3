#pragma once

// What the review screen does to the items a review entry is about: files
// them into a folder, moves them to a folder or a project, marks tasks done,
// deletes tasks, moves their due day, accepts a space's folder suggestions at
// once and shows an own task and a reminder as one.
//
// Batch operations handle every item they can, skip the rest without
// stopping, and answer how many changed and the first refusal met. Each user
// action is one undo step. A change made on an AI finding leaves a change-log
// entry whose "actor" is "assistant" and "via" is "Review".
//
// Main thread only.

#include "store/WorkTask.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vuvodozu {

class Store;

enum class UnifiedKind { task, event, message, mention };

enum class UnifiedSource {
    vuvodozu,
    reminders,
    appleCalendar,
    googleCalendar,
    outlookCalendar,
    otherCalendar,
    appleMail,
    gmail,
    outlookMail,
    imap,
    slack,
    beeper,
    savedMail,
    otherMessages,
    todoist,
    notion,
    microsoftToDo,
    googleTasks,
    things,
    linear,
    jira,
    asana,
    github,
    trello,
    otherTasks
};

// The display name: "Vuvodozu", "Apple Reminders", "Google Calendar", ...
QString title(UnifiedSource source);
// Whether items of the source are tasks of an outside task service.
bool isTaskService(UnifiedSource source);

// The parts of a row of the unified item index these actions read.
struct UnifiedItem
{
    QString id;
    UnifiedKind kind = UnifiedKind::task;
    UnifiedSource source = UnifiedSource::vuvodozu;
    QString externalID; // the record's id in its source ("connected-reminders-…" for a reminder)
    QString title;
    bool done = false;
    std::optional<QString> marfoldID;
    std::optional<QString> origin;
    // Where a reminder lives in Reminders, when known.
    std::optional<QString> reminderCalendarID;
    std::optional<QString> reminderExternalID;
};

// Where "Move to" sends items: a project (id is the project id) or a folder
// (space is the folder id).
struct ReviewMoveTarget
{
    QString id;
    QString name;
    QString space;
    QString spaceName;
    bool isProject = false;
    bool suggested = false;
    bool current = false;
};

// An AI folder suggestion as "Accept All" files it.
struct ReviewFilingFinding
{
    QList<UnifiedItem> items;
    QString folderID;
    std::optional<QString> folderName;
    std::optional<QString> by; // who proposed it
};

// Reminders copies read for the items on screen, by the reminder's id.
using ReminderCopies = QHash<QString, WorkTask>;

struct ReviewBatchResult
{
    int changed = 0;
    std::optional<QString> firstRefusal;

    friend bool operator==(const ReviewBatchResult &, const ReviewBatchResult &) = default;
};

// The key of an outside task's origin, "reminders:<id there>" for
// "connected-reminders-<id there>"; none for a copy without an origin.
std::optional<QString> outsideTaskSourceKey(const WorkTask &copy);
// "task:" and the source key, or "task:" and the copy's id when it has none.
QString outsideTaskExtrasKey(const WorkTask &copy);

// Files one item into a folder by its kind and source. Nothing when filed;
// else the sentence ("That folder is gone.", "It is in that folder
// already.", "This item can’t be filed from Review." ...). With `record`, a
// successful filing also logs the decision with the proposer.
[[nodiscard]] std::optional<QString> fileReviewItem(Store &store, const UnifiedItem &item, const QString &marfoldId,
                                                    const std::optional<WorkTask> &reminderCopy,
                                                    const std::optional<QString> &proposer, bool record);

// One step "Move to". Only own tasks go into a project; an item already in
// the target folder counts as moved.
ReviewBatchResult moveReviewItems(Store &store, const QList<UnifiedItem> &items, const ReviewMoveTarget &target,
                                  const ReminderCopies &reminders);

// One step "Mark as Done" over the own tasks that may be edited and are open.
ReviewBatchResult markReviewItemsDone(Store &store, const QList<UnifiedItem> &items);

// One step "Delete Tasks" over the own tasks that may be edited; answers how
// many went.
int deleteReviewTasks(Store &store, const QList<UnifiedItem> &items);

// One step "Set Due Date": own open tasks get the day without a time; open
// reminders with a copy get a planner record that the Reminders sync writes
// later. Other items are skipped. Answers how many changed.
int setReviewItemsDue(Store &store, const QList<UnifiedItem> &items, const QDate &day,
                      const ReminderCopies &reminders, const QDateTime &now,
                      const QTimeZone &calendar = QTimeZone::systemTimeZone());

// Sets the due day to today in the calendar, then logs the decision when
// anything moved. Answers how many changed.
int moveOverdueToToday(Store &store, const QList<UnifiedItem> &items, const ReminderCopies &reminders,
                       const std::optional<QString> &proposer, const QDateTime &now,
                       const QTimeZone &calendar = QTimeZone::systemTimeZone());

// One step "Accept All": files the first item of every finding with items
// and a folder, logging each decision.
ReviewBatchResult acceptAllFindings(Store &store, const QList<ReviewFilingFinding> &findings,
                                    const ReminderCopies &reminders);

// Adds the reminder as a mirror reference to the own task, with one undoable
// change-log entry. "They are shown as one already." when the task already
// carries it.
[[nodiscard]] std::optional<QString> showAsOneWithReminder(Store &store, const QString &taskId,
                                                           const UnifiedItem &reminder,
                                                           const std::optional<QString> &proposer);

// Logs a decision taken on a finding: a plain entry with nothing to undo.
void recordReviewDecision(Store &store, const QString &summary, const std::optional<QString> &proposer);

} // namespace vuvodozu
