#include "app/ShellSyncSummary.h"

#include "support/TestSupport.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(ShellSyncSummary::Tone tone, std::ostream *os) {
  *os << toString(tone).toStdString();
}

void PrintTo(const ShellSyncSummary::Row &row, std::ostream *os) {
  *os << "{" << row.id.toStdString() << " | " << row.title.toStdString()
      << " | " << row.detail.toStdString() << " | "
      << toString(row.tone).toStdString() << "}";
}

} // namespace vuvodozu

namespace vuvodozu {
namespace {

using Tone = ShellSyncSummary::Tone;
using Row = ShellSyncSummary::Row;
using FileFact = ShellSyncSummary::FileFact;
using AccountFact = ShellSyncSummary::AccountFact;
using CloudFact = ShellSyncSummary::CloudFact;

// Noon in UTC, British English: "today, 11:00" for an hour ago.
const QDateTime now = test::utc(2024, 5, 14, 12);
const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
const QTimeZone zone = QTimeZone::utc();

QDateTime ago(qint64 seconds) { return now.addSecs(-seconds); }

AccountFact account(const QString &slot, SyncState state) {
  return {slot, slot.toUpper(), std::move(state)};
}

ShellSyncSummary
summarise(const FileFact &file, const QList<AccountFact> &accounts = {},
          const CloudFact &cloud = CloudFact::unused(),
          const std::optional<QDateTime> &sources = std::nullopt) {
  return ShellSyncSummary::summary(file, accounts, cloud, sources, now, locale,
                                   zone);
}

struct ToneRow {
  const char *name;
  FileFact file;
  QList<AccountFact> accounts;
  CloudFact cloud;
  std::optional<QDateTime> sources;
  Tone tone;
  QString line;
};

TEST(ShellSyncSummaryTest, ToneAndLineFollowTheWorstConnection) {
  const FileFact fine{std::nullopt, false, ago(60)};
  const FileFact failing{
      u"Could not write state.json: No space left on device"_s, false, ago(60)};
  const std::vector<ToneRow> rows = {
      {"nothing connected is local",
       {},
       {},
       CloudFact::unused(),
       std::nullopt,
       Tone::local,
       u"Saved on this Mac"_s},
      {"saving alone stays local",
       {std::nullopt, true, std::nullopt},
       {},
       CloudFact::unused(),
       std::nullopt,
       Tone::local,
       u"Saved on this Mac"_s},
      {"read exactly an hour ago is synced",
       fine,
       {account(u"a"_s, SyncState::read(ago(3600), 3))},
       CloudFact::unused(),
       std::nullopt,
       Tone::synced,
       u"Everything synced"_s},
      {"read an hour and a second ago is stale",
       fine,
       {account(u"a"_s, SyncState::read(ago(3601), 3))},
       CloudFact::unused(),
       std::nullopt,
       Tone::stale,
       u"Not synced recently"_s},
      {"an account never read is stale",
       fine,
       {account(u"a"_s, SyncState::idle())},
       CloudFact::live(ago(10)),
       std::nullopt,
       Tone::stale,
       u"Not synced recently"_s},
      {"reading beats synced",
       fine,
       {account(u"a"_s, SyncState::read(ago(10), 1)),
        account(u"b"_s, SyncState::reading())},
       CloudFact::unused(),
       std::nullopt,
       Tone::working,
       u"Syncing…"_s},
      {"trouble beats reading",
       fine,
       {account(u"a"_s, SyncState::reading()),
        account(u"b"_s, SyncState::trouble(u"Token expired"_s))},
       CloudFact::unused(),
       std::nullopt,
       Tone::trouble,
       u"1 connection has trouble"_s},
      {"troubles are counted across accounts and the cloud",
       fine,
       {account(u"a"_s, SyncState::trouble(u"x"_s)),
        account(u"b"_s, SyncState::trouble(u"y"_s))},
       CloudFact::problem(u"Zone not found"_s),
       std::nullopt,
       Tone::trouble,
       u"3 connections have trouble"_s},
      {"a syncing cloud is working",
       fine,
       {},
       CloudFact::syncing(),
       std::nullopt,
       Tone::working,
       u"Syncing…"_s},
      {"the iCloud account speaks with its own tone",
       fine,
       {},
       CloudFact::account(u"Checking iCloud…"_s, Tone::stale),
       std::nullopt,
       Tone::stale,
       u"Not synced recently"_s},
      {"a live cloud alone is synced",
       fine,
       {},
       CloudFact::live(std::nullopt),
       std::nullopt,
       Tone::synced,
       u"Everything synced"_s},
      {"an old sources sync does not move the tone",
       fine,
       {account(u"a"_s, SyncState::read(ago(60), 2))},
       CloudFact::unused(),
       ago(49 * 3600),
       Tone::synced,
       u"Everything synced"_s},
      {"a sources sync alone does not leave local",
       fine,
       {},
       CloudFact::unused(),
       ago(3600),
       Tone::local,
       u"Saved on this Mac"_s},
      // A failing save is never summed up as saved or synced.
      {"a failing save alone is trouble",
       failing,
       {},
       CloudFact::unused(),
       std::nullopt,
       Tone::trouble,
       u"Save problem"_s},
      {"a failing save beats synced connections",
       failing,
       {account(u"a"_s, SyncState::read(ago(10), 1))},
       CloudFact::live(ago(10)),
       ago(60),
       Tone::trouble,
       u"Save problem"_s},
      {"a failing save beats a running read",
       failing,
       {account(u"a"_s, SyncState::reading())},
       CloudFact::unused(),
       std::nullopt,
       Tone::trouble,
       u"Save problem"_s},
      {"a failing save is named before troubled connections",
       failing,
       {account(u"a"_s, SyncState::trouble(u"x"_s))},
       CloudFact::unused(),
       std::nullopt,
       Tone::trouble,
       u"Save problem"_s},
  };
  for (const ToneRow &row : rows) {
    SCOPED_TRACE(row.name);
    const ShellSyncSummary summary =
        summarise(row.file, row.accounts, row.cloud, row.sources);
    EXPECT_EQ(summary.tone, row.tone);
    EXPECT_EQ(summary.line, row.line);
  }
}

struct RowsRow {
  const char *name;
  FileFact file;
  QList<AccountFact> accounts;
  CloudFact cloud;
  std::optional<QDateTime> sources;
  QList<Row> rows;
};

TEST(ShellSyncSummaryTest, RowsDescribeEachFactInOrder) {
  const Row savedRow{u"file"_s, u"Your data"_s, u"Saved today, 11:00"_s,
                     Tone::local};
  const FileFact saved{std::nullopt, false, ago(3600)};
  const std::vector<RowsRow> rows = {
      {"never saved",
       {},
       {},
       CloudFact::unused(),
       std::nullopt,
       {{u"file"_s, u"Your data"_s, u"Saved on this Mac"_s, Tone::local}}},
      {"saved", saved, {}, CloudFact::unused(), std::nullopt, {savedRow}},
      {"saving",
       {std::nullopt, true, ago(3600)},
       {},
       CloudFact::unused(),
       std::nullopt,
       {{u"file"_s, u"Your data"_s, u"Updating…"_s, Tone::working}}},
      {"a problem wins over saving",
       {u"Disk full"_s, true, ago(3600)},
       {},
       CloudFact::unused(),
       std::nullopt,
       {{u"file"_s, u"Your data"_s, u"Disk full"_s, Tone::trouble}}},
      {"accounts in the given order, counted in items",
       saved,
       {account(u"gmail"_s, SyncState::read(ago(3600), 1)),
        account(u"slack"_s, SyncState::read(ago(7200), 0)),
        account(u"teams"_s, SyncState::read(ago(86400 + 3600), 12))},
       CloudFact::unused(),
       std::nullopt,
       {savedRow,
        {u"gmail"_s, u"GMAIL"_s, u"1 item · read today, 11:00"_s, Tone::synced},
        {u"slack"_s, u"SLACK"_s, u"0 items · read today, 10:00"_s, Tone::stale},
        {u"teams"_s, u"TEAMS"_s, u"12 items · read yesterday, 11:00"_s,
         Tone::stale}}},
      {"account states without a read",
       saved,
       {account(u"a"_s, SyncState::trouble(u"Token expired"_s)),
        account(u"b"_s, SyncState::idle()),
        account(u"c"_s, SyncState::reading())},
       CloudFact::unused(),
       std::nullopt,
       {savedRow,
        {u"a"_s, u"A"_s, u"Token expired"_s, Tone::trouble},
        {u"b"_s, u"B"_s, u"Not read yet"_s, Tone::stale},
        {u"c"_s, u"C"_s, u"Reading…"_s, Tone::working}}},
      {"cloud synced at a time",
       saved,
       {},
       CloudFact::live(ago(3600)),
       std::nullopt,
       {savedRow,
        {u"cloud"_s, u"Shared folder"_s, u"Synced today, 11:00"_s,
         Tone::synced}}},
      {"cloud synced at no known time",
       saved,
       {},
       CloudFact::live(std::nullopt),
       std::nullopt,
       {savedRow, {u"cloud"_s, u"Shared folder"_s, u"Synced"_s, Tone::synced}}},
      {"cloud problem",
       saved,
       {},
       CloudFact::problem(u"Zone not found"_s),
       std::nullopt,
       {savedRow,
        {u"cloud"_s, u"Shared folder"_s, u"Zone not found"_s, Tone::trouble}}},
      {"cloud syncing",
       saved,
       {},
       CloudFact::syncing(),
       std::nullopt,
       {savedRow,
        {u"cloud"_s, u"Shared folder"_s, u"Syncing…"_s, Tone::working}}},
      {"iCloud account statement",
       saved,
       {},
       CloudFact::account(u"Sign in to iCloud"_s, Tone::trouble),
       std::nullopt,
       {savedRow,
        {u"cloud"_s, u"iCloud"_s, u"Sign in to iCloud"_s, Tone::trouble}}},
      {"sources 47 hours ago are synced, after the cloud",
       saved,
       {},
       CloudFact::live(std::nullopt),
       ago(47 * 3600),
       {savedRow,
        {u"cloud"_s, u"Shared folder"_s, u"Synced"_s, Tone::synced},
        {u"sources"_s, u"Sources in Vantrel"_s, u"Synced 12 May, 13:00"_s,
         Tone::synced}}},
      {"sources 48 hours ago are still synced",
       saved,
       {},
       CloudFact::unused(),
       ago(48 * 3600),
       {savedRow,
        {u"sources"_s, u"Sources in Vantrel"_s, u"Synced 12 May, 12:00"_s,
         Tone::synced}}},
      {"sources 49 hours ago are stale",
       saved,
       {},
       CloudFact::unused(),
       ago(49 * 3600),
       {savedRow,
        {u"sources"_s, u"Sources in Vantrel"_s, u"Last synced 12 May, 11:00"_s,
         Tone::stale}}},
  };
  for (const RowsRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(summarise(row.file, row.accounts, row.cloud, row.sources).rows,
              row.rows);
  }
}

} // namespace
} // namespace vuvodozu
