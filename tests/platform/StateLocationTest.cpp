#include "model/StateLocation.h"
#include "support/TestSupport.h"

#include "FileTestSupport.h"
#include "TestVaults.h"
#include "accounts/DataVault.h"
#include "platform/FileOps.h"
#include "store/AppState.h"
#include "store/JsonDocumentWriter.h"

#include <QTemporaryDir>

#include <cerrno>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::fileBytes;
using test::folderNames;
using test::permissions;
using test::writeFile;

// Points the user's data folder somewhere else for one test.
class DataHome
{
public:
    explicit DataHome(const QByteArray &path)
        : m_saved(qgetenv("XDG_DATA_HOME")), m_wasSet(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", path);
    }
    ~DataHome()
    {
        if (m_wasSet)
            qputenv("XDG_DATA_HOME", m_saved);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray m_saved;
    bool m_wasSet;
};

TEST(StateLocation, namesTheStateFile)
{
    QTemporaryDir home;
    const DataHome dataHome(QFile::encodeName(home.path()));
    struct Row
    {
        const char *name;
        StateLocation location;
        QString stateFile;
    };
    const std::vector<Row> rows = {
        {"file", StateLocation::file(u"/data/mine.json"_s), u"/data/mine.json"_s},
        {"folder", StateLocation::folder(u"/data/Accounts/a1"_s), u"/data/Accounts/a1/state.json"_s},
        {"folderWithSlash", StateLocation::folder(u"/data/Accounts/a1/"_s), u"/data/Accounts/a1/state.json"_s},
        {"automatic", StateLocation::automatic(), home.path() + u"/Vuvodozu/state.json"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.location.stateFile(), row.stateFile);
    }
}

class PrepareFile : public ::testing::Test
{
protected:
    // Inside a folder that does not exist yet, so creating it is tested too.
    QString stateFile() const { return dir.filePath(u"Vuvodozu/state.json"_s); }
    QString dataFolder() const { return dir.filePath(u"Vuvodozu"_s); }
    QString backups() const { return dir.filePath(u"Vuvodozu/zalohy"_s); }

    void addFile(const QString &path, const QByteArray &bytes = "{}")
    {
        ASSERT_TRUE(posixFileOps().makeFolder(QFileInfo(path).path()).has_value());
        writeFile(path, bytes);
    }

    QTemporaryDir dir;
    PosixFileOps &ops = posixFileOps();
    DataVault vault;
};

TEST_F(PrepareFile, writesTheBlankDocumentForANewAccount)
{
    ASSERT_TRUE(StateLocation::prepareFile(stateFile(), ops, vault));
    EXPECT_EQ(fileBytes(stateFile()), writeJsonDocument(blankStateDocument()).value());
    EXPECT_EQ(permissions(stateFile()), 0600);
    EXPECT_EQ(permissions(dataFolder()), 0700);
    EXPECT_EQ(folderNames(dataFolder()), QStringList{u"state.json"_s});
    EXPECT_TRUE(readAppState(fileBytes(stateFile())).has_value());
}

TEST_F(PrepareFile, sealsTheBlankDocument)
{
    const test::SealingVault sealing;
    ASSERT_TRUE(StateLocation::prepareFile(stateFile(), ops, sealing));
    EXPECT_TRUE(DataVault::isSealed(fileBytes(stateFile())));
}

TEST_F(PrepareFile, leavesExistingDataAndBackupsToTheUser)
{
    struct Row
    {
        const char *name;
        QStringList files; // relative to the data folder
        bool writes;
    };
    const std::vector<Row> rows = {
        {"existingFile", {u"state.json"_s}, false},
        {"dailyBackup", {u"zalohy/state-2026-12-15.json"_s}, false},
        {"safetyCopy", {u"zalohy/before-restore-1700000000.json"_s}, false},
        {"backupInCapitals", {u"zalohy/OLD.JSON"_s}, false},
        {"onlyLabelsBesideNoBackups", {u"zalohy/labels.plist"_s}, true},
        {"emptyBackupsFolder", {u"zalohy/.keep"_s}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir local;
        const QString folder = local.filePath(u"Vuvodozu"_s);
        for (const QString &file : row.files)
            addFile(folder + u'/' + file, "kept");
        const QString state = folder + u"/state.json"_s;
        const QByteArray before = fileBytes(state);

        EXPECT_EQ(StateLocation::prepareFile(state, ops, vault), row.writes);

        if (row.writes)
            EXPECT_EQ(fileBytes(state), writeJsonDocument(blankStateDocument()).value());
        else
            EXPECT_EQ(fileBytes(state), before);
    }
}

TEST_F(PrepareFile, failuresWriteNothingAndLeaveNoTemporaryFile)
{
    struct Row
    {
        const char *name;
        FileOpKind step;
        int errorNumber;
    };
    const std::vector<Row> rows = {
        {"cannotCheckTheFile", FileOpKind::exists, EACCES},
        {"cannotReadTheBackups", FileOpKind::listFolder, EACCES},
        {"cannotMakeTheFolder", FileOpKind::makeFolder, EROFS},
        {"diskFull", FileOpKind::write, ENOSPC},
        {"syncFails", FileOpKind::syncData, EIO},
        {"someoneElseWroteItMeanwhile", FileOpKind::renameNoReplace, EEXIST},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir local;
        const QString state = local.filePath(u"state.json"_s);
        FaultyFileOps faulty(ops);
        faulty.failCall(row.step, 1, row.errorNumber);
        EXPECT_FALSE(StateLocation::prepareFile(state, faulty, vault));
        EXPECT_EQ(folderNames(local.path()), QStringList());
    }
}

TEST_F(PrepareFile, aLockedVaultWritesNothing)
{
    const test::LockedVault locked;
    EXPECT_FALSE(StateLocation::prepareFile(stateFile(), ops, locked));
    EXPECT_EQ(fileBytes(stateFile()), "<missing>");
}

TEST(StateFileProblem, listsTheNewestTenBackups)
{
    QTemporaryDir dir;
    const QString backups = dir.filePath(u"zalohy"_s);
    ASSERT_TRUE(posixFileOps().makeFolder(backups).has_value());
    const QDateTime base = test::utc(2026, 12, 1, 12);
    auto add = [&](const QString &name, int day) {
        const QString path = backups + u'/' + name;
        writeFile(path, "{}");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addDays(day), QFileDevice::FileModificationTime));
    };
    for (int day = 1; day <= 11; ++day)
        add(u"state-2026-12-%1.json"_s.arg(day, 2, 10, QChar(u'0')), day);
    add(u"before-restore-1.json"_s, 20); // newest of all
    add(u"labels.plist"_s, 30);          // not a backup
    add(u"a-same-time.json"_s, 11);      // same time as the 11th: names descend
    ASSERT_TRUE(QDir(backups).mkdir(u"folder.json"_s));

    const QString state = dir.filePath(u"state.json"_s);
    const StateFileProblem problem = StateFileProblem::forFile(state, u"The data couldn’t be read."_s);

    EXPECT_EQ(problem.path, state);
    EXPECT_EQ(problem.backupsFolder, backups);
    EXPECT_TRUE(problem.missing);
    EXPECT_EQ(problem.reason, u"The data couldn’t be read."_s);
    QStringList expected = {backups + u"/before-restore-1.json"_s, backups + u"/state-2026-12-11.json"_s,
                            backups + u"/a-same-time.json"_s};
    for (int day = 10; day >= 4; --day)
        expected.append(backups + u"/state-2026-12-%1.json"_s.arg(day, 2, 10, QChar(u'0')));
    EXPECT_EQ(problem.backups, expected);
}

TEST(StateFileProblem, anExistingFileWithoutBackups)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(u"state.json"_s);
    writeFile(state, "[]");
    const StateFileProblem problem = StateFileProblem::forFile(state, u"state.json is not a JSON object."_s);
    EXPECT_FALSE(problem.missing);
    EXPECT_EQ(problem.backups, QStringList());
}

} // namespace
} // namespace vuvodozu
