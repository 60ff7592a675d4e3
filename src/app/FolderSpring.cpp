#include "FolderSpring.h"

#include <algorithm>

namespace vuvodozu {

void FolderSpring::enter(Zone zone, Instant now)
{
    inside.insert(zone);
    leftAt.reset();
    if (zone == Zone::row && !rowSince)
        rowSince = now;
}

void FolderSpring::leave(Zone zone, Instant now)
{
    inside.erase(zone);
    if (zone == Zone::row)
        rowSince.reset();
    if (inside.empty())
        leftAt = now;
}

FolderSpring::Decision FolderSpring::decide(Instant now, bool listOpen)
{
    if (listOpen) {
        if (!openedByHover || !inside.empty() || !leftAt || now - *leftAt < closeDelay)
            return Decision::nothing;
        openedByHover = false;
        leftAt.reset();
        return Decision::close;
    }

    // A closed list is never one this timing still owns.
    openedByHover = false;
    if (!inside.contains(Zone::row) || !rowSince || now - *rowSince < openDelay)
        return Decision::nothing;
    openedByHover = true;
    rowSince.reset();
    return Decision::open;
}

std::optional<FolderSpring::Duration> FolderSpring::remaining(Instant now, bool listOpen) const
{
    if (listOpen) {
        if (!openedByHover || !inside.empty() || !leftAt)
            return std::nullopt;
        return std::max(Duration::zero(), closeDelay - (now - *leftAt));
    }
    if (!inside.contains(Zone::row) || !rowSince)
        return std::nullopt;
    return std::max(Duration::zero(), openDelay - (now - *rowSince));
}

} // namespace vuvodozu
