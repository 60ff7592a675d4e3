#include "app/WindowTabs.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace vuvodozu {

using namespace Qt::StringLiterals;

size_t qHash(const ShellTabPlace &place, size_t seed) noexcept
{
    size_t hash = ::qHash(rawValue(place.screen), seed);
    hash = ::qHash(place.folder.has_value(), hash);
    return ::qHash(place.folder.value_or(QString()), hash);
}

QString ShellTabGroup::id() const
{
    return folder ? u"folder:"_s + *folder : u"all-folders"_s;
}

QString rawValue(ShellTabCommand command)
{
    switch (command) {
    case ShellTabCommand::newTab:
        return u"newTab"_s;
    case ShellTabCommand::closeTab:
        return u"closeTab"_s;
    case ShellTabCommand::closeWindow:
        return u"closeWindow"_s;
    case ShellTabCommand::previousTab:
        return u"previousTab"_s;
    case ShellTabCommand::nextTab:
        return u"nextTab"_s;
    case ShellTabCommand::tab1:
    case ShellTabCommand::tab2:
    case ShellTabCommand::tab3:
    case ShellTabCommand::tab4:
    case ShellTabCommand::tab5:
    case ShellTabCommand::tab6:
    case ShellTabCommand::tab7:
    case ShellTabCommand::tab8:
        return u"tab"_s + QString::number(*number(command));
    case ShellTabCommand::lastTab:
        return u"lastTab"_s;
    }
    return {};
}

std::optional<ShellTabCommand> shellTabCommandFromRaw(QStringView raw)
{
    for (const ShellTabCommand command : allShellTabCommands) {
        if (raw == rawValue(command))
            return command;
    }
    return std::nullopt;
}

QString title(ShellTabCommand command)
{
    switch (command) {
    case ShellTabCommand::newTab:
        return u"New Tab"_s;
    case ShellTabCommand::closeTab:
        return u"Close Tab"_s;
    case ShellTabCommand::closeWindow:
        return u"Close Window"_s;
    case ShellTabCommand::previousTab:
        return u"Show Previous Tab"_s;
    case ShellTabCommand::nextTab:
        return u"Show Next Tab"_s;
    case ShellTabCommand::tab1:
    case ShellTabCommand::tab2:
    case ShellTabCommand::tab3:
    case ShellTabCommand::tab4:
    case ShellTabCommand::tab5:
    case ShellTabCommand::tab6:
    case ShellTabCommand::tab7:
    case ShellTabCommand::tab8:
        return u"Show Tab "_s + QString::number(*number(command));
    case ShellTabCommand::lastTab:
        return u"Show Last Tab"_s;
    }
    return {};
}

std::optional<int> number(ShellTabCommand command)
{
    const auto at = std::find(numberedCommands.begin(), numberedCommands.end(), command);
    if (at == numberedCommands.end())
        return std::nullopt;
    return static_cast<int>(at - numberedCommands.begin()) + 1;
}

namespace ShellTabs {

Normalized normalizedTabs(const QList<ShellTab> &tabs, const QString &callerID, const ShellTabPlace &callerPlace,
                          const NewTabID &newID)
{
    Normalized out;
    QSet<QString> seen;
    for (const ShellTab &tab : tabs) {
        if (seen.contains(tab.id))
            continue;
        seen.insert(tab.id);
        out.tabs.append(tab);
    }
    if (out.tabs.isEmpty()) {
        const QString id = newID ? newID() : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        out.tabs.append(ShellTab{id, callerPlace});
    }
    out.selectedID = seen.contains(callerID) ? callerID : out.tabs.first().id;
    return out;
}

QList<ShellTabGroup> tabGroups(const QList<ShellTab> &tabs)
{
    QList<ShellTabGroup> groups;
    for (const ShellTab &tab : tabs) {
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&tab](const ShellTabGroup &g) { return g.folder == tab.place.folder; });
        if (group != groups.end())
            group->tabs.append(tab);
        else
            groups.append(ShellTabGroup{tab.place.folder, {tab}});
    }
    return groups;
}

QList<ShellTab> tabsGroupedByFolder(const QList<ShellTab> &tabs)
{
    QList<ShellTab> out;
    out.reserve(tabs.size());
    for (const ShellTabGroup &group : tabGroups(tabs))
        out.append(group.tabs);
    return out;
}

ClickIntent clickIntent(bool commandHeld, const std::optional<NavTarget> &clicked, const NavTarget &current)
{
    if (commandHeld)
        return {ClickIntent::Mode::openInNewTab, clicked.value_or(current)};
    if (clicked)
        return {ClickIntent::Mode::navigateInPlace, clicked};
    return {ClickIntent::Mode::noTarget, std::nullopt};
}

} // namespace ShellTabs

} // namespace vuvodozu
