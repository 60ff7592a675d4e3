#include "connections/TaskFeeds.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

QString taskGoneFromFeedSentence()
{
    return u"This task is no longer in the service's list."_s;
}

TaskFeeds &TaskFeeds::shared()
{
    static TaskFeeds feeds;
    return feeds;
}

std::optional<QString> TaskFeeds::writeBack(const QString &taskId, const TaskFeedChange &change) const
{
    if (!m_backend.writeBack)
        return taskGoneFromFeedSentence();
    return m_backend.writeBack(taskId, change);
}

void TaskFeeds::writeChange(const QString &taskId, const TaskFeedChange &change, Completion done)
{
    if (!m_backend.writeChange)
        return;
    m_backend.writeChange(taskId, change, std::move(done));
}

} // namespace vuvodozu
