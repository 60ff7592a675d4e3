#pragma once

// The file operations behind every save of user data, as one small interface
// so that saving can be made crash-safe and tested with injected faults.
//
// Every operation returns its result or a FileError carrying errno and one
// English sentence naming the file ("Could not write /x/state.json: No space
// left on device"). Nothing is thrown. The POSIX implementation keeps no
// state and may be used from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <mutex>
#include <optional>

namespace vuvodozu {

enum class FileOpKind {
    exists,
    readFile,
    createExclusive,
    write,
    syncData,
    close,
    rename,
    renameNoReplace,
    exchange,
    syncFolder,
    remove,
    makeFolder,
    listFolder,
    setPrivateMode,
};

struct FileError
{
    int code = 0;    // the errno value
    QString message; // the sentence shown to the user

    // Nothing exists at the path (ENOENT), as opposed to any other failure.
    bool isMissing() const;
    // The file system cannot do this at all (e.g. swapping on a file system
    // without it), so the caller may fall back to another way.
    bool isNotSupported() const;

    friend bool operator==(const FileError &, const FileError &) = default;
};

// The error of one operation in the words every implementation uses; the
// second path names the destination of a move or swap.
FileError fileError(FileOpKind kind, int code, const QString &path, const QString &otherPath = {});

// A file opened for writing by createExclusive; the path names it in errors.
struct OpenFile
{
    int descriptor = -1;
    QString path;
};

using FileResult = std::expected<void, FileError>;

class FileOps
{
public:
    virtual ~FileOps();

    // False only when nothing is at the path; any other failure to look is an error.
    virtual std::expected<bool, FileError> exists(const QString &path) = 0;
    // The whole file. A missing file gives an error whose isMissing() is true.
    virtual std::expected<QByteArray, FileError> readFile(const QString &path) = 0;
    // A new file, mode 0600, opened for writing; fails when anything is at the path.
    virtual std::expected<OpenFile, FileError> createExclusive(const QString &path) = 0;
    // All of the bytes, or an error: a short write is retried, never ignored.
    virtual FileResult write(const OpenFile &file, QByteArrayView bytes) = 0;
    // The file's data reaches the disk (fdatasync).
    virtual FileResult syncData(const OpenFile &file) = 0;
    // Closes the descriptor; it is released even when an error is reported.
    virtual FileResult close(const OpenFile &file) = 0;
    // Moves over whatever is at the destination, atomically.
    virtual FileResult rename(const QString &from, const QString &to) = 0;
    // Moves only when nothing is at the destination, atomically.
    virtual FileResult renameNoReplace(const QString &from, const QString &to) = 0;
    // Swaps two existing paths atomically. isNotSupported() when the file
    // system cannot; isMissing() when either path is missing.
    virtual FileResult exchange(const QString &first, const QString &second) = 0;
    // The folder's entries (renames, new and removed files) reach the disk. A
    // file system that cannot sync folders counts as done.
    virtual FileResult syncFolder(const QString &folder) = 0;
    virtual FileResult remove(const QString &path) = 0;
    // Creates the folder and any missing parents with mode 0700; an existing
    // folder is left as it is; an existing file at the path is an error.
    virtual FileResult makeFolder(const QString &path) = 0;
    // The names in the folder (not paths, no "." or ".."), in no set order.
    virtual std::expected<QStringList, FileError> listFolder(const QString &path) = 0;
    // Mode 0600: readable and writable by the owner only.
    virtual FileResult setPrivateMode(const QString &path) = 0;
};

// The real file system.
class PosixFileOps final : public FileOps
{
public:
    std::expected<bool, FileError> exists(const QString &path) override;
    std::expected<QByteArray, FileError> readFile(const QString &path) override;
    std::expected<OpenFile, FileError> createExclusive(const QString &path) override;
    FileResult write(const OpenFile &file, QByteArrayView bytes) override;
    FileResult syncData(const OpenFile &file) override;
    FileResult close(const OpenFile &file) override;
    FileResult rename(const QString &from, const QString &to) override;
    FileResult renameNoReplace(const QString &from, const QString &to) override;
    FileResult exchange(const QString &first, const QString &second) override;
    FileResult syncFolder(const QString &folder) override;
    FileResult remove(const QString &path) override;
    FileResult makeFolder(const QString &path) override;
    std::expected<QStringList, FileError> listFolder(const QString &path) override;
    FileResult setPrivateMode(const QString &path) override;
};

// The one shared instance of the real file system.
PosixFileOps &posixFileOps();

// Wraps other file operations and makes chosen calls fail with a chosen errno,
// without reaching the wrapped operations, as a failing disk would. A failing
// write first writes half of its bytes (a short write, then the error); a
// failing close still closes. Calls are counted from construction, from 1.
class FaultyFileOps final : public FileOps
{
public:
    explicit FaultyFileOps(FileOps &inner);

    // The nth call of any kind fails.
    void failCall(int n, int errorNumber);
    // The nth call of this kind fails.
    void failCall(FileOpKind kind, int n, int errorNumber);
    // Every call of this kind fails.
    void failEvery(FileOpKind kind, int errorNumber);

    // The kinds of all calls so far, in order (failed ones included).
    QList<FileOpKind> calls() const;

    std::expected<bool, FileError> exists(const QString &path) override;
    std::expected<QByteArray, FileError> readFile(const QString &path) override;
    std::expected<OpenFile, FileError> createExclusive(const QString &path) override;
    FileResult write(const OpenFile &file, QByteArrayView bytes) override;
    FileResult syncData(const OpenFile &file) override;
    FileResult close(const OpenFile &file) override;
    FileResult rename(const QString &from, const QString &to) override;
    FileResult renameNoReplace(const QString &from, const QString &to) override;
    FileResult exchange(const QString &first, const QString &second) override;
    FileResult syncFolder(const QString &folder) override;
    FileResult remove(const QString &path) override;
    FileResult makeFolder(const QString &path) override;
    std::expected<QStringList, FileError> listFolder(const QString &path) override;
    FileResult setPrivateMode(const QString &path) override;

private:
    struct Fault
    {
        std::optional<FileOpKind> kind; // none: counts every call
        int n = 0;                      // 0: every call of the kind
        int errorNumber = 0;
    };

    // Records the call and gives the errno it must fail with, or 0.
    int nextCall(FileOpKind kind);

    FileOps &m_inner;
    mutable std::mutex m_mutex;
    QList<FileOpKind> m_calls;
    QList<Fault> m_faults;
};

// The name of the temporary file of a state write: ".state.<UUID>.json",
// the UUID in upper case, new on every call.
QString stateTempFileName();

// Writes the bytes into a new file beside `path` named `tempName` (default
// stateTempFileName()): created exclusively with mode 0600, every write
// checked, data synced, closed. Gives the temporary file's path. On failure
// the temporary file is removed, unless creating it failed because something
// else already held the name.
std::expected<QString, FileError> writeTempFile(FileOps &ops, const QString &path, QByteArrayView bytes,
                                                const QString &tempName = {});

// Swaps two paths of one folder (or two folders) atomically and syncs the
// folders. When the sync fails the paths are swapped back and the sync error
// is returned, so an error means nothing changed. Not supported and missing
// paths are reported as exchange() reports them. The caller that must not
// replace a file changed by someone else swaps first, then checks what it
// swapped out, and swaps back when it was not the file it expected.
FileResult exchangeFiles(FileOps &ops, const QString &first, const QString &second);

// Writes `bytes` to `path` so that a reader sees the whole old file or the
// whole new one, never a part: a temporary file (see writeTempFile) is
// swapped with the target and the folder synced before success is reported;
// the old file is then removed. Where the target is missing or the file
// system cannot swap, the temporary file is renamed over the target instead.
// On failure the temporary file is removed and the target is left as it was;
// only when syncing the folder fails after such a rename is the new file
// already in place. Should removing the swapped-out old file fail, it stays
// under the temporary name and the write still counts as done.
FileResult writeFileAtomically(FileOps &ops, const QString &path, QByteArrayView bytes, const QString &tempName = {});

// Copies `source` into a new file at `destination` (owner-only), never
// replacing a file or following a link that is already there. A copy that
// fails half-way is removed. Answers the failure, or nothing when done.
std::optional<QString> copyToNewFile(const QString &source, const QString &destination);

} // namespace vuvodozu
