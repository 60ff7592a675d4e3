#include "app/ShellSyncSummary.h"

#include "model/DateStyle.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using Tone = ShellSyncSummary::Tone;
using Row = ShellSyncSummary::Row;

constexpr qint64 freshReadSeconds = 3600;
constexpr qint64 freshSourcesSeconds = 172800;

struct DateWriter {
  const QDateTime &now;
  const QLocale &locale;
  const QTimeZone &zone;

  QString operator()(const QDateTime &at) const {
    return DateStyle::text(DateStyle::Shape::rowTime, at, true, true, now,
                           locale, zone);
  }
};

Row fileRow(const ShellSyncSummary::FileFact &file, const DateWriter &date) {
  Row row{u"file"_s, u"Your data"_s, {}, Tone::local};
  if (file.problem) {
    row.detail = *file.problem;
    row.tone = Tone::trouble;
  } else if (file.saving) {
    row.detail = u"Updating…"_s;
    row.tone = Tone::working;
  } else if (!file.savedAt) {
    row.detail = u"Saved on this Mac"_s;
  } else {
    row.detail = u"Saved "_s + date(*file.savedAt);
  }
  return row;
}

Row accountRow(const ShellSyncSummary::AccountFact &account,
               const QDateTime &now, const DateWriter &date) {
  Row row{account.slot, account.name, {}, Tone::stale};
  const SyncState &state = account.state;
  switch (state.kind) {
  case SyncState::Kind::read:
    row.detail = QString::number(state.count) +
                 (state.count == 1 ? u" item"_s : u" items"_s) + u" · read "_s +
                 date(state.at);
    row.tone =
        state.at.secsTo(now) <= freshReadSeconds ? Tone::synced : Tone::stale;
    break;
  case SyncState::Kind::trouble:
    row.detail = state.message;
    row.tone = Tone::trouble;
    break;
  case SyncState::Kind::idle:
    row.detail = u"Not read yet"_s;
    row.tone = Tone::stale;
    break;
  case SyncState::Kind::reading:
    row.detail = u"Reading…"_s;
    row.tone = Tone::working;
    break;
  }
  return row;
}

std::optional<Row> cloudRow(const ShellSyncSummary::CloudFact &cloud,
                            const DateWriter &date) {
  using Kind = ShellSyncSummary::CloudFact::Kind;
  const QString shared = u"Shared folder"_s;
  switch (cloud.kind) {
  case Kind::live:
    return Row{u"cloud"_s, shared,
               cloud.at ? u"Synced "_s + date(*cloud.at) : u"Synced"_s,
               Tone::synced};
  case Kind::problem:
    return Row{u"cloud"_s, shared, cloud.text, Tone::trouble};
  case Kind::account:
    return Row{u"cloud"_s, u"iCloud"_s, cloud.text, cloud.tone};
  case Kind::syncing:
    return Row{u"cloud"_s, shared, u"Syncing…"_s, Tone::working};
  case Kind::unused:
    return std::nullopt;
  }
  return std::nullopt;
}

// The connections decide the tone; the data file only speaks up when it is in
// trouble, so a failing save is never summed up as "Saved on this Mac".
Tone overallTone(const QList<Row> &rows) {
  bool any = false;
  bool allSynced = true;
  Tone highest = Tone::local;
  bool fileTrouble = false;
  for (const Row &row : rows) {
    if (row.id == u"file") {
      fileTrouble = fileTrouble || row.tone == Tone::trouble;
      continue;
    }
    any = true;
    allSynced = allSynced && row.tone == Tone::synced;
    highest = std::max(highest, row.tone);
  }
  if (fileTrouble || highest == Tone::trouble)
    return Tone::trouble;
  if (highest == Tone::working)
    return Tone::working;
  if (!any)
    return Tone::local;
  return allSynced ? Tone::synced : Tone::stale;
}

QString lineFor(Tone tone, const ShellSyncSummary::FileFact &file,
                const QList<Row> &rows) {
  switch (tone) {
  case Tone::local:
    return u"Saved on this Mac"_s;
  case Tone::stale:
    return u"Not synced recently"_s;
  case Tone::synced:
    return u"Everything synced"_s;
  case Tone::working:
    return u"Syncing…"_s;
  case Tone::trouble:
    break;
  }
  if (file.problem)
    return u"Save problem"_s;
  const auto troubled =
      std::count_if(rows.begin(), rows.end(),
                    [](const Row &row) { return row.tone == Tone::trouble; });
  return QString::number(troubled) + (troubled == 1
                                          ? u" connection has trouble"_s
                                          : u" connections have trouble"_s);
}

} // namespace

ShellSyncSummary ShellSyncSummary::summary(
    const FileFact &file, const QList<AccountFact> &accounts,
    const CloudFact &cloud, const std::optional<QDateTime> &lastSourceSync,
    const QDateTime &now, const QLocale &locale, const QTimeZone &zone) {
  const DateWriter date{now, locale, zone};
  ShellSyncSummary result;
  result.rows.append(fileRow(file, date));
  for (const AccountFact &account : accounts)
    result.rows.append(accountRow(account, now, date));
  if (auto row = cloudRow(cloud, date))
    result.rows.append(*row);

  result.tone = overallTone(result.rows);

  if (lastSourceSync) {
    const bool fresh = lastSourceSync->secsTo(now) <= freshSourcesSeconds;
    result.rows.append(
        Row{u"sources"_s, u"Sources in Vantrel"_s,
            (fresh ? u"Synced "_s : u"Last synced "_s) + date(*lastSourceSync),
            fresh ? Tone::synced : Tone::stale});
  }

  result.line = lineFor(result.tone, file, result.rows);
  return result;
}

QString toString(ShellSyncSummary::Tone tone) {
  switch (tone) {
  case Tone::local:
    return u"local"_s;
  case Tone::stale:
    return u"stale"_s;
  case Tone::synced:
    return u"synced"_s;
  case Tone::working:
    return u"working"_s;
  case Tone::trouble:
    return u"trouble"_s;
  }
  return {};
}

} // namespace vuvodozu
