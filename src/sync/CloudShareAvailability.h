#pragma once

// Whether iCloud can be used for the open account's data, as the cloud sync
// engine publishes it beside its progress. On Linux nothing answers the
// question, so the engine that comes later reports `needsSetup`.

#include <QString>

namespace vuvodozu {

enum class CloudShareAvailability {
    needsSetup,
    checking,
    available,
    noAccount,
    restricted,
    temporarilyUnavailable,
    couldNotDetermine,
    offline,
};

// The case name ("needsSetup", "checking", ...): for logs and test output.
QString toString(CloudShareAvailability availability);

} // namespace vuvodozu
