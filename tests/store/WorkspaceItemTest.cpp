#include "store/WorkspaceItem.h"

#include "model/StatSize.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

WorkspaceItem readItem(const QByteArray &text)
{
    auto item = readRecord<WorkspaceItem>(parseJson(text));
    EXPECT_TRUE(item.has_value()) << (item ? "" : item.error().message().toStdString());
    return item.value_or(WorkspaceItem{});
}

TEST(WorkspaceItemFixture, readsEveryKindAndWritesTheTypedForm)
{
    const QJsonValue stored = parseJson(test::readFixture(QStringLiteral("workspace-items.json")));
    const QJsonValue expected = parseJson(test::readFixture(QStringLiteral("workspace-items.expected.json")));

    const auto items = readRecord<QList<WorkspaceItem>>(stored);
    ASSERT_TRUE(items.has_value()) << items.error().message().toStdString();
    ASSERT_EQ(items->size(), 9);
    EXPECT_EQ(json::write(*items), expected);
    // The typed form reads back to the same records.
    EXPECT_EQ(readRecord<QList<WorkspaceItem>>(expected), items);
}

TEST(WorkspaceItemFixture, keepsNestedContentInOrder)
{
    const auto items = readRecord<QList<WorkspaceItem>>(parseJson(test::readFixture(QStringLiteral("workspace-items.json"))));
    ASSERT_TRUE(items.has_value());

    const WorkspaceItem &page = items->at(1);
    ASSERT_TRUE(page.page.has_value());
    ASSERT_EQ(page.page->size(), 7);
    EXPECT_EQ(page.page->at(1).kind, QStringLiteral("todo"));
    EXPECT_EQ(page.page->at(6).kind, QStringLiteral("divider"));
    EXPECT_EQ(page.parentId, QStringLiteral("wsfolder-1a2b3c4d"));
    EXPECT_EQ(page.style, (PageStyle{u"serif"_s, u"large"_s, u"wide"_s}));

    const WorkspaceItem &file = items->at(4);
    EXPECT_EQ(file.external,
              (WorkspaceExternal{u"file"_s, u"file:///home/ann/Itinerary.pdf"_s, u"linked"_s, u"Ym9va21hcms="_s, std::nullopt}));
}

struct ItemCase
{
    const char *name;
    const char *json;
};

class WorkspaceItemRoundTrip : public ::testing::TestWithParam<ItemCase>
{};

TEST_P(WorkspaceItemRoundTrip, writesBackWhatItRead)
{
    const QJsonObject stored = parseObject(GetParam().json);
    EXPECT_EQ(readItem(GetParam().json).toJson(), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Items, WorkspaceItemRoundTrip,
    ::testing::Values(
        ItemCase{"onlyRequiredKeys", R"({"id": "page-1", "kind": "page", "title": "Notes"})"},
        ItemCase{"emptyPageStaysEmpty", R"({"id": "page-1", "kind": "page", "title": "Notes", "page": []})"},
        ItemCase{"unknownKind", R"({"id": "x-1", "kind": "hologram", "title": "?", "icon": "✨"})"},
        ItemCase{"folderPhotosWide", R"({"id": "wsfolder-1", "kind": "folder", "title": "F", "folderKind": "photos", "folderSize": "wide"})"},
        ItemCase{"folderValuesOutsideTheEnumerations",
                 R"({"id": "wsfolder-1", "kind": "folder", "title": "F", "folderKind": "grid", "folderSize": "Wide"})"},
        ItemCase{"contentFieldsThatDoNotMatchTheKind",
                 R"({"id": "page-1", "kind": "folder", "title": "F", "canvas": {"cards": []}, "board": {"columns": []},
                     "page": [], "external": {"serviceId": "web", "url": "https://example.org"}})"},
        ItemCase{"parentIsItself", R"({"id": "wsfolder-1", "kind": "folder", "title": "F", "parentId": "wsfolder-1"})"},
        ItemCase{"emptyStyle", R"({"id": "page-1", "kind": "page", "title": "P", "style": {}})"},
        ItemCase{"pinnedFalse", R"({"id": "page-1", "kind": "url", "title": "L", "navigationPinned": false})"}),
    [](const auto &info) { return std::string(info.param.name); });

struct FailureCase
{
    const char *name;
    const char *json;
    const char *path; // where the reading stops
};

class WorkspaceItemFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(WorkspaceItemFailure, failsAtTheBrokenValue)
{
    const auto item = readRecord<WorkspaceItem>(parseJson(GetParam().json));
    ASSERT_FALSE(item.has_value());
    EXPECT_EQ(item.error().path(), QString::fromUtf8(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Items, WorkspaceItemFailure,
    ::testing::Values(
        FailureCase{"notAnObject", R"(["page-1"])", ""},
        FailureCase{"missingId", R"({"kind": "page", "title": "P"})", "id"},
        FailureCase{"nullTitle", R"({"id": "page-1", "kind": "page", "title": null})", "title"},
        FailureCase{"kindAsNumber", R"({"id": "page-1", "kind": 3, "title": "P"})", "kind"},
        FailureCase{"parentIdAsNumber", R"({"id": "page-1", "kind": "page", "title": "P", "parentId": 4})", "parentId"},
        FailureCase{"externalWithoutUrl", R"({"id": "ext-1", "kind": "external", "title": "E", "external": {"serviceId": "file"}})",
                    "external.url"},
        FailureCase{"externalAccountAsNumber",
                    R"({"id": "ext-1", "kind": "external", "title": "E", "external": {"serviceId": "web", "url": "u", "account": 1}})",
                    "external.account"},
        FailureCase{"updatedAtAsNumber", R"({"id": "page-1", "kind": "page", "title": "P", "updatedAt": 1700000000})", "updatedAt"},
        FailureCase{"pinnedAsText", R"({"id": "page-1", "kind": "page", "title": "P", "navigationPinned": "true"})", "navigationPinned"},
        FailureCase{"pageAsSingleBlock", R"({"id": "page-1", "kind": "page", "title": "P", "page": {"id": "blk-1", "kind": "text"}})", "page"},
        FailureCase{"blockWithoutKind", R"({"id": "page-1", "kind": "page", "title": "P", "page": [{"id": "blk-1", "kind": "text"}, {"id": "blk-2"}]})",
                    "page[1].kind"},
        FailureCase{"canvasCardWithoutX",
                    R"({"id": "canvas-1", "kind": "canvas", "title": "C", "canvas": {"cards": [{"id": "card-1", "y": 0, "w": 1, "h": 1, "text": ""}]}})",
                    "canvas.cards[0].x"},
        FailureCase{"boardColumnWithoutCards", R"({"id": "b-1", "kind": "board", "title": "B", "board": {"columns": [{"id": "c", "title": "T"}]}})",
                    "board.columns[0].cards"},
        FailureCase{"styleFontAsNumber", R"({"id": "page-1", "kind": "page", "title": "P", "style": {"font": 12}})", "style.font"},
        FailureCase{"folderKindAsNumber", R"({"id": "f", "kind": "folder", "title": "F", "folderKind": 1})", "folderKind"},
        FailureCase{"folderSizeAsList", R"({"id": "f", "kind": "folder", "title": "F", "folderSize": ["wide"]})", "folderSize"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkspaceItem, nullOptionalKeysReadAbsentAndAreNotWritten)
{
    const WorkspaceItem item = readItem(R"({"id": "page-1", "kind": "page", "title": "P", "navigationPinned": null,
                                           "page": null, "external": null, "style": null, "parentId": null})");
    EXPECT_EQ(item.navigationPinned, std::nullopt);
    EXPECT_EQ(item.page, std::nullopt);
    EXPECT_EQ(item.toJson(), parseObject(R"({"id": "page-1", "kind": "page", "title": "P"})"));
}

TEST(WorkspaceItem, absentAndEmptyPageDiffer)
{
    const WorkspaceItem absent = readItem(R"({"id": "page-1", "kind": "page", "title": "P"})");
    const WorkspaceItem empty = readItem(R"({"id": "page-1", "kind": "page", "title": "P", "page": []})");
    EXPECT_EQ(absent.page, std::nullopt);
    EXPECT_EQ(empty.page, QList<PageBlock>());
    EXPECT_NE(absent, empty);
}

TEST(WorkspaceItem, itemsDifferingOnlyInUpdatedAtAreNotEqual)
{
    const WorkspaceItem earlier = readItem(R"({"id": "page-1", "kind": "page", "title": "P", "updatedAt": "2024-03-05T14:07:00Z"})");
    WorkspaceItem later = earlier;
    EXPECT_EQ(later, earlier);
    later.updatedAt = u"2024-03-05T14:08:00Z"_s;
    EXPECT_NE(later, earlier);
}

TEST(WorkspaceExternal, readsItsFiveKeysAndPassesOverOthers)
{
    const auto external = readRecord<WorkspaceExternal>(parseJson(
        R"({"serviceId": "file", "url": "file:///a.pdf", "resourceKind": "cloud", "linkedFrom": "/home", "linkedOn": "2024-03-05T14:07:00Z"})"));
    ASSERT_TRUE(external.has_value());
    EXPECT_EQ(*external, (WorkspaceExternal{u"file"_s, u"file:///a.pdf"_s, u"cloud"_s, std::nullopt, std::nullopt}));
    EXPECT_EQ(external->toJson(), parseObject(R"({"serviceId": "file", "url": "file:///a.pdf", "resourceKind": "cloud"})"));
}

struct SizeCase
{
    const char *raw;
    std::optional<StatSize> size;
};

TEST(StatSize, readsOnlyItsOwnRawValues)
{
    const std::vector<SizeCase> rows{
        {"short", StatSize::short_}, {"small", StatSize::small}, {"wide", StatSize::wide},
        {"large", StatSize::large},  {"huge", StatSize::huge},   {"Wide", std::nullopt},
        {"tiny", std::nullopt},      {"", std::nullopt},          {" wide", std::nullopt},
    };
    for (const SizeCase &row : rows) {
        SCOPED_TRACE(row.raw);
        const QString raw = QString::fromUtf8(row.raw);
        EXPECT_EQ(statSizeFromRaw(raw), row.size);
        if (row.size) {
            EXPECT_EQ(rawValue(*row.size), raw);
        }
    }
}

} // namespace
} // namespace vuvodozu
