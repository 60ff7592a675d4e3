#include "store/Conflicts.h"

#include "model/Currencies.h"
#include "model/DateStyle.h"
#include "model/QuickAddCurrency.h"
#include "store/StoredDate.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Kept for the life of the process: a later change of the system zone does
// not move days already read.
const QTimeZone &readerZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

struct Patterns
{
    QRegularExpression dayFirst;
    QRegularExpression iso;
    QRegularExpression numberFirst;
    QRegularExpression currencyFirst;
};

QRegularExpression compiled(const QString &pattern, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

const Patterns &patterns()
{
    static const Patterns shared = [] {
        const QString number =
            u"-?\\d{1,3}(?:[ \\x{00A0}.]\\d{3})+(?:,\\d{1,2})?|-?\\d{1,3}(?:,\\d{3})+(?:\\.\\d{1,2})?|-?\\d+(?:[.,]\\d{1,2})?"_s;
        return Patterns{
            compiled(u"^(\\d{1,2})\\.\\s?(\\d{1,2})\\.\\s?(\\d{4})(?:,?\\s*(?:v\\s+|at\\s+)?(\\d{1,2}):(\\d{2}))?"_s),
            compiled(u"^\\d{4}-\\d{2}-\\d{2}(?:T\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:?\\d{2})?)?"_s),
            compiled(u"^("_s + number + u")\\s?((?:US)?\\p{Sc}|\\p{L}{2,4}\\.?(?!\\p{L}))"_s,
                     QRegularExpression::CaseInsensitiveOption),
            compiled(u"^((?:US)?\\p{Sc}|[A-Z]{3}(?![A-Za-z]))\\s?("_s + number + u")"_s),
        };
    }();
    return shared;
}

// An expression that did not compile matches nothing.
QRegularExpressionMatch matchAtStart(const QRegularExpression &expression, const QString &text)
{
    if (!expression.isValid())
        return {};
    return expression.match(text);
}

bool isFoldTrimmed(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'.':
    case u',':
    case u';':
    case u':':
    case 0x201E:
    case 0x201C:
    case u'"':
    case u'\'':
    case 0x201A:
    case 0x2018:
    case 0x2019:
    case 0x00AB:
    case 0x00BB:
    case u'(':
    case u')':
        return true;
    default:
        return false;
    }
}

// Trims white space and line breaks, as the readers do before they start.
QString trimmedInput(const QString &text)
{
    return text.trimmed();
}

// Trims white space but keeps line breaks.
QString trimmedExceptLineBreaks(const QString &text)
{
    const auto isBlank = [](QChar c) {
        return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) &&
               c != u'\v' && c != u'\f' && c != QChar(0x0085);
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool isCurrencySymbolStart(const QString &text)
{
    if (text.isEmpty())
        return false;
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : text.at(0).unicode();
    return QChar::category(first) == QChar::Symbol_Currency;
}

std::optional<int> groupNumber(const QRegularExpressionMatch &match, int group)
{
    if (!match.hasCaptured(group))
        return std::nullopt;
    bool ok = false;
    const int value = match.captured(group).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

double roundedToCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace

// ---- Values ------------------------------------------------------------------

ConflictValue ConflictValue::day(ConflictDay day)
{
    ConflictValue value;
    value.kind = Kind::day;
    value.dayValue = day;
    return value;
}

ConflictValue ConflictValue::moment(const QDateTime &instant)
{
    ConflictValue value;
    value.kind = Kind::moment;
    value.momentValue = instant.toUTC();
    return value;
}

ConflictValue ConflictValue::amount(double number, std::optional<QString> currency)
{
    ConflictValue value;
    value.kind = Kind::amount;
    value.number = number;
    value.currency = std::move(currency);
    return value;
}

ConflictValue ConflictValue::text(QString folded)
{
    ConflictValue value;
    value.kind = Kind::text;
    value.textValue = std::move(folded);
    return value;
}

ConflictValue::Family ConflictValue::family() const
{
    switch (kind) {
    case Kind::day:
    case Kind::moment:
        return Family::date;
    case Kind::amount:
        return Family::amount;
    case Kind::text:
        return Family::text;
    }
    return Family::text;
}

bool operator==(const ConflictValue &a, const ConflictValue &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case ConflictValue::Kind::day:
        return a.dayValue == b.dayValue;
    case ConflictValue::Kind::moment:
        return a.momentValue.toMSecsSinceEpoch() == b.momentValue.toMSecsSinceEpoch();
    case ConflictValue::Kind::amount:
        return a.number == b.number && a.currency == b.currency;
    case ConflictValue::Kind::text:
        return a.textValue == b.textValue;
    }
    return false;
}

size_t qHash(const ConflictValue &value, size_t seed)
{
    switch (value.kind) {
    case ConflictValue::Kind::day:
        return qHashMulti(seed, 1, value.dayValue.year, value.dayValue.month, value.dayValue.day);
    case ConflictValue::Kind::moment:
        return qHashMulti(seed, 2, value.momentValue.toMSecsSinceEpoch());
    case ConflictValue::Kind::amount:
        return qHashMulti(seed, 3, value.number, value.currency.value_or(QString()), value.currency.has_value());
    case ConflictValue::Kind::text:
        return qHashMulti(seed, 4, value.textValue);
    }
    return seed;
}

// ---- Readers -------------------------------------------------------------------

QString foldConflictText(const QString &text)
{
    QString stripped;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    stripped.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    const QString folded = stripped.toCaseFolded().normalized(QString::NormalizationForm_C);
    const QString joined = folded.split(QRegularExpression(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption),
                                        Qt::SkipEmptyParts)
                               .join(u' ');
    qsizetype start = 0;
    qsizetype end = joined.size();
    while (start < end && isFoldTrimmed(joined.at(start)))
        ++start;
    while (end > start && isFoldTrimmed(joined.at(end - 1)))
        --end;
    return joined.mid(start, end - start);
}

std::optional<LeadingDate> readLeadingDate(const QString &text)
{
    if (text.isEmpty() || !text.at(0).isNumber())
        return std::nullopt;

    const QRegularExpressionMatch dayFirst = matchAtStart(patterns().dayFirst, text);
    if (dayFirst.hasMatch()) {
        const auto day = groupNumber(dayFirst, 1);
        const auto month = groupNumber(dayFirst, 2);
        const auto year = groupNumber(dayFirst, 3);
        if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12)
            return std::nullopt;
        const ConflictDay date{*year, *month, *day};
        const QString core = dayFirst.captured(0);
        const QString rest = text.mid(dayFirst.capturedEnd(0));
        const auto hour = groupNumber(dayFirst, 4);
        const auto minute = groupNumber(dayFirst, 5);
        if (hour && minute && *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59) {
            if (const auto instant = conflictInstant(date, *hour, *minute))
                return LeadingDate{ConflictValue::moment(*instant), core, rest};
        }
        return LeadingDate{ConflictValue::day(date), core, rest};
    }

    const QRegularExpressionMatch iso = matchAtStart(patterns().iso, text);
    if (!iso.hasMatch())
        return std::nullopt;
    const auto value = readISODate(iso.captured(0));
    if (!value)
        return std::nullopt;
    return LeadingDate{*value, iso.captured(0), text.mid(iso.capturedEnd(0))};
}

std::optional<ConflictValue> readISODate(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto instant = parseStoredDate(text);
    if (!instant)
        return std::nullopt;
    if (text.size() == 10)
        return ConflictValue::day(conflictDay(*instant));
    return ConflictValue::moment(*instant);
}

bool acceptsRemainder(const QString &rest)
{
    const QString trimmed = trimmedExceptLineBreaks(rest);
    if (trimmed.isEmpty())
        return true;
    switch (trimmed.at(0).unicode()) {
    case u'(':
    case 0x2014:
    case 0x2013:
    case u'-':
    case u',':
    case u';':
        return true;
    default:
        return false;
    }
}

bool startsWithCurrencyCode(const QString &text)
{
    if (text.size() < 3)
        return false;
    for (qsizetype i = 0; i < 3; ++i) {
        if (text.at(i) < u'A' || text.at(i) > u'Z')
            return false;
    }
    return Currencies::normalizeCode(text.left(3)).has_value();
}

std::optional<ConflictReading> readLeadingAmount(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;

    int numberGroup = 0;
    int currencyGroup = 0;
    QRegularExpressionMatch match;
    if (text.at(0).isNumber() || text.at(0) == u'-') {
        match = matchAtStart(patterns().numberFirst, text);
        numberGroup = 1;
        currencyGroup = 2;
    } else if (isCurrencySymbolStart(text) || text.startsWith(u"US$"_s) || startsWithCurrencyCode(text)) {
        match = matchAtStart(patterns().currencyFirst, text);
        numberGroup = 2;
        currencyGroup = 1;
    } else {
        return std::nullopt;
    }
    if (!match.hasMatch() || !match.hasCaptured(numberGroup) || !match.hasCaptured(currencyGroup))
        return std::nullopt;
    const auto code = QuickAdd::currencyCode(match.captured(currencyGroup));
    if (!code)
        return std::nullopt;
    const auto number = parseConflictNumber(match.captured(numberGroup));
    if (!number)
        return std::nullopt;
    return ConflictReading{ConflictValue::amount(*number, *code), match.captured(0)};
}

std::optional<double> parseConflictNumber(const QString &text)
{
    static const QRegularExpression commaThousands(u"^-?\\d{1,3}(,\\d{3})+(\\.\\d{1,2})?$"_s,
                                                   QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression stopThousands(u"^-?\\d{1,3}(\\.\\d{3})+$"_s,
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // Only plain decimals get this far; exponents and words are not amounts.
    static const QRegularExpression plainDecimal(u"^[-+]?(\\d+\\.?\\d*|\\.\\d+)$"_s);

    QString number = text;
    number.remove(u' ').remove(QChar(0x00A0));
    if (commaThousands.match(number).hasMatch()) {
        number.remove(u',');
    } else if (number.contains(u',')) {
        number.remove(u'.').replace(u',', u'.');
    } else if (stopThousands.match(number).hasMatch()) {
        number.remove(u'.');
    }
    if (!plainDecimal.match(number).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

ConflictReading readStatement(const QString &text)
{
    const QString trimmed = trimmedInput(text);
    if (const auto date = readLeadingDate(trimmed); date && acceptsRemainder(date->rest))
        return ConflictReading{date->value, date->core};
    if (auto amount = readLeadingAmount(trimmed))
        return *std::move(amount);
    return ConflictReading{ConflictValue::text(foldConflictText(trimmed)), trimmed};
}

ConflictValue readValue(const QString &text)
{
    const QString trimmed = trimmedInput(text);
    if (const auto date = readLeadingDate(trimmed); date && date->rest.isEmpty())
        return date->value;
    if (const auto amount = readLeadingAmount(trimmed); amount && amount->core.size() == trimmed.size())
        return amount->value;
    return ConflictValue::text(foldConflictText(trimmed));
}

// ---- Comparing and showing ----------------------------------------------------

std::optional<bool> agrees(const ConflictValue &a, const ConflictValue &b)
{
    using Kind = ConflictValue::Kind;
    if (a.family() != b.family())
        return std::nullopt;
    if (a.kind == Kind::moment && b.kind == Kind::moment) {
        const auto minute = [](const QDateTime &instant) {
            const qint64 seconds = instant.toSecsSinceEpoch();
            return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
        };
        return minute(a.momentValue) == minute(b.momentValue);
    }
    if (a.kind == Kind::day && b.kind == Kind::day)
        return a.dayValue == b.dayValue;
    if (a.kind == Kind::day && b.kind == Kind::moment)
        return conflictDay(b.momentValue) == a.dayValue;
    if (a.kind == Kind::moment && b.kind == Kind::day)
        return conflictDay(a.momentValue) == b.dayValue;
    if (a.kind == Kind::amount) {
        if (a.currency && b.currency && *a.currency != *b.currency)
            return false;
        return std::abs(a.number - b.number) < 0.005;
    }
    return a.textValue == b.textValue;
}

QString displayText(const ConflictValue &value, const std::optional<QString> &defaultCurrency, const QDateTime &now)
{
    switch (value.kind) {
    case ConflictValue::Kind::moment:
        return DateStyle::text(DateStyle::Shape::detailTime, value.momentValue, true, false, now, QLocale(),
                               readerZone());
    case ConflictValue::Kind::day:
        if (const auto noon = conflictInstant(value.dayValue, 12, 0))
            return DateStyle::text(DateStyle::Shape::detail, *noon, true, false, now, QLocale(), readerZone());
        return dayKey(value.dayValue.year, value.dayValue.month, value.dayValue.day);
    case ConflictValue::Kind::amount: {
        const double rounded = roundedToCents(value.number);
        const qint64 cents = qint64(std::llround(std::abs(rounded) * 100.0));
        const int digits = cents % 100 == 0 ? 0 : (cents % 10 == 0 ? 1 : 2);
        const QString code = value.currency.value_or(defaultCurrency.value_or(u"EUR"_s));
        return QLocale().toString(rounded, 'f', digits) + u' ' + (code == u"EUR" ? u"€"_s : code);
    }
    case ConflictValue::Kind::text:
        return value.textValue;
    }
    return value.textValue;
}

ConflictDay conflictDay(const QDateTime &instant)
{
    const QDate date = instant.toTimeZone(readerZone()).date();
    if (!date.isValid())
        return {};
    return ConflictDay{date.year(), date.month(), date.day()};
}

QString dayKey(qint64 year, qint64 month, qint64 day)
{
    return QString::asprintf("%04lld-%02lld-%02lld", static_cast<long long>(year), static_cast<long long>(month),
                             static_cast<long long>(day));
}

std::optional<QDateTime> conflictInstant(const ConflictDay &day, int hour, int minute)
{
    if (day.year < -9999 || day.year > 9999)
        return std::nullopt;
    const QDate date(int(day.year), int(day.month), int(day.day));
    if (!date.isValid())
        return std::nullopt;
    const QDateTime instant(date, QTime(hour, minute), readerZone());
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

QTime conflictTimeOfDay(const QDateTime &instant)
{
    return instant.toTimeZone(readerZone()).time();
}

QString conflictISOText(const QDateTime &instant)
{
    return instant.toTimeZone(readerZone()).toString(Qt::ISODate);
}

// ---- The cache ---------------------------------------------------------------------

ConflictValue ConflictFieldCache::value(const QString &text)
{
    auto found = m_typed.constFind(text);
    if (found == m_typed.constEnd())
        found = m_typed.insert(text, readValue(text));
    return *found;
}

QString ConflictFieldCache::folded(const QString &text)
{
    auto found = m_folded.constFind(text);
    if (found == m_folded.constEnd())
        found = m_folded.insert(text, foldConflictText(text));
    return *found;
}

ConflictReading ConflictFieldCache::statement(const QString &text)
{
    auto found = m_statements.constFind(text);
    if (found == m_statements.constEnd())
        found = m_statements.insert(text, readStatement(text));
    return *found;
}

} // namespace vuvodozu
