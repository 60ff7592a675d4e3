#include "ShellBandMetrics.h"

namespace vuvodozu {

bool SecondaryColumnProbe::hasRoom(bool current, double width, double mainMinWidth) const
{
    if (!available)
        return current;
    // One point for the divider between the column and the main content.
    const double needed = width + 1 + mainMinWidth;
    return current ? needed <= *available : needed <= *available - hysteresis;
}

} // namespace vuvodozu
