#pragma once

// The one-line sync indicator of the window toolbar: a tone, a line and one
// row per thing that keeps the user's data up to date. Built from plain facts
// by a pure function, so the window only gathers the facts and draws.

#include "app/SyncState.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vuvodozu {

struct ShellSyncSummary {
  // Ordered: the worst tone wins.
  enum class Tone { local, stale, synced, working, trouble };

  // The data file itself.
  struct FileFact {
    std::optional<QString> problem; // the store's current problem
    bool saving = false;
    std::optional<QDateTime> savedAt; // the last completed save
    bool operator==(const FileFact &) const = default;
  };

  // One connected account that is read.
  struct AccountFact {
    QString slot; // the account's slot key in the connection hub
    QString name; // the row title
    SyncState state;
    bool operator==(const AccountFact &) const = default;
  };

  // The shared folders synced through iCloud.
  struct CloudFact {
    enum class Kind { live, problem, account, unused, syncing };
    Kind kind = Kind::unused;
    std::optional<QDateTime> at; // live: the last sync
    QString text;                // problem: the message; account: the detail
    Tone tone = Tone::local;     // account: the statement's own tone

    static CloudFact live(const std::optional<QDateTime> &at) {
      return {Kind::live, at, {}, Tone::synced};
    }
    static CloudFact problem(const QString &message) {
      return {Kind::problem, {}, message, Tone::trouble};
    }
    static CloudFact account(const QString &detail, Tone tone) {
      return {Kind::account, {}, detail, tone};
    }
    static CloudFact unused() { return {}; }
    static CloudFact syncing() {
      return {Kind::syncing, {}, {}, Tone::working};
    }
    bool operator==(const CloudFact &) const = default;
  };

  struct Row {
    QString id; // stable row key
    QString title;
    QString detail;
    Tone tone = Tone::local;
    bool operator==(const Row &) const = default;
  };

  Tone tone = Tone::local;
  QString line;
  QList<Row> rows;

  bool operator==(const ShellSyncSummary &) const = default;

  // The summary of the facts at `now`. Dates in the rows are written
  // relative to `now` in the locale and zone given. A data file in trouble
  // always makes the whole summary `trouble` ("Save problem"), whatever the
  // other rows say: the indicator never reads as saved while saving fails.
  // The sources row, when a last sources sync is known, never moves the tone.
  static ShellSyncSummary
  summary(const FileFact &file, const QList<AccountFact> &accounts,
          const CloudFact &cloud,
          const std::optional<QDateTime> &lastSourceSync, const QDateTime &now,
          const QLocale &locale = QLocale(),
          const QTimeZone &zone = QTimeZone::systemTimeZone());
};

// "local", "stale", ...: for logs and test output.
QString toString(ShellSyncSummary::Tone tone);

} // namespace vuvodozu
