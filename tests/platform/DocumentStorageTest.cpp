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

namespace vuvodozu {
namespace {

TEST(DocumentStorageFolderName, cleansLabelsToOneFolderName)
{
    struct Row
    {
        const char *name;
        QString label;
        QString expected;
    };
    const QList<Row> rows{
        {"slashBackslashAndTab", u"a/b\\c\td"_s, u"a_b_cd"_s},
        {"controlsAndDeleteGo", u"Ho\u0007me\u007f\n"_s, u"Home"_s},
        {"leadingDotsGo", u"..Taxes"_s, u"Taxes"_s},
        {"dotBehindSpaceStays", u" .Taxes"_s, u".Taxes"_s},
        {"dotsThenSpacesOnlyIsEmpty", u"..  \t"_s, u""_s},
        {"dotAloneBehindSpaceIsEmpty", u". . "_s, u""_s},
        // Only the dots at the very start go; trimming comes after.
        {"dotsBehindTheFirstSpaceStay", u". . ."_s, u". ."_s},
        {"parentFolderBehindSpaceIsEmpty", u" .."_s, u""_s},
        {"currentFolderBehindSpaceIsEmpty", u"\t ."_s, u""_s},
        {"climbingBecomesOneName", u"../../etc"_s, u"_.._etc"_s},
        {"cutAt120Units", QString(130, u'x'), QString(120, u'x')},
        {"halfAnEmojiBecomesReplacement", QString(119, u'x') + u"\U0001F600"_s,
         QString(119, u'x') + QChar(QChar::ReplacementCharacter)},
        {"wholeEmojiKept", QString(118, u'x') + u"\U0001F600y"_s, QString(118, u'x') + u"\U0001F600"_s},
        // 100 three-byte characters are 300 bytes: 85 of them fit in 255.
        {"wideCharactersCutAt255Bytes", QString(100, QChar(0x65E5)), QString(85, QChar(0x65E5))},
        {"byteCutEndsBetweenCharacters", u"a"_s + QString(100, QChar(0x65E5)), u"a"_s + QString(84, QChar(0x65E5))},
        // 80 wide characters are 240 bytes; three four-byte emoji fit after them.
        {"emojiNotSplitByTheByteCut", QString(80, QChar(0x65E5)) + u"\U0001F600"_s.repeated(10),
         QString(80, QChar(0x65E5)) + u"\U0001F600"_s.repeated(3)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = DocumentStorage::folderName(row.label);
        EXPECT_EQ(name, row.expected);
        EXPECT_LE(name.toUtf8().size(), 255);
    }
}

TEST(DocumentStorageFolderName, sameNameIgnoresCaseCompositionAndCleaning)
{
    EXPECT_TRUE(DocumentStorage::sameFolderName(u"Taxes"_s, u"taxes"_s));
    EXPECT_TRUE(DocumentStorage::sameFolderName(u"Cafe\u0301"_s, u"CAFÉ"_s));
    EXPECT_TRUE(DocumentStorage::sameFolderName(u".Taxes "_s, u"Taxes"_s));
    EXPECT_FALSE(DocumentStorage::sameFolderName(u"Taxes"_s, u"Tax"_s));
}

class RenameFolderTest : public ::testing::Test
{
protected:
    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.filePath(u"Home"_s); }
    void makeFolder(const QString &name) { ASSERT_TRUE(QDir(home()).mkpath(name)); }
    QStringList entries() const
    {
        return QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    std::expected<std::optional<QString>, DocumentStorage::Failure> rename(const QString &from, const QString &to)
    {
        return DocumentStorage::renameFolder(u"Home"_s, from, to, root());
    }

    QTemporaryDir m_dir;
};

TEST_F(RenameFolderTest, movesTheFolderToTheCleanedName)
{
    struct Row
    {
        const char *name;
        QString from;
        QString to;
        QString landsAs;
    };
    const QList<Row> rows{
        {"plainRename", u"Taxes"_s, u"Bills"_s, u"Bills"_s},
        {"caseOnlyGoesThroughSpareName", u"Taxes"_s, u"taxes"_s, u"taxes"_s},
        {"cleanedTarget", u"Taxes"_s, u"2024/25"_s, u"2024_25"_s},
        {"ownNameUnchanged", u"Taxes"_s, u"Taxes"_s, u"Taxes"_s},
        {"longWideNameFitsOnDisk", u"Taxes"_s, QString(120, QChar(0x65E5)), QString(85, QChar(0x65E5))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(home()).removeRecursively();
        makeFolder(row.from);
        QFile marker(home() + u'/' + row.from + u"/note.txt"_s);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();

        const auto renamed = rename(row.from, row.to);
        ASSERT_TRUE(renamed.has_value());
        EXPECT_EQ(*renamed, std::optional(home() + u'/' + row.landsAs));
        EXPECT_EQ(entries(), QStringList{row.landsAs});
        EXPECT_TRUE(QFile::exists(home() + u'/' + row.landsAs + u"/note.txt"_s));
    }
}

TEST_F(RenameFolderTest, refusesWithoutTouchingAnything)
{
    struct Row
    {
        const char *name;
        QString sibling;
        QString to;
        DocumentStorage::Failure expected;
    };
    using Kind = DocumentStorage::Failure::Kind;
    const QList<Row> rows{
        {"emptyName", {}, u". . "_s, {Kind::badName, {}, {}}},
        {"parentFolderName", {}, u" .."_s, {Kind::badName, {}, {}}},
        {"siblingDiffersInCase", u"b"_s, u"B"_s, {Kind::collision, u"B"_s, {}}},
        {"hiddenSiblingBlocksName", u".Taxes"_s, u"Taxes"_s, {Kind::collision, u"Taxes"_s, {}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(home()).removeRecursively();
        makeFolder(u"A"_s);
        if (!row.sibling.isEmpty())
            makeFolder(row.sibling);
        const QStringList before = entries();
        const auto renamed = rename(u"A"_s, row.to);
        ASSERT_FALSE(renamed.has_value());
        EXPECT_EQ(renamed.error(), row.expected);
        EXPECT_EQ(entries(), before);
    }
    EXPECT_EQ(DocumentStorage::Failure({Kind::badName, {}, {}}).description(),
              u"That name cannot be a folder name."_s);
}

TEST_F(RenameFolderTest, folderNeverMadeOnDiskIsNothingToRename)
{
    const auto renamed = rename(u"Receipts"_s, u"Bills"_s);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(*renamed, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(home()));
}

TEST_F(RenameFolderTest, existingFolderFindsOnlyFoldersInsideTheRoot)
{
    makeFolder(u"Taxes"_s);
    makeFolder(u"Cafe\u0301"_s);
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(outside.path()).mkpath(u"Secret"_s));
    ASSERT_TRUE(QFile::link(outside.filePath(u"Secret"_s), home() + u"/Linked"_s));
    struct Row
    {
        const char *name;
        QString parent;
        QString folder;
        std::optional<QString> expected;
    };
    const QList<Row> rows{
        {"exactName", u"Home"_s, u"Taxes"_s, home() + u"/Taxes"_s},
        {"composedNameMatches", u"Home"_s, u"Café"_s, home() + u"/Cafe\u0301"_s},
        {"otherCaseIsNotTheFolder", u"Home"_s, u"taxes"_s, std::nullopt},
        {"missingFolder", u"Home"_s, u"Bills"_s, std::nullopt},
        {"climbingNameIsCleaned", u".."_s, u"Home"_s, std::nullopt},
        {"emptyComponent", u"Home"_s, u" "_s, std::nullopt},
        {"linkLeadingOutside", u"Home"_s, u"Linked"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DocumentFiles::existingFolder(row.parent, row.folder, root()), row.expected);
    }
}

class DocumentFilesTest : public ::testing::Test
{
protected:
    QString source(const QString &name)
    {
        const QString path = m_sources.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        return path;
    }
    QString folder() const { return m_root.filePath(u"Home/Passport"_s); }
    QStringList names() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_root;
    QTemporaryDir m_sources;
};

TEST_F(DocumentFilesTest, copiesGetFreeNamesAndNothingIsOverwritten)
{
    const QString scan = source(u"scan.pdf"_s);
    const QString notes = source(u"notes"_s);
    const QString dotted = source(u".hidden"_s);
    const auto first = DocumentStorage::addFiles({scan, notes, dotted}, u"Passport"_s, u"Home"_s, m_root.path());
    const auto second = DocumentStorage::addFiles({scan, notes, dotted, scan}, u"Passport"_s, u"Home"_s,
                                                  m_root.path());
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, (QStringList{folder() + u"/scan.pdf"_s, folder() + u"/notes"_s, folder() + u"/.hidden"_s}));
    EXPECT_EQ(*second, (QStringList{folder() + u"/scan 2.pdf"_s, folder() + u"/notes 2"_s,
                                    folder() + u"/.hidden 2"_s, folder() + u"/scan 3.pdf"_s}));
    QFile copy(folder() + u"/scan 3.pdf"_s);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("scan.pdf"));
}

TEST_F(DocumentFilesTest, failuresStopTheCopying)
{
    const QString scan = source(u"scan.pdf"_s);
    const auto missing = DocumentStorage::addFiles({scan, m_sources.filePath(u"gone.pdf"_s), scan}, u"Passport"_s,
                                                   u"Home"_s, m_root.path());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, DocumentStorage::Failure::Kind::fileSystem);
    EXPECT_FALSE(missing.error().description().isEmpty());
    EXPECT_EQ(names(), QStringList{u"scan.pdf"_s}); // the copy before the failure stays

    // A label with no folder-name form never puts files into the root.
    const auto unnamed = DocumentStorage::addFiles({scan}, u" .. "_s, u"Home"_s, m_root.path());
    ASSERT_FALSE(unnamed.has_value());
    EXPECT_EQ(unnamed.error().kind, DocumentStorage::Failure::Kind::badName);
    EXPECT_EQ(QDir(m_root.path()).entryList(QDir::Files), QStringList());
}

TEST_F(DocumentFilesTest, documentFolderPrefersTheFolderOnDisk)
{
    ASSERT_TRUE(QDir(m_root.path()).mkpath(u"Home/Cafe\u0301"_s));
    EXPECT_EQ(DocumentStorage::documentFolder(u"Home"_s, u"Café"_s, m_root.path()),
              std::optional(m_root.filePath(u"Home/Cafe\u0301"_s)));
    EXPECT_EQ(DocumentStorage::documentFolder(u"Home"_s, u"a/b"_s, m_root.path()),
              std::optional(m_root.filePath(u"Home/a_b"_s)));
    EXPECT_EQ(DocumentStorage::documentFolder(u"..."_s, u"Visa"_s, m_root.path()), std::nullopt);
}

TEST_F(DocumentFilesTest, aFileThatIsNotThereCannotGoToTheTrash)
{
    const auto trashed = DocumentStorage::trashFile(m_sources.filePath(u"gone.pdf"_s));
    ASSERT_FALSE(trashed.has_value());
    EXPECT_EQ(trashed.error().kind, DocumentStorage::Failure::Kind::fileSystem);
}

} // namespace
} // namespace vuvodozu
