#include "store/FolderInventory.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const FolderInventory::Entry &entry, std::ostream *os)
{
    *os << entry.list.toStdString() << "|" << entry.id.toStdString() << "|" << entry.via.toStdString() << "|"
        << entry.title.value_or(u"-"_s).toStdString() << "|" << entry.status.value_or(u"-"_s).toStdString();
}

namespace {

using Entry = FolderInventory::Entry;

// A folder "home" with a little of everything, a second folder "work", and
// records filed in either.
QJsonObject sampleData()
{
    return test::parseObject(R"({
      "vuvodozu": [
        {"id": "home", "name": "Home", "tint": "blue", "pinned": true,
         "taskIds": ["t1", "t2", "t3", "t-missing"], "costIds": ["c-missing"], "eventIds": ["e1"],
         "contacts": [{"name": "Ann"}, {"id": "c-bo", "name": "Bo", "status": "active"}],
         "accounts": [{"id": "acc", "name": "Bank"}],
         "notes": "Spare key under the mat", "places": [], "checklist": ["x"]},
        {"id": "work", "name": "Work", "taskIds": []}
      ],
      "tasks": [
        {"id": "t1", "title": "Fix door", "status": "todo", "marfoldId": "home"},
        {"id": "t2", "title": "Report", "marfoldId": "work"},
        {"id": "t3", "title": "Old", "marfoldId": "gone"},
        {"id": "t4", "subject": "Shared", "marfoldIds": ["work", "home"]}
      ],
      "events": [{"id": "e1", "title": "Party"}],
      "projects": [{"id": "p1", "name": "Roof", "marfoldId": "work"}, {"id": "p2", "name": "Garden", "marfoldId": "home"}],
      "projectRefs": [
        {"id": "r1", "projectId": "p1", "marfoldId": "home"},
        {"id": "r2", "projectId": "p-gone", "marfoldId": "home"},
        {"id": "r3", "projectId": "p2", "marfoldId": "home"}
      ],
      "audit": [{"id": "log-1", "marfoldId": "home"}],
      "trash": [{"id": "tr-1", "marfoldId": "home"}]
    })");
}

TEST(FolderInventoryTest, SortsRowsIntoBlockingAndListedElsewhere)
{
    const auto inventory = FolderInventory::make(u"home"_s, sampleData());
    ASSERT_TRUE(inventory);
    EXPECT_EQ(inventory->name, u"Home"_s);
    // Lists in key order, then id lists, then content in its fixed order, then
    // other keys.
    const QList<Entry> blocking{
        {u"projectRefs"_s, u"r3"_s, std::nullopt, std::nullopt, u"marfoldId"_s},
        {u"projects"_s, u"p2"_s, u"Garden"_s, std::nullopt, u"marfoldId"_s},
        {u"tasks"_s, u"t1"_s, u"Fix door"_s, u"todo"_s, u"marfoldId"_s},
        {u"tasks"_s, u"t4"_s, u"Shared"_s, std::nullopt, u"marfoldIds"_s},
        {u"tasks"_s, u"t3"_s, u"Old"_s, std::nullopt, u"taskIds"_s},
        {u"events"_s, u"e1"_s, u"Party"_s, std::nullopt, u"eventIds"_s},
        {u"contacts"_s, u"contacts-0"_s, u"Ann"_s, std::nullopt, u"folder"_s},
        {u"contacts"_s, u"c-bo"_s, u"Bo"_s, u"active"_s, u"folder"_s},
        {u"accounts"_s, u"acc"_s, std::nullopt, std::nullopt, u"folder"_s},
        {u"notes"_s, u"notes"_s, std::nullopt, std::nullopt, u"field:notes"_s},
        {u"folder"_s, u"checklist"_s, std::nullopt, std::nullopt, u"field:checklist"_s},
    };
    const QList<Entry> elsewhere{
        {u"projectRefs"_s, u"r1"_s, u"Roof"_s, std::nullopt, u"link"_s},
        {u"projectRefs"_s, u"r2"_s, std::nullopt, std::nullopt, u"link to a deleted project"_s},
        {u"tasks"_s, u"t2"_s, u"Report"_s, std::nullopt, u"taskIds"_s},
    };
    EXPECT_EQ(inventory->blocking, blocking);
    EXPECT_EQ(inventory->listedElsewhere, elsewhere);
    EXPECT_EQ(inventory->libraryFiles, 0);
    EXPECT_EQ(inventory->token.size(), 24);
    EXPECT_EQ(inventory->token, inventory->token.toLower());
}

TEST(FolderInventoryTest, UnknownFolderHasNoInventory)
{
    EXPECT_FALSE(FolderInventory::make(u"nope"_s, sampleData()));
    EXPECT_EQ(FolderInventory::make(u"work"_s, sampleData())->blocking.size(),
              3); // p1, t2, t4
}

TEST(FolderInventoryTest, TokenFollowsEveryChangeThatMatters)
{
    const QString base = FolderInventory::make(u"home"_s, sampleData())->token;
    EXPECT_EQ(FolderInventory::make(u"home"_s, sampleData())->token, base);
    struct Row
    {
        const char *name;
        QStringList path;
        QJsonValue value;
    };
    const std::vector<Row> rows{
        {"a row's status", {u"tasks"_s, u"#0"_s, u"status"_s}, QJsonValue(u"done"_s)},
        {"the folder name", {u"vuvodozu"_s, u"#0"_s, u"name"_s}, QJsonValue(u"House"_s)},
        {"a structural field", {u"vuvodozu"_s, u"#0"_s, u"tint"_s}, QJsonValue(u"red"_s)},
        {"a record filed in the folder",
         {u"events"_s, u"#1"_s},
         QJsonObject{{u"id"_s, u"e2"_s}, {u"title"_s, u"New"_s}, {u"marfoldId"_s, u"home"_s}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject changed = test::edited(sampleData(), row.path, row.value).toObject();
        EXPECT_NE(FolderInventory::make(u"home"_s, changed)->token, base);
    }
}

TEST(FolderInventoryTest, CountsVisibleRegularFilesOfTheLibrary)
{
    QTemporaryDir root;
    const QDir library(root.filePath(u"Home"_s));
    ASSERT_TRUE(library.mkpath(u"sub/.hidden"_s));
    for (const QString &name : {u"a.pdf"_s, u"sub/b.txt"_s, u".DS_Store"_s, u"sub/.hidden/c.txt"_s}) {
        QFile file(library.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(library.filePath(u"a.pdf"_s), library.filePath(u"link.pdf"_s)));
    const auto without = FolderInventory::make(u"home"_s, sampleData());
    const auto with = FolderInventory::make(u"home"_s, sampleData(), root.path());
    EXPECT_EQ(with->libraryFiles, 2);
    EXPECT_NE(with->token, without->token);
}

TEST(FolderInventoryTest, SmallReaders)
{
    struct Row
    {
        const char *name;
        QJsonValue value;
        bool meaningful;
    };
    const std::vector<Row> rows{
        {"null", QJsonValue(QJsonValue::Null), false},
        {"blank", QJsonValue(u" \n"_s), false},
        {"text", QJsonValue(u"x"_s), true},
        {"empty list", QJsonArray(), false},
        {"empty object", QJsonObject(), false},
        {"false", QJsonValue(false), true},
        {"zero", QJsonValue(0), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isMeaningfulValue(row.value), row.meaningful);
    }
    EXPECT_EQ(recordDisplayTitle(test::parseObject(R"({"title":"","label":"L","text":"T"})")), u"L"_s);
    EXPECT_EQ(recordDisplayTitle(test::parseObject(R"({"title":3})")), std::nullopt);
    EXPECT_EQ(recordDisplayTitle(QJsonObject{{u"name"_s, QString(200, u'x')}})->size(), 160);
}

} // namespace
} // namespace vuvodozu
