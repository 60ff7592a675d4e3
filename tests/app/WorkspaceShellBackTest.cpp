#include "app/WorkspaceShellBack.h"

#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

TEST(WorkspaceShellBackTest, TheWayBackFollowsWhereThePageIsShown)
{
    struct Row
    {
        const char *name;
        std::optional<CardChrome> chrome;
        bool pageHeader; // else the card header goes back
    };
    const std::vector<Row> rows = {
        {"main window", std::nullopt, true},
        {"card primary pane", CardChrome{CardPane::primary, false}, true},
        {"card window's primary pane", CardChrome{CardPane::primary, true}, true},
        {"card secondary pane", CardChrome{CardPane::secondary, false}, false},
        {"card window with no pane", CardChrome{std::nullopt, true}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int wentBack = 0;
        const WsShellBack back{u"Workspace"_s, [&wentBack] { ++wentBack; }, row.chrome};

        const WsShellBack::Presentation shown = back.presentation();

        EXPECT_TRUE(shown.hidesNavigationBack);
        if (row.pageHeader) {
            EXPECT_EQ(shown.pageHeaderTitle, u"Workspace"_s);
            EXPECT_FALSE(shown.cardBack.has_value());
            continue;
        }
        EXPECT_EQ(shown.pageHeaderTitle, std::nullopt);
        ASSERT_TRUE(shown.cardBack.has_value());
        EXPECT_EQ(shown.cardBack->title, u"Workspace"_s);
        ASSERT_TRUE(shown.cardBack->action);
        shown.cardBack->action();
        EXPECT_EQ(wentBack, 1);
    }
}

TEST(WorkspaceShellBackTest, TheSurfaceFramesAndPlacesItsHeader)
{
    using Layout = WsShellSurface::Layout;
    using Header = WsShellSurface::Header;
    const CardRouteItem item{u"ws-plan"_s, u"mf-w"_s};
    const auto layout = [](Header header, std::optional<QString> detail, QMargins headerMargins, bool framed,
                           QMargins margins, std::optional<CardRouteItem> pageHeaderItem) {
        Layout expected;
        expected.header = header;
        expected.detail = std::move(detail);
        expected.headerMargins = headerMargins;
        expected.cornerRadius = framed ? 18 : 0;
        expected.edgeWidth = 1;
        expected.edgeVisible = framed;
        expected.margins = margins;
        expected.pageHeaderItem = std::move(pageHeaderItem);
        return expected;
    };
    struct Row
    {
        const char *name;
        WsShellSurface surface;
        Layout expected;
    };
    const std::vector<Row> rows = {
        {"inline, framed, with detail",
         {true, u"12 files"_s, false, item},
         layout(Header::inlineRow, u"12 files"_s, QMargins(2, 0, 2, 14), true, QMargins(20, 12, 20, 18),
                std::nullopt)},
        {"inline, unframed: no rounding, no visible edge",
         {false, std::nullopt, false, std::nullopt},
         layout(Header::inlineRow, std::nullopt, QMargins(2, 0, 2, 14), false, QMargins(20, 12, 20, 18),
                std::nullopt)},
        {"hosted hands on the card item and sits flush at the top",
         {true, u"12 files"_s, true, item},
         layout(Header::pageHeaderRow, std::nullopt, QMargins(), true, QMargins(20, 0, 20, 18), item)},
        {"hosted without a card",
         {false, std::nullopt, true, std::nullopt},
         layout(Header::pageHeaderRow, std::nullopt, QMargins(), false, QMargins(20, 0, 20, 18), std::nullopt)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Layout actual = row.surface.layout();
        EXPECT_EQ(actual.header, row.expected.header);
        EXPECT_EQ(actual.detail, row.expected.detail);
        EXPECT_EQ(actual.headerMargins, row.expected.headerMargins);
        EXPECT_EQ(actual.cornerRadius, row.expected.cornerRadius);
        EXPECT_EQ(actual.edgeVisible, row.expected.edgeVisible);
        EXPECT_EQ(actual.margins, row.expected.margins);
        EXPECT_EQ(actual.pageHeaderItem, row.expected.pageHeaderItem);
    }
}

} // namespace
} // namespace vuvodozu
