#pragma once

// The stored form of a task: one element of the document's "tasks" list.

#include "model/Category.h"
#include "model/StepLink.h"
#include "model/TaskAttachment.h"
#include "model/TaskRecurrence.h"
#include "store/TaskParts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace vuvodozu {

enum class TaskStatus { todo, waiting, done, cancelled, inProgress };

// Exact match of the raw value ("in_progress" for inProgress); unknown texts
// are absent (the task reader takes them as todo).
std::optional<TaskStatus> taskStatusFromRaw(QStringView raw);
QString rawValue(TaskStatus status);
// "To Do", "Waiting", "Done", "Dropped", "In Progress".
QString label(TaskStatus status);
// Done and cancelled tasks are finished; the rest are open.
bool isClosed(TaskStatus status);

enum class Priority { low, normal, high, urgent };

inline constexpr std::array kAllPriorities{Priority::low, Priority::normal, Priority::high, Priority::urgent};

// Exact match of the raw value; unknown texts are absent (the task reader
// takes them as normal).
std::optional<Priority> priorityFromRaw(QStringView raw);
QString rawValue(Priority priority);
// "!", "!!", "!!!"; empty for normal.
QString marks(Priority priority);

struct WorkTask
{
    QString id;
    QString title;
    std::optional<QString> description;
    Category category;
    TaskStatus status = TaskStatus::todo;
    std::optional<QString> dueAt;
    std::optional<bool> hardDeadline;
    std::optional<QStringList> blockedBy;
    std::optional<QList<TaskLink>> links;
    std::optional<QString> notes;
    std::optional<QString> completedAt;
    std::optional<QString> createdAt;
    std::optional<QString> marfoldId;
    std::optional<QString> costId;
    std::optional<QString> origin;
    std::optional<QList<ItemSource>> sources;
    // Absent is not normal: readers that order tasks decide what it means.
    std::optional<Priority> priority;
    std::optional<QString> eventId;
    std::optional<QList<TaskStep>> steps;
    std::optional<QString> fromBundle;
    std::optional<QList<TaskAssignee>> assignees;
    std::optional<bool> available;
    std::optional<bool> pays;
    std::optional<TaskRecurrence> recurrence;
    std::optional<AppleRef> appleRef;
    std::optional<QString> scheduledAt;
    std::optional<qint64> scheduledMinutes;
    std::optional<bool> plannerAvailable;
    std::optional<QString> projectId;
    std::optional<QString> projectColumn;
    std::optional<QString> startAt;
    std::optional<QList<TaskAttachment>> attachments;
    std::optional<bool> requiresAttachment;
    std::optional<QStringList> acceptedTypes;
    std::optional<TaskMovedFrom> movedFrom;
    std::optional<QString> mirror;
    std::optional<QList<AppleRef>> mergedRefs;
    std::optional<bool> question;
    std::optional<QString> answer;
    std::optional<QString> answeredAt;
    std::optional<AnswerUse> answerProcessed;

    // Fails on a missing "id", "title", "category" or "status", and on a
    // wrong type in any key from "id" to "eventId" (one bad link, source or
    // blocker fails the task). "category" reads whatever it holds; an
    // unknown status is todo, an unknown priority normal. Every later key
    // is absent when unreadable. "steps", "assignees" and "attachments" keep
    // the elements that read, in order (possibly none; absent when the value
    // is not a list), and step ids are made unique within the task.
    static WorkTask fromJson(const QJsonValue &value);
    // Keys in field order; optional fields only when present, never null.
    QJsonObject toJson() const;

    bool isClosed() const;
    // Met unless "requiresAttachment" is true; then some attachment that is
    // not a web link must be of an accepted kind (any kind when none is known).
    bool hasRequiredAttachment() const;
    // The sentence refusing to finish an open task that still needs a file;
    // absent when the task is closed or has its file.
    std::optional<QString> missingAttachmentMessage() const;

    friend bool operator==(const WorkTask &, const WorkTask &) = default;
};

} // namespace vuvodozu
