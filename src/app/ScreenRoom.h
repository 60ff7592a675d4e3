#pragma once

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace vuvodozu {

// The pure part of making room for the edge panel beside other programs'
// windows. Frames are in global screen coordinates with y growing downwards,
// so "top" means smaller y.
namespace ScreenRoom {

// Exact comparison: QRectF's own == is fuzzy.
bool sameRect(const QRectF &a, const QRectF &b);

// One window of another program as the room engine sees it.
struct Window {
    QString id;
    QRectF frame;
    bool resizable = false;
    bool movable = false;
    bool minimized = false;
    bool fullScreen = false;
    bool standard = false; // an ordinary document window
    bool own = false; // belongs to this program

    bool operator==(const Window &other) const;
};

// What the engine remembers about a window it changed.
struct Record {
    QRectF original; // before the first change
    QRectF applied; // after the last change, as read back
    int fits = 0; // the engine leaves a window alone once this passes 3

    bool operator==(const Record &other) const;
};

// The user's switch "vantrel" / "makeRoomInOtherApps" in the state
// document's settings; none when either level is missing or of another kind.
std::optional<bool> setting(const QJsonObject &settings);

// Whether two frames are the same for practical purposes: x, y, width and
// height each within 2 points.
bool framesMatch(const QRectF &a, const QRectF &b);

// The screen sharing the largest area with the window (the earlier one on a
// tie); none when no screen shares a positive area.
std::optional<QRectF> screenFrame(const QRectF &window, const QList<QRectF> &screens);

// The frame a covered window should get: shrunk away from the panel when it
// stays wide (tall) enough, else moved beside it into `area` and shrunk only
// as far as the area requires. None when the window is not covered by more
// than 2 points on both axes, or cannot be fitted. `edge` is "left", "top",
// or anything else for the right edge.
std::optional<QRectF> roomFrame(const Window &window, const QString &edge, const QRectF &panel, const QRectF &area,
                                double minWidth, double minHeight);

inline bool matches(const QRectF &a, const QRectF &b)
{
    return framesMatch(a, b);
}
inline std::optional<QRectF> display(const QList<QRectF> &screens, const QRectF &window)
{
    return screenFrame(window, screens);
}
inline std::optional<QRectF> target(const Window &window, const QString &edge, const QRectF &panel, const QRectF &area,
                                    double minWidth, double minHeight)
{
    return roomFrame(window, edge, panel, area, minWidth, minHeight);
}

} // namespace ScreenRoom

} // namespace vuvodozu
