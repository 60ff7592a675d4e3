#include "app/SidebarLayout.h"
#include "NavTestSupport.h"

#include <limits>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using S = Screen;
using test::parseJson;

const QList<Screen> kDefaultSidebar{S::review,    S::statistics, S::tasks,      S::communication,
                                    S::projects,  S::workspace,  S::automations};

TEST(SidebarLayout, screenOrderFromStoredSettings)
{
    struct Row
    {
        const char *name;
        const char *nav;
        QList<Screen> screens;
    };
    const std::vector<Row> rows{
        {"nothing stored", "null", kDefaultSidebar},
        {"not an object", "[\"tasks\"]", kDefaultSidebar},
        {"order not a list", R"({"order": "tasks"})", kDefaultSidebar},
        {"older keys",
         R"({"order": ["events", "sources"]})",
         {S::review, S::statistics, S::tasks, S::workspace, S::communication, S::projects, S::automations}},
        {"dashboard placed by the user stays put",
         R"({"order": ["tasks", "communication", "statistics", "~dashboard-placed"]})",
         {S::review, S::tasks, S::communication, S::statistics, S::projects, S::workspace, S::automations}},
        {"dashboard after To Do moves before it",
         R"({"order": ["tasks", "communication", "statistics", "projects"]})",
         {S::review, S::statistics, S::tasks, S::communication, S::projects, S::workspace, S::automations}},
        {"projects follows the dashboard when missing",
         R"({"order": ["workspace", "statistics", "tasks"]})",
         {S::review, S::workspace, S::statistics, S::projects, S::tasks, S::communication, S::automations}},
        {"duplicates place a screen by its first occurrence",
         R"({"order": ["automations", "tasks", "workspace", "tasks", "automations"]})",
         {S::review, S::automations, S::statistics, S::tasks, S::workspace, S::communication, S::projects}},
        {"unknown texts and non-texts are skipped",
         R"({"order": ["payments", 3, null, "communication", {"a": 1}, "Tasks"]})",
         {S::review, S::communication, S::tasks, S::statistics, S::projects, S::workspace, S::automations}},
        {"review listed late still leads",
         R"({"order": ["statistics", "tasks", "review", "communication"]})",
         {S::review, S::statistics, S::projects, S::tasks, S::communication, S::workspace, S::automations}},
        {"review switched off",
         R"({"showReview": false})",
         {S::statistics, S::tasks, S::communication, S::projects, S::workspace, S::automations}},
        {"review switch of another type keeps it", R"({"showReview": "no"})", kDefaultSidebar},
        {"review switched on", R"({"showReview": true})", kDefaultSidebar},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SidebarLayout::screenOrder(parseJson(row.nav)), row.screens);
    }
}

TEST(SidebarLayout, normalizedOrderListsEveryScreenOnce)
{
    const std::vector<QStringList> orders{
        {}, {u"events"_s, u"events"_s, u"tasks"_s}, {u"~dashboard-placed"_s}, {u"x"_s, u"statistics"_s, u"statistics"_s}};
    for (const QStringList &order : orders) {
        SCOPED_TRACE(order.join(u',').toStdString());
        QList<Screen> screens = SidebarLayout::normalizedOrder(order);
        EXPECT_EQ(screens.size(), 7);
        std::sort(screens.begin(), screens.end());
        EXPECT_EQ(screens, QList<Screen>(allScreens.begin(), allScreens.end()));
    }
}

TEST(SidebarLayout, targetsForKeyboardAndFallback)
{
    const QList<Screen> list{S::statistics, S::tasks, S::projects};
    const NavTarget folders = NavTarget::folders();
    const auto screen = [](Screen s) { return std::optional(NavTarget::screen(s)); };
    struct Row
    {
        const char *name;
        std::optional<NavTarget> actual;
        std::optional<NavTarget> expected;
    };
    const std::vector<Row> rows{
        {"fallback from the folder list", SidebarLayout::fallbackTarget(folders, list), std::nullopt},
        {"fallback from a listed screen", SidebarLayout::fallbackTarget(NavTarget::screen(S::tasks), list),
         std::nullopt},
        {"fallback from a hidden screen", SidebarLayout::fallbackTarget(NavTarget::screen(S::review), list),
         screen(S::statistics)},
        {"fallback with an empty sidebar", SidebarLayout::fallbackTarget(NavTarget::screen(S::review), {}), folders},
        {"next", SidebarLayout::neighbour(NavTarget::screen(S::tasks), 1, list), screen(S::projects)},
        {"previous", SidebarLayout::neighbour(NavTarget::screen(S::tasks), -1, list), screen(S::statistics)},
        {"next from the last", SidebarLayout::neighbour(NavTarget::screen(S::projects), 1, list), std::nullopt},
        {"previous from the first", SidebarLayout::neighbour(NavTarget::screen(S::statistics), -1, list),
         std::nullopt},
        {"from the folder list", SidebarLayout::neighbour(folders, 1, list), screen(S::statistics)},
        {"from a hidden screen", SidebarLayout::neighbour(NavTarget::screen(S::review), -1, list),
         screen(S::statistics)},
        {"in an empty sidebar", SidebarLayout::neighbour(folders, 1, {}), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST(SidebarLayout, homeScreen)
{
    EXPECT_EQ(SidebarLayout::homeScreen({S::review, S::tasks}), S::tasks);
    EXPECT_EQ(SidebarLayout::homeScreen({S::review, S::projects}), S::review);
    EXPECT_EQ(SidebarLayout::homeScreen({}), std::nullopt);
}

TEST(SidebarLayout, widths)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using W = SidebarLayout::ColumnWidths;
    EXPECT_EQ(SidebarLayout::columnWidths(true, 300), (W{72, 72, 72}));
    EXPECT_EQ(SidebarLayout::columnWidths(false, 1000), (W{220, 320, 320}));
    EXPECT_EQ(SidebarLayout::columnWidths(false, 100), (W{220, 220, 320}));
    EXPECT_EQ(SidebarLayout::columnWidths(false, inf), (W{220, 260, 320}));
    EXPECT_EQ(SidebarLayout::columnWidths(false, nan), (W{220, 260, 320}));

    struct Row
    {
        const char *name;
        double preferred;
        std::optional<double> window;
        std::optional<double> width;
    };
    const std::vector<Row> rows{
        {"window too narrow", 300, 691, std::nullopt},
        {"just room for the minimum", 300, 692, 220},
        {"room beyond the preference", 250, 1200, 250},
        {"room under the preference", 320, 750, 278},
        {"unknown window", 1000, std::nullopt, 320},
        {"preference not a number", nan, 2000, 260},
        {"window width not a number", 300, nan, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SidebarLayout::expandedWidth(row.preferred, row.window), row.width);
    }
}

TEST(SidebarLayout, dragWidthStaysWithinTheWindow)
{
    struct Row
    {
        const char *name;
        double start;
        double distance;
        std::optional<double> window;
        double width;
    };
    const std::vector<Row> rows{
        {"plain drag", 220, 30, 1200, 250},
        {"not below compact", 220, -500, 1200, 72},
        {"not past the widest sidebar", 300, 100, 2000, 320},
        {"not past the room of the window", 220, 100, 700, 232},
        {"unknown window assumes the smallest one", 220, 100, std::nullopt, 224},
        {"tiny window still allows compact", 100, 50, 400, 72},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SidebarLayout::dragWidth(row.start, row.distance, row.window), row.width);
    }
}

} // namespace
} // namespace vuvodozu
