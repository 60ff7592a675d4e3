#pragma once

// The order of the screens in a window's sidebar, read from the stored "nav"
// settings, and the sidebar's widths. Pure functions: callers read the
// settings through the store and pass them in; nothing here writes.

#include "app/Screen.h"

#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// Where the window shell says the window stands.
struct WindowBand
{
    bool narrow = false;
    bool fitsExpanded = false;

    friend bool operator==(const WindowBand &, const WindowBand &) = default;
};

namespace SidebarLayout {

inline constexpr double kCompactWidth = 72;
inline constexpr double kMinExpandedWidth = 220;
inline constexpr double kMaxExpandedWidth = 320;
inline constexpr double kDefaultExpandedWidth = 260;
// The content beside an expanded sidebar needs this much of the window.
inline constexpr double kExpandedReserve = 472;
// While dragging, the sidebar may grow a little further.
inline constexpr double kDragReserve = 468;
inline constexpr double kAssumedWindowWidth = 692;

// The marker that switches off placing the Dashboard before To Do.
inline constexpr QStringView kDashboardPlacedMarker = u"~dashboard-placed";

struct ColumnWidths
{
    double minimum = 0;
    double ideal = 0;
    double maximum = 0;

    friend bool operator==(const ColumnWidths &, const ColumnWidths &) = default;
};

// The sidebar's screens from the raw "nav" value: anything but an object
// counts as an empty one, an "order" that is not a list as an empty list,
// its non-text entries are skipped. Review is dropped only when
// "showReview" is the boolean false.
QList<Screen> screenOrder(const QJsonValue &nav);
// Every screen once: older keys mapped, projects after the dashboard, the
// dashboard before To Do unless the user placed it, screens placed by their
// first occurrence, unplaced ones after in the default order, review first.
QList<Screen> normalizedOrder(const QStringList &keys);

// Where to go when the current screen is not in the sidebar: its first
// screen, the folder list when it is empty; none when nothing needs to move.
std::optional<NavTarget> fallbackTarget(const NavTarget &current, const QList<Screen> &screens);
// To Do when listed, else the first screen; none for an empty list.
std::optional<Screen> homeScreen(const QList<Screen> &screens);
// The screen `offset` places away; none past either end (no wrapping). From
// a target not in the list (also the folder list): the first screen.
std::optional<NavTarget> neighbour(const NavTarget &current, int offset, const QList<Screen> &screens);

ColumnWidths columnWidths(bool compact, double preferredWidth);
// None when the window has no room for an expanded sidebar.
std::optional<double> expandedWidth(double preferredWidth, std::optional<double> windowWidth);
double dragWidth(double startWidth, double dragDistance, std::optional<double> windowWidth);

} // namespace SidebarLayout

} // namespace vuvodozu
