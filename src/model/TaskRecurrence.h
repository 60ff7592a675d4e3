#pragma once

// The repeat rule of a task.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct TaskRecurrence
{
    // "daily", "weekly", "monthly" or "yearly".
    QString period;
    std::optional<qint64> interval;
    std::optional<QString> endsAt;
    std::optional<QStringList> done;

    // Fails only when the value is not an object. A missing, non-text or
    // unknown "period" reads as "monthly"; the other keys are absent when
    // missing or of the wrong type.
    static TaskRecurrence fromJson(const QJsonValue &value);
    // "period" always, the others only when present.
    QJsonObject toJson() const;

    friend bool operator==(const TaskRecurrence &, const TaskRecurrence &) = default;
};

} // namespace vuvodozu
