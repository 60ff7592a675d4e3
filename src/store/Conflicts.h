#pragma once

// Reading what sources state about one fact: each text becomes a day, a
// moment, an amount with its currency, or a folded text, so that versions
// can be compared with each other and with the fields of records.
//
// Days and times of day are those of the time zone that was current when
// the readers were first used in this process.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

#include <optional>

namespace vuvodozu {

struct AppData;
struct ConflictDataIndex;

// A calendar day, possibly one the calendar does not have (31 February).
struct ConflictDay
{
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;

    friend bool operator==(const ConflictDay &, const ConflictDay &) = default;
};

struct ConflictValue
{
    enum class Kind { day, moment, amount, text };
    enum class Family { date, amount, text };

    Kind kind = Kind::text;
    ConflictDay dayValue;               // day
    QDateTime momentValue;              // moment
    double number = 0;                  // amount
    std::optional<QString> currency;    // amount
    QString textValue;                  // text, always folded

    static ConflictValue day(ConflictDay day);
    static ConflictValue moment(const QDateTime &instant);
    static ConflictValue amount(double number, std::optional<QString> currency);
    static ConflictValue text(QString folded);

    Family family() const;

    // Identity, not agreement: the same case with identical payloads.
    friend bool operator==(const ConflictValue &a, const ConflictValue &b);
};

size_t qHash(const ConflictValue &value, size_t seed = 0);

struct ConflictReading
{
    ConflictValue value;
    QString core; // the exact stretch of the source text the value was read from

    friend bool operator==(const ConflictReading &, const ConflictReading &) = default;
};

struct LeadingDate
{
    ConflictValue value;
    QString core;
    QString rest;
};

// Readings shared by one computation (one board build or one resolution);
// every text is read at most once per reader. One thread at a time.
class ConflictFieldCache
{
public:
    ConflictValue value(const QString &text);
    QString folded(const QString &text);
    ConflictReading statement(const QString &text);
    // The folded texts of every folder's free-text fields; built once.
    const QSet<QString> &everyFoldedValue(const AppData &data);
    // labelWords of a text.
    QStringList words(const QString &text);
    // Where records of the data are, by the ids plans look them up with;
    // built once. A cache serves one data object only.
    const ConflictDataIndex &dataIndex(const AppData &data);

private:
    QHash<QString, ConflictValue> m_typed;
    QHash<QString, QString> m_folded;
    QHash<QString, ConflictReading> m_statements;
    std::optional<QSet<QString>> m_everyFolded;
    QHash<QString, QStringList> m_words;
    std::shared_ptr<const ConflictDataIndex> m_index;
};

// Case and diacritics folded, runs of white space made one space, and
// punctuation and quotation marks taken off both ends.
QString foldConflictText(const QString &text);

// A whole text: a date or an amount only when it covers the whole text.
ConflictValue readValue(const QString &text);
// What a source stated: a leading date or amount, the rest ignored where it
// reads as a comment; otherwise the folded text. The core is the text read.
ConflictReading readStatement(const QString &text);

// Day-first ("7. 3. 2025 v 14:30") or ISO forms at the start of a trimmed
// text. An impossible day or month gives nothing.
std::optional<LeadingDate> readLeadingDate(const QString &text);
// An amount with its currency on either side at the start of a trimmed text.
std::optional<ConflictReading> readLeadingAmount(const QString &text);
// A stored date text: ten characters give a day, longer ones a moment.
std::optional<ConflictValue> readISODate(const QString &text);
// Whether what follows a leading date is only a comment.
bool acceptsRemainder(const QString &rest);
// "1 234,50", "1,234.50", "1.234", "12,5"; nothing for anything else.
std::optional<double> parseConflictNumber(const QString &text);
bool startsWithCurrencyCode(const QString &text);

// Whether two values say the same thing; nothing for different families.
std::optional<bool> agrees(const ConflictValue &a, const ConflictValue &b);

// The value as shown: dates relative to `now`, amounts in the current
// locale with their currency (else the default, else euros).
QString displayText(const ConflictValue &value, const std::optional<QString> &defaultCurrency = std::nullopt,
                    const QDateTime &now = QDateTime::currentDateTimeUtc());

ConflictDay conflictDay(const QDateTime &instant);
QString dayKey(qint64 year, qint64 month, qint64 day);

// The instant of a day at a time of day in the readers' zone; nothing for a
// day the calendar does not have.
std::optional<QDateTime> conflictInstant(const ConflictDay &day, int hour, int minute);
// The time of day of an instant in the readers' zone.
QTime conflictTimeOfDay(const QDateTime &instant);
// An instant as ISO 8601 with the readers' offset ("2025-03-07T14:30:00+01:00").
QString conflictISOText(const QDateTime &instant);

} // namespace vuvodozu
