#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

// A request to move one board strip from the keyboard. `serial` is raised by
// the sender so that two equal steps in a row are still different requests.
struct BoardStripNudge {
    QString id;
    int by = 0;
    int serial = 0;

    bool operator==(const BoardStripNudge &) const = default;
};

// Turns horizontal two-finger swipes over a strip into single steps while
// letting vertical scrolling pass on to the board behind it.
struct BoardStripSwipe {
    enum class Axis { horizontal, vertical };
    // The kind of scroll event the view derives: `ended` also covers a
    // cancelled gesture, `discrete` an event without a gesture (a wheel).
    enum class Phase { began, changed, ended, momentum, discrete, other };

    struct Outcome {
        int step = 0; // -1, 0 or +1
        bool consumed = false; // not passed on to the board's scrolling

        bool operator==(const Outcome &) const = default;
    };

    // Horizontal travel, in points, that makes a gesture step.
    static constexpr double threshold = 24;

    std::optional<Axis> axis;
    double travel = 0;
    bool fired = false;
    bool swallowMomentum = false;

    // A gesture steps at most once however far it goes, and one that starts
    // mostly vertical never steps nor consumes anything.
    Outcome handle(Phase phase, double dx, double dy);
    Outcome feed(Phase phase, double dx, double dy) { return handle(phase, dx, dy); }

    bool operator==(const BoardStripSwipe &) const = default;
};

// The index to select when the user picks `picked`: clamped into the strip,
// or none when the pick is the current item (the view then opens it).
std::optional<int> boardStripSelection(int picked, int count, int current);

// Indices whose page dots are shown: at most five, the current item with up
// to two before it, shifted so the window never runs past the end. Empty for
// a count of zero or less.
QList<int> boardStripDotWindow(int count, int current);

} // namespace vuvodozu
