#include "BoardStripPaging.h"

#include <algorithm>
#include <cmath>

namespace vuvodozu {

namespace {

BoardStripSwipe::Axis axisOf(double dx, double dy)
{
    // A tie counts as vertical, so diagonal scrolling keeps moving the board.
    return std::abs(dy) < std::abs(dx) ? BoardStripSwipe::Axis::horizontal : BoardStripSwipe::Axis::vertical;
}

// Content follows the fingers: scrolling towards negative x shows the next item.
int directionOf(double value)
{
    return value < 0 ? 1 : -1;
}

} // namespace

BoardStripSwipe::Outcome BoardStripSwipe::handle(Phase phase, double dx, double dy)
{
    switch (phase) {
    case Phase::began:
        *this = BoardStripSwipe();
        if (dx == 0 && dy == 0)
            return {0, false};
        axis = axisOf(dx, dy);
        if (axis == Axis::vertical)
            return {0, false};
        travel = dx;
        if (std::abs(travel) >= threshold) {
            fired = true;
            return {directionOf(dx), true};
        }
        return {0, true};
    case Phase::changed:
        if (!axis) {
            if (dx == 0 && dy == 0)
                return {0, false};
            axis = axisOf(dx, dy);
        }
        if (axis == Axis::vertical)
            return {0, false};
        travel += dx;
        if (fired || std::abs(travel) < threshold)
            return {0, true};
        fired = true;
        return {directionOf(travel), true};
    case Phase::ended: {
        const bool horizontal = axis == Axis::horizontal;
        swallowMomentum = horizontal;
        axis.reset();
        travel = 0;
        fired = false;
        return {0, horizontal};
    }
    case Phase::momentum:
        return {0, swallowMomentum};
    case Phase::discrete:
        if (std::abs(dy) < std::abs(dx) && dx != 0)
            return {directionOf(dx), true};
        return {0, false};
    case Phase::other:
        return {0, false};
    }
    return {0, false};
}

std::optional<int> boardStripSelection(int picked, int count, int current)
{
    if (picked == current)
        return std::nullopt;
    if (count <= 0)
        return 0;
    return std::clamp(picked, 0, count - 1);
}

QList<int> boardStripDotWindow(int count, int current)
{
    QList<int> dots;
    if (count <= 0)
        return dots;
    const int shown = std::min(count, 5);
    const int start = std::min(count - shown, std::max(current, 2) - 2);
    dots.reserve(shown);
    for (int index = start; index < start + shown; ++index)
        dots.append(index);
    return dots;
}

} // namespace vuvodozu
