#include "platform/PrivateTemp.h"
#include "support/TestSupport.h"

#include "FileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::fileBytes;
using test::permissions;
using test::writeFile;

TEST(PrivateTempPlaceTest, runtimeFolderWinsOverTheSharedTemporaryFolder)
{
    struct Row
    {
        const char *name;
        QString runtimeFolder;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"runtime folder", u"/run/user/1000"_s, u"/run/user/1000/Vuvodozu"_s},
        {"runtime folder with a trailing slash", u"/run/user/1000/"_s, u"/run/user/1000/Vuvodozu"_s},
        {"no runtime folder", QString(), u"/tmp/vuvodozu-1000"_s},
        {"relative runtime folder is ignored", u"run/user/1000"_s, u"/tmp/vuvodozu-1000"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const PrivateTempPlace place{.runtimeFolder = row.runtimeFolder, .systemTemp = u"/tmp"_s, .owner = 1000};
        EXPECT_EQ(place.folderPath(), row.expected);
    }
}

class PrivateTempTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    const uint me = ::getuid();
};

TEST_F(PrivateTempTest, createsTheFolderForOurUserOnlyInEitherPlace)
{
    struct Row
    {
        const char *name;
        bool runtime;
        QString expectedName;
    };
    const std::vector<Row> rows = {
        {"under the runtime folder", true, u"Vuvodozu"_s},
        {"under the shared temporary folder", false, u"vuvodozu-"_s + QString::number(::getuid())},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir base;
        const PrivateTempPlace place{.runtimeFolder = row.runtime ? base.path() : QString(),
                                     .systemTemp = base.path(),
                                     .owner = me};
        const auto folder = privateTemporaryFolder(place);
        ASSERT_TRUE(folder.has_value()) << folder.error().toStdString();
        EXPECT_EQ(*folder, base.filePath(row.expectedName));
        EXPECT_EQ(permissions(*folder), 0700);
    }
}

TEST_F(PrivateTempTest, refusesWhatIsNotOurOwnRealFolder)
{
    struct Row
    {
        const char *name;
        std::function<void(const QString &at, const QString &elsewhere)> prepare;
        uint owner; // whom the folder must belong to
        const char *refusal; // "%1" is the path
    };
    const uint someoneElse = ::getuid() + 1;
    const std::vector<Row> rows = {
        {"a link to a folder of ours",
         [](const QString &at, const QString &elsewhere) {
             ASSERT_TRUE(QDir().mkdir(elsewhere));
             ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
             ASSERT_TRUE(QFile::link(elsewhere, at));
         },
         me, "The temporary folder %1 is a link; it is not used."},
        {"a dangling link",
         [](const QString &at, const QString &elsewhere) { ASSERT_TRUE(QFile::link(elsewhere, at)); }, me,
         "The temporary folder %1 is a link; it is not used."},
        {"a file", [](const QString &at, const QString &) { writeFile(at, "x"); }, me,
         "The temporary folder %1 is not a folder; it is not used."},
        {"a folder of another user",
         [](const QString &at, const QString &) { ASSERT_TRUE(QDir().mkdir(at)); }, someoneElse,
         "The temporary folder %1 belongs to another user; it is not used."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir base;
        const QString at = base.filePath(u"vuvodozu-x"_s);
        const QString elsewhere = base.filePath(u"elsewhere"_s);
        row.prepare(at, elsewhere);
        const auto folder = preparePrivateFolder(at, row.owner);
        ASSERT_FALSE(folder.has_value());
        EXPECT_EQ(folder.error(), QString::fromUtf8(row.refusal).arg(at));
        // A link's target is never created or changed.
        EXPECT_TRUE(permissions(elsewhere) == -1 || permissions(elsewhere) == 0755);
    }
}

TEST_F(PrivateTempTest, tightensAnExistingFolderOfOursAndKeepsItsContents)
{
    const QString at = path(u"vuvodozu-x"_s);
    ASSERT_TRUE(QDir().mkdir(at));
    ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0777), 0);
    writeFile(at + u"/kept"_s, "still here");

    const auto folder = preparePrivateFolder(at, me);

    ASSERT_TRUE(folder.has_value()) << folder.error().toStdString();
    EXPECT_EQ(permissions(at), 0700);
    EXPECT_EQ(fileBytes(at + u"/kept"_s), "still here");
}

TEST_F(PrivateTempTest, aMissingParentIsReportedNotCreated)
{
    const QString at = path(u"missing/vuvodozu-x"_s);
    const auto folder = preparePrivateFolder(at, me);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), u"Could not create the temporary folder %1: No such file or directory"_s.arg(at));
    EXPECT_FALSE(QFileInfo::exists(path(u"missing"_s)));
}

TEST_F(PrivateTempTest, removingATreeRemovesLinksButNeverWhatTheyPointTo)
{
    const QString outside = path(u"outside"_s);
    ASSERT_TRUE(QDir().mkpath(outside + u"/inner"_s));
    writeFile(outside + u"/precious"_s, "keep");
    const QString tree = path(u"tree"_s);
    ASSERT_TRUE(QDir().mkpath(tree + u"/deeper"_s));
    writeFile(tree + u"/deeper/file"_s, "gone");
    ASSERT_TRUE(QFile::link(outside, tree + u"/deeper/folder-link"_s));
    ASSERT_TRUE(QFile::link(outside + u"/precious"_s, tree + u"/file-link"_s));

    EXPECT_TRUE(removeWithoutFollowingLinks(tree));

    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(fileBytes(outside + u"/precious"_s), "keep");
    EXPECT_TRUE(QFileInfo(outside + u"/inner"_s).isDir());
}

TEST_F(PrivateTempTest, removingATopLevelLinkLeavesItsTarget)
{
    const QString outside = path(u"outside"_s);
    ASSERT_TRUE(QDir().mkdir(outside));
    writeFile(outside + u"/precious"_s, "keep");
    ASSERT_TRUE(QFile::link(outside, path(u"link"_s)));

    EXPECT_TRUE(removeWithoutFollowingLinks(path(u"link"_s)));

    EXPECT_FALSE(QFileInfo(path(u"link"_s)).isSymLink());
    EXPECT_EQ(fileBytes(outside + u"/precious"_s), "keep");
}

} // namespace
} // namespace vuvodozu
