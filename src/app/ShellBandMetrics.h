#pragma once

#include <optional>

namespace vuvodozu {

// What the window shell measured of its title band, in points; all zero
// until first measured.
struct ShellBandMetrics {
    double lightsMaxX = 0; // right edge of the window buttons
    double width = 0; // width of the band
    double barBottom = 0; // bottom edge of the toolbar bar

    bool operator==(const ShellBandMetrics &) const = default;
};

// Remembers the width a secondary column's layout last had, and decides
// whether the column has room beside the main content. One per layout; the
// layout stores each measurement in `available` and applies `hasRoom` on the
// next turn of the main queue.
class SecondaryColumnProbe final
{
public:
    // A hidden column needs this many points more than a shown one keeps, so
    // it does not flicker while a window is resized around the threshold.
    static constexpr double hysteresis = 24;

    std::optional<double> available;

    // Before the first measurement the answer is `current`, whatever the widths.
    bool hasRoom(bool current, double width, double mainMinWidth) const;
};

} // namespace vuvodozu
