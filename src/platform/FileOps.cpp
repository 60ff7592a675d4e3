#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vuvodozu {

namespace {

// Untranslated, so the sentence is English whatever the user's locale.
QString errorText(int code)
{
    if (const char *text = strerrordesc_np(code))
        return QString::fromUtf8(text);
    return QStringLiteral("error %1").arg(code);
}

QString action(FileOpKind kind, const QString &path, const QString &otherPath)
{
    switch (kind) {
    case FileOpKind::exists:
        return QStringLiteral("check ") + path;
    case FileOpKind::readFile:
        return QStringLiteral("read ") + path;
    case FileOpKind::createExclusive:
        return QStringLiteral("create ") + path;
    case FileOpKind::write:
        return QStringLiteral("write ") + path;
    case FileOpKind::syncData:
        return QStringLiteral("save ") + path + QStringLiteral(" to disk");
    case FileOpKind::close:
        return QStringLiteral("close ") + path;
    case FileOpKind::rename:
    case FileOpKind::renameNoReplace:
        return QStringLiteral("move ") + path + QStringLiteral(" to ") + otherPath;
    case FileOpKind::exchange:
        return QStringLiteral("swap ") + path + QStringLiteral(" with ") + otherPath;
    case FileOpKind::syncFolder:
        return QStringLiteral("save the folder ") + path + QStringLiteral(" to disk");
    case FileOpKind::remove:
        return QStringLiteral("remove ") + path;
    case FileOpKind::makeFolder:
        return QStringLiteral("create the folder ") + path;
    case FileOpKind::listFolder:
        return QStringLiteral("list the folder ") + path;
    case FileOpKind::setPrivateMode:
        return QStringLiteral("restrict access to ") + path;
    }
    return path;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

std::unexpected<FileError> failure(FileOpKind kind, const QString &path, const QString &otherPath = {})
{
    return std::unexpected(fileError(kind, errno, path, otherPath));
}

bool isFolder(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool FileError::isMissing() const
{
    return code == ENOENT;
}

bool FileError::isNotSupported() const
{
    return code == EOPNOTSUPP || code == ENOSYS;
}

FileError fileError(FileOpKind kind, int code, const QString &path, const QString &otherPath)
{
    return {code,
            QStringLiteral("Could not ") + action(kind, path, otherPath) + QStringLiteral(": ") + errorText(code)};
}

FileOps::~FileOps() = default;

// --- the real file system

std::expected<bool, FileError> PosixFileOps::exists(const QString &path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    return failure(FileOpKind::exists, path);
}

std::expected<QByteArray, FileError> PosixFileOps::readFile(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(FileOpKind::readFile, path);
    QByteArray bytes;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        bytes.reserve(qsizetype(info.st_size));
    // Read until the end, not to the size seen at open: the file may grow.
    constexpr qsizetype chunk = 1 << 16;
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + chunk);
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(chunk));
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            const int code = errno;
            ::close(fd);
            return std::unexpected(fileError(FileOpKind::readFile, code, path));
        }
        bytes.resize(used + got);
        if (got == 0)
            break;
    }
    ::close(fd);
    return bytes;
}

std::expected<OpenFile, FileError> PosixFileOps::createExclusive(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(FileOpKind::createExclusive, path);
    return OpenFile{fd, path};
}

FileResult PosixFileOps::write(const OpenFile &file, QByteArrayView bytes)
{
    const char *next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.descriptor, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failure(FileOpKind::write, file.path);
        }
        if (written == 0) // would loop for ever; no regular file does this
            return std::unexpected(fileError(FileOpKind::write, EIO, file.path));
        next += written;
        left -= written;
    }
    return {};
}

FileResult PosixFileOps::syncData(const OpenFile &file)
{
    while (::fdatasync(file.descriptor) != 0) {
        if (errno != EINTR)
            return failure(FileOpKind::syncData, file.path);
    }
    return {};
}

FileResult PosixFileOps::close(const OpenFile &file)
{
    // Linux releases the descriptor even when close fails, so it is never retried.
    if (::close(file.descriptor) != 0 && errno != EINTR)
        return failure(FileOpKind::close, file.path);
    return {};
}

FileResult PosixFileOps::rename(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return failure(FileOpKind::rename, from, to);
    return {};
}

FileResult PosixFileOps::renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return failure(FileOpKind::renameNoReplace, from, to);
    // A file system without the flag: a hard link refuses an existing name too.
    if (::link(source.constData(), target.constData()) != 0)
        return failure(FileOpKind::renameNoReplace, from, to);
    ::unlink(source.constData());
    return {};
}

FileResult PosixFileOps::exchange(const QString &first, const QString &second)
{
    if (::renameat2(AT_FDCWD, native(first).constData(), AT_FDCWD, native(second).constData(), RENAME_EXCHANGE) == 0)
        return {};
    // EINVAL here means the file system lacks the flag.
    const int code = (errno == EINVAL || errno == ENOSYS) ? EOPNOTSUPP : errno;
    return std::unexpected(fileError(FileOpKind::exchange, code, first, second));
}

FileResult PosixFileOps::syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failure(FileOpKind::syncFolder, folder);
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    const int code = errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; their renames are as
    // durable as they get, and refusing would stop every save for good.
    if (result != 0 && code != EINVAL && code != EOPNOTSUPP)
        return std::unexpected(fileError(FileOpKind::syncFolder, code, folder));
    return {};
}

FileResult PosixFileOps::remove(const QString &path)
{
    if (::unlink(native(path).constData()) != 0)
        return failure(FileOpKind::remove, path);
    return {};
}

FileResult PosixFileOps::makeFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    // Create from the outermost missing folder inwards.
    QStringList missing;
    QString probe = clean;
    for (;;) {
        const QByteArray name = native(probe);
        struct stat info;
        if (::stat(name.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return std::unexpected(fileError(FileOpKind::makeFolder, ENOTDIR, probe));
            break;
        }
        if (errno != ENOENT)
            return failure(FileOpKind::makeFolder, probe);
        missing.prepend(probe);
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            break;
        probe = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        const QByteArray name = native(folder);
        // Another process may create it between the check and here.
        if (::mkdir(name.constData(), 0700) != 0 && !(errno == EEXIST && isFolder(name)))
            return failure(FileOpKind::makeFolder, folder);
    }
    return {};
}

std::expected<QStringList, FileError> PosixFileOps::listFolder(const QString &path)
{
    DIR *folder = ::opendir(native(path).constData());
    if (!folder)
        return failure(FileOpKind::listFolder, path);
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(folder);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        names.append(QFile::decodeName(name));
    }
    const int code = errno;
    ::closedir(folder);
    if (code != 0)
        return std::unexpected(fileError(FileOpKind::listFolder, code, path));
    return names;
}

FileResult PosixFileOps::setPrivateMode(const QString &path)
{
    if (::chmod(native(path).constData(), 0600) != 0)
        return failure(FileOpKind::setPrivateMode, path);
    return {};
}

PosixFileOps &posixFileOps()
{
    static PosixFileOps ops;
    return ops;
}

// --- injected faults

FaultyFileOps::FaultyFileOps(FileOps &inner) : m_inner(inner) {}

void FaultyFileOps::failCall(int n, int errorNumber)
{
    std::lock_guard lock(m_mutex);
    m_faults.append({std::nullopt, n, errorNumber});
}

void FaultyFileOps::failCall(FileOpKind kind, int n, int errorNumber)
{
    std::lock_guard lock(m_mutex);
    m_faults.append({kind, n, errorNumber});
}

void FaultyFileOps::failEvery(FileOpKind kind, int errorNumber)
{
    std::lock_guard lock(m_mutex);
    m_faults.append({kind, 0, errorNumber});
}

QList<FileOpKind> FaultyFileOps::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FaultyFileOps::nextCall(FileOpKind kind)
{
    std::lock_guard lock(m_mutex);
    m_calls.append(kind);
    const qsizetype all = m_calls.size();
    const qsizetype ofKind = m_calls.count(kind);
    for (const Fault &fault : std::as_const(m_faults)) {
        if (!fault.kind && fault.n == all)
            return fault.errorNumber;
        if (fault.kind == kind && (fault.n == 0 || fault.n == ofKind))
            return fault.errorNumber;
    }
    return 0;
}

std::expected<bool, FileError> FaultyFileOps::exists(const QString &path)
{
    if (const int code = nextCall(FileOpKind::exists))
        return std::unexpected(fileError(FileOpKind::exists, code, path));
    return m_inner.exists(path);
}

std::expected<QByteArray, FileError> FaultyFileOps::readFile(const QString &path)
{
    if (const int code = nextCall(FileOpKind::readFile))
        return std::unexpected(fileError(FileOpKind::readFile, code, path));
    return m_inner.readFile(path);
}

std::expected<OpenFile, FileError> FaultyFileOps::createExclusive(const QString &path)
{
    if (const int code = nextCall(FileOpKind::createExclusive))
        return std::unexpected(fileError(FileOpKind::createExclusive, code, path));
    return m_inner.createExclusive(path);
}

FileResult FaultyFileOps::write(const OpenFile &file, QByteArrayView bytes)
{
    if (const int code = nextCall(FileOpKind::write)) {
        // What a full disk does: part of the data lands, then the error.
        (void)m_inner.write(file, bytes.first(bytes.size() / 2));
        return std::unexpected(fileError(FileOpKind::write, code, file.path));
    }
    return m_inner.write(file, bytes);
}

FileResult FaultyFileOps::syncData(const OpenFile &file)
{
    if (const int code = nextCall(FileOpKind::syncData))
        return std::unexpected(fileError(FileOpKind::syncData, code, file.path));
    return m_inner.syncData(file);
}

FileResult FaultyFileOps::close(const OpenFile &file)
{
    if (const int code = nextCall(FileOpKind::close)) {
        (void)m_inner.close(file);
        return std::unexpected(fileError(FileOpKind::close, code, file.path));
    }
    return m_inner.close(file);
}

FileResult FaultyFileOps::rename(const QString &from, const QString &to)
{
    if (const int code = nextCall(FileOpKind::rename))
        return std::unexpected(fileError(FileOpKind::rename, code, from, to));
    return m_inner.rename(from, to);
}

FileResult FaultyFileOps::renameNoReplace(const QString &from, const QString &to)
{
    if (const int code = nextCall(FileOpKind::renameNoReplace))
        return std::unexpected(fileError(FileOpKind::renameNoReplace, code, from, to));
    return m_inner.renameNoReplace(from, to);
}

FileResult FaultyFileOps::exchange(const QString &first, const QString &second)
{
    if (const int code = nextCall(FileOpKind::exchange))
        return std::unexpected(fileError(FileOpKind::exchange, code, first, second));
    return m_inner.exchange(first, second);
}

FileResult FaultyFileOps::syncFolder(const QString &folder)
{
    if (const int code = nextCall(FileOpKind::syncFolder))
        return std::unexpected(fileError(FileOpKind::syncFolder, code, folder));
    return m_inner.syncFolder(folder);
}

FileResult FaultyFileOps::remove(const QString &path)
{
    if (const int code = nextCall(FileOpKind::remove))
        return std::unexpected(fileError(FileOpKind::remove, code, path));
    return m_inner.remove(path);
}

FileResult FaultyFileOps::makeFolder(const QString &path)
{
    if (const int code = nextCall(FileOpKind::makeFolder))
        return std::unexpected(fileError(FileOpKind::makeFolder, code, path));
    return m_inner.makeFolder(path);
}

std::expected<QStringList, FileError> FaultyFileOps::listFolder(const QString &path)
{
    if (const int code = nextCall(FileOpKind::listFolder))
        return std::unexpected(fileError(FileOpKind::listFolder, code, path));
    return m_inner.listFolder(path);
}

FileResult FaultyFileOps::setPrivateMode(const QString &path)
{
    if (const int code = nextCall(FileOpKind::setPrivateMode))
        return std::unexpected(fileError(FileOpKind::setPrivateMode, code, path));
    return m_inner.setPrivateMode(path);
}

// --- safe writing

QString stateTempFileName()
{
    return QStringLiteral(".state.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".json");
}

std::expected<QString, FileError> writeTempFile(FileOps &ops, const QString &path, QByteArrayView bytes,
                                                const QString &tempName)
{
    const QString temp = QFileInfo(path).path() + u'/' + (tempName.isEmpty() ? stateTempFileName() : tempName);
    auto file = ops.createExclusive(temp);
    if (!file)
        return std::unexpected(file.error()); // the name is not ours to remove
    auto fail = [&](const FileError &error, bool closed) -> std::expected<QString, FileError> {
        if (!closed)
            (void)ops.close(*file);
        (void)ops.remove(temp);
        return std::unexpected(error);
    };
    if (auto written = ops.write(*file, bytes); !written)
        return fail(written.error(), false);
    // Never let a file whose data may not be on disk replace anything.
    if (auto synced = ops.syncData(*file); !synced)
        return fail(synced.error(), false);
    if (auto closed = ops.close(*file); !closed)
        return fail(closed.error(), true);
    return temp;
}

FileResult exchangeFiles(FileOps &ops, const QString &first, const QString &second)
{
    if (auto swapped = ops.exchange(first, second); !swapped)
        return swapped;
    const QString firstFolder = QFileInfo(first).path();
    const QString secondFolder = QFileInfo(second).path();
    auto synced = ops.syncFolder(firstFolder);
    if (synced && secondFolder != firstFolder)
        synced = ops.syncFolder(secondFolder);
    if (!synced) {
        // An error must mean nothing changed: put both back.
        (void)ops.exchange(first, second);
        return synced;
    }
    return {};
}

FileResult writeFileAtomically(FileOps &ops, const QString &path, QByteArrayView bytes, const QString &tempName)
{
    const auto temp = writeTempFile(ops, path, bytes, tempName);
    if (!temp)
        return std::unexpected(temp.error());

    // Swapping keeps the old file until the new one is durable, so a failed
    // folder sync can still be undone.
    const auto swapped = exchangeFiles(ops, *temp, path);
    if (swapped) {
        (void)ops.remove(*temp); // the old file now
        return {};
    }
    if (!swapped.error().isMissing() && !swapped.error().isNotSupported()) {
        (void)ops.remove(*temp);
        return swapped;
    }

    if (auto moved = ops.rename(*temp, path); !moved) {
        (void)ops.remove(*temp);
        return moved;
    }
    return ops.syncFolder(QFileInfo(path).path());
}

std::optional<QString> copyToNewFile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QFile out(destination);
    // NewOnly never replaces a file or follows a link someone put there.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (in.error() != QFile::NoError || out.write(chunk) != chunk.size()) {
            const QString reason = in.error() != QFile::NoError ? in.errorString() : out.errorString();
            out.remove();
            return reason;
        }
    }
    if (!out.flush()) {
        const QString reason = out.errorString();
        out.remove();
        return reason;
    }
    return std::nullopt;
}

} // namespace vuvodozu
