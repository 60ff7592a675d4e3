#include "store/DailyBackup.h"
#include "support/TestSupport.h"

#include "FileTestSupport.h"
#include "TestVaults.h"
#include "accounts/DataVault.h"
#include "platform/FileOps.h"
#include "platform/SerialQueue.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <cerrno>
#include <future>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::fileBytes;
using test::folderNames;
using test::permissions;
using test::utc;
using test::writeFile;

class DailyBackupTest : public ::testing::Test
{
protected:
    QString stateFile() const { return dir.filePath(u"state.json"_s); }
    QString backups() const { return dir.filePath(u"zalohy"_s); }
    QString backup(const QString &name) const { return backups() + u'/' + name; }
    DailyBackup::Clock clock()
    {
        return [this] { return now; };
    }
    // A backup as the store asks for one, at the given time.
    void backUpAt(DailyBackup &daily, const QDateTime &at, const QByteArray &bytes)
    {
        now = at;
        daily.schedule(bytes, stateFile());
        daily.drain();
    }

    QTemporaryDir dir;
    QDateTime now;
    DataVault vault;
    PosixFileOps &ops = posixFileOps();
};

TEST_F(DailyBackupTest, laterWritesOfADayReplaceItsFile)
{
    DailyBackup daily(true, ops, vault, clock());
    backUpAt(daily, utc(2026, 12, 16, 8), "first");
    backUpAt(daily, utc(2026, 12, 16, 12), "second");
    backUpAt(daily, utc(2026, 12, 16, 23, 59, 59), "third");

    EXPECT_EQ(folderNames(backups()), QStringList{u"state-2026-12-16.json"_s});
    EXPECT_EQ(fileBytes(backup(u"state-2026-12-16.json"_s)), "third");
    EXPECT_EQ(permissions(backup(u"state-2026-12-16.json"_s)), 0600);
    EXPECT_EQ(permissions(backups()), 0700);
}

TEST_F(DailyBackupTest, theDayIsTheUtcDay)
{
    // Both instants fall on 17 December in Prague, on two days in UTC.
    DailyBackup daily(true, ops, vault, clock());
    backUpAt(daily, utc(2026, 12, 16, 23, 59, 59), "late");
    backUpAt(daily, utc(2026, 12, 17, 0, 0, 1), "early");

    EXPECT_EQ(folderNames(backups()), (QStringList{u"state-2026-12-16.json"_s, u"state-2026-12-17.json"_s}));
    EXPECT_EQ(fileBytes(backup(u"state-2026-12-16.json"_s)), "late");
    EXPECT_EQ(fileBytes(backup(u"state-2026-12-17.json"_s)), "early");
}

TEST_F(DailyBackupTest, keepsTheNewestThirtyDailyFilesAndNothingElseIsPruned)
{
    ASSERT_TRUE(ops.makeFolder(backups()).has_value());
    for (int day = 1; day <= 30; ++day)
        writeFile(backup(u"state-2026-11-%1.json"_s.arg(day, 2, 10, QChar(u'0'))), "old");
    const QStringList others = {u".state-2026-11-01.json.0E0C8B8E-5B5B-4B8E-9C9B-2C2F1D1B1A1A.tmp"_s,
                                u"before-restore-1700000000.json"_s, u"labels.plist"_s,
                                u"pred-presunem-do-Vuvodozu-2026-01-01.json"_s, u"state-notes.txt"_s};
    for (const QString &name : others)
        writeFile(backup(name), "keep");

    DailyBackup daily(true, ops, vault, clock());
    backUpAt(daily, utc(2026, 12, 1, 9), "new day");

    QStringList expected = others;
    for (int day = 2; day <= 30; ++day)
        expected.append(u"state-2026-11-%1.json"_s.arg(day, 2, 10, QChar(u'0')));
    expected.append(u"state-2026-12-01.json"_s);
    expected.sort();
    EXPECT_EQ(folderNames(backups()), expected);
}

TEST_F(DailyBackupTest, aDisabledBackupTouchesNothing)
{
    DailyBackup daily(false, ops, vault, clock());
    EXPECT_FALSE(daily.isEnabled());
    backUpAt(daily, utc(2026, 12, 16, 8), "bytes");
    EXPECT_EQ(folderNames(dir.path()), QStringList());
}

TEST_F(DailyBackupTest, theFileIsSealedWhenTheVaultIsOn)
{
    const test::SealingVault sealing;
    DailyBackup daily(true, ops, sealing, clock());
    backUpAt(daily, utc(2026, 12, 16, 8), "{\"schemaVersion\": 58}");
    const QByteArray stored = fileBytes(backup(u"state-2026-12-16.json"_s));
    EXPECT_TRUE(stored.startsWith("MFVAULT1"));
    EXPECT_TRUE(stored.endsWith("{\"schemaVersion\": 58}"));
}

TEST_F(DailyBackupTest, failuresKeepTheDaysEarlierFileAndLeaveNoTemporaryFile)
{
    struct Row
    {
        const char *name;
        FileOpKind step; // ignored with a locked vault
        int errorNumber;
        bool lockedVault = false;
    };
    const std::vector<Row> rows = {
        {"diskFull", FileOpKind::write, ENOSPC},
        {"syncFails", FileOpKind::syncData, EIO},
        {"swapFails", FileOpKind::exchange, EIO},
        {"vaultLocked", FileOpKind::write, 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir local;
        const QString state = local.filePath(u"state.json"_s);
        const QString folder = local.filePath(u"zalohy"_s);
        DailyBackup first(true, ops, vault, [] { return utc(2026, 12, 16, 8); });
        first.schedule("earlier", state);
        first.drain();

        FaultyFileOps faulty(ops);
        if (!row.lockedVault)
            faulty.failCall(row.step, 1, row.errorNumber);
        const test::LockedVault locked;
        const DataVault &secondVault = row.lockedVault ? static_cast<const DataVault &>(locked) : vault;
        DailyBackup second(true, faulty, secondVault, [] { return utc(2026, 12, 16, 9); });
        second.schedule("later", state);
        second.drain();

        EXPECT_EQ(folderNames(folder), QStringList{u"state-2026-12-16.json"_s});
        EXPECT_EQ(fileBytes(folder + u"/state-2026-12-16.json"_s), "earlier");
    }
}

TEST_F(DailyBackupTest, scheduleReturnsAtOnceWithItsOwnCopyOfTheBytes)
{
    DailyBackup daily(true, ops, vault, clock());
    now = utc(2026, 12, 16, 8);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    DailyBackup::queue().async([released] { released.wait(); });

    QByteArray bytes("as written");
    daily.schedule(bytes, stateFile());
    bytes.replace("written", "edited");
    EXPECT_EQ(folderNames(dir.path()), QStringList()); // still waiting in the queue

    release.set_value();
    daily.drain();
    EXPECT_EQ(fileBytes(backup(u"state-2026-12-16.json"_s)), "as written");
}

TEST(DailyBackupName, isTheUtcDayOfTheDate)
{
    struct Row
    {
        const char *name;
        QDateTime date;
        QString file;
    };
    const std::vector<Row> rows = {
        {"utc", utc(2026, 12, 16, 12), u"state-2026-12-16.json"_s},
        {"pragueAfterMidnightIsStillTheDayBefore",
         QDateTime(QDate(2026, 12, 17), QTime(0, 30), QTimeZone("Europe/Prague")), u"state-2026-12-16.json"_s},
        {"farEastIsAlreadyTheNextDay", QDateTime(QDate(2026, 12, 17), QTime(8, 0), QTimeZone("Asia/Tokyo")),
         u"state-2026-12-16.json"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DailyBackup::dailyFileName(row.date), row.file);
    }
}

} // namespace
} // namespace vuvodozu
