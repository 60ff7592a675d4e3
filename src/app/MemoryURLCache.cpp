#include "app/MemoryURLCache.h"

#include <QNetworkAccessManager>

#include <mutex>

namespace vuvodozu {

namespace {

constexpr qint64 kMemoryCapacity = 16 * 1024 * 1024;

std::mutex policyLock;
URLCachePolicy policy;

} // namespace

void installMemoryURLCache()
{
    // Managers made here never had a cache, so there is nothing to drop.
    std::lock_guard guard(policyLock);
    policy = URLCachePolicy{.memoryCapacity = kMemoryCapacity, .diskCapacity = 0};
}

URLCachePolicy currentURLCachePolicy()
{
    std::lock_guard guard(policyLock);
    return policy;
}

QNetworkAccessManager *makeNetworkAccessManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // Qt has no memory-only cache shared between managers; no cache at all
    // keeps the rule that nothing reaches the disk.
    manager->setCache(nullptr);
    return manager;
}

} // namespace vuvodozu
