#include "store/ColourMigration.h"
#include "store/ShellUndo.h"

#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const AppleColourChange &change, std::ostream *os)
{
    *os << "{folders " << change.vuvodozu << ", categories " << change.categories << ", tools " << change.tools
        << ", plate " << change.plate << ", allFolders " << change.allFolders << "}";
}

namespace {

using Decision = Store::UndoDecision;

QJsonObject folder(const QString &id, const std::optional<QString> &tint)
{
    QJsonObject record{{u"id"_s, id}, {u"name"_s, u"Home"_s}, {u"category"_s, u"personal"_s}, {u"taskIds"_s, QJsonArray()}};
    if (tint)
        record.insert(u"tint"_s, *tint);
    return record;
}

// A store over its own state file, with a clock stopped at a known instant.
class ColourMigrationTest : public ::testing::Test
{
public:
    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7); }

    std::unique_ptr<Store> openStore(const QJsonArray &folders, const QJsonObject &settings)
    {
        QJsonObject tree = test::documentWithData({{u"vuvodozu"_s, folders}});
        tree.insert(u"settings"_s, settings);
        auto store = test::openStoreOn(m_dir.filePath(QString::number(++m_stores) + u"/state.json"_s), tree, &clock);
        installColourMigrationUndo(*store);
        return store;
    }

    // Folders with old palette colours in every place, and settings to match.
    std::unique_ptr<Store> openMigratedStore()
    {
        auto store = openStore(QJsonArray{folder(u"mf-a"_s, u" #3A90A0"_s), folder(u"mf-b"_s, u"#123456"_s)},
                               kOldSettings);
        EXPECT_EQ(migrateToAppleColours(*store, false, clock()),
                  std::optional(AppleColourChange{1, 1, 1, true, false}));
        return store;
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonObject settings(const Store &store) { return store.raw().value(u"settings"_s).toObject(); }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }
    static QJsonArray folders(const Store &store) { return data(store).value(u"vuvodozu"_s).toArray(); }
    static QJsonObject newestEntry(const Store &store) { return audit(store).first().toObject(); }

protected:
    static QJsonObject withoutMarker(QJsonObject settings)
    {
        settings.remove(u"appleColours"_s);
        return settings;
    }

public:
    void editSettings(Store &store, const QString &key, const QJsonValue &value)
    {
        store.change([key, value](QJsonObject &tree) {
            QJsonObject settings = tree.value(u"settings"_s).toObject();
            settings.insert(key, value);
            tree.insert(u"settings"_s, settings);
        });
    }

    void setTint(Store &store, const QString &id, const QString &tint)
    {
        store.change([id, tint](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray list = data.value(u"vuvodozu"_s).toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                QJsonObject record = list.at(i).toObject();
                if (record.value(u"id"_s) == QJsonValue(id)) {
                    record.insert(u"tint"_s, tint);
                    list.replace(i, record);
                }
            }
            data.insert(u"vuvodozu"_s, list);
            tree.insert(u"data"_s, data);
        });
    }

protected:
    const QJsonObject kOldSettings = test::parseObject(R"({
        "categories": [{"id": "work", "color": "#2f8f8a"}, {"id": "home", "color": "#abcdef"}],
        "vantrel": {"plateColor": "#1c1c1e", "toolStyle": {"mail": {"color": "#3a6de0"}}},
        "theme": "dark"})");

    QTemporaryDir m_dir;
    int m_stores = 0;
};

// ---- Colour names -----------------------------------------------------------

struct NameRow
{
    const char *name;
    const char16_t *colour;
    std::initializer_list<OldPalette> palettes;
    std::optional<QString> expected;
};

TEST(SystemColourName, mapsOnlyExactOldPaletteColoursInPaletteOrder)
{
    const NameRow rows[] = {
        {"folderFirstGivesTeal", u" #3A90A0", {OldPalette::folder, OldPalette::category}, u"teal"_s},
        {"categoryFirstGivesCyan", u"#3a90a0", {OldPalette::category, OldPalette::folder}, u"cyan"_s},
        {"hashIsOptional", u"2249a0\n", {OldPalette::folder}, u"blue"_s},
        {"laterPaletteAnswersWhenEarlierLacksIt", u"#3a6de0", {OldPalette::folder, OldPalette::toolbar}, u"blue"_s},
        {"plateColour", u"#1C1C1E", {OldPalette::plate}, u"graphite"_s},
        {"notInTheGivenPalettes", u"#2249a0", {OldPalette::plate}, std::nullopt},
        {"freeColour", u"#123456", {OldPalette::folder, OldPalette::category, OldPalette::toolbar}, std::nullopt},
        {"colourName", u"blue", {OldPalette::folder}, std::nullopt},
        {"threeDigitShorthand", u"#fff", {OldPalette::plate}, std::nullopt},
        {"sevenDigits", u"#2249a00", {OldPalette::folder}, std::nullopt},
        {"notHex", u"#2249ag", {OldPalette::folder}, std::nullopt},
        {"empty", u"", {OldPalette::folder}, std::nullopt},
    };
    for (const NameRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(systemColourName(QStringView(row.colour), row.palettes), row.expected);
    }
}

// ---- Migration ----------------------------------------------------------------

struct PlaceRow
{
    const char *name;
    const char16_t *tint; // of the one folder; null for none
    const char *settings;
    const char16_t *expectedTint;
    const char *expectedSettings; // without the marker
    std::optional<AppleColourChange> change;
    const char *summary; // of the change-log entry; null for none
};

const PlaceRow kPlaceRows[] = {
    {"folderTintTrimmedUpperCaseBecomesTeal", u" #3A90A0", "{}", u"teal", "{}", AppleColourChange{1, 0, 0, false, false},
     "A colour became an Apple system colour"},
    {"sameColourAsCategoryBecomesCyan", nullptr, R"({"categories": [{"id": "work", "color": " #3A90A0"}]})", nullptr,
     R"({"categories": [{"id": "work", "color": "cyan"}]})", AppleColourChange{0, 1, 0, false, false},
     "A colour became an Apple system colour"},
    {"toolColoursSearchTheToolbarPaletteFirst", nullptr,
     R"({"vantrel": {"toolStyle": {"mail": {"color": "#6b4fbb", "size": 2}, "notes": {"color": "#123456"}, "odd": "x"}}})",
     nullptr,
     R"({"vantrel": {"toolStyle": {"mail": {"color": "purple", "size": 2}, "notes": {"color": "#123456"}, "odd": "x"}}})",
     AppleColourChange{0, 0, 1, false, false}, "A colour became an Apple system colour"},
    {"plateColourBecomesPlate", nullptr, R"({"vantrel": {"plateColor": "#1c1c1e"}})", nullptr,
     R"({"vantrel": {"plate": "graphite"}})", AppleColourChange{0, 0, 0, true, false},
     "A colour became an Apple system colour"},
    {"allFoldersColour", nullptr, R"({"allFolders": {"color": "#bbcde7", "hidden": false}})", nullptr,
     R"({"allFolders": {"color": "cyan", "hidden": false}})", AppleColourChange{0, 0, 0, false, true},
     "A colour became an Apple system colour"},
    {"twoColoursGiveThePluralSummary", u"#2249a0", R"({"allFolders": {"color": "#67539d"}})", u"blue",
     R"({"allFolders": {"color": "indigo"}})", AppleColourChange{1, 0, 0, false, true},
     "2 colours became Apple system colours"},
    {"plateOutsideThePlatePaletteStays", nullptr, R"({"vantrel": {"plateColor": "#3a6de0"}})", nullptr,
     R"({"vantrel": {"plateColor": "#3a6de0"}})", std::nullopt, nullptr},
    {"freeColoursNamesAndShorthandsStay", u"#123456",
     R"({"categories": [{"id": "a", "color": "blue"}, {"id": "b", "color": "#fff"}, {"id": "c"}],
         "allFolders": {"color": 7}})",
     u"#123456",
     R"({"categories": [{"id": "a", "color": "blue"}, {"id": "b", "color": "#fff"}, {"id": "c"}],
         "allFolders": {"color": 7}})",
     std::nullopt, nullptr},
};

TEST_F(ColourMigrationTest, convertsEachPlaceThatHoldsAnOldPaletteColour)
{
    for (const PlaceRow &row : kPlaceRows) {
        SCOPED_TRACE(row.name);
        const QJsonArray before = row.tint ? QJsonArray{folder(u"mf-a"_s, QString::fromUtf16(row.tint))} : QJsonArray();
        auto store = openStore(before, test::parseObject(row.settings));

        EXPECT_EQ(migrateToAppleColours(*store, false, clock()), row.change);

        const QJsonArray expectedFolders =
            row.tint ? QJsonArray{folder(u"mf-a"_s, QString::fromUtf16(row.expectedTint))} : QJsonArray();
        EXPECT_EQ(folders(*store), expectedFolders);
        EXPECT_EQ(withoutMarker(settings(*store)), test::parseObject(row.expectedSettings));
        EXPECT_EQ(settings(*store).value(u"appleColours"_s),
                  QJsonValue(test::parseObject(R"({"migrated": 1, "at": "2024-03-05T14:07:00Z"})")));
        EXPECT_EQ(audit(*store).size(), row.summary ? 1 : 0);
        if (!row.summary)
            continue;
        const QJsonObject entry = newestEntry(*store);
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(QString::fromUtf8(row.summary)));
        EXPECT_EQ(entry.value(u"menuUndo"_s), QJsonValue(false));
        EXPECT_FALSE(entry.contains(u"target"_s));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"appleColours"_s));
    }
}

TEST_F(ColourMigrationTest, undoRecordKeepsTheTintAsStoredAndTheSettingsKeysWhole)
{
    auto store = openMigratedStore();
    const QJsonObject undo = newestEntry(*store).value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"vuvodozu"_s),
              QJsonValue(test::parseJson(R"([{"id": "mf-a", "before": " #3A90A0", "after": "teal"}])")));
    EXPECT_EQ(undo.value(u"before"_s), QJsonValue(test::parseObject(R"({
        "categories": [{"id": "work", "color": "#2f8f8a"}, {"id": "home", "color": "#abcdef"}],
        "vantrel": {"plateColor": "#1c1c1e", "toolStyle": {"mail": {"color": "#3a6de0"}}},
        "allFolders": null})")));
    EXPECT_EQ(undo.value(u"after"_s), QJsonValue(test::parseObject(R"({
        "categories": [{"id": "work", "color": "teal"}, {"id": "home", "color": "#abcdef"}],
        "vantrel": {"plate": "graphite", "toolStyle": {"mail": {"color": "blue"}}},
        "allFolders": null})")));
}

struct MarkerRow
{
    const char *name;
    const char *marker;
    bool migrates;
};

TEST_F(ColourMigrationTest, runsOnlyWhileNoWholePositiveMarkerIsSet)
{
    const MarkerRow rows[] = {
        {"markedOne", R"({"migrated": 1})", false},
        {"markedThree", R"({"migrated": 3, "at": "2023-01-01T00:00:00Z"})", false},
        {"markedZero", R"({"migrated": 0})", true},
        {"markedAsText", R"({"migrated": "1"})", true},
        {"markedWithAFraction", R"({"migrated": 0.5})", true},
    };
    for (const MarkerRow &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore(QJsonArray{folder(u"mf-a"_s, u"#2249a0"_s)},
                               QJsonObject{{u"appleColours"_s, test::parseObject(row.marker)}});
        EXPECT_EQ(appleColoursMigrated(*store), !row.migrates);
        const auto change = migrateToAppleColours(*store, false, clock());
        EXPECT_EQ(change.has_value(), row.migrates);
        EXPECT_EQ(folders(*store).first().toObject().value(u"tint"_s),
                  QJsonValue(row.migrates ? u"blue"_s : u"#2249a0"_s));
    }
}

TEST_F(ColourMigrationTest, runsOnceEvenWhenNothingNeededConverting)
{
    auto store = openStore(QJsonArray{folder(u"mf-a"_s, u"#123456"_s)}, {});
    EXPECT_EQ(migrateToAppleColours(*store, true, clock()), std::nullopt);
    EXPECT_TRUE(appleColoursMigrated(*store));
    EXPECT_EQ(audit(*store).size(), 0);

    // An old colour that turns up later is not converted: the document is done.
    setTint(*store, u"mf-a"_s, u"#2249a0"_s);
    EXPECT_EQ(migrateToAppleColours(*store, false, clock()), std::nullopt);
    EXPECT_EQ(folders(*store).first().toObject().value(u"tint"_s), QJsonValue(u"#2249a0"_s));
}

TEST_F(ColourMigrationTest, failedSafetyCopySkipsTheMigrationUntilTheNextPass)
{
    auto store = openStore(QJsonArray{folder(u"mf-a"_s, u"#2249a0"_s)}, {});
    QStringList names;
    const auto failing = [&names](const QString &name) -> std::optional<QString> {
        names.append(name);
        return std::nullopt;
    };
    EXPECT_EQ(migrateToAppleColours(*store, true, clock(), failing), std::nullopt);
    EXPECT_FALSE(appleColoursMigrated(*store));
    EXPECT_EQ(folders(*store).first().toObject().value(u"tint"_s), QJsonValue(u"#2249a0"_s));

    const auto writing = [&names](const QString &name) -> std::optional<QString> {
        names.append(name);
        return u"/backups/apple-colours.json"_s;
    };
    EXPECT_EQ(migrateToAppleColours(*store, true, clock(), writing),
              std::optional(AppleColourChange{1, 0, 0, false, false}));
    EXPECT_EQ(names, (QStringList{u"apple-colours"_s, u"apple-colours"_s}));
}

// ---- Undo ---------------------------------------------------------------------

TEST_F(ColourMigrationTest, undoRestoresTheOldColoursExactlyAndKeepsTheMarker)
{
    auto store = openMigratedStore();
    const QString entryId = newestEntry(*store).value(u"id"_s).toString();
    EXPECT_EQ(store->undoRefusal(newestEntry(*store)), Decision::canUndo());

    EXPECT_EQ(store->undoAuditEntry(entryId), std::nullopt);

    EXPECT_EQ(folders(*store),
              (QJsonArray{folder(u"mf-a"_s, u" #3A90A0"_s), folder(u"mf-b"_s, u"#123456"_s)}));
    EXPECT_EQ(withoutMarker(settings(*store)), kOldSettings);
    EXPECT_TRUE(appleColoursMigrated(*store));
    ASSERT_EQ(audit(*store).size(), 2);
    EXPECT_EQ(newestEntry(*store).value(u"summary"_s), QJsonValue(u"Undid: 4 colours became Apple system colours"_s));
    EXPECT_FALSE(newestEntry(*store).contains(u"undo"_s));
    const QJsonObject undone = audit(*store).at(1).toObject();
    EXPECT_EQ(undone.value(u"undoneAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
    EXPECT_FALSE(undone.contains(u"undo"_s));

    EXPECT_EQ(store->undoRefusal(undone), Decision::refused(u"Already undone."_s));
    EXPECT_EQ(migrateToAppleColours(*store, false, clock()), std::nullopt);
}

struct LaterChangeRow
{
    const char *name;
    std::function<void(ColourMigrationTest &, Store &)> laterChange;
    Decision expected;
};

TEST_F(ColourMigrationTest, undoIsRefusedOnlyWhenARecordedPlaceChangedSince)
{
    const LaterChangeRow rows[] = {
        {"recolouredFolder",
         [](ColourMigrationTest &t, Store &s) { t.setTint(s, u"mf-a"_s, u"red"_s); },
         Decision::refused(u"A folder colour was changed again since. Undoing would overwrite that."_s)},
        {"otherCategoryEdited",
         [](ColourMigrationTest &t, Store &s) {
             t.editSettings(s, u"categories"_s, test::parseJson(R"([{"id": "work", "color": "teal"},
                                                                    {"id": "home", "color": "#000000"}])"));
         },
         Decision::refused(u"Those colours were changed again since. Undoing would overwrite that."_s)},
        {"allFoldersColourSetSince",
         [](ColourMigrationTest &t, Store &s) { t.editSettings(s, u"allFolders"_s, QJsonObject{{u"color"_s, u"red"_s}}); },
         Decision::refused(u"Those colours were changed again since. Undoing would overwrite that."_s)},
        {"unrecordedFolderRecoloured",
         [](ColourMigrationTest &t, Store &s) { t.setTint(s, u"mf-b"_s, u"red"_s); }, Decision::canUndo()},
        {"unrelatedSettingChanged",
         [](ColourMigrationTest &t, Store &s) { t.editSettings(s, u"theme"_s, u"light"_s); }, Decision::canUndo()},
        {"recordedFolderDeleted",
         [](ColourMigrationTest &, Store &s) {
             s.change([](QJsonObject &tree) {
                 QJsonObject data = tree.value(u"data"_s).toObject();
                 data.insert(u"vuvodozu"_s, QJsonArray{folder(u"mf-b"_s, u"#123456"_s)});
                 tree.insert(u"data"_s, data);
             });
         },
         Decision::canUndo()},
    };
    for (const LaterChangeRow &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openMigratedStore();
        const QJsonObject entry = newestEntry(*store);
        row.laterChange(*this, *store);

        EXPECT_EQ(store->undoRefusal(entry), row.expected);
        const QJsonObject before = store->raw();
        const auto answer = store->undoAuditEntry(entry.value(u"id"_s).toString());
        if (row.expected.kind == Decision::Kind::refused) {
            EXPECT_EQ(answer, std::optional(row.expected.sentence));
            EXPECT_EQ(store->raw(), before);
        } else {
            EXPECT_EQ(answer, std::nullopt);
        }
    }
}

TEST_F(ColourMigrationTest, undoOfAnEntryThatIsNotInTheLogIsRefused)
{
    auto store = openMigratedStore();
    EXPECT_EQ(undoAppleColours(*store, u"log-missing"_s), std::optional(u"That entry is gone."_s));
}

// ---- Redo ---------------------------------------------------------------------

TEST_F(ColourMigrationTest, redoReappliesTheColoursAndCanBeUndoneAgain)
{
    auto store = openMigratedStore();
    const QJsonObject migrated = store->raw();
    const QJsonObject entry = newestEntry(*store);
    const QJsonObject payload = entry.value(u"undo"_s).toObject();
    ASSERT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);

    const QJsonObject target{{u"kind"_s, u"settings"_s}, {u"id"_s, u"colours"_s}};
    EXPECT_EQ(redoAppleColours(*store, entry.value(u"summary"_s).toString(), target, payload), std::nullopt);

    EXPECT_EQ(data(*store).value(u"vuvodozu"_s), migrated.value(u"data"_s).toObject().value(u"vuvodozu"_s));
    EXPECT_EQ(settings(*store), migrated.value(u"settings"_s).toObject());
    const QJsonObject redo = newestEntry(*store);
    EXPECT_EQ(redo.value(u"summary"_s), QJsonValue(u"Redid: 4 colours became Apple system colours"_s));
    EXPECT_EQ(redo.value(u"target"_s), QJsonValue(target));
    EXPECT_EQ(redo.value(u"undo"_s), QJsonValue(payload));
    EXPECT_FALSE(redo.contains(u"menuUndo"_s));
    EXPECT_EQ(store->undoRefusal(redo), Decision::canUndo());
}

// A redo from the Redo menu reaches the migration's own redo.
TEST_F(ColourMigrationTest, theRedoMenuRoutesTheMigrationToItsOwnRedo)
{
    auto store = openMigratedStore();
    const QJsonObject migrated = store->raw();
    const QJsonObject entry = newestEntry(*store);
    ASSERT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);

    ASSERT_EQ(ShellUndo::redoRecordedChange(entry.value(u"summary"_s).toString(), std::nullopt,
                                            entry.value(u"undo"_s).toObject(), *store, clock()),
              std::nullopt);
    EXPECT_EQ(data(*store).value(u"vuvodozu"_s), migrated.value(u"data"_s).toObject().value(u"vuvodozu"_s));
    EXPECT_EQ(settings(*store), migrated.value(u"settings"_s).toObject());
}

struct RedoRow
{
    const char *name;
    std::function<void(ColourMigrationTest &, Store &)> laterChange;
    std::function<QJsonObject(QJsonObject)> payload;
    QString expected;
};

TEST_F(ColourMigrationTest, redoIsRefusedWhenThePlacesChangedOrTheRecordIsNotOne)
{
    const auto unchanged = [](QJsonObject payload) { return payload; };
    const auto nothing = [](ColourMigrationTest &, Store &) {};
    const RedoRow rows[] = {
        {"categoryEditedAfterTheUndo",
         [](ColourMigrationTest &t, Store &s) { t.editSettings(s, u"categories"_s, QJsonArray()); }, unchanged,
         u"Those colours were changed again since. Redoing would overwrite that."_s},
        {"folderRecolouredAfterTheUndo",
         [](ColourMigrationTest &t, Store &s) { t.setTint(s, u"mf-a"_s, u"#3a90a0"_s); }, unchanged,
         u"A folder colour was changed again since. Redoing would overwrite that."_s},
        {"otherKind", nothing,
         [](QJsonObject payload) {
             payload.insert(u"how"_s, u"finderColours"_s);
             return payload;
         },
         u"Nothing was recorded to put back."_s},
        {"noAfter", nothing,
         [](QJsonObject payload) {
             payload.remove(u"after"_s);
             return payload;
         },
         u"Nothing was recorded to put back."_s},
    };
    for (const RedoRow &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openMigratedStore();
        const QJsonObject entry = newestEntry(*store);
        ASSERT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        row.laterChange(*this, *store);

        const QJsonObject before = store->raw();
        EXPECT_EQ(redoAppleColours(*store, u"Colours"_s, std::nullopt, row.payload(entry.value(u"undo"_s).toObject())),
                  std::optional(row.expected));
        EXPECT_EQ(store->raw(), before);
    }
}

} // namespace
} // namespace vuvodozu
