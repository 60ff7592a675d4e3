#include "FolderHoverDriver.h"

#include <chrono>

namespace vuvodozu {

FolderHoverDriver::FolderHoverDriver(FoldersOpen foldersOpen, Now now, QObject *parent)
    : QObject(parent)
    , m_foldersOpen(std::move(foldersOpen))
    , m_now(now ? std::move(now) : Now([] { return std::chrono::steady_clock::now(); }))
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire a little early and so only cause another wait.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FolderHoverDriver::wake);
}

void FolderHoverDriver::enter(FolderSpring::Zone zone)
{
    m_spring.enter(zone, m_now());
    reschedule();
}

void FolderHoverDriver::leave(FolderSpring::Zone zone)
{
    m_spring.leave(zone, m_now());
    reschedule();
}

void FolderHoverDriver::wake()
{
    if (!m_pendingWait)
        return;
    m_timer.stop();
    m_pendingWait.reset();

    switch (m_spring.decide(m_now(), foldersOpen())) {
    case FolderSpring::Decision::close:
        if (m_foldersOpen.set)
            m_foldersOpen.set(false);
        break;
    case FolderSpring::Decision::open:
        if (!foldersOpen() && m_foldersOpen.set)
            m_foldersOpen.set(true);
        break;
    case FolderSpring::Decision::nothing:
        break;
    }
    reschedule();
}

void FolderHoverDriver::reschedule()
{
    m_timer.stop();
    m_pendingWait = m_spring.remaining(m_now(), foldersOpen());
    if (!m_pendingWait)
        return;
    // Round up so the wait never ends before the spring's moment.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*m_pendingWait);
    m_timer.start(wait);
}

bool FolderHoverDriver::foldersOpen() const
{
    return m_foldersOpen.get && m_foldersOpen.get();
}

} // namespace vuvodozu
