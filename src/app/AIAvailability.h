#pragma once

// Whether the on-device model can run here, as the automations see it.

#include <QString>

namespace vuvodozu {

struct AIAvailability {
  enum class Kind {
    available,
    unsupportedOS,
    deviceNotEligible,
    appleIntelligenceDisabled,
    modelNotReady,
    unavailable
  };
  Kind kind = Kind::available;
  // Only for `unavailable`.
  QString reason;

  friend bool operator==(const AIAvailability &,
                         const AIAvailability &) = default;
};

} // namespace vuvodozu
