#pragma once

// The one reader of the date texts kept in the state document, and the day
// and minute numbers used to compare them.
//
// Stored forms: date-times in UTC ending in "Z" ("2024-03-05T14:07:00Z") and
// days ("2024-03-05", a day in the user's time zone). Texts from other
// sources may carry fractional seconds or a numeric offset. The text is never
// trimmed; any other form reads as no date.
//
// The user's time zone is the system zone at the first use in this process;
// a later change of the system zone does not reach it.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace vuvodozu {

// None for an absent or empty text and for every form the reader refuses.
std::optional<QDateTime> parseStoredDate(QStringView text);
std::optional<QDateTime> parseStoredDate(const QString &text);
std::optional<QDateTime> parseStoredDate(const std::optional<QString> &text);

// The byte-level reader of the ISO forms; allocates nothing. Day texts give
// local midnight; day and hour overflow carries into the next unit
// ("2024-02-31" is 2 March).
std::optional<QDateTime> parseISODateFast(QStringView text);
std::optional<QDateTime> parseISODateFast(QByteArrayView utf8);

// The same readers giving milliseconds since 1970 UTC, for hot loops.
std::optional<qint64> parseStoredDateMSecs(QStringView text);
std::optional<qint64> parseISODateFastMSecs(QByteArrayView utf8);

// Whole local days since 1 January 2001 00:00 UTC, shifted by the user's
// offset from UTC at the instant. Never mixed with day numbers from 1970.
qint64 localDayIndex(const QDateTime &instant);
// Whole minutes since 1 January 2001 00:00 UTC.
qint64 minuteIndex(const QDateTime &instant);

// The forms the writers put into the document.
QString storedDateTimeText(const QDateTime &instant); // "2024-03-05T14:07:00Z"
QString storedDayText(QDate day);                     // "2024-03-05"
// The user's calendar day of an instant, as a "yyyy-MM-dd" key; keys sort as texts.
QString dateKey(const QDateTime &instant);

// The user's offset from UTC, in seconds, at an instant.
int localOffsetSeconds(qint64 msecsSinceEpoch);

} // namespace vuvodozu
