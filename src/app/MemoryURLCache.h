#pragma once

// No network response of the program is kept on disk. Qt's network managers
// cache nothing unless given a cache, and Qt has no cache shared between
// managers, so the program-wide rule lives in the one place managers are
// made: every manager from `makeNetworkAccessManager` has no cache at all.

#include <QtGlobal>

class QNetworkAccessManager;
class QObject;

namespace vuvodozu {

struct URLCachePolicy
{
    qint64 memoryCapacity = 0;
    qint64 diskCapacity = 0;
};

// Makes the memory-only policy (16 MiB in memory, nothing on disk) the
// program's from now on.
void installMemoryURLCache();

// The policy in force.
URLCachePolicy currentURLCachePolicy();

// A manager that follows the policy: it never writes a response to disk.
QNetworkAccessManager *makeNetworkAccessManager(QObject *parent = nullptr);

} // namespace vuvodozu
