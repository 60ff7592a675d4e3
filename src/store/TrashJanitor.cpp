#include "store/TrashJanitor.h"

#include "store/Store.h"
#include "store/Trash.h"

#include <algorithm>
#include <ctime>

namespace vuvodozu {

namespace {
qint64 bootTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
} // namespace

TrashJanitor::TrashJanitor(Store *store, TrashJanitorClocks clocks, QObject *parent)
    : QObject(parent), m_store(store), m_clocks(std::move(clocks))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TrashJanitor::check);
}

qint64 TrashJanitor::continuousNow() const
{
    return m_clocks.continuousMs ? m_clocks.continuousMs() : bootTimeMs();
}

void TrashJanitor::start()
{
    m_due = continuousNow() + kFirstDelayMs;
    arm();
}

void TrashJanitor::stop()
{
    m_timer.stop();
    m_due.reset();
}

void TrashJanitor::arm()
{
    const qint64 remaining = std::max<qint64>(*m_due - continuousNow(), 0);
    m_timer.start(int(std::min<qint64>(remaining, std::max(m_clocks.recheckMs, 0))));
}

void TrashJanitor::check()
{
    if (!m_due)
        return;
    if (continuousNow() >= *m_due) {
        if (m_store && m_store->hasState()) {
            const QDateTime now = m_clocks.now ? m_clocks.now() : QDateTime::currentDateTimeUtc();
            (void)purgeExpiredTrash(now, *m_store);
        }
        m_due = continuousNow() + kIntervalMs;
    }
    arm();
}

} // namespace vuvodozu
