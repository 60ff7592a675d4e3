#include "platform/SerialQueue.h"

#include <QLoggingCategory>

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace vuvodozu {
namespace {
Q_LOGGING_CATEGORY(lcQueue, "vuvodozu.queue")
} // namespace

struct SerialQueue::State
{
    QString name;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> work;
    bool stopping = false;
    std::thread worker;
};

namespace {

// The queue whose worker runs on this thread, so sync() can refuse to wait on itself.
thread_local const SerialQueue *tCurrentQueue = nullptr;

// Linux keeps 15 bytes of a thread name; the last part of a reverse-domain
// name ("state-write") is the part that tells queues apart.
QByteArray threadName(const QString &name)
{
    return name.section(u'.', -1).toUtf8().left(15);
}

void runLogged(const QString &queueName, const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        qCCritical(lcQueue) << "work on" << queueName << "threw:" << error.what();
    } catch (...) {
        qCCritical(lcQueue) << "work on" << queueName << "threw";
    }
}

} // namespace

SerialQueue::SerialQueue(QString name) : m_state(std::make_shared<State>())
{
    m_state->name = std::move(name);
    // The worker shares the state, so it may outlive this object when the
    // queue is destroyed from one of its own jobs.
    m_state->worker = std::thread([this, state = m_state] {
        tCurrentQueue = this;
        pthread_setname_np(pthread_self(), threadName(state->name).constData());
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stopping || !state->work.empty(); });
                if (state->work.empty())
                    break; // stopping, and nothing is left to run
                next = std::move(state->work.front());
                state->work.pop_front();
            }
            runLogged(state->name, next);
        }
        tCurrentQueue = nullptr;
    });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_one();
    if (isCurrent()) {
        qCWarning(lcQueue) << m_state->name << "destroyed from its own work; the rest runs unwaited";
        tCurrentQueue = nullptr;
        m_state->worker.detach();
        return;
    }
    m_state->worker.join();
}

const QString &SerialQueue::name() const
{
    return m_state->name;
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->work.push_back(std::move(work));
    }
    m_state->wake.notify_one();
}

void SerialQueue::sync(std::function<void()> work)
{
    if (isCurrent()) {
        qCCritical(lcQueue) << "sync on" << m_state->name << "from its own work; running it in place";
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    async([&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

void SerialQueue::drain()
{
    if (isCurrent()) {
        qCCritical(lcQueue) << "drain of" << m_state->name << "from its own work; not waiting";
        return;
    }
    sync([] {});
}

bool SerialQueue::isCurrent() const
{
    return tCurrentQueue == this;
}

} // namespace vuvodozu
