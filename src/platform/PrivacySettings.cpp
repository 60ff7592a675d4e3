#include "platform/PrivacySettings.h"

#include "platform/UserDefaults.h"

namespace vuvodozu {

bool outsideSendingPaused(const UserDefaults &defaults)
{
    return defaults.boolValue(QStringLiteral("privacy.pauseOutsideSending")).value_or(false);
}

} // namespace vuvodozu
