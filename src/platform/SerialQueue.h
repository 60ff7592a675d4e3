#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vuvodozu {

// A named serial queue: one worker thread runs the submitted work one item at
// a time, in the order it was submitted. Owners that need one queue for the
// whole process keep a function-local instance made on first use.
//
// Work that throws is caught and logged; the queue goes on with the next item.
class SerialQueue
{
public:
    // The name labels the worker thread and the log lines, e.g.
    // "cz.ozrinvosgrave.vuvodozu.state-write".
    explicit SerialQueue(QString name);
    // Runs everything already submitted, then stops the worker. Called from a
    // job of this very queue it cannot wait; the worker then finishes the
    // remaining work on its own.
    ~SerialQueue();

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &name() const;

    // Queues the work and returns at once.
    void async(std::function<void()> work);
    // Runs the work on the queue after everything submitted before it and
    // waits for it; an exception it throws reaches the caller. Called from the
    // queue itself, where waiting would never end, it logs the mistake and
    // runs the work in place.
    void sync(std::function<void()> work);
    // Waits until everything submitted before the call has run. From the
    // queue itself it logs the mistake and returns at once.
    void drain();

    // True on this queue's worker thread.
    bool isCurrent() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vuvodozu
