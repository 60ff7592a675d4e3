#include "model/Iban.h"

#include <array>

using namespace Qt::StringLiterals;

namespace vuvodozu::IBAN {
namespace {

struct CountryLength
{
    char code[3];
    int length;
};

constexpr CountryLength kRegistry[] = {
    {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22}, {"BH", 22},
    {"BR", 29}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DK", 18}, {"DO", 28}, {"EE", 20},
    {"EG", 29}, {"ES", 24}, {"FI", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18},
    {"GR", 27}, {"GT", 28}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IS", 26}, {"IT", 27}, {"JO", 30},
    {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MD", 24},
    {"ME", 22}, {"MK", 19}, {"MR", 27}, {"MT", 31}, {"MU", 30}, {"NL", 18}, {"NO", 15}, {"PK", 24}, {"PL", 28},
    {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"SA", 24}, {"SE", 24}, {"SI", 19}, {"SK", 24},
    {"SM", 27}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20},
};

constexpr int kShortest = 15;
constexpr int kLongest = 34;

bool isCapital(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Two capitals, two digits, then at least one capital or digit.
bool hasIbanShape(QStringView text)
{
    if (text.size() < 5 || !isCapital(text[0]) || !isCapital(text[1]) || !isDigit(text[2]) || !isDigit(text[3]))
        return false;
    for (const QChar c : text.sliced(4)) {
        if (!isCapital(c) && !isDigit(c))
            return false;
    }
    return true;
}

// Same content as countryLengths(), as a flat table so that every check is
// one index instead of a string hash.
const std::array<int, 26 * 26> &lengthTable()
{
    static const std::array<int, 26 * 26> table = [] {
        std::array<int, 26 * 26> lengths{};
        for (const CountryLength &entry : kRegistry)
            lengths[(entry.code[0] - 'A') * 26 + (entry.code[1] - 'A')] = entry.length;
        return lengths;
    }();
    return table;
}

} // namespace

const QHash<QString, int> &countryLengths()
{
    static const QHash<QString, int> lengths = [] {
        QHash<QString, int> table;
        for (const CountryLength &entry : kRegistry)
            table.insert(QString::fromLatin1(entry.code), entry.length);
        return table;
    }();
    return lengths;
}

QString normalised(QStringView text)
{
    const QString upper = text.toString().toUpper();
    QString result;
    result.reserve(upper.size());
    for (const QChar c : upper) {
        if (!c.isSpace() && c != u'-')
            result.append(c);
    }
    return result;
}

std::optional<QString> problem(QStringView text)
{
    const QString number = normalised(text);
    if (number.isEmpty())
        return u"Enter the IBAN."_s;
    if (!hasIbanShape(number))
        return u"An IBAN starts with a two-letter country code and two check digits."_s;
    const auto count = number.size();
    const int expected = lengthTable()[(number[0].unicode() - u'A') * 26 + (number[1].unicode() - u'A')];
    if (expected != 0 && count != expected) {
        return u"A "_s + number.first(2) + u" IBAN has "_s + QString::number(expected) + u" characters; this one has "_s
               + QString::number(count) + u"."_s;
    }
    if (expected == 0 && (count < kShortest || count > kLongest))
        return u"An IBAN has between 15 and 34 characters."_s;
    if (checksum(number) != 1)
        return u"The check digits do not match — one character is probably mistyped."_s;
    return std::nullopt;
}

std::optional<int> checksum(QStringView normalisedText)
{
    const qsizetype head = std::min<qsizetype>(4, normalisedText.size());
    int remainder = 0;
    const auto walk = [&remainder](QStringView part) {
        for (const QChar c : part) {
            if (isDigit(c))
                remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
            else if (isCapital(c))
                remainder = (remainder * 100 + (c.unicode() - 55)) % 97;
            else
                return false;
        }
        return true;
    };
    if (!walk(normalisedText.sliced(head)) || !walk(normalisedText.first(head)))
        return std::nullopt;
    return remainder;
}

QString grouped(QStringView text)
{
    const QString number = normalised(text);
    QString result;
    result.reserve(number.size() + number.size() / 4);
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            result.append(u' ');
        result.append(number[i]);
    }
    return result;
}

} // namespace vuvodozu::IBAN
