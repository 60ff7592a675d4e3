#include "ScopedFolderAccess.h"

#include <QDir>
#include <QtGlobal>

namespace vuvodozu {

namespace {

QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
}

} // namespace

bool LiveScopedAccessor::start(const QUrl &)
{
    return true;
}

void LiveScopedAccessor::stop(const QUrl &)
{
}

bool FakeScopedAccessor::start(const QUrl &url)
{
    std::lock_guard guard(m_lock);
    m_log.append(QStringLiteral("start ") + pathOf(url));
    return grants;
}

void FakeScopedAccessor::stop(const QUrl &url)
{
    std::lock_guard guard(m_lock);
    m_log.append(QStringLiteral("stop ") + pathOf(url));
}

QStringList FakeScopedAccessor::log() const
{
    std::lock_guard guard(m_lock);
    return m_log;
}

ScopedFolders::ScopedFolders(std::shared_ptr<ScopedAccessor> accessor)
    : m_accessor(std::move(accessor))
{
}

ScopedFolders &ScopedFolders::shared()
{
    static ScopedFolders registry(std::make_shared<LiveScopedAccessor>());
    return registry;
}

QString ScopedFolders::keyOf(const QUrl &url)
{
    return QDir::cleanPath(pathOf(url));
}

bool ScopedFolders::acquire(const QUrl &url)
{
    const QString key = keyOf(url);
    // The accessor runs under the lock so a start and a stop of one folder
    // never interleave.
    std::lock_guard guard(m_lock);
    if (const auto found = m_held.find(key); found != m_held.end()) {
        ++found->second.count;
        return found->second.started;
    }
    const bool started = m_accessor && m_accessor->start(url);
    m_held.emplace(key, Held{url, 1, started});
    return started;
}

void ScopedFolders::release(const QUrl &url)
{
    const QString key = keyOf(url);
    std::lock_guard guard(m_lock);
    const auto found = m_held.find(key);
    if (found == m_held.end())
        return;
    if (--found->second.count >= 1)
        return;
    const Held last = found->second;
    m_held.erase(found);
    if (last.started && m_accessor)
        m_accessor->stop(last.url);
}

bool ScopedFolders::isSandboxed()
{
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

} // namespace vuvodozu
