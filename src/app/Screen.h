#pragma once

// The seven screens of a main window, and what a window shows: one screen or
// the folder list in its place.

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace vuvodozu {

enum class Screen { tasks, communication, statistics, projects, workspace, automations, review };

// Every screen, in the default order.
inline constexpr std::array<Screen, 7> allScreens{Screen::tasks,     Screen::communication, Screen::statistics,
                                                  Screen::projects,  Screen::workspace,     Screen::automations,
                                                  Screen::review};

inline size_t qHash(Screen screen, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(screen), seed);
}

QString rawValue(Screen screen);
// "To Do", "Communication", "Dashboard", ...
QString title(Screen screen);
// Exact raw texts only; anything else is no screen.
std::optional<Screen> screenFromRaw(QStringView raw);
// A key read back from stored routes and settings, which may name screens
// that no longer exist: "sources" is the workspace, "payments" and "events"
// are the To Do screen; otherwise the raw text (none when it is not one).
std::optional<Screen> screenFromStoredKey(QStringView key);
// The raw values of the screens, in the order given.
QStringList rawValues(const QList<Screen> &screens);

// What a window shows: a screen, or the folder list instead of a screen.
class NavTarget
{
public:
    static NavTarget screen(Screen screen) { return NavTarget(screen); }
    static NavTarget folders() { return NavTarget(std::nullopt); }

    bool isFolders() const { return !m_screen; }
    // None for the folder list.
    std::optional<Screen> shownScreen() const { return m_screen; }

    friend bool operator==(const NavTarget &, const NavTarget &) = default;

private:
    explicit NavTarget(std::optional<Screen> screen)
        : m_screen(screen)
    {}

    std::optional<Screen> m_screen;
};

inline size_t qHash(const NavTarget &target, size_t seed = 0) noexcept
{
    const std::optional<Screen> screen = target.shownScreen();
    return ::qHash(screen ? static_cast<int>(*screen) : -1, seed);
}

} // namespace vuvodozu
