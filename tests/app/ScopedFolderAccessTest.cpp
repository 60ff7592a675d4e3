#include "app/ScopedFolderAccess.h"

#include "support/TestSupport.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QUrl folder(const char *path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

class ScopedFoldersTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeScopedAccessor> accessor = std::make_shared<FakeScopedAccessor>(true);
    ScopedFolders folders{accessor};
};

TEST_F(ScopedFoldersTest, OpensForTheFirstHolderAndClosesAfterTheLast)
{
    EXPECT_TRUE(folders.acquire(folder("/data/notes")));
    EXPECT_TRUE(folders.acquire(folder("/data/notes")));
    folders.release(folder("/data/notes"));
    EXPECT_EQ(accessor->log(), QStringList{u"start /data/notes"_s});

    folders.release(folder("/data/notes"));
    EXPECT_EQ(accessor->log(), (QStringList{u"start /data/notes"_s, u"stop /data/notes"_s}));
}

TEST_F(ScopedFoldersTest, SpellingsOfOneFolderShareTheirHolders)
{
    struct Row {
        std::string name;
        const char *acquired;
        const char *released;
    };
    const std::vector<Row> rows = {
        {"a parent step", "/data/tmp/../notes", "/data/notes"},
        {"a trailing slash", "/data/notes/", "/data/notes"},
        {"a doubled separator and a dot", "/data//./notes", "/data/notes"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto fake = std::make_shared<FakeScopedAccessor>(true);
        ScopedFolders registry(fake);
        ASSERT_TRUE(registry.acquire(folder(row.acquired)));
        registry.release(folder(row.released));

        // Access closes with the folder as its first holder named it.
        const QString given = QString::fromUtf8(row.acquired);
        EXPECT_EQ(fake->log(), (QStringList{u"start "_s + given, u"stop "_s + given}));
    }
}

TEST_F(ScopedFoldersTest, ReleasingAFolderNobodyHoldsDoesNothing)
{
    folders.release(folder("/data/notes"));
    EXPECT_TRUE(accessor->log().isEmpty());
}

TEST_F(ScopedFoldersTest, ExtraReleasesLeaveNoDebtBehind)
{
    ASSERT_TRUE(folders.acquire(folder("/data/notes")));
    folders.release(folder("/data/notes"));
    folders.release(folder("/data/notes"));
    folders.release(folder("/data/notes"));

    // A fresh holder opens access again, and one release closes it.
    ASSERT_TRUE(folders.acquire(folder("/data/notes")));
    folders.release(folder("/data/notes"));
    EXPECT_EQ(accessor->log(), (QStringList{u"start /data/notes"_s, u"stop /data/notes"_s, u"start /data/notes"_s,
                                            u"stop /data/notes"_s}));
}

TEST_F(ScopedFoldersTest, ARefusedStartIsCountedButNeverRetriedOrStopped)
{
    accessor->grants = false;
    EXPECT_FALSE(folders.acquire(folder("/data/notes")));
    accessor->grants = true;
    EXPECT_FALSE(folders.acquire(folder("/data/notes")));

    folders.release(folder("/data/notes"));
    folders.release(folder("/data/notes"));
    EXPECT_EQ(accessor->log(), QStringList{u"start /data/notes"_s});

    // Once every holder has gone the next acquire asks again.
    EXPECT_TRUE(folders.acquire(folder("/data/notes")));
}

TEST_F(ScopedFoldersTest, FoldersAreCountedApart)
{
    ASSERT_TRUE(folders.acquire(folder("/data/notes")));
    ASSERT_TRUE(folders.acquire(folder("/data/mail")));
    folders.release(folder("/data/mail"));

    EXPECT_EQ(accessor->log(), (QStringList{u"start /data/notes"_s, u"start /data/mail"_s, u"stop /data/mail"_s}));
}

TEST_F(ScopedFoldersTest, HoldersOnManyThreadsStayBalanced)
{
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([this] {
            for (int round = 0; round < 500; ++round) {
                (void)folders.acquire(folder("/data/notes"));
                folders.release(folder("/data/notes"));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    // Starts and stops alternate, so access never opened twice or closed early.
    const QStringList log = accessor->log();
    ASSERT_FALSE(log.isEmpty());
    for (qsizetype index = 0; index < log.size(); ++index)
        ASSERT_EQ(log[index], index % 2 == 0 ? u"start /data/notes"_s : u"stop /data/notes"_s) << "at " << index;
    EXPECT_EQ(log.size() % 2, 0);
}

TEST(LiveScopedAccessorTest, GrantsEveryFolder)
{
    ScopedFolders folders(std::make_shared<LiveScopedAccessor>());
    EXPECT_TRUE(folders.acquire(folder("/data/notes")));
    EXPECT_TRUE(folders.acquire(folder("/elsewhere")));
}

TEST(ScopedFoldersSandboxTest, FollowsTheContainerVariable)
{
    const char *name = "APP_SANDBOX_CONTAINER_ID";
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;

    struct Row {
        std::string name;
        std::optional<QByteArray> value;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"unset", std::nullopt, false},
        {"set to an id", QByteArray("cz.example"), true},
        {"set but empty", QByteArray(""), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.value)
            qputenv(name, *row.value);
        else
            qunsetenv(name);
        EXPECT_EQ(ScopedFolders::isSandboxed(), row.expected);
    }

    if (saved)
        qputenv(name, *saved);
    else
        qunsetenv(name);
}

} // namespace
} // namespace vuvodozu
