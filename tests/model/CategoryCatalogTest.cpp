#include "model/CategoryCatalog.h"

#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QStringList idsOf(const CategoryCatalog &catalog)
{
    QStringList ids;
    for (const CategoryEntry &entry : catalog.entries)
        ids.append(entry.id);
    return ids;
}

const QStringList kBuiltIns{u"housing"_s,   u"authorities"_s, u"finance"_s,
                            u"education"_s, u"logistics"_s,   u"personal"_s};

struct ParseRow
{
    const char *name;
    const char *stored;
    QStringList ids; // the whole catalogue, "other" last
};

TEST(CategoryCatalogTest, storedListsThatCountAsEmptyOrSkipEntries)
{
    const std::vector<ParseRow> rows{
        {"absent", "null", kBuiltIns + QStringList{u"other"_s}},
        {"not a list", R"({"id": "x"})", kBuiltIns + QStringList{u"other"_s}},
        {"one element is no object", R"([{"id": "garden"}, 3])", kBuiltIns + QStringList{u"other"_s}},
        {"other, blank, missing and repeated ids are skipped",
         R"([{"id": "other"}, {"id": "  "}, {"name": "x"}, {"id": "garden"}, {"id": " garden "}])",
         QStringList{u"garden"_s} + kBuiltIns + QStringList{u"other"_s}},
        {"orders sort with ties in stored order", R"([{"id": "a", "order": 5}, {"id": "b", "order": 1},
                                                     {"id": "c", "order": 1.7}])",
         QStringList{u"b"_s, u"c"_s, u"a"_s} + kBuiltIns + QStringList{u"other"_s}},
    };
    for (const ParseRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(CategoryCatalog::make(test::parseJson(row.stored), {})), row.ids);
    }
}

TEST(CategoryCatalogTest, storedEntriesFallBackToTheBuiltInOrToPlainDefaults)
{
    const auto catalog = CategoryCatalog::make(test::parseJson(R"([
        {"id": " housing "},
        {"id": "Finance", "color": " GREY ", "symbol": "  ", "hidden": "yes"},
        {"id": "my_trip-plans", "color": "sky", "symbol": "", "name": " ", "hidden": true, "order": 9}])"),
                                               {{u"trip"_s, 3}, {u"archive"_s, 0}, {u"other"_s, 7}});
    EXPECT_EQ(catalog.entry(u"housing"_s), (CategoryEntry{u"housing"_s, u"Housing"_s, u"blue"_s, u"house"_s, 0}));
    EXPECT_EQ(catalog.entry(u"Finance"_s), (CategoryEntry{u"Finance"_s, u"Finance"_s, u"gray"_s, u"  "_s, 1}));
    EXPECT_EQ(catalog.entry(u"my_trip-plans"_s),
              (CategoryEntry{u"my_trip-plans"_s, u"My Trip Plans"_s, u"gray"_s, u"tag"_s, 9, true}));
    // The built-ins the list lacks follow, then the found id, then "other".
    EXPECT_EQ(catalog.entry(u"finance"_s)->order, 11);
    EXPECT_EQ(catalog.entry(u"trip"_s), (CategoryEntry{u"trip"_s, u"Trip"_s, u"gray"_s, u"tag"_s, 15, false, true}));
    EXPECT_EQ(idsOf(catalog).last(), u"other"_s);
    EXPECT_FALSE(catalog.entry(u"archive"_s));
    EXPECT_EQ(catalog.used, (QSet<QString>{u"trip"_s, u"other"_s}));
    EXPECT_FALSE(catalog.visibleNames().contains(u"my_trip-plans"_s));
    EXPECT_EQ(catalog.validName(u"other"_s), u"housing"_s);
    EXPECT_EQ(catalog.name(u"unknown_id"_s), u"Unknown Id"_s);
    EXPECT_EQ(catalog.color(u"unknown_id"_s), u"gray"_s);
    EXPECT_EQ(catalog.symbol(u"unknown_id"_s), u"tag"_s);
}

TEST(CategoryCatalogTest, newIdsAndTitles)
{
    const QSet<QString> taken{u"finance"_s, u"abcdefghijabcdefghijabcdefghijab"_s};
    const std::vector<std::tuple<QString, QString>> ids{
        {u"Tax & Fees 2025"_s, u"tax-fees-2025"_s},
        {u"Škola"_s, u"skola"_s},
        {u"Ｗｉｄｅ"_s, u"wide"_s},
        {u"Other"_s, u"category"_s},
        {u"???"_s, u"category"_s},
        {u"Finance"_s, u"finance-2"_s},
        {u"abcdefghijabcdefghijabcdefghijabcdefghij"_s, u"abcdefghijabcdefghijabcdefghijab-2"_s},
    };
    for (const auto &[name, id] : ids) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(newCategoryID(name, taken), id);
    }
    EXPECT_EQ(CategoryCatalog::title(u"my_trip-plans"_s), u"My Trip Plans"_s);
    EXPECT_EQ(CategoryCatalog::title(u"SEO"_s), u"SEO"_s);
    EXPECT_EQ(CategoryCatalog::title(u"__"_s), u"Other"_s);
}

TEST(CategoryCatalogTest, colourTexts)
{
    const std::vector<std::tuple<QString, std::optional<QString>>> rows{
        {u" Grey "_s, u"gray"_s},       {u"TEAL"_s, u"teal"_s},         {u"silver"_s, std::nullopt},
        {u"#3399ff"_s, u"#3399FF"_s},   {u" ab12CD "_s, u"#AB12CD"_s}, {u"#12345"_s, std::nullopt},
        {u"12345678"_s, std::nullopt}, {u"  "_s, std::nullopt},
    };
    for (const auto &[text, stored] : rows) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(DataColor::hexFor(text), stored);
    }
    EXPECT_EQ(DataColor::hexFor(std::nullopt), std::nullopt);
}

TEST(CategoryCatalogTest, theLiveCopyIgnoresCountsAndTellsOnlyOfChanges)
{
    CategoryLive &live = CategoryLive::shared();
    int told = 0;
    const auto connection = QObject::connect(&live, &CategoryLive::changed, [&told] { ++told; });
    const QJsonValue stored = test::parseJson(R"([{"id": "garden", "name": "Garden"}])");

    live.refresh(CategoryCatalog::make(stored, {{u"garden"_s, 1}}));
    const int afterFirst = told;
    live.refresh(CategoryCatalog::make(stored, {{u"garden"_s, 4}}));
    EXPECT_EQ(told, afterFirst);
    EXPECT_TRUE(live.snapshot().counts.isEmpty());
    EXPECT_EQ(live.snapshot().name(u"garden"_s), u"Garden"_s);

    live.refresh(CategoryCatalog::make(QJsonValue(), {}));
    EXPECT_EQ(told, afterFirst + 1);
    QObject::disconnect(connection);
}

} // namespace
} // namespace vuvodozu
