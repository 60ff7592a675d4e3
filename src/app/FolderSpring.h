#pragma once

#include <chrono>
#include <optional>
#include <set>

namespace vuvodozu {

// Timing behind a folder list that opens by itself while the pointer (or a
// drag) rests on its sidebar row, and closes again once the pointer has been
// away from both the row and the list for a moment. It holds no timer: the
// owner asks `remaining`, waits that long, then asks `decide`.
struct FolderSpring {
    using Instant = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::nanoseconds;

    enum class Zone { row, picker };
    enum class Decision { nothing, open, close };

    // Pointer continuously in the row before the list opens.
    static constexpr Duration openDelay = std::chrono::milliseconds(300);
    // Pointer outside both zones before a hover-opened list closes.
    static constexpr Duration closeDelay = std::chrono::milliseconds(450);

    std::set<Zone> inside;
    bool openedByHover = false;
    std::optional<Instant> rowSince;
    std::optional<Instant> leftAt;

    // A second entry into the row keeps the first instant, so the open
    // delay counts from when the pointer first arrived.
    void enter(Zone zone, Instant now);
    void leave(Zone zone, Instant now);

    // With the list closed this always forgets `openedByHover`, even when it
    // answers nothing. A list opened by other means never closes here.
    Decision decide(Instant now, bool listOpen);

    // How long until `decide` would answer open or close; none when nothing
    // is pending. Never negative.
    std::optional<Duration> remaining(Instant now, bool listOpen) const;

    bool operator==(const FolderSpring &) const = default;
};

} // namespace vuvodozu
