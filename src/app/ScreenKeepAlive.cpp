#include "app/ScreenKeepAlive.h"

#include <algorithm>

namespace vuvodozu {

void W11NavLive::visit(Screen screen, const std::optional<QString> &marfoldID, const QSet<Screen> &fragile)
{
    if (!recent.isEmpty() && recent.last().screen != screen && fragile.contains(recent.last().screen))
        recent.removeLast();

    const auto found = std::find_if(recent.begin(), recent.end(), [screen](const Slot &slot) { return slot.screen == screen; });
    if (found != recent.end())
        recent.erase(found);
    else
        ++builds;

    recent.append(Slot{screen, marfoldID});
    while (recent.size() > kMaxSlots)
        recent.removeFirst();
}

QList<W11NavLive::Slot> W11NavLive::ordered() const
{
    QList<Slot> out;
    for (const Screen screen : allScreens) {
        const auto found = std::find_if(recent.begin(), recent.end(), [screen](const Slot &slot) { return slot.screen == screen; });
        if (found != recent.end())
            out.append(*found);
    }
    return out;
}

} // namespace vuvodozu
