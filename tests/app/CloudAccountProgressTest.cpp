#include "app/CloudAccountProgress.h"

#include "model/DateStyle.h"
#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using Availability = CloudShareAvailability;
using Progress = CloudAccountProgress;
using Tone = ShellSyncSummary::Tone;

const QDateTime kNow = test::utc(2025, 6, 10, 15, 0);
const QLocale kLocale(QLocale::English, QLocale::UnitedKingdom);
const QTimeZone kZone = QTimeZone::utc();

const std::vector<Availability> kAvailabilities = {
    Availability::needsSetup,        Availability::checking,           Availability::available,
    Availability::noAccount,         Availability::restricted,         Availability::temporarilyUnavailable,
    Availability::couldNotDetermine, Availability::offline};

const std::vector<Progress> kProgresses = {Progress::uploading(3),
                                           Progress::synced(kNow.addSecs(-120)),
                                           Progress::problem(u"The disk is full."_s),
                                           Progress::idle(),
                                           Progress::downloading(),
                                           Progress::finishing()};

TEST(CloudAccountProgress, availableLineFollowsTheProgress)
{
    struct Row
    {
        const char *name;
        Progress progress;
        QString text;
    };
    const std::vector<Row> rows = {
        {"one item", Progress::uploading(1), u"Uploading 1 item"_s},
        {"no items", Progress::uploading(0), u"Uploading 0 items"_s},
        {"many items", Progress::uploading(12), u"Uploading 12 items"_s},
        {"synced", Progress::synced(kNow.addSecs(-300)), u"Synced to iCloud · 5 min ago"_s},
        {"problem", Progress::problem(u"The disk is full."_s), u"The disk is full."_s},
        {"idle", Progress::idle(), u"Waiting to sync with iCloud…"_s},
        {"downloading", Progress::downloading(), u"Downloading from iCloud…"_s},
        {"finishing", Progress::finishing(), u"Finishing sync with iCloud…"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Progress::statusText(Availability::available, row.progress, kNow, kLocale, kZone), row.text);
    }
}

TEST(CloudAccountProgress, otherAvailabilitiesIgnoreTheProgressExceptAProblemWhenUndetermined)
{
    struct Row
    {
        const char *name;
        Availability availability;
        QString text;
    };
    const std::vector<Row> rows = {
        {"needs setup", Availability::needsSetup,
         u"iCloud sync isn't available in this copy of Vuvodozu. Your data stays on this Mac."_s},
        {"checking", Availability::checking, u"Checking iCloud…"_s},
        {"no account", Availability::noAccount, u"Sign in to iCloud in System Settings to sync."_s},
        {"restricted", Availability::restricted, u"iCloud is restricted on this Mac, so nothing syncs."_s},
        {"temporarily unavailable", Availability::temporarilyUnavailable, u"iCloud is temporarily unavailable."_s},
        {"could not determine", Availability::couldNotDetermine, u"Vuvodozu couldn't reach your iCloud account."_s},
        {"offline", Availability::offline, u"Offline. Changes sync when the connection is back."_s},
    };
    for (const Row &row : rows) {
        for (const Progress &progress : kProgresses) {
            SCOPED_TRACE(std::string(row.name) + " / kind " + std::to_string(int(progress.kind)));
            const bool ownProblem =
                row.availability == Availability::couldNotDetermine && progress.kind == Progress::Kind::problem;
            EXPECT_EQ(Progress::statusText(row.availability, progress, kNow, kLocale, kZone),
                      ownProblem ? progress.text : row.text);
        }
    }
}

TEST(CloudAccountProgress, relativeTimeCountsWholeMinutesAndHoursForADay)
{
    struct Row
    {
        const char *name;
        qint64 secondsAgo;
        QString text;
    };
    const std::vector<Row> rows = {
        {"future", -3600, u"just now"_s},  {"now", 0, u"just now"_s},        {"59 s", 59, u"just now"_s},
        {"60 s", 60, u"1 min ago"_s},      {"3599 s", 3599, u"59 min ago"_s}, {"3600 s", 3600, u"1 h ago"_s},
        {"86399 s", 86399, u"23 h ago"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Progress::relativeTime(kNow.addSecs(-row.secondsAgo), kNow, kLocale, kZone), row.text);
    }

    // From a day on, the shared date style takes over.
    for (const qint64 secondsAgo : {qint64(86400), qint64(86400 * 9)}) {
        const QDateTime date = kNow.addSecs(-secondsAgo);
        const QString shared = DateStyle::text(DateStyle::Shape::rowTime, date, true, true, kNow, kLocale, kZone);
        EXPECT_EQ(Progress::relativeTime(date, kNow, kLocale, kZone), shared);
        EXPECT_FALSE(shared.endsWith(u"ago"_s));
    }
}

TEST(CloudAccountProgress, theThreeLinesDifferOnlyInTheLastSyncTime)
{
    const QDateTime at = kNow.addSecs(-7200);
    const Progress synced = Progress::synced(at);
    EXPECT_EQ(Progress::statusText(Availability::available, synced, kNow, kLocale, kZone),
              u"Synced to iCloud · 2 h ago"_s);
    EXPECT_EQ(Progress::statusLine(Availability::available, synced, kNow, kLocale, kZone),
              u"Synced to iCloud · "_s +
                  DateStyle::text(DateStyle::Shape::rowTime, at, true, true, kNow, kLocale, kZone));
    QDateTime formatted;
    EXPECT_EQ(Progress::statusLine(Availability::available, synced,
                                   [&](const QDateTime &date) {
                                       formatted = date;
                                       return u"at 13:00"_s;
                                   }),
              u"Synced to iCloud · at 13:00"_s);
    EXPECT_EQ(formatted, at);

    // Every other line reads the same in all three forms.
    const auto formatter = [](const QDateTime &) { return u"never used"_s; };
    for (const Availability availability : kAvailabilities) {
        for (const Progress &progress : {Progress::uploading(2), Progress::idle(), Progress::problem(u"No."_s)}) {
            SCOPED_TRACE(toString(availability).toStdString());
            const QString text = Progress::statusText(availability, progress, kNow, kLocale, kZone);
            EXPECT_EQ(Progress::statusLine(availability, progress, kNow, kLocale, kZone), text);
            EXPECT_EQ(Progress::statusLine(availability, progress, formatter), text);
        }
    }
}

TEST(CloudAccountProgress, toneByAvailabilityThenProgress)
{
    struct Row
    {
        const char *name;
        Availability availability;
        Progress progress;
        Tone tone;
    };
    const std::vector<Row> rows = {
        {"uploading", Availability::available, Progress::uploading(2), Tone::working},
        {"downloading", Availability::available, Progress::downloading(), Tone::working},
        {"finishing", Availability::available, Progress::finishing(), Tone::working},
        {"synced", Availability::available, Progress::synced(kNow), Tone::synced},
        {"problem", Availability::available, Progress::problem(u"No."_s), Tone::trouble},
        {"idle", Availability::available, Progress::idle(), Tone::stale},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Progress::tone(row.availability, row.progress), row.tone);
    }

    struct Fixed
    {
        Availability availability;
        Tone tone;
    };
    const std::vector<Fixed> fixed = {
        {Availability::needsSetup, Tone::local},         {Availability::checking, Tone::working},
        {Availability::noAccount, Tone::trouble},        {Availability::restricted, Tone::trouble},
        {Availability::temporarilyUnavailable, Tone::trouble}, {Availability::couldNotDetermine, Tone::trouble},
        {Availability::offline, Tone::stale},
    };
    for (const Fixed &row : fixed) {
        for (const Progress &progress : kProgresses) {
            SCOPED_TRACE(toString(row.availability).toStdString());
            EXPECT_EQ(Progress::tone(row.availability, progress), row.tone);
        }
    }
}

TEST(CloudAccountProgress, equalWhenCaseAndItsPayloadAgree)
{
    struct Row
    {
        const char *name;
        Progress a;
        Progress b;
        bool equal;
    };
    Progress idleWithLeftovers = Progress::idle();
    idleWithLeftovers.count = 4;
    idleWithLeftovers.text = u"stale"_s;
    const std::vector<Row> rows = {
        {"same count", Progress::uploading(2), Progress::uploading(2), true},
        {"other count", Progress::uploading(2), Progress::uploading(3), false},
        {"same date", Progress::synced(kNow), Progress::synced(kNow.toTimeZone(QTimeZone(3600))), true},
        {"other date", Progress::synced(kNow), Progress::synced(kNow.addSecs(1)), false},
        {"other text", Progress::problem(u"A"_s), Progress::problem(u"B"_s), false},
        {"other case", Progress::downloading(), Progress::finishing(), false},
        {"unused fields do not count", Progress::idle(), idleWithLeftovers, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a == row.b, row.equal);
    }
}

} // namespace

} // namespace vuvodozu
