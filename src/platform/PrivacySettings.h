#pragma once

// The privacy switches other parts of the program obey; the privacy settings
// own them, everyone else only reads.

namespace vuvodozu {

class UserDefaults;

// "privacy.pauseOutsideSending": nothing leaves the computer while it is on.
bool outsideSendingPaused(const UserDefaults &defaults);

} // namespace vuvodozu
