#include "model/Currencies.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vuvodozu::Currencies {

namespace {

// ISO 4217 codes in current use.
const QSet<QString> &knownCodes()
{
    static const QSet<QString> codes = [] {
        const char *const list[] = {
            "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN", "BHD",
            "BIF", "BMD", "BND", "BOB", "BRL", "BSD", "BTN", "BWP", "BYN", "BZD", "CAD", "CDF", "CHF", "CLP", "CNY",
            "COP", "CRC", "CUP", "CVE", "CZK", "DJF", "DKK", "DOP", "DZD", "EGP", "ERN", "ETB", "EUR", "FJD", "FKP",
            "GBP", "GEL", "GHS", "GIP", "GMD", "GNF", "GTQ", "GYD", "HKD", "HNL", "HTG", "HUF", "IDR", "ILS", "INR",
            "IQD", "IRR", "ISK", "JMD", "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRW", "KWD", "KYD", "KZT",
            "LAK", "LBP", "LKR", "LRD", "LSL", "LYD", "MAD", "MDL", "MGA", "MKD", "MMK", "MNT", "MOP", "MRU", "MUR",
            "MVR", "MWK", "MXN", "MYR", "MZN", "NAD", "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN", "PGK",
            "PHP", "PKR", "PLN", "PYG", "QAR", "RON", "RSD", "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK", "SGD",
            "SHP", "SLE", "SOS", "SRD", "SSP", "STN", "SYP", "SZL", "THB", "TJS", "TMT", "TND", "TOP", "TRY", "TTD",
            "TWD", "TZS", "UAH", "UGX", "USD", "UYU", "UZS", "VES", "VND", "VUV", "WST", "XAF", "XCD", "XOF", "XPF",
            "YER", "ZAR", "ZMW", "ZWL"};
        QSet<QString> set;
        for (const char *code : list)
            set.insert(QString::fromLatin1(code));
        return set;
    }();
    return codes;
}

} // namespace

std::optional<QString> normalizeCode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString code = text->trimmed().toUpper();
    if (code.size() != 3)
        return std::nullopt;
    for (const QChar c : code) {
        if (c < u'A' || c > u'Z')
            return std::nullopt;
    }
    if (!knownCodes().contains(code))
        return std::nullopt;
    return code;
}

QStringList choices(const QStringList &preferred)
{
    static const QStringList known = [] {
        QStringList sorted(knownCodes().begin(), knownCodes().end());
        sorted.sort();
        return sorted;
    }();
    QStringList out;
    QSet<QString> taken;
    for (const QStringList *list : {&preferred, &known}) {
        for (const QString &code : *list) {
            if (!taken.contains(code)) {
                taken.insert(code);
                out.append(code);
            }
        }
    }
    return out;
}

} // namespace vuvodozu::Currencies
