#include "app/ScreenKeepAlive.h"
#include "NavTestSupport.h"

namespace vuvodozu {

void PrintTo(const W11NavLive::Slot &slot, std::ostream *os)
{
    *os << rawValue(slot.screen).toStdString();
    if (slot.marfoldID)
        *os << "/" << slot.marfoldID->toStdString();
}

namespace {

using namespace Qt::StringLiterals;
using S = Screen;
using Slot = W11NavLive::Slot;

struct Visit
{
    Screen screen;
    std::optional<QString> marfold = std::nullopt;
};

TEST(W11NavLive, visits)
{
    struct Row
    {
        const char *name;
        std::vector<Visit> visits;
        QSet<Screen> fragile;
        QList<Slot> recent;
        int builds;
    };
    const std::vector<Row> rows{
        {"six screens keep the last five",
         {{S::tasks}, {S::communication}, {S::statistics}, {S::projects}, {S::workspace}, {S::automations}},
         {},
         {{S::communication}, {S::statistics}, {S::projects}, {S::workspace}, {S::automations}},
         6},
        {"a revisit moves the slot to the end", {{S::tasks}, {S::projects}, {S::tasks}}, {},
         {{S::projects}, {S::tasks}}, 2},
        {"another folder on the same screen reuses its slot", {{S::workspace, u"m1"_s}, {S::workspace, u"m2"_s}}, {},
         {{S::workspace, u"m2"_s}}, 1},
        {"a fragile screen is dropped when left", {{S::communication}, {S::tasks}}, {S::communication}, {{S::tasks}},
         2},
        {"returning to a dropped fragile screen builds it again", {{S::communication}, {S::tasks}, {S::communication}},
         {S::communication}, {{S::tasks}, {S::communication}}, 3},
        {"a fragile screen visited again keeps its slot", {{S::tasks}, {S::review}, {S::review}}, {S::review},
         {{S::tasks}, {S::review}}, 2},
        {"only the screen just left can be dropped", {{S::communication}, {S::tasks}, {S::review}}, {S::communication},
         {{S::tasks}, {S::review}}, 3},
        {"an evicted screen is built again",
         {{S::tasks}, {S::communication}, {S::statistics}, {S::projects}, {S::workspace}, {S::automations}, {S::tasks}},
         {},
         {{S::statistics}, {S::projects}, {S::workspace}, {S::automations}, {S::tasks}},
         7},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        W11NavLive live;
        for (const Visit &visit : row.visits)
            live.visit(visit.screen, visit.marfold, row.fragile);
        EXPECT_EQ(live.recent, row.recent);
        EXPECT_EQ(live.builds, row.builds);
    }
}

TEST(W11NavLive, orderedFollowsTheDefaultScreenOrder)
{
    W11NavLive live;
    live.visit(S::review, std::nullopt, {});
    live.visit(S::workspace, u"m1"_s, {});
    live.visit(S::tasks, std::nullopt, {});
    EXPECT_EQ(live.ordered(), (QList<Slot>{{S::tasks}, {S::workspace, u"m1"_s}, {S::review}}));
    EXPECT_TRUE(W11NavLive().ordered().isEmpty());
}

} // namespace
} // namespace vuvodozu
