#pragma once

// One account's row of the feed status of the mail and conversation feeds.

#include "app/SyncState.h"

#include <QString>

namespace vuvodozu {

struct FeedAccountLine {
  QString slot;
  QString provider; // provider identifier
  QString service;  // the service's display name
  QString account;  // the account's label
  SyncState state;

  bool operator==(const FeedAccountLine &) const = default;
};

} // namespace vuvodozu
