#pragma once

// Which main screens a window keeps alive, hidden behind the current one, so
// that coming back to them keeps their scroll positions and transient state.

#include "app/Screen.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vuvodozu {

struct W11NavLive
{
    static constexpr qsizetype kMaxSlots = 5;

    struct Slot
    {
        Screen screen = Screen::tasks;
        std::optional<QString> marfoldID = std::nullopt;

        // One slot per screen, so the screen is the identity.
        Screen id() const { return screen; }

        friend bool operator==(const Slot &, const Slot &) = default;
    };

    // Oldest first, newest last; at most five, one per screen.
    QList<Slot> recent;
    // How many visits found no live screen and had to build one.
    int builds = 0;

    // Moves the visited screen to the newest slot, carrying the latest
    // marfold. A fragile screen the user just left is not kept.
    void visit(Screen screen, const std::optional<QString> &marfoldID, const QSet<Screen> &fragile);
    // The live slots in the default screen order, so hidden views keep a
    // stable position whatever the visiting order.
    QList<Slot> ordered() const;

    friend bool operator==(const W11NavLive &, const W11NavLive &) = default;
};

} // namespace vuvodozu
