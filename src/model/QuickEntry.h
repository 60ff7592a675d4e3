#pragma once

// What the quick-entry parser makes of one typed line, and what it resolves
// project, column, person and category words against.

#include "store/WorkTask.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace vuvodozu {

// Where a new task enters the task views.
enum class TaskStage { available, todo, doing, closed };

// A planned start and, unless the plan is for the whole day, its length.
struct TaskPlan
{
    QDateTime start;
    std::optional<int> minutes; // absent: all day

    friend bool operator==(const TaskPlan &, const TaskPlan &) = default;
};

struct TaskParse
{
    QString title;
    QString description;
    QStringList steps;
    std::optional<QDate> day;       // the planned day
    std::optional<int> minute;      // minutes after the planned day's start
    std::optional<int> duration;    // planned length in minutes
    std::optional<QDate> due;       // the deadline's day
    std::optional<int> dueMinute;   // minutes after the deadline day's start
    std::optional<Priority> priority;
    std::optional<QString> place;
    std::optional<QString> projectId;
    std::optional<QString> columnId;
    std::optional<QString> personId;
    std::optional<QString> category;

    // Not trimmed: a title of spaces counts.
    bool hasTitle() const { return !title.isEmpty(); }
    // The start of the due day in the zone, plus dueMinute when given.
    std::optional<QDateTime> dueDate(const QTimeZone &zone) const;
    // The planned day: all day without a minute; else that moment for
    // `duration` minutes (30 when absent, 15 when under 16).
    std::optional<TaskPlan> plan(const QTimeZone &zone) const;

    friend bool operator==(const TaskParse &, const TaskParse &) = default;
};

struct TaskParseContext
{
    struct Named
    {
        QString id;
        QString name;
        friend bool operator==(const Named &, const Named &) = default;
    };

    struct ProjectRef
    {
        QString id;
        QString name;
        QList<Named> columns;
        QList<Named> members; // id is the member id
        friend bool operator==(const ProjectRef &, const ProjectRef &) = default;
    };

    QList<ProjectRef> projects;
    QList<Named> categories;
    std::optional<QString> homeProject;

    friend bool operator==(const TaskParseContext &, const TaskParseContext &) = default;
};

} // namespace vuvodozu
