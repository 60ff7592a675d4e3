#include "app/CloudAccountProgress.h"

#include "model/DateStyle.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using Tone = ShellSyncSummary::Tone;
using Kind = CloudAccountProgress::Kind;

QString sharedDateText(const QDateTime &date, const QDateTime &now,
                       const QLocale &locale, const QTimeZone &zone) {
  return DateStyle::text(DateStyle::Shape::rowTime, date, true, true, now,
                         locale, zone);
}

QString progressText(const CloudAccountProgress &progress,
                     const CloudAccountProgress::DateFormatter &lastSync) {
  switch (progress.kind) {
  case Kind::uploading:
    return u"Uploading "_s + QString::number(progress.count) +
           (progress.count == 1 ? u" item"_s : u" items"_s);
  case Kind::synced:
    return u"Synced to iCloud · "_s + lastSync(progress.date);
  case Kind::problem:
    return progress.text;
  case Kind::idle:
    return u"Waiting to sync with iCloud…"_s;
  case Kind::downloading:
    return u"Downloading from iCloud…"_s;
  case Kind::finishing:
    return u"Finishing sync with iCloud…"_s;
  }
  return {};
}

QString line(CloudShareAvailability availability,
             const CloudAccountProgress &progress,
             const CloudAccountProgress::DateFormatter &lastSync) {
  switch (availability) {
  case CloudShareAvailability::needsSetup:
    return u"iCloud sync isn't available in this copy of Vuvodozu. Your data "
           u"stays on this Mac."_s;
  case CloudShareAvailability::checking:
    return u"Checking iCloud…"_s;
  case CloudShareAvailability::available:
    return progressText(progress, lastSync);
  case CloudShareAvailability::noAccount:
    return u"Sign in to iCloud in System Settings to sync."_s;
  case CloudShareAvailability::restricted:
    return u"iCloud is restricted on this Mac, so nothing syncs."_s;
  case CloudShareAvailability::temporarilyUnavailable:
    return u"iCloud is temporarily unavailable."_s;
  case CloudShareAvailability::couldNotDetermine:
    if (progress.kind == Kind::problem)
      return progress.text;
    return u"Vuvodozu couldn't reach your iCloud account."_s;
  case CloudShareAvailability::offline:
    return u"Offline. Changes sync when the connection is back."_s;
  }
  return {};
}

} // namespace

bool operator==(const CloudAccountProgress &a, const CloudAccountProgress &b) {
  if (a.kind != b.kind)
    return false;
  switch (a.kind) {
  case Kind::uploading:
    return a.count == b.count;
  case Kind::synced:
    return a.date == b.date;
  case Kind::problem:
    return a.text == b.text;
  case Kind::idle:
  case Kind::downloading:
  case Kind::finishing:
    return true;
  }
  return true;
}

QString CloudAccountProgress::statusText(CloudShareAvailability availability,
                                         const CloudAccountProgress &progress,
                                         const QDateTime &now,
                                         const QLocale &locale,
                                         const QTimeZone &zone) {
  return line(availability, progress, [&](const QDateTime &date) {
    return relativeTime(date, now, locale, zone);
  });
}

QString CloudAccountProgress::statusLine(CloudShareAvailability availability,
                                         const CloudAccountProgress &progress,
                                         const QDateTime &now,
                                         const QLocale &locale,
                                         const QTimeZone &zone) {
  return line(availability, progress, [&](const QDateTime &date) {
    return sharedDateText(date, now, locale, zone);
  });
}

QString CloudAccountProgress::statusLine(CloudShareAvailability availability,
                                         const CloudAccountProgress &progress,
                                         const DateFormatter &formatter) {
  return line(availability, progress, [&](const QDateTime &date) {
    return formatter ? formatter(date) : QString();
  });
}

QString CloudAccountProgress::relativeTime(const QDateTime &date,
                                           const QDateTime &now,
                                           const QLocale &locale,
                                           const QTimeZone &zone) {
  const qint64 seconds = date.secsTo(now);
  if (seconds < 60)
    return u"just now"_s;
  if (seconds < 3600)
    return QString::number(seconds / 60) + u" min ago"_s;
  if (seconds < 86400)
    return QString::number(seconds / 3600) + u" h ago"_s;
  return sharedDateText(date, now, locale, zone);
}

ShellSyncSummary::Tone
CloudAccountProgress::tone(CloudShareAvailability availability,
                           const CloudAccountProgress &progress) {
  switch (availability) {
  case CloudShareAvailability::needsSetup:
    return Tone::local;
  case CloudShareAvailability::checking:
    return Tone::working;
  case CloudShareAvailability::available:
    break;
  case CloudShareAvailability::noAccount:
  case CloudShareAvailability::restricted:
  case CloudShareAvailability::temporarilyUnavailable:
  case CloudShareAvailability::couldNotDetermine:
    return Tone::trouble;
  case CloudShareAvailability::offline:
    return Tone::stale;
  }
  switch (progress.kind) {
  case Kind::uploading:
  case Kind::downloading:
  case Kind::finishing:
    return Tone::working;
  case Kind::synced:
    return Tone::synced;
  case Kind::problem:
    return Tone::trouble;
  case Kind::idle:
    return Tone::stale;
  }
  return Tone::stale;
}

} // namespace vuvodozu
