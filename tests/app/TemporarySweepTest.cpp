#include "app/TemporarySweep.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;

const QDateTime kNow = test::utc(2024, 5, 1, 12);

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Sets the entry's own modification time (a link's, not its target's).
void age(const QString &path, qint64 seconds)
{
    const struct timespec at = {time_t(kNow.toSecsSinceEpoch() - seconds), 0};
    const struct timespec times[2] = {at, at};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

bool present(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

class TemporarySweepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString &name : {u"VuvodozuCloudShare"_s, u"VuvodozuFiles"_s, u"VuvodozuReport"_s, u"Other"_s,
                                    u"outside"_s})
            ASSERT_TRUE(QDir(root.path()).mkdir(name));
    }
    QString path(const QString &name) const { return root.filePath(name); }

    QTemporaryDir root;
};

TEST_F(TemporarySweepTest, removesEntriesOlderThanADayFromTheThreeFoldersOnly)
{
    struct Row
    {
        const char *name;
        QString entry;
        bool removed;
    };
    const std::vector<Row> rows = {
        {"exactly a day old stays", u"VuvodozuFiles/day"_s, false},
        {"a second older than a day goes", u"VuvodozuFiles/day-and-a-second"_s, true},
        {"a fresh share stays", u"VuvodozuCloudShare/fresh"_s, false},
        {"an old report goes", u"VuvodozuReport/old"_s, true},
        {"an old folder goes with its contents", u"VuvodozuFiles/old-folder"_s, true},
        {"an old link goes", u"VuvodozuFiles/old-link"_s, true},
        {"a fresh folder stays with its old contents", u"VuvodozuCloudShare/fresh-folder"_s, false},
        {"an old entry elsewhere stays", u"Other/old"_s, false},
    };

    writeFile(path(u"VuvodozuFiles/day"_s));
    age(path(u"VuvodozuFiles/day"_s), 86400);
    writeFile(path(u"VuvodozuFiles/day-and-a-second"_s));
    age(path(u"VuvodozuFiles/day-and-a-second"_s), 86401);
    writeFile(path(u"VuvodozuCloudShare/fresh"_s));
    age(path(u"VuvodozuCloudShare/fresh"_s), 10);
    writeFile(path(u"VuvodozuReport/old"_s));
    age(path(u"VuvodozuReport/old"_s), 200000);
    ASSERT_TRUE(QDir().mkpath(path(u"VuvodozuFiles/old-folder/inner"_s)));
    writeFile(path(u"VuvodozuFiles/old-folder/inner/file"_s));
    age(path(u"VuvodozuFiles/old-folder"_s), 90000);
    writeFile(path(u"outside/target"_s), "keep");
    ASSERT_TRUE(QFile::link(path(u"outside/target"_s), path(u"VuvodozuFiles/old-link"_s)));
    age(path(u"VuvodozuFiles/old-link"_s), 90000);
    ASSERT_TRUE(QDir().mkdir(path(u"VuvodozuCloudShare/fresh-folder"_s)));
    writeFile(path(u"VuvodozuCloudShare/fresh-folder/old"_s));
    age(path(u"VuvodozuCloudShare/fresh-folder/old"_s), 200000);
    age(path(u"VuvodozuCloudShare/fresh-folder"_s), 0);
    writeFile(path(u"Other/old"_s));
    age(path(u"Other/old"_s), 200000);

    const int removed = sweepTemporaryFolders(kNow, root.path());

    int expectedRemoved = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(present(path(row.entry)), !row.removed);
        expectedRemoved += row.removed ? 1 : 0;
    }
    EXPECT_EQ(removed, expectedRemoved);
    QFile target(path(u"outside/target"_s));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "keep");
}

TEST_F(TemporarySweepTest, aSweptFolderThatIsALinkIsNotFollowed)
{
    ASSERT_TRUE(QDir(path(u"VuvodozuFiles"_s)).removeRecursively());
    writeFile(path(u"outside/old"_s));
    age(path(u"outside/old"_s), 200000);
    ASSERT_TRUE(QFile::link(path(u"outside"_s), path(u"VuvodozuFiles"_s)));

    EXPECT_EQ(sweepTemporaryFolders(kNow, root.path()), 0);
    EXPECT_TRUE(present(path(u"outside/old"_s)));
}

TEST_F(TemporarySweepTest, onlyTheNamedFoldersAreSweptWhenAListIsGiven)
{
    writeFile(path(u"Other/old"_s));
    age(path(u"Other/old"_s), 200000);
    writeFile(path(u"VuvodozuFiles/old"_s));
    age(path(u"VuvodozuFiles/old"_s), 200000);

    EXPECT_EQ(sweepTemporaryFolders(kNow, root.path(), QStringList{u"Other"_s, u"Missing"_s}), 1);
    EXPECT_FALSE(present(path(u"Other/old"_s)));
    EXPECT_TRUE(present(path(u"VuvodozuFiles/old"_s)));
}

TEST_F(TemporarySweepTest, theBackgroundSweepRemovesOldEntriesWithoutTheCallerWaiting)
{
    writeFile(path(u"VuvodozuReport/old"_s));
    age(path(u"VuvodozuReport/old"_s), 200000);

    startTemporarySweep(kNow, root.path());
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_FALSE(present(path(u"VuvodozuReport/old"_s)));
}

} // namespace
} // namespace vuvodozu
