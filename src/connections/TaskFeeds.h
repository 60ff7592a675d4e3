#pragma once

// The tasks read from outside task services, and the road by which changes
// made in Vuvodozu go back to those services.
//
// This holds no feeds yet: every task counts as gone from its service's
// list, and nothing is sent. A backend can be installed to stand in for
// services that hold tasks. Main thread only.

#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

// One change of an outside task: done, title or due date.
struct TaskFeedChange
{
    enum class Kind { done, title, due };

    Kind kind = Kind::done;
    bool done = false;          // kind done
    QString title;              // kind title
    std::optional<QString> due; // kind due; absent clears the due date

    static TaskFeedChange markDone(bool done) { return {Kind::done, done, {}, {}}; }
    static TaskFeedChange retitle(QString title) { return {Kind::title, false, std::move(title), {}}; }
    static TaskFeedChange redate(std::optional<QString> due) { return {Kind::due, false, {}, std::move(due)}; }

    friend bool operator==(const TaskFeedChange &, const TaskFeedChange &) = default;
};

class TaskFeeds
{
public:
    // Told once the service answered a sent change: nothing when it took
    // it, else the service's reason.
    using Completion = std::function<void(const std::optional<QString> &failure)>;

    // Where changes go. Both are optional; an absent part behaves as if no
    // service held the task.
    struct Backend
    {
        std::function<std::optional<QString>(const QString &taskId, const TaskFeedChange &change)> writeBack;
        std::function<void(const QString &taskId, const TaskFeedChange &change, Completion done)> writeChange;
    };

    // The process-wide feeds, made on first use.
    static TaskFeeds &shared();

    // Nothing when the change can be sent to the task's service now, else
    // why not. Changes nothing.
    [[nodiscard]] std::optional<QString> writeBack(const QString &taskId, const TaskFeedChange &change) const;
    // Sends the change; the answer comes later through done (when given).
    // Without a service holding the task nothing is sent and done is not called.
    void writeChange(const QString &taskId, const TaskFeedChange &change, Completion done = {});

    void setBackend(Backend backend) { m_backend = std::move(backend); }
    const Backend &backend() const { return m_backend; }

private:
    Backend m_backend;
};

// "This task is no longer in the service's list."
QString taskGoneFromFeedSentence();

} // namespace vuvodozu
