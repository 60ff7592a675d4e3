#pragma once

// The answer of one manual cloud sync: when it synced, or the sentence that
// says why it could not.

#include <QDateTime>
#include <QString>

namespace vuvodozu {

struct CloudSyncNowResult {
  bool synced = false;
  QDateTime at;   // synced: when
  QString reason; // not synced: the sentence to show

  static CloudSyncNowResult syncedAt(const QDateTime &at) {
    return {true, at, {}};
  }
  static CloudSyncNowResult notSynced(const QString &reason) {
    return {false, {}, reason};
  }

  bool operator==(const CloudSyncNowResult &) const = default;
};

} // namespace vuvodozu
