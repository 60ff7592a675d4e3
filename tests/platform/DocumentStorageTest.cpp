#include "platform/DocumentStorage.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

TEST(SafeFolderName, makesOneUsableFolderName)
{
    struct Row
    {
        const char *name;
        QString input;
        QString expected;
    };
    const QList<Row> rows{
        {"plainNameStays", u"Home"_s, u"Home"_s},
        {"controlsDropped", u"Ho\u0007me\u007f\n"_s, u"Home"_s},
        {"slashesBecomeUnderscores", u"a/b\\c"_s, u"a_b_c"_s},
        {"leadingDotsAfterWhiteSpace", u" ..  .hidden "_s, u"hidden"_s},
        {"dotBehindSpaceIsNoCurrentFolder", u" ."_s, u""_s},
        {"dotsBehindSpaceAreNoParentFolder", u"\t.. "_s, u""_s},
        {"dotsOnlyIsEmpty", u"..."_s, u""_s},
        {"parentFolderCannotBeNamed", u".."_s, u""_s},
        {"climbingOutStaysOneName", u"../../etc"_s, u"_.._etc"_s},
        {"whiteSpaceOnlyIsEmpty", u" \t\r\n"_s, u""_s},
        {"latinCutAt120Units", QString(130, u'x'), QString(120, u'x')},
        // 100 three-byte characters are 300 bytes: 85 of them fit in 255.
        {"wideCharactersCutAt255Bytes", QString(100, QChar(0x65E5)), QString(85, QChar(0x65E5))},
        // 61 emoji are 122 units; the cut never leaves half of one.
        {"surrogatePairsNotSplit", u"a"_s + u"\U0001F600"_s.repeated(60), u"a"_s + u"\U0001F600"_s.repeated(59)},
        // "e" and a combining accent stay together.
        {"accentsStayWithTheirLetter", u"x"_s + u"e\u0301"_s.repeated(60), u"x"_s + u"e\u0301"_s.repeated(59)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString safe = safeFolderName(row.input);
        EXPECT_EQ(safe, row.expected);
        EXPECT_LE(safe.toUtf8().size(), 255);
        EXPECT_EQ(safeFolderName(safe), safe);
    }
}

class RenameMarfoldFolderTest : public ::testing::Test
{
protected:
    QString root() const { return m_dir.filePath(u"slozky"_s); }
    void makeFolder(const QString &name) { ASSERT_TRUE(QDir(root()).mkpath(name)); }
    QStringList entries() const
    {
        return QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    std::expected<std::optional<QString>, DocumentStorage::Failure> rename(const QString &from, const QString &to,
                                                                           const QString &rootName = u"slozky"_s)
    {
        return DocumentStorage::renameMarfoldFolder(rootName, from, to, m_dir.path());
    }

    QTemporaryDir m_dir;
};

TEST_F(RenameMarfoldFolderTest, renamesInsideTheRootOnly)
{
    struct Row
    {
        const char *name;
        QString from;
        QString to;
        QString landsAs;
    };
    const QList<Row> rows{
        {"plainRename", u"Home"_s, u"House"_s, u"House"_s},
        {"letterCaseOnly", u"Home"_s, u"HOME"_s, u"HOME"_s},
        {"compositionOnly", u"Cafe\u0301"_s, u"Café"_s, u"Café"_s},
        {"climbingNameStaysInside", u"Home"_s, u"../../outside"_s, u"_.._outside"_s},
        {"absoluteNameStaysInside", u"Home"_s, u"/tmp/x"_s, u"_tmp_x"_s},
        {"sameSafeNameReportedUnchanged", u"Home"_s, u"Home\n"_s, u"Home"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(root()).removeRecursively();
        makeFolder(safeFolderName(row.from));
        QFile marker(root() + u'/' + safeFolderName(row.from) + u"/note.txt"_s);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();

        const auto renamed = rename(row.from, row.to);
        ASSERT_TRUE(renamed.has_value());
        EXPECT_EQ(*renamed, std::optional(root() + u'/' + row.landsAs));
        EXPECT_EQ(entries(), QStringList{row.landsAs});
        EXPECT_TRUE(QFile::exists(root() + u'/' + row.landsAs + u"/note.txt"_s));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"slozky"_s});
    }
}

TEST_F(RenameMarfoldFolderTest, nothingWhenThereIsNothingToRename)
{
    makeFolder(u"Home"_s);
    struct Row
    {
        const char *name;
        QString from;
        QString to;
        QString rootName;
    };
    const QList<Row> rows{
        {"noFolderOfTheOldName", u"Garden"_s, u"Yard"_s, u"slozky"_s},
        {"newNameHasNoSafeForm", u"Home"_s, u"..."_s, u"slozky"_s},
        {"rootNameClimbsOut", u"Home"_s, u"House"_s, u".."_s},
        {"rootNameIsAPath", u"Home"_s, u"House"_s, u"a/slozky"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto renamed = rename(row.from, row.to, row.rootName);
        ASSERT_TRUE(renamed.has_value());
        EXPECT_EQ(*renamed, std::nullopt);
        EXPECT_EQ(entries(), QStringList{u"Home"_s});
    }
}

TEST_F(RenameMarfoldFolderTest, anotherEntryOfTheNameIsNeverOverwritten)
{
    makeFolder(u"Home"_s);
    makeFolder(u"garden"_s);
    const auto renamed = rename(u"Home"_s, u"Garden"_s);
    ASSERT_FALSE(renamed.has_value());
    EXPECT_EQ(renamed.error().kind, DocumentStorage::Failure::Kind::collision);
    EXPECT_EQ(renamed.error().description(),
              u"A folder called “Garden” already exists next to it. Rename or move that one first."_s);
    EXPECT_EQ(entries(), (QStringList{u"Home"_s, u"garden"_s}));
}

} // namespace
} // namespace vuvodozu
