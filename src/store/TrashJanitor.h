#pragma once

// Removes expired Trash items while an account is open: first 20 seconds
// after start, then every 6 hours. Time the machine spends suspended counts
// towards the wait, so a laptop that sleeps for days still cleans up soon
// after it wakes.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

struct TrashJanitorClocks
{
    // Milliseconds on a clock that keeps counting during suspend; the
    // boot-time clock when empty.
    std::function<qint64()> continuousMs;
    // The wall clock handed to the clean-up; the system clock when empty.
    std::function<QDateTime()> now;
    // How often the due time is looked at again while waiting. The timer
    // itself stops during suspend, so it must not sleep the whole wait.
    int recheckMs = 60'000;
};

class TrashJanitor : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kFirstDelayMs = 20'000;
    static constexpr qint64 kIntervalMs = 6 * 60 * 60 * 1000;

    // Not running until start(). Holds the store weakly: a closed account's
    // store goes away and the janitor then does nothing.
    explicit TrashJanitor(Store *store, TrashJanitorClocks clocks = {}, QObject *parent = nullptr);

    // (Re)starts with a fresh first wait.
    void start();
    void stop();
    bool isRunning() const { return m_due.has_value(); }

private:
    void check();
    void arm();
    qint64 continuousNow() const;

    QPointer<Store> m_store;
    TrashJanitorClocks m_clocks;
    QTimer m_timer;
    std::optional<qint64> m_due;
};

} // namespace vuvodozu
