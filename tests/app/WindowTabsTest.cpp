#include "app/WindowTabs.h"
#include "NavTestSupport.h"

namespace vuvodozu {

void PrintTo(const ShellTab &tab, std::ostream *os)
{
    *os << tab.id.toStdString() << "@" << rawValue(tab.place.screen).toStdString();
    if (tab.place.folder)
        *os << "/" << tab.place.folder->toStdString();
}

namespace {

using namespace Qt::StringLiterals;

ShellTab tab(const char *id, Screen screen, std::optional<QString> folder = std::nullopt)
{
    return ShellTab{QString::fromUtf8(id), ShellTabPlace{screen, std::move(folder)}};
}

QStringList ids(const QList<ShellTab> &tabs)
{
    QStringList out;
    for (const ShellTab &t : tabs)
        out.append(t.id);
    return out;
}

TEST(ShellTabs, normalizedTabs)
{
    struct Row
    {
        const char *name;
        QList<ShellTab> tabs;
        QString caller;
        QStringList kept;
        QString selected;
    };
    const std::vector<Row> rows{
        {"repeated ids keep the first tab", {tab("a", Screen::tasks), tab("b", Screen::review), tab("a", Screen::projects)},
         u"c"_s, {u"a"_s, u"b"_s}, u"a"_s},
        {"the caller's tab is selected", {tab("a", Screen::tasks), tab("b", Screen::review)}, u"b"_s,
         {u"a"_s, u"b"_s}, u"b"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ShellTabs::Normalized out = ShellTabs::normalizedTabs(row.tabs, row.caller, ShellTabPlace{});
        EXPECT_EQ(ids(out.tabs), row.kept);
        EXPECT_EQ(out.selectedID, row.selected);
    }
    const ShellTabs::Normalized kept = ShellTabs::normalizedTabs({tab("a", Screen::tasks), tab("a", Screen::review)},
                                                                 u"a"_s, ShellTabPlace{});
    EXPECT_EQ(kept.tabs, QList<ShellTab>{tab("a", Screen::tasks)});
}

TEST(ShellTabs, anEmptyGroupGetsOneTabAtTheCallersPlace)
{
    const ShellTabPlace here{Screen::projects, u"m1"_s};
    const ShellTabs::Normalized out = ShellTabs::normalizedTabs({}, u"c"_s, here, [] { return u"new-id"_s; });
    EXPECT_EQ(out.tabs, QList<ShellTab>{(ShellTab{u"new-id"_s, here})});
    EXPECT_EQ(out.selectedID, u"new-id"_s);

    // Without a maker of ids every invented tab gets a fresh one.
    const QString first = ShellTabs::normalizedTabs({}, u"c"_s, here).selectedID;
    const QString second = ShellTabs::normalizedTabs({}, u"c"_s, here).selectedID;
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
}

TEST(ShellTabs, groupsByFolderInTheOrderOfTheirFirstTab)
{
    const QList<ShellTab> tabs{tab("1", Screen::tasks), tab("2", Screen::projects, u"m1"_s),
                               tab("3", Screen::tasks, u"m1"_s), tab("4", Screen::review)};
    const QList<ShellTabGroup> groups = ShellTabs::tabGroups(tabs);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0).id(), u"all-folders"_s);
    EXPECT_EQ(ids(groups.at(0).tabs), (QStringList{u"1"_s, u"4"_s}));
    EXPECT_EQ(groups.at(1).id(), u"folder:m1"_s);
    EXPECT_EQ(ids(groups.at(1).tabs), (QStringList{u"2"_s, u"3"_s}));

    EXPECT_EQ(ids(ShellTabs::tabsGroupedByFolder(tabs)), (QStringList{u"1"_s, u"4"_s, u"2"_s, u"3"_s}));
    EXPECT_TRUE(ShellTabs::tabGroups({}).isEmpty());
}

TEST(ShellTabPlace, equalityAndHash)
{
    const ShellTabPlace a{Screen::projects, u"m1"_s};
    const ShellTabPlace b{Screen::projects, QString(u"m1"_s)};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (ShellTabPlace{Screen::projects, std::nullopt}));
    EXPECT_NE((ShellTabPlace{Screen::projects, u""_s}), (ShellTabPlace{Screen::projects, std::nullopt}));
}

TEST(ShellTabCommand, titlesAndNumbers)
{
    struct Row
    {
        ShellTabCommand command;
        const char *raw;
        QString title;
        std::optional<int> number;
    };
    const std::vector<Row> rows{
        {ShellTabCommand::newTab, "newTab", u"New Tab"_s, std::nullopt},
        {ShellTabCommand::closeTab, "closeTab", u"Close Tab"_s, std::nullopt},
        {ShellTabCommand::closeWindow, "closeWindow", u"Close Window"_s, std::nullopt},
        {ShellTabCommand::previousTab, "previousTab", u"Show Previous Tab"_s, std::nullopt},
        {ShellTabCommand::nextTab, "nextTab", u"Show Next Tab"_s, std::nullopt},
        {ShellTabCommand::tab1, "tab1", u"Show Tab 1"_s, 1},
        {ShellTabCommand::tab8, "tab8", u"Show Tab 8"_s, 8},
        {ShellTabCommand::lastTab, "lastTab", u"Show Last Tab"_s, 9},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(row.command), QString::fromUtf8(row.raw));
        EXPECT_EQ(shellTabCommandFromRaw(QString::fromUtf8(row.raw)), row.command);
        EXPECT_EQ(title(row.command), row.title);
        EXPECT_EQ(number(row.command), row.number);
    }
    for (const char *raw : {"tab9", "tab0", "NewTab", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(shellTabCommandFromRaw(QString::fromUtf8(raw)), std::nullopt);
    }
    int expected = 1;
    for (const ShellTabCommand command : numberedCommands)
        EXPECT_EQ(number(command), expected++);
}

TEST(ShellTabs, clickIntent)
{
    using Mode = ShellTabs::ClickIntent::Mode;
    const NavTarget current = NavTarget::screen(Screen::tasks);
    const NavTarget clicked = NavTarget::screen(Screen::review);
    struct Row
    {
        const char *name;
        bool command;
        std::optional<NavTarget> clicked;
        ShellTabs::ClickIntent intent;
    };
    const std::vector<Row> rows{
        {"command-click opens the clicked target in a tab", true, clicked, {Mode::openInNewTab, clicked}},
        {"command without a target opens the current one", true, std::nullopt, {Mode::openInNewTab, current}},
        {"a plain click navigates in place", false, NavTarget::folders(),
         {Mode::navigateInPlace, NavTarget::folders()}},
        {"a plain click on nothing", false, std::nullopt, {Mode::noTarget, std::nullopt}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShellTabs::clickIntent(row.command, row.clicked, current), row.intent);
    }
}

} // namespace
} // namespace vuvodozu
