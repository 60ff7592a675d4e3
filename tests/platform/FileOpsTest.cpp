#include "platform/FileOps.h"
#include "support/TestSupport.h"

#include "FileTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::fileBytes;
using test::folderNames;
using test::permissions;
using test::writeFile;

class FileOpsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    PosixFileOps &ops = posixFileOps();
};

// --- errors of the real file system

struct ErrorCase
{
    const char *name;
    // Runs one operation in the folder and gives its error (none on success).
    std::function<std::optional<FileError>(FileOps &, const QString &folder)> run;
    int code;
    const char *message; // "%1" is the folder
};

template<typename T>
std::optional<FileError> errorOf(const std::expected<T, FileError> &result)
{
    if (result)
        return std::nullopt;
    return result.error();
}

TEST_F(FileOpsTest, failuresCarryErrnoAndASentenceNamingTheFile)
{
    writeFile(path(u"file"_s), "x");
    const std::vector<ErrorCase> cases = {
        {"readMissing", [](FileOps &o, const QString &d) { return errorOf(o.readFile(d + u"/nothing"_s)); }, ENOENT,
         "Could not read %1/nothing: No such file or directory"},
        {"readFolder", [](FileOps &o, const QString &d) { return errorOf(o.readFile(d)); }, EISDIR,
         "Could not read %1: Is a directory"},
        {"createOverExisting", [](FileOps &o, const QString &d) { return errorOf(o.createExclusive(d + u"/file"_s)); },
         EEXIST, "Could not create %1/file: File exists"},
        {"existsThroughAFile", [](FileOps &o, const QString &d) { return errorOf(o.exists(d + u"/file/x"_s)); },
         ENOTDIR, "Could not check %1/file/x: Not a directory"},
        {"removeMissing", [](FileOps &o, const QString &d) { return errorOf(o.remove(d + u"/nothing"_s)); }, ENOENT,
         "Could not remove %1/nothing: No such file or directory"},
        {"listMissing", [](FileOps &o, const QString &d) { return errorOf(o.listFolder(d + u"/nothing"_s)); }, ENOENT,
         "Could not list the folder %1/nothing: No such file or directory"},
        {"folderOverAFile", [](FileOps &o, const QString &d) { return errorOf(o.makeFolder(d + u"/file/sub"_s)); },
         ENOTDIR, "Could not create the folder %1/file/sub: Not a directory"},
        {"moveOntoExisting",
         [](FileOps &o, const QString &d) {
             writeFile(d + u"/other"_s, "o");
             return errorOf(o.renameNoReplace(d + u"/other"_s, d + u"/file"_s));
         },
         EEXIST, "Could not move %1/other to %1/file: File exists"},
        {"swapWithMissing",
         [](FileOps &o, const QString &d) { return errorOf(o.exchange(d + u"/file"_s, d + u"/nothing"_s)); }, ENOENT, "Could not swap %1/file with %1/nothing: No such file or directory"},
        {"restrictMissing", [](FileOps &o, const QString &d) { return errorOf(o.setPrivateMode(d + u"/nothing"_s)); },
         ENOENT, "Could not restrict access to %1/nothing: No such file or directory"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FileError> error = c.run(ops, dir.path());
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->message, QString::fromUtf8(c.message).arg(dir.path()));
        EXPECT_EQ(error->isMissing(), c.code == ENOENT);
    }
    // Failed operations changed nothing.
    EXPECT_EQ(fileBytes(path(u"file"_s)), "x");
    EXPECT_EQ(fileBytes(path(u"other"_s)), "o");
}

TEST_F(FileOpsTest, writeReportsAFullDisk)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const OpenFile full{fd, u"/dev/full"_s};
    const auto written = ops.write(full, "some bytes");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, ENOSPC);
    EXPECT_EQ(written.error().message, u"Could not write /dev/full: No space left on device"_s);
    EXPECT_TRUE(ops.close(full).has_value());
}

TEST_F(FileOpsTest, existsTellsAbsentFromPresent)
{
    writeFile(path(u"file"_s), "x");
    EXPECT_EQ(ops.exists(path(u"file"_s)), true);
    EXPECT_EQ(ops.exists(dir.path()), true);
    EXPECT_EQ(ops.exists(path(u"nothing"_s)), false);
}

TEST_F(FileOpsTest, readGivesTheWholeFile)
{
    QByteArray large(300000, 'a');
    for (qsizetype i = 0; i < large.size(); i += 997)
        large[i] = char('0' + i % 10);
    writeFile(path(u"large"_s), large);
    writeFile(path(u"empty"_s), {});
    EXPECT_EQ(ops.readFile(path(u"large"_s)), large);
    EXPECT_EQ(ops.readFile(path(u"empty"_s)), QByteArray());
}

TEST_F(FileOpsTest, newFilesAreCreatedPrivateAndWrittenWhole)
{
    const auto file = ops.createExclusive(path(u"new"_s));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(permissions(path(u"new"_s)), 0600);
    ASSERT_TRUE(ops.write(*file, "hello ").has_value());
    ASSERT_TRUE(ops.write(*file, "world").has_value());
    ASSERT_TRUE(ops.syncData(*file).has_value());
    ASSERT_TRUE(ops.close(*file).has_value());
    EXPECT_EQ(fileBytes(path(u"new"_s)), "hello world");
}

TEST_F(FileOpsTest, foldersAreMadePrivateWithTheirParents)
{
    const QString nested = path(u"a/b/c"_s);
    ASSERT_TRUE(ops.makeFolder(nested).has_value());
    EXPECT_EQ(permissions(path(u"a"_s)), 0700);
    EXPECT_EQ(permissions(nested), 0700);
    // An existing folder is fine and keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path(u"a"_s)).constData(), 0755), 0);
    EXPECT_TRUE(ops.makeFolder(path(u"a"_s)).has_value());
    EXPECT_EQ(permissions(path(u"a"_s)), 0755);
}

TEST_F(FileOpsTest, listingGivesEveryNameButDots)
{
    writeFile(path(u"state.json"_s), "{}");
    writeFile(path(u".hidden.tmp"_s), "");
    ASSERT_TRUE(ops.makeFolder(path(u"zalohy"_s)).has_value());
    auto names = ops.listFolder(dir.path());
    ASSERT_TRUE(names.has_value());
    names->sort();
    EXPECT_EQ(*names, (QStringList{u".hidden.tmp"_s, u"state.json"_s, u"zalohy"_s}));
}

TEST_F(FileOpsTest, movesAndSwaps)
{
    writeFile(path(u"a"_s), "A");
    writeFile(path(u"b"_s), "B");
    ASSERT_TRUE(ops.exchange(path(u"a"_s), path(u"b"_s)).has_value());
    EXPECT_EQ(fileBytes(path(u"a"_s)), "B");
    EXPECT_EQ(fileBytes(path(u"b"_s)), "A");

    ASSERT_TRUE(ops.renameNoReplace(path(u"a"_s), path(u"c"_s)).has_value());
    EXPECT_EQ(folderNames(dir.path()), (QStringList{u"b"_s, u"c"_s}));

    ASSERT_TRUE(ops.rename(path(u"c"_s), path(u"b"_s)).has_value());
    EXPECT_EQ(folderNames(dir.path()), QStringList{u"b"_s});
    EXPECT_EQ(fileBytes(path(u"b"_s)), "B");

    EXPECT_TRUE(ops.syncFolder(dir.path()).has_value());
    ASSERT_TRUE(ops.setPrivateMode(path(u"b"_s)).has_value());
    EXPECT_EQ(permissions(path(u"b"_s)), 0600);
}

// --- the fault-injecting wrapper

TEST_F(FileOpsTest, faultsHitTheChosenCallOnly)
{
    writeFile(path(u"file"_s), "x");
    FaultyFileOps faulty(ops);
    faulty.failCall(2, EIO);                         // the second call of any kind
    faulty.failCall(FileOpKind::readFile, 3, EACCES); // the third read

    EXPECT_TRUE(faulty.readFile(path(u"file"_s)).has_value());
    const auto second = faulty.exists(path(u"file"_s));
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), fileError(FileOpKind::exists, EIO, path(u"file"_s)));
    EXPECT_TRUE(faulty.readFile(path(u"file"_s)).has_value());
    const auto thirdRead = faulty.readFile(path(u"file"_s));
    ASSERT_FALSE(thirdRead.has_value());
    EXPECT_EQ(thirdRead.error().code, EACCES);
    EXPECT_TRUE(faulty.readFile(path(u"file"_s)).has_value());

    EXPECT_EQ(faulty.calls(), (QList<FileOpKind>{FileOpKind::readFile, FileOpKind::exists, FileOpKind::readFile,
                                                 FileOpKind::readFile, FileOpKind::readFile}));
}

TEST_F(FileOpsTest, everyCallOfAKindCanFail)
{
    FaultyFileOps faulty(ops);
    faulty.failEvery(FileOpKind::exchange, EOPNOTSUPP);
    writeFile(path(u"a"_s), "A");
    writeFile(path(u"b"_s), "B");
    for (int i = 0; i < 3; ++i) {
        const auto swapped = faulty.exchange(path(u"a"_s), path(u"b"_s));
        ASSERT_FALSE(swapped.has_value());
        EXPECT_TRUE(swapped.error().isNotSupported());
    }
    EXPECT_EQ(fileBytes(path(u"a"_s)), "A");
}

TEST_F(FileOpsTest, aFailingWriteLandsPartOfTheBytes)
{
    FaultyFileOps faulty(ops);
    faulty.failCall(FileOpKind::write, 1, ENOSPC);
    const auto file = faulty.createExclusive(path(u"new"_s));
    ASSERT_TRUE(file.has_value());
    const auto written = faulty.write(*file, "12345678");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, u"Could not write %1: No space left on device"_s.arg(path(u"new"_s)));
    ASSERT_TRUE(faulty.close(*file).has_value());
    EXPECT_EQ(fileBytes(path(u"new"_s)), "1234");
}

TEST_F(FileOpsTest, aFailingCloseStillReleasesTheDescriptor)
{
    FaultyFileOps faulty(ops);
    faulty.failCall(FileOpKind::close, 1, EIO);
    const auto file = faulty.createExclusive(path(u"new"_s));
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(faulty.close(*file).has_value());
    EXPECT_EQ(::fcntl(file->descriptor, F_GETFD), -1);
}

// --- writing a file atomically

class AtomicWrite : public FileOpsTest
{
protected:
    void SetUp() override { writeFile(target(), "old contents"); }
    QString target() const { return path(u"state.json"_s); }
};

TEST_F(AtomicWrite, replacesTheFileWithAPrivateNewOne)
{
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0644), 0);
    FaultyFileOps recorded(ops);
    ASSERT_TRUE(writeFileAtomically(recorded, target(), "new contents").has_value());
    EXPECT_EQ(fileBytes(target()), "new contents");
    EXPECT_EQ(permissions(target()), 0600);
    EXPECT_EQ(folderNames(dir.path()), QStringList{u"state.json"_s});
    // The data is on disk before the swap, and the swap before success.
    EXPECT_EQ(recorded.calls(),
              (QList<FileOpKind>{FileOpKind::createExclusive, FileOpKind::write, FileOpKind::syncData,
                                 FileOpKind::close, FileOpKind::exchange, FileOpKind::syncFolder, FileOpKind::remove}));
}

TEST_F(AtomicWrite, createsAMissingFile)
{
    const QString fresh = path(u"fresh.json"_s);
    ASSERT_TRUE(writeFileAtomically(ops, fresh, "{}").has_value());
    EXPECT_EQ(fileBytes(fresh), "{}");
    EXPECT_EQ(permissions(fresh), 0600);
    EXPECT_EQ(folderNames(dir.path()), (QStringList{u"fresh.json"_s, u"state.json"_s}));
}

TEST_F(AtomicWrite, usesTheGivenTemporaryName)
{
    FaultyFileOps faulty(ops);
    faulty.failCall(FileOpKind::syncData, 1, EIO);
    const auto written = writeFileAtomically(faulty, target(), "new", u".state-x.json.tmp"_s);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message,
              u"Could not save %1 to disk: Input/output error"_s.arg(path(u".state-x.json.tmp"_s)));
}

TEST_F(AtomicWrite, theDefaultTemporaryNameIsHiddenAndUnique)
{
    const QString first = stateTempFileName();
    const QRegularExpression form(u"^\\.state\\.[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json$"_s);
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, stateTempFileName());
}

TEST_F(AtomicWrite, aTemporaryNameTakenBySomeoneElseIsLeftAlone)
{
    writeFile(path(u".taken.tmp"_s), "theirs");
    const auto written = writeFileAtomically(ops, target(), "new", u".taken.tmp"_s);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, EEXIST);
    EXPECT_EQ(fileBytes(path(u".taken.tmp"_s)), "theirs");
    EXPECT_EQ(fileBytes(target()), "old contents");
}

struct FaultCase
{
    std::string name;
    FileOpKind step;
    int errorNumber;
    bool withoutSwap = false; // the file system cannot swap, so the file is renamed
};

class AtomicWriteFault : public AtomicWrite, public ::testing::WithParamInterface<FaultCase>
{};

TEST_P(AtomicWriteFault, leavesTheOldFileWholeAndNoTemporaryFile)
{
    const FaultCase &c = GetParam();
    FaultyFileOps faulty(ops);
    if (c.withoutSwap)
        faulty.failEvery(FileOpKind::exchange, EOPNOTSUPP);
    faulty.failCall(c.step, 1, c.errorNumber);

    const auto written = writeFileAtomically(faulty, target(), "new contents");

    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, c.errorNumber);
    EXPECT_TRUE(written.error().message.startsWith(u"Could not "_s)) << written.error().message.toStdString();
    EXPECT_EQ(fileBytes(target()), "old contents");
    EXPECT_EQ(folderNames(dir.path()), QStringList{u"state.json"_s});
}

std::vector<FaultCase> faultCases()
{
    const std::vector<std::pair<std::string, FileOpKind>> steps = {
        {"create", FileOpKind::createExclusive}, {"write", FileOpKind::write},
        {"syncData", FileOpKind::syncData},      {"close", FileOpKind::close},
        {"swap", FileOpKind::exchange},          {"syncFolder", FileOpKind::syncFolder},
    };
    std::vector<FaultCase> cases;
    for (const auto &[errnoName, errorNumber] : {std::pair{"EIO", EIO}, std::pair{"ENOSPC", ENOSPC}}) {
        for (const auto &[stepName, step] : steps)
            cases.push_back({stepName + "_" + errnoName, step, errorNumber});
        cases.push_back({"renameWithoutSwap_" + std::string(errnoName), FileOpKind::rename, errorNumber, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, AtomicWriteFault, ::testing::ValuesIn(faultCases()),
                         [](const auto &info) { return info.param.name; });

TEST_F(AtomicWrite, withoutSwapTheFileIsRenamedIntoPlace)
{
    FaultyFileOps faulty(ops);
    faulty.failEvery(FileOpKind::exchange, EOPNOTSUPP);
    ASSERT_TRUE(writeFileAtomically(faulty, target(), "new contents").has_value());
    EXPECT_EQ(fileBytes(target()), "new contents");
    EXPECT_EQ(folderNames(dir.path()), QStringList{u"state.json"_s});
    EXPECT_EQ(faulty.calls().last(2), (QList<FileOpKind>{FileOpKind::rename, FileOpKind::syncFolder}));
}

TEST_F(AtomicWrite, withoutSwapAFolderSyncFailureIsReportedAfterTheRename)
{
    // Nothing can undo a rename; the error still tells the caller the write
    // may not survive a crash.
    FaultyFileOps faulty(ops);
    faulty.failEvery(FileOpKind::exchange, EOPNOTSUPP);
    faulty.failCall(FileOpKind::syncFolder, 1, EIO);
    const auto written = writeFileAtomically(faulty, target(), "new contents");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, EIO);
    EXPECT_EQ(fileBytes(target()), "new contents");
    EXPECT_EQ(folderNames(dir.path()), QStringList{u"state.json"_s});
}

TEST_F(AtomicWrite, aReaderNeverSeesAPartOrNoFile)
{
    const QByteArray first(200000, 'a');
    const QByteArray second(150000, 'b');
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        while (!stop) {
            const auto bytes = ops.readFile(target());
            ++reads;
            if (!bytes || (*bytes != first && *bytes != second && *bytes != "old contents"))
                ++torn;
        }
    });
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(writeFileAtomically(ops, target(), i % 2 ? second : first).has_value());
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

// --- swapping

TEST_F(FileOpsTest, exchangeFilesSwapsTwoFiles)
{
    writeFile(path(u"a"_s), "A");
    writeFile(path(u"b"_s), "B");
    ASSERT_TRUE(exchangeFiles(ops, path(u"a"_s), path(u"b"_s)).has_value());
    EXPECT_EQ(fileBytes(path(u"a"_s)), "B");
    EXPECT_EQ(fileBytes(path(u"b"_s)), "A");
}

TEST_F(FileOpsTest, exchangeFilesSwapsBackWhenTheFolderCannotBeSynced)
{
    writeFile(path(u"a"_s), "A");
    writeFile(path(u"b"_s), "B");
    FaultyFileOps faulty(ops);
    faulty.failCall(FileOpKind::syncFolder, 1, EIO);
    const auto swapped = exchangeFiles(faulty, path(u"a"_s), path(u"b"_s));
    ASSERT_FALSE(swapped.has_value());
    EXPECT_EQ(swapped.error(), fileError(FileOpKind::syncFolder, EIO, dir.path()));
    EXPECT_EQ(fileBytes(path(u"a"_s)), "A");
    EXPECT_EQ(fileBytes(path(u"b"_s)), "B");
}

TEST_F(FileOpsTest, exchangeFilesWithAMissingFileChangesNothing)
{
    writeFile(path(u"a"_s), "A");
    const auto swapped = exchangeFiles(ops, path(u"a"_s), path(u"b"_s));
    ASSERT_FALSE(swapped.has_value());
    EXPECT_TRUE(swapped.error().isMissing());
    EXPECT_EQ(folderNames(dir.path()), QStringList{u"a"_s});
}

} // namespace
} // namespace vuvodozu
