#pragma once

// Printers and builders for the navigation tests, so a failed comparison
// shows places and not bytes.

#include "app/NavHistory.h"
#include "app/Screen.h"
#include "support/TestSupport.h"

#include <ostream>

namespace vuvodozu {

inline void PrintTo(Screen screen, std::ostream *os)
{
    *os << rawValue(screen).toStdString();
}

inline void PrintTo(const NavTarget &target, std::ostream *os)
{
    const std::optional<Screen> screen = target.shownScreen();
    *os << (screen ? rawValue(*screen).toStdString() : std::string("<folders>"));
}

inline void PrintTo(const NavPlace &place, std::ostream *os)
{
    *os << rawValue(place.screen).toStdString();
    if (place.folder)
        *os << "/" << place.folder->toStdString();
    if (place.detail) {
        if (const auto text = place.detail->as<QString>())
            *os << "#" << text->toStdString();
        else if (const auto number = place.detail->as<int>())
            *os << "#" << *number;
        else
            *os << "#<detail>";
    }
}

namespace test {

inline NavPlace place(Screen screen, std::optional<QString> folder = std::nullopt,
                      std::optional<NavDetail> detail = std::nullopt)
{
    return NavPlace{screen, std::move(folder), std::move(detail)};
}

// A place on the To Do screen with a numbered detail: many distinct places.
inline NavPlace numbered(int n)
{
    return place(Screen::tasks, std::nullopt, NavDetail::make(n));
}

} // namespace test

} // namespace vuvodozu
