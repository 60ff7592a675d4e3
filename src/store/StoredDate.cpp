#include "store/StoredDate.h"

#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace vuvodozu {
namespace {

constexpr qint64 kMSecsPerDay = 86'400'000;
// 1 January 2001 00:00 UTC in milliseconds since 1970.
constexpr qint64 kReferenceMSecs = 978'307'200'000;

constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Linear in d, so a day past the month's end carries into the next month.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}
static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2001, 1, 1) * kMSecsPerDay == kReferenceMSecs);
static_assert(daysFromCivil(2024, 2, 31) == daysFromCivil(2024, 3, 2));

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The user's zone as it was at first use, with its transitions from 1901 to
// 2100 in a table, so that an offset costs a binary search and not a zone
// database query.
class LocalZone
{
public:
    static const LocalZone &instance()
    {
        static const LocalZone zone;
        return zone;
    }

    int offsetAt(qint64 msecs) const
    {
        if (m_fixed)
            return m_fixedOffset;
        if (msecs < m_from || msecs >= m_to)
            return m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
        const auto it = std::upper_bound(m_at.begin(), m_at.end(), msecs);
        return m_offset[std::size_t(it - m_at.begin()) - 1];
    }

    // Start of a local calendar day given as days since 1970.
    qint64 midnight(qint64 day) const
    {
        const qint64 wall = day * kMSecsPerDay;
        const int guess = offsetAt(wall - qint64(offsetAt(wall)) * 1000);
        const qint64 utc = wall - qint64(guess) * 1000;
        if (offsetAt(utc) == guess)
            return utc;
        // Midnight falls into a change of offset; the zone database decides.
        const QDate date = QDate(1970, 1, 1).addDays(day);
        return QDateTime(date, QTime(0, 0), m_zone).toMSecsSinceEpoch();
    }

private:
    LocalZone() : m_zone(QTimeZone::systemTimeZone())
    {
        if (!m_zone.isValid())
            m_zone = QTimeZone::utc();
        const QDateTime from(QDate(1901, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
        m_from = from.toMSecsSinceEpoch();
        m_to = to.toMSecsSinceEpoch();
        if (!m_zone.hasTransitions()) {
            m_fixed = true;
            m_fixedOffset = m_zone.offsetFromUtc(QDateTime::currentDateTimeUtc());
            return;
        }
        m_at.push_back(m_from);
        m_offset.push_back(m_zone.offsetFromUtc(from));
        for (const QTimeZone::OffsetData &t : m_zone.transitions(from, to)) {
            const qint64 at = t.atUtc.toMSecsSinceEpoch();
            if (at <= m_at.back())
                continue;
            m_at.push_back(at);
            m_offset.push_back(t.offsetFromUtc);
        }
    }

    QTimeZone m_zone;
    bool m_fixed = false;
    int m_fixedOffset = 0;
    qint64 m_from = 0;
    qint64 m_to = 0;
    std::vector<qint64> m_at;
    std::vector<int> m_offset;
};

template<typename Ch>
constexpr int digit(Ch c)
{
    return (c >= Ch('0') && c <= Ch('9')) ? int(c - Ch('0')) : -1;
}

template<typename Ch>
constexpr int twoDigits(const Ch *p)
{
    const int a = digit(p[0]);
    const int b = digit(p[1]);
    return (a < 0 || b < 0) ? -1 : a * 10 + b;
}

// The byte reader over UTF-8 bytes or UTF-16 units: only ASCII is accepted,
// so both give the same answer for the same text.
template<typename Ch>
std::optional<qint64> parseFast(const Ch *p, qsizetype length)
{
    if (length < 10 || p[4] != Ch('-') || p[7] != Ch('-'))
        return std::nullopt;
    const int yHigh = twoDigits(p);
    const int yLow = twoDigits(p + 2);
    const int month = twoDigits(p + 5);
    const int day = twoDigits(p + 8);
    if (yHigh < 0 || yLow < 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const qint64 days = daysFromCivil(yHigh * 100 + yLow, unsigned(month), unsigned(day));
    if (length == 10)
        return LocalZone::instance().midnight(days);

    if (length < 20 || p[10] != Ch('T') || p[13] != Ch(':') || p[16] != Ch(':'))
        return std::nullopt;
    const int hour = twoDigits(p + 11);
    const int minute = twoDigits(p + 14);
    const int second = twoDigits(p + 17);
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;

    qsizetype i = 19;
    int millis = 0;
    if (p[i] == Ch('.')) {
        ++i;
        const qsizetype first = i;
        while (i < length && digit(p[i]) >= 0) {
            if (i - first < 3)
                millis = millis * 10 + digit(p[i]);
            ++i;
        }
        if (i == first || i == length)
            return std::nullopt;
        for (qsizetype counted = std::min<qsizetype>(i - first, 3); counted < 3; ++counted)
            millis *= 10;
    }

    qint64 offsetSeconds = 0;
    const Ch zone = p[i];
    if (zone == Ch('Z') || zone == Ch('z')) {
        if (i + 1 != length)
            return std::nullopt;
    } else if (zone == Ch('+') || zone == Ch('-')) {
        const qsizetype rest = length - i - 1;
        const Ch *z = p + i + 1;
        int hours = -1;
        int minutes = -1;
        if (rest == 5 && z[2] == Ch(':')) {
            hours = twoDigits(z);
            minutes = twoDigits(z + 3);
        } else if (rest == 4) {
            hours = twoDigits(z);
            minutes = twoDigits(z + 2);
        }
        if (hours < 0 || minutes < 0)
            return std::nullopt;
        offsetSeconds = qint64(hours) * 3600 + qint64(minutes) * 60;
        if (zone == Ch('-'))
            offsetSeconds = -offsetSeconds;
    } else {
        return std::nullopt;
    }

    const qint64 seconds = days * 86400 + qint64(hour) * 3600 + qint64(minute) * 60 + second - offsetSeconds;
    return seconds * 1000 + millis;
}

std::optional<QDateTime> toInstant(std::optional<qint64> msecs)
{
    if (!msecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

} // namespace

std::optional<qint64> parseISODateFastMSecs(QByteArrayView utf8)
{
    return parseFast(utf8.data(), utf8.size());
}

std::optional<qint64> parseStoredDateMSecs(QStringView text)
{
    // The byte reader takes every form the document may hold, including the
    // ones the platform's ISO readers would take after it, so nothing else
    // is tried: a text it refuses has no date.
    if (text.isEmpty())
        return std::nullopt;
    return parseFast(text.utf16(), text.size());
}

std::optional<QDateTime> parseISODateFast(QStringView text)
{
    return toInstant(parseFast(text.utf16(), text.size()));
}

std::optional<QDateTime> parseISODateFast(QByteArrayView utf8)
{
    return toInstant(parseISODateFastMSecs(utf8));
}

std::optional<QDateTime> parseStoredDate(QStringView text)
{
    return toInstant(parseStoredDateMSecs(text));
}

std::optional<QDateTime> parseStoredDate(const QString &text)
{
    return parseStoredDate(QStringView(text));
}

std::optional<QDateTime> parseStoredDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parseStoredDate(QStringView(*text));
}

int localOffsetSeconds(qint64 msecsSinceEpoch)
{
    return LocalZone::instance().offsetAt(msecsSinceEpoch);
}

qint64 localDayIndex(const QDateTime &instant)
{
    const qint64 msecs = instant.toMSecsSinceEpoch();
    const qint64 shifted = msecs - kReferenceMSecs + qint64(localOffsetSeconds(msecs)) * 1000;
    return floorDiv(shifted, kMSecsPerDay);
}

qint64 minuteIndex(const QDateTime &instant)
{
    return floorDiv(instant.toMSecsSinceEpoch() - kReferenceMSecs, 60'000);
}

QString storedDateTimeText(const QDateTime &instant)
{
    const QDateTime utc = instant.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QString storedDayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateKey(const QDateTime &instant)
{
    const qint64 msecs = instant.toMSecsSinceEpoch();
    const qint64 localDays = floorDiv(msecs + qint64(localOffsetSeconds(msecs)) * 1000, kMSecsPerDay);
    return storedDayText(QDate(1970, 1, 1).addDays(localDays));
}

} // namespace vuvodozu
