#include "store/FolderLook.h"

#include "store/FinderColours.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const FolderEditOutcome &outcome, std::ostream *os)
{
    *os << "entry=" << outcome.entryId.value_or(u"-"_s).toStdString()
        << " refusal=" << outcome.refusal.value_or(u"-"_s).toStdString();
}

namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

QJsonObject withoutAudit(QJsonObject data)
{
    data.remove(u"audit"_s);
    return data;
}

// Folders "Home" (with a folder on disk holding a file) and "Garden" (none on disk).
class FolderLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{{u"vuvodozu"_s, test::parseJson(R"([
            {"id": "fold-a", "name": "Home", "category": "personal", "taskIds": [], "toolbar": ["notes"]},
            {"id": "fold-b", "name": "Garden", "category": "personal", "taskIds": []}])")}};
        m_store = test::openStoreOn(m_dir.filePath(u"acct/state.json"_s), test::documentWithData(sections),
                                    [] { return kNow; });
        ASSERT_TRUE(QDir().mkpath(root() + u"/Home"_s));
        installFolderRenameUndo(*m_store);
    }

    QString root() const { return m_dir.filePath(u"acct/slozky"_s); }
    QStringList onDisk() const { return QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject newestEntry() const { return data().value(u"audit"_s).toArray().first().toObject(); }
    QJsonObject folder(const QString &id) const { return m_store->currentRecord(u"vuvodozu", id).value_or(QJsonObject()); }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(FolderLookTest, namesAreCheckedAsFolderNames)
{
    struct Row
    {
        const char *name;
        QString proposed;
        std::optional<QString> excluded;
        std::optional<QString> problem;
    };
    const QList<Row> rows{
        {"whiteSpaceOnly", u"  \n "_s, std::nullopt, u"Give the folder a name."_s},
        {"onlyDroppedCharacters", u"..\u0007."_s, std::nullopt, u"That name cannot be a folder name."_s},
        {"otherLetterCase", u"garden"_s, u"fold-a"_s, u"Another folder is already called “Garden”."_s},
        {"nameOfAnotherFolder", u"Home"_s, u"fold-b"_s, u"Another folder is already called “Home”."_s},
        {"ownNameInOtherCase", u"HOME"_s, u"fold-a"_s, std::nullopt},
        {"freeName", u"Yard"_s, std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(marfoldNameProblem(*m_store, row.proposed, row.excluded), row.problem);
    }
}

TEST_F(FolderLookTest, slashAndCompositionCountAsTheSameFolderName)
{
    ASSERT_EQ(renameMarfold(*m_store, u"fold-b"_s, u"Cafe\u0301/Bar"_s, std::nullopt).refusal, std::nullopt);
    EXPECT_EQ(marfoldNameProblem(*m_store, u"café_bar"_s, u"fold-a"_s),
              std::optional(u"Another folder is already called “Cafe\u0301/Bar”."_s));
}

TEST_F(FolderLookTest, renameMovesTheFolderAndUndoRedoFollowOnDisk)
{
    const QJsonObject before = withoutAudit(data());
    const FolderEditOutcome outcome = renameMarfold(*m_store, u"fold-a"_s, u"  House \n"_s, std::nullopt);
    ASSERT_EQ(outcome.refusal, std::nullopt);
    ASSERT_TRUE(outcome.entryId);
    EXPECT_EQ(folder(u"fold-a"_s).value(u"name"_s), QJsonValue(u"House"_s));
    EXPECT_EQ(onDisk(), QStringList{u"House"_s});

    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Renamed folder: Home → House"_s));
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    const QString parent = QDir(m_dir.filePath(u"acct"_s)).absolutePath();
    EXPECT_EQ(undo.value(u"folderRename"_s).toObject(),
              (QJsonObject{{u"root"_s, parent}, {u"marfold"_s, u"slozky"_s}, {u"from"_s, u"House"_s},
                           {u"to"_s, u"Home"_s}}));

    ASSERT_EQ(m_store->undoAuditEntry(*outcome.entryId), std::nullopt);
    EXPECT_EQ(withoutAudit(data()), before);
    EXPECT_EQ(onDisk(), QStringList{u"Home"_s});

    const auto redone = m_store->undoHandlers().redoOrderChange(*m_store, entry.value(u"summary"_s).toString(),
                                                                EntryTarget::of(entry), undo);
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->refusal, std::nullopt);
    EXPECT_EQ(folder(u"fold-a"_s).value(u"name"_s), QJsonValue(u"House"_s));
    EXPECT_EQ(onDisk(), QStringList{u"House"_s});
    EXPECT_EQ(newestEntry().value(u"undo"_s).toObject(), undo);
}

TEST_F(FolderLookTest, renameWithoutChangeOrWithoutFolderOnDisk)
{
    EXPECT_EQ(renameMarfold(*m_store, u"fold-a"_s, u"  Home  "_s, std::nullopt), FolderEditOutcome{});
    EXPECT_TRUE(data().value(u"audit"_s).toArray().isEmpty());

    const QJsonObject before = withoutAudit(data());
    const FolderEditOutcome outcome = renameMarfold(*m_store, u"fold-b"_s, u"Yard"_s, std::nullopt);
    ASSERT_TRUE(outcome.entryId);
    EXPECT_FALSE(newestEntry().value(u"undo"_s).toObject().contains(u"folderRename"_s));
    EXPECT_EQ(onDisk(), QStringList{u"Home"_s});
    ASSERT_EQ(m_store->undoAuditEntry(*outcome.entryId), std::nullopt);
    EXPECT_EQ(withoutAudit(data()), before);
}

TEST_F(FolderLookTest, letterCaseOnlyRenameMovesTheFolderToo)
{
    ASSERT_TRUE(renameMarfold(*m_store, u"fold-a"_s, u"HOME"_s, std::nullopt).entryId);
    EXPECT_EQ(onDisk(), QStringList{u"HOME"_s});
}

TEST_F(FolderLookTest, refusedRenamesLeaveDocumentAndDiskAlone)
{
    ASSERT_TRUE(QDir().mkpath(root() + u"/yard"_s));
    struct Row
    {
        const char *name;
        QString id;
        QString newName;
        QString refusal;
        bool viewOnly = false;
    };
    const QList<Row> rows{
        {"goneFolder", u"fold-x"_s, u"Yard"_s, u"That folder is gone."_s},
        {"nameOfAnotherFolder", u"fold-a"_s, u"garden"_s, u"Another folder is already called “Garden”."_s},
        {"folderOfThatNameOnDisk", u"fold-a"_s, u"Yard"_s,
         u"A folder called “Yard” already exists next to it. Rename or move that one first."_s},
        {"viewOnlyFolder", u"fold-a"_s, u"House"_s, Store::kViewOnlyRefusal, true},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_store->setEditGate([&row](const QString &) {
            return row.viewOnly ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        EXPECT_EQ(renameMarfold(*m_store, row.id, row.newName, std::nullopt), (FolderEditOutcome{std::nullopt, row.refusal}));
        EXPECT_EQ(data(), before);
        EXPECT_EQ(onDisk(), (QStringList{u"Home"_s, u"yard"_s}));
    }
}

TEST_F(FolderLookTest, folderGetsItsNameBackWhenTheStoreKeepsNothing)
{
    m_store->close();
    const FolderEditOutcome outcome = renameMarfold(*m_store, u"fold-a"_s, u"House"_s, std::nullopt);
    EXPECT_EQ(outcome.entryId, std::nullopt);
    EXPECT_TRUE(outcome.refusal);
    EXPECT_EQ(onDisk(), QStringList{u"Home"_s});
}

TEST_F(FolderLookTest, undoUnderAnotherFoldersRootIsRefused)
{
    const FolderEditOutcome outcome = renameMarfold(*m_store, u"fold-a"_s, u"House"_s, std::nullopt);
    ASSERT_TRUE(outcome.entryId);
    // The account's folders now live elsewhere; the old root must not be touched.
    QTemporaryDir elsewhere;
    installFolderRenameUndo(*m_store, elsewhere.filePath(u"slozky"_s));
    const QJsonObject before = data();
    EXPECT_EQ(m_store->undoAuditEntry(*outcome.entryId),
              std::optional(u"That folder was renamed in another place on disk, so it can’t be renamed here."_s));
    EXPECT_EQ(data(), before);
    EXPECT_EQ(onDisk(), QStringList{u"House"_s});
}

TEST_F(FolderLookTest, lookKeysAreSetRemovedAndUndone)
{
    struct Row
    {
        const char *name;
        QString key;
        std::optional<QJsonValue> value;
        std::optional<QJsonValue> stored; // nothing: key absent afterwards
        QString summary;                  // empty: no entry is written
    };
    const QList<Row> rows{
        {"tintTakesItsFinderColour", u"tint"_s, QJsonValue(u"teal"_s), QJsonValue(u"blue"_s), u"Home: appearance"_s},
        {"tintWithoutFinderColourIsRemoved", u"tint"_s, QJsonValue(u"white"_s), std::nullopt, u""_s},
        {"sameToolbarWritesNothing", u"toolbar"_s, test::parseJson(R"(["notes"])"),
         test::parseJson(R"(["notes"])"), u""_s},
        {"toolbarRemoved", u"toolbar"_s, std::nullopt, std::nullopt, u"Home: toolbar"_s},
        {"sectionsSet", u"sections"_s, test::parseJson(R"(["tasks"])"), test::parseJson(R"(["tasks"])"),
         u"Home: content"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        const FolderEditOutcome outcome = setMarfoldLook(*m_store, u"fold-a"_s, row.key, row.value);
        EXPECT_EQ(outcome.refusal, std::nullopt);
        const QJsonValue now = folder(u"fold-a"_s).value(row.key);
        EXPECT_EQ(now, row.stored.value_or(QJsonValue(QJsonValue::Undefined)));
        if (row.summary.isEmpty()) {
            EXPECT_EQ(outcome.entryId, std::nullopt);
            EXPECT_EQ(data(), before);
            continue;
        }
        ASSERT_TRUE(outcome.entryId);
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(row.summary));
        ASSERT_EQ(m_store->undoAuditEntry(*outcome.entryId), std::nullopt);
        EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
    }
}

TEST_F(FolderLookTest, lookRefusals)
{
    const QJsonObject before = data();
    EXPECT_EQ(setMarfoldLook(*m_store, u"fold-a"_s, u"cover"_s, QJsonValue(1)).refusal,
              std::optional(u"That folder is gone."_s));
    EXPECT_EQ(setMarfoldLook(*m_store, u"fold-x"_s, u"tint"_s, QJsonValue(u"red"_s)).refusal,
              std::optional(u"That folder is gone."_s));
    m_store->setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    EXPECT_EQ(setMarfoldLook(*m_store, u"fold-a"_s, u"tint"_s, QJsonValue(u"red"_s)).refusal,
              std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(data(), before);
}

TEST(FinderColour, readsNamesAliasesAndHexColours)
{
    struct Row
    {
        const char *name;
        std::optional<QString> colour;
        std::optional<QString> finder;
    };
    const QList<Row> rows{
        {"nothing", std::nullopt, std::nullopt},
        {"blank", u"  "_s, std::nullopt},
        {"finderNameTrimmedAndLowered", u" Red "_s, u"red"_s},
        {"greySpelling", u"grey"_s, u"gray"_s},
        {"aliasTeal", u"teal"_s, u"blue"_s},
        {"aliasBrown", u"brown"_s, u"orange"_s},
        {"unknownName", u"white"_s, std::nullopt},
        {"firstPaletteWins", u"#3A90A0"_s, u"blue"_s}, // teal in the first table, cyan in the second
        {"secondPaletteAlias", u"8e44d6"_s, u"red"_s},  // pink
        {"thirdPalette", u"#b23a48"_s, u"red"_s},
        {"darkIsGray", u"#101010"_s, u"gray"_s},
        {"lowSpreadIsGray", u"#808890"_s, u"gray"_s},
        {"pureGreenByHue", u"#00ff00"_s, u"green"_s},
        {"yellowByHue", u"#ffd700"_s, u"yellow"_s},
        {"magentaLeansPurple", u"#ff00ff"_s, u"purple"_s},
        {"malformedHex", u"#12345g"_s, std::nullopt},
        {"shortHex", u"#fff"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(finderColor(row.colour), row.finder);
    }
}

} // namespace
} // namespace vuvodozu
