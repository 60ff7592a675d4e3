#include "platform/PrivateTemp.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vuvodozu {

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Removes the entry `name` of the open folder `folder`; links are removed
// as links, folders are opened with O_NOFOLLOW so a link swapped in between
// the check and the opening is refused instead of followed.
bool removeAt(int folder, const char *name)
{
    struct stat info;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;

    const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    DIR *listing = ::fdopendir(inner);
    if (!listing) {
        ::close(inner);
        return false;
    }
    bool allGone = true;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (!removeAt(::dirfd(listing), entry->d_name))
            allGone = false;
    }
    ::closedir(listing);
    if (!allGone)
        return false;
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

} // namespace

PrivateTempPlace PrivateTempPlace::current()
{
    PrivateTempPlace place;
    place.runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    place.systemTemp = QDir::tempPath();
    place.owner = ::getuid();
    return place;
}

QString PrivateTempPlace::folderPath() const
{
    // A relative runtime folder is invalid by the base-directory rules and is ignored.
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder))
        return QDir::cleanPath(runtimeFolder) + QStringLiteral("/Vuvodozu");
    return QDir::cleanPath(systemTemp) + QStringLiteral("/vuvodozu-") + QString::number(owner);
}

std::expected<QString, QString> preparePrivateFolder(const QString &path, uint owner)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(QStringLiteral("Could not create the temporary folder %1: %2").arg(path, errnoText(errno)));

    // Checks go through the opened folder, so what is checked is what is used.
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const int code = errno;
        // With O_DIRECTORY a link may answer ENOTDIR rather than ELOOP.
        struct stat link;
        if (code == ELOOP || (code == ENOTDIR && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)))
            return std::unexpected(QStringLiteral("The temporary folder %1 is a link; it is not used.").arg(path));
        if (code == ENOTDIR)
            return std::unexpected(QStringLiteral("The temporary folder %1 is not a folder; it is not used.").arg(path));
        return std::unexpected(QStringLiteral("Could not open the temporary folder %1: %2").arg(path, errnoText(code)));
    }
    struct stat info;
    if (::fstat(folder, &info) != 0) {
        const int code = errno;
        ::close(folder);
        return std::unexpected(QStringLiteral("Could not open the temporary folder %1: %2").arg(path, errnoText(code)));
    }
    if (info.st_uid != owner) {
        ::close(folder);
        return std::unexpected(
            QStringLiteral("The temporary folder %1 belongs to another user; it is not used.").arg(path));
    }
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder, 0700) != 0) {
        const int code = errno;
        ::close(folder);
        return std::unexpected(
            QStringLiteral("Could not make the temporary folder %1 private: %2").arg(path, errnoText(code)));
    }
    ::close(folder);
    return path;
}

std::expected<QString, QString> privateTemporaryFolder(const PrivateTempPlace &place)
{
    return preparePrivateFolder(place.folderPath(), place.owner);
}

bool removeWithoutFollowingLinks(const QString &path)
{
    return removeAt(AT_FDCWD, QFile::encodeName(path).constData());
}

} // namespace vuvodozu
