#include "app/TemporarySweep.h"

#include "platform/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vuvodozu {

namespace {

// Milliseconds since the epoch of the entry's own modification time (a link's
// own, not its target's); none when it cannot be read.
std::optional<qint64> modifiedAt(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// The names inside a folder, or none when it is missing, unreadable or a link.
std::optional<QStringList> entriesOf(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    DIR *listing = ::fdopendir(descriptor);
    if (!listing) {
        ::close(descriptor);
        return std::nullopt;
    }
    QStringList names;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.append(QFile::decodeName(name));
    }
    ::closedir(listing);
    return names;
}

} // namespace

QStringList defaultSweptFolderNames()
{
    return {QStringLiteral("VuvodozuCloudShare"), QStringLiteral("VuvodozuFiles"), QStringLiteral("VuvodozuReport")};
}

int sweepTemporaryFolders(const QDateTime &now, const QString &folder, const std::optional<QStringList> &names,
                          qint64 maxAgeSeconds)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    int removed = 0;
    for (const QString &name : names.value_or(defaultSweptFolderNames())) {
        const QString swept = folder + QLatin1Char('/') + name;
        const std::optional<QStringList> entries = entriesOf(swept);
        if (!entries)
            continue;
        for (const QString &entry : *entries) {
            const QString path = swept + QLatin1Char('/') + entry;
            const qint64 age = modifiedAt(path).transform([&](qint64 at) { return nowMs - at; })
                                   .value_or(std::numeric_limits<qint64>::max());
            if (age <= maxAgeSeconds * 1000)
                continue;
            if (removeWithoutFollowingLinks(path))
                ++removed;
        }
    }
    return removed;
}

void startTemporarySweep(const QDateTime &now, const QString &folder)
{
    QThreadPool::globalInstance()->start([now, folder] {
        QThread::currentThread()->setPriority(QThread::LowPriority);
        sweepTemporaryFolders(now, folder);
        QThread::currentThread()->setPriority(QThread::NormalPriority);
    });
}

} // namespace vuvodozu
