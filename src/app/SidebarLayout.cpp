#include "app/SidebarLayout.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace vuvodozu::SidebarLayout {

using namespace Qt::StringLiterals;

namespace {

// qBound keeps a NaN from slipping through as a width.
double clampedPreferred(double preferredWidth)
{
    if (!std::isfinite(preferredWidth))
        return kDefaultExpandedWidth;
    return qBound(kMinExpandedWidth, preferredWidth, kMaxExpandedWidth);
}

void replaceAll(QStringList &keys, QStringView from, const QString &to)
{
    for (QString &key : keys) {
        if (key == from)
            key = to;
    }
}

void placeDashboard(QStringList &keys)
{
    if (keys.contains(kDashboardPlacedMarker))
        return;
    // Nothing stored yet reads as the default order, which then gets the
    // dashboard moved before To Do like any other order.
    if (keys.isEmpty())
        keys = rawValues(QList<Screen>(allScreens.begin(), allScreens.end()));
    const qsizetype tasks = keys.indexOf(u"tasks"_s);
    if (tasks < 0)
        return;
    const qsizetype statistics = keys.indexOf(u"statistics"_s);
    if (statistics >= 0 && statistics < tasks)
        return;
    keys.removeAll(u"statistics"_s);
    // Removing later entries leaves the first "tasks" where it was.
    keys.insert(keys.indexOf(u"tasks"_s), u"statistics"_s);
}

} // namespace

QList<Screen> screenOrder(const QJsonValue &nav)
{
    const QJsonObject settings = nav.toObject();
    QStringList keys;
    for (const QJsonValue &entry : settings.value("order"_L1).toArray()) {
        if (entry.isString())
            keys.append(entry.toString());
    }
    QList<Screen> screens = normalizedOrder(keys);
    const QJsonValue showReview = settings.value("showReview"_L1);
    if (showReview.isBool() && !showReview.toBool())
        screens.removeAll(Screen::review);
    return screens;
}

QList<Screen> normalizedOrder(const QStringList &stored)
{
    QStringList keys = stored;
    replaceAll(keys, u"events", u"tasks"_s);
    replaceAll(keys, u"sources", u"workspace"_s);
    if (!keys.contains(u"projects"_s)) {
        const qsizetype statistics = keys.indexOf(u"statistics"_s);
        if (statistics >= 0)
            keys.insert(statistics + 1, u"projects"_s);
    }
    placeDashboard(keys);

    QList<Screen> screens(allScreens.begin(), allScreens.end());
    const auto position = [&keys](Screen screen) {
        const qsizetype at = keys.indexOf(rawValue(screen));
        return at < 0 ? keys.size() : at;
    };
    std::stable_sort(screens.begin(), screens.end(),
                     [&position](Screen a, Screen b) { return position(a) < position(b); });

    if (screens.removeAll(Screen::review) > 0)
        screens.prepend(Screen::review);
    return screens;
}

std::optional<NavTarget> fallbackTarget(const NavTarget &current, const QList<Screen> &screens)
{
    const std::optional<Screen> screen = current.shownScreen();
    if (!screen || screens.contains(*screen))
        return std::nullopt;
    if (screens.isEmpty())
        return NavTarget::folders();
    return NavTarget::screen(screens.first());
}

std::optional<Screen> homeScreen(const QList<Screen> &screens)
{
    if (screens.contains(Screen::tasks))
        return Screen::tasks;
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first();
}

std::optional<NavTarget> neighbour(const NavTarget &current, int offset, const QList<Screen> &screens)
{
    const std::optional<Screen> screen = current.shownScreen();
    const qsizetype at = screen ? screens.indexOf(*screen) : -1;
    if (at < 0) {
        if (screens.isEmpty())
            return std::nullopt;
        return NavTarget::screen(screens.first());
    }
    const qsizetype next = at + offset;
    if (next < 0 || next >= screens.size())
        return std::nullopt;
    return NavTarget::screen(screens.at(next));
}

ColumnWidths columnWidths(bool compact, double preferredWidth)
{
    if (compact)
        return {kCompactWidth, kCompactWidth, kCompactWidth};
    return {kMinExpandedWidth, clampedPreferred(preferredWidth), kMaxExpandedWidth};
}

std::optional<double> expandedWidth(double preferredWidth, std::optional<double> windowWidth)
{
    const double preferred = clampedPreferred(preferredWidth);
    if (!windowWidth)
        return preferred;
    const double room = *windowWidth - kExpandedReserve;
    if (!(room >= kMinExpandedWidth))
        return std::nullopt;
    return std::min(room, preferred);
}

double dragWidth(double startWidth, double dragDistance, std::optional<double> windowWidth)
{
    const double maximum = qBound(kCompactWidth, windowWidth.value_or(kAssumedWindowWidth) - kDragReserve,
                                  kMaxExpandedWidth);
    return qBound(kCompactWidth, startWidth + dragDistance, maximum);
}

} // namespace vuvodozu::SidebarLayout
