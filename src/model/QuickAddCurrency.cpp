#include "model/QuickAddCurrency.h"

#include "model/Currencies.h"
#include "model/Texts.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace vuvodozu::QuickAdd {

namespace {

// Lower-cased symbols and words people type after an amount.
const QHash<QString, QString> &currencyWords()
{
    static const QHash<QString, QString> words{
        {u"€"_s, u"EUR"_s},    {u"eur"_s, u"EUR"_s},   {u"euro"_s, u"EUR"_s},  {u"eura"_s, u"EUR"_s},
        {u"$"_s, u"USD"_s},     {u"us$"_s, u"USD"_s},   {u"usd"_s, u"USD"_s},
        {u"dolar"_s, u"USD"_s}, {u"dolaru"_s, u"USD"_s}, {u"dolarů"_s, u"USD"_s}, {u"dollar"_s, u"USD"_s},
        {u"dollars"_s, u"USD"_s}, {u"kč"_s, u"CZK"_s},   {u"kc"_s, u"CZK"_s},    {u"czk"_s, u"CZK"_s},
        {u"korun"_s, u"CZK"_s}, {u"koruna"_s, u"CZK"_s}, {u"koruny"_s, u"CZK"_s}, {u"£"_s, u"GBP"_s},
        {u"gbp"_s, u"GBP"_s},  {u"¥"_s, u"JPY"_s},     {u"jpy"_s, u"JPY"_s},   {u"zł"_s, u"PLN"_s},
        {u"zl"_s, u"PLN"_s},   {u"pln"_s, u"PLN"_s},   {u"chf"_s, u"CHF"_s},   {u"ft"_s, u"HUF"_s},
        {u"huf"_s, u"HUF"_s},  {u"₴"_s, u"UAH"_s},     {u"uah"_s, u"UAH"_s},   {u"₹"_s, u"INR"_s},
    };
    return words;
}

} // namespace

std::optional<QString> currencyCode(const QString &token)
{
    const QString trimmed = trimSpacesAndTabs(token);
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto found = currencyWords().constFind(trimmed.toLower());
    if (found != currencyWords().constEnd())
        return *found;
    if (trimmed.size() > 1 && trimmed.endsWith(u'.'))
        return currencyCode(trimmed.chopped(1));
    if (trimmed.size() == 3 && trimmed == trimmed.toUpper())
        return Currencies::normalizeCode(trimmed);
    return std::nullopt;
}

} // namespace vuvodozu::QuickAdd
