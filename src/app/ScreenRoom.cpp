#include "ScreenRoom.h"

#include <algorithm>
#include <cmath>

namespace vuvodozu::ScreenRoom {

namespace {

constexpr double tolerance = 2;

bool overlapsPanel(const QRectF &w, const QRectF &p)
{
    return w.right() > p.left() + tolerance && w.left() < p.right() - tolerance && w.bottom() > p.top() + tolerance
        && w.top() < p.bottom() - tolerance;
}

// The extent a moved window gets along one axis: the room when it is
// resizable and the room is smaller, else its own extent; none when that
// does not fit the room or falls below the minimum.
std::optional<double> movedExtent(bool resizable, double own, double room, double minimum)
{
    const double extent = resizable && room < own ? room : own;
    if (extent > room || extent < std::min(minimum, own))
        return std::nullopt;
    return extent;
}

} // namespace

bool sameRect(const QRectF &a, const QRectF &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool Window::operator==(const Window &other) const
{
    return id == other.id && sameRect(frame, other.frame) && resizable == other.resizable && movable == other.movable
        && minimized == other.minimized && fullScreen == other.fullScreen && standard == other.standard
        && own == other.own;
}

bool Record::operator==(const Record &other) const
{
    return sameRect(original, other.original) && sameRect(applied, other.applied) && fits == other.fits;
}

std::optional<bool> setting(const QJsonObject &settings)
{
    const QJsonValue vantrel = settings.value(QStringLiteral("vantrel"));
    if (!vantrel.isObject())
        return std::nullopt;
    const QJsonValue value = vantrel.toObject().value(QStringLiteral("makeRoomInOtherApps"));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

bool framesMatch(const QRectF &a, const QRectF &b)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance
        && std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

std::optional<QRectF> screenFrame(const QRectF &window, const QList<QRectF> &screens)
{
    std::optional<QRectF> best;
    double bestArea = 0;
    for (const QRectF &screen : screens) {
        const QRectF shared = screen.intersected(window);
        const double area = shared.width() * shared.height();
        if (shared.isEmpty() || !(area > bestArea))
            continue;
        best = screen;
        bestArea = area;
    }
    return best;
}

std::optional<QRectF> roomFrame(const Window &window, const QString &edge, const QRectF &panel, const QRectF &area,
                                double minWidth, double minHeight)
{
    const QRectF &w = window.frame;
    if (!overlapsPanel(w, panel))
        return std::nullopt;

    if (edge == QLatin1String("left")) {
        const double line = panel.right();
        if (window.resizable && w.right() - line >= minWidth)
            return QRectF(line, w.top(), w.right() - line, w.height());
        if (!window.movable)
            return std::nullopt;
        const auto width = movedExtent(window.resizable, w.width(), area.right() - line, minWidth);
        if (!width)
            return std::nullopt;
        return QRectF(line, w.top(), *width, w.height());
    }

    if (edge == QLatin1String("top")) {
        const double line = panel.bottom();
        if (window.resizable && w.bottom() - line >= minHeight)
            return QRectF(w.left(), line, w.width(), w.bottom() - line);
        if (!window.movable)
            return std::nullopt;
        const auto height = movedExtent(window.resizable, w.height(), area.bottom() - line, minHeight);
        if (!height)
            return std::nullopt;
        return QRectF(w.left(), line, w.width(), *height);
    }

    const double line = panel.left();
    if (window.resizable && line - w.left() >= minWidth)
        return QRectF(w.left(), w.top(), line - w.left(), w.height());
    if (!window.movable)
        return std::nullopt;
    const auto width = movedExtent(window.resizable, w.width(), line - area.left(), minWidth);
    if (!width)
        return std::nullopt;
    return QRectF(line - *width, w.top(), *width, w.height());
}

} // namespace vuvodozu::ScreenRoom
