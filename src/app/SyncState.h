#pragma once

// The read state of one connected account's feed, as the connection hub
// publishes it; an account without an entry counts as idle.

#include <QDateTime>
#include <QString>

namespace vuvodozu {

struct SyncState {
  enum class Kind { read, trouble, idle, reading };

  Kind kind = Kind::idle;
  QDateTime at;    // read: when the feed was read
  int count = 0;   // read: how many items it brought
  QString message; // trouble: what went wrong

  static SyncState read(const QDateTime &at, int count) {
    return {Kind::read, at, count, {}};
  }
  static SyncState trouble(const QString &message) {
    return {Kind::trouble, {}, 0, message};
  }
  static SyncState idle() { return {}; }
  static SyncState reading() { return {Kind::reading, {}, 0, {}}; }

  bool operator==(const SyncState &) const = default;
};

} // namespace vuvodozu
