#include "model/WindowTitles.h"

#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

struct TitleRow
{
    const char *name;
    bool folderList;
    QString screen;
    std::optional<QString> place;
    WindowNavigationTitles navigation;
    QString line;
};

TEST(WindowTitlesTest, navigationTitlesAndTheOneLineTitle)
{
    const std::vector<TitleRow> rows{
        {"folder list wins over a place", true, u"Tasks"_s, u"Home"_s, {u"Spaces"_s, {}}, u"Home — Tasks"_s},
        {"folder list on the workspace", true, u"Workspace"_s, std::nullopt, {u"Spaces"_s, {}}, u"Workspace"_s},
        {"a screen without a place", false, u"Calendar"_s, std::nullopt, {u"Calendar"_s, {}}, u"Calendar"_s},
        {"a place on the workspace stands alone", false, u"Workspace"_s, u"Home"_s, {u"Home"_s, {}}, u"Home"_s},
        {"a place on another screen", false, u"Tasks"_s, u"Home"_s, {u"Home"_s, u"Tasks"_s}, u"Home — Tasks"_s},
        {"workspace compares exactly", false, u"workspace"_s, u"Home"_s, {u"Home"_s, u"workspace"_s},
         u"Home — workspace"_s},
        {"an empty place is still a place", false, u"Tasks"_s, u""_s, {u""_s, u"Tasks"_s}, u" — Tasks"_s},
    };
    for (const TitleRow &row : rows) {
        SCOPED_TRACE(row.name);
        const WindowNavigationTitles titles = windowNavigationTitles(row.folderList, row.screen, row.place);
        EXPECT_EQ(titles.title, row.navigation.title);
        EXPECT_EQ(titles.subtitle, row.navigation.subtitle);
        EXPECT_EQ(windowTitleLine(row.screen, row.place), row.line);
    }
}

} // namespace
} // namespace vuvodozu
