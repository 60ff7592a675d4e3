#pragma once

// Where the open account's data stands with iCloud, as one line and a tone:
// the cloud sync engine publishes its availability and its progress, and
// these pure functions turn the two into what the account view and the
// window's sync status show.

#include "app/ShellSyncSummary.h"
#include "sync/CloudShareAvailability.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace vuvodozu {

struct CloudAccountProgress {
  enum class Kind { uploading, synced, problem, idle, downloading, finishing };

  Kind kind = Kind::idle;
  int count = 0;  // uploading: how many items
  QDateTime date; // synced: when the last sync finished
  QString text;   // problem: why the last sync failed

  static CloudAccountProgress uploading(int count) {
    return {Kind::uploading, count, {}, {}};
  }
  static CloudAccountProgress synced(const QDateTime &date) {
    return {Kind::synced, 0, date, {}};
  }
  static CloudAccountProgress problem(const QString &text) {
    return {Kind::problem, 0, {}, text};
  }
  static CloudAccountProgress idle() { return {}; }
  static CloudAccountProgress downloading() {
    return {Kind::downloading, 0, {}, {}};
  }
  static CloudAccountProgress finishing() {
    return {Kind::finishing, 0, {}, {}};
  }

  // Same case and same payload of that case; fields other cases leave
  // unused never count.
  friend bool operator==(const CloudAccountProgress &a,
                         const CloudAccountProgress &b);

  using DateFormatter = std::function<QString(const QDateTime &)>;

  // The engine's own line, the last sync told relative to `now`.
  static QString
  statusText(CloudShareAvailability availability,
             const CloudAccountProgress &progress,
             const QDateTime &now = QDateTime::currentDateTimeUtc(),
             const QLocale &locale = QLocale(),
             const QTimeZone &zone = QTimeZone::systemTimeZone());

  // The same line with the last sync in the shared date style.
  static QString
  statusLine(CloudShareAvailability availability,
             const CloudAccountProgress &progress,
             const QDateTime &now = QDateTime::currentDateTimeUtc(),
             const QLocale &locale = QLocale(),
             const QTimeZone &zone = QTimeZone::systemTimeZone());

  // The same line with the last sync written by the caller's formatter.
  static QString statusLine(CloudShareAvailability availability,
                            const CloudAccountProgress &progress,
                            const DateFormatter &formatter);

  // "just now" under a minute (and for a date still to come), then whole
  // minutes and hours ago, and from a day on the shared date style.
  static QString
  relativeTime(const QDateTime &date, const QDateTime &now,
               const QLocale &locale = QLocale(),
               const QTimeZone &zone = QTimeZone::systemTimeZone());

  // Progress only counts while iCloud is available; every other state has
  // a tone of its own.
  static ShellSyncSummary::Tone tone(CloudShareAvailability availability,
                                     const CloudAccountProgress &progress);
};

} // namespace vuvodozu
