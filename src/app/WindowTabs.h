#pragma once

// The values behind a window's native tabs: each tab is one main window
// showing one place. The tab controller reads the system's tab group into
// these values; the tab menu lists the commands.

#include "app/Screen.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

namespace vuvodozu {

struct ShellTabPlace
{
    Screen screen = Screen::tasks;
    std::optional<QString> folder;

    friend bool operator==(const ShellTabPlace &, const ShellTabPlace &) = default;
};

size_t qHash(const ShellTabPlace &place, size_t seed = 0) noexcept;

struct ShellTab
{
    // The identity of the window's tab controller.
    QString id;
    ShellTabPlace place;

    friend bool operator==(const ShellTab &, const ShellTab &) = default;
};

struct ShellTabGroup
{
    std::optional<QString> folder;
    QList<ShellTab> tabs;

    // "folder:{id}", or "all-folders" for the tabs without a folder.
    QString id() const;

    friend bool operator==(const ShellTabGroup &, const ShellTabGroup &) = default;
};

enum class ShellTabCommand {
    newTab,
    closeTab,
    closeWindow,
    previousTab,
    nextTab,
    tab1,
    tab2,
    tab3,
    tab4,
    tab5,
    tab6,
    tab7,
    tab8,
    lastTab
};

inline constexpr std::array<ShellTabCommand, 14> allShellTabCommands{
    ShellTabCommand::newTab, ShellTabCommand::closeTab, ShellTabCommand::closeWindow, ShellTabCommand::previousTab,
    ShellTabCommand::nextTab, ShellTabCommand::tab1, ShellTabCommand::tab2, ShellTabCommand::tab3,
    ShellTabCommand::tab4, ShellTabCommand::tab5, ShellTabCommand::tab6, ShellTabCommand::tab7,
    ShellTabCommand::tab8, ShellTabCommand::lastTab};

// The commands that select a tab by number; the ninth always selects the last tab.
inline constexpr std::array<ShellTabCommand, 9> numberedCommands{
    ShellTabCommand::tab1, ShellTabCommand::tab2, ShellTabCommand::tab3, ShellTabCommand::tab4,
    ShellTabCommand::tab5, ShellTabCommand::tab6, ShellTabCommand::tab7, ShellTabCommand::tab8,
    ShellTabCommand::lastTab};

// The case name.
QString rawValue(ShellTabCommand command);
std::optional<ShellTabCommand> shellTabCommandFromRaw(QStringView raw);
QString title(ShellTabCommand command);
// 1 to 8 for the numbered tabs, 9 for the last tab, none otherwise.
std::optional<int> number(ShellTabCommand command);

namespace ShellTabs {

struct Normalized
{
    QList<ShellTab> tabs;
    QString selectedID;

    friend bool operator==(const Normalized &, const Normalized &) = default;
};

// Makes the id of a tab that had to be invented.
using NewTabID = std::function<QString()>;

// Keeps the first tab of each id; with none left, one tab at the calling
// window's place under a fresh id. The calling window's tab is selected when
// it is there, else the first tab.
Normalized normalizedTabs(const QList<ShellTab> &tabs, const QString &callerID, const ShellTabPlace &callerPlace,
                          const NewTabID &newID = {});
// One group per folder (tabs without one share a group), in the order of
// each group's first tab; tabs keep their order within a group.
QList<ShellTabGroup> tabGroups(const QList<ShellTab> &tabs);
QList<ShellTab> tabsGroupedByFolder(const QList<ShellTab> &tabs);

// What a click in the navigation sidebar does.
struct ClickIntent
{
    enum class Mode { navigateInPlace, openInNewTab, noTarget };

    Mode mode = Mode::noTarget;
    std::optional<NavTarget> target;

    friend bool operator==(const ClickIntent &, const ClickIntent &) = default;
};

// With the command key: a new tab on the clicked target, or on the current
// one when the click named none. Without it: navigate to the clicked target,
// or no target for the sidebar to handle itself.
ClickIntent clickIntent(bool commandHeld, const std::optional<NavTarget> &clicked, const NavTarget &current);

} // namespace ShellTabs

} // namespace vuvodozu
