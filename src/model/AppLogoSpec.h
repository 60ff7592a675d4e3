#pragma once

// What logo to show for an app or outside service named by a short name:
// the icon of an installed app, a brand mark, or a symbol. Only decides;
// drawing is the logo view's work. Keeps no state of its own (the provider
// key reads and fills the brand-match memo); any thread may call.

#include "model/Brand.h"
#include "model/BrandProviders.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vuvodozu {

struct AppLogoSource
{
    enum class Kind { appIcon, mark, symbol };

    Kind kind = Kind::symbol;
    // appIcon: app identifiers in order of preference, and the brand id of
    // the same service to draw when none of them is installed.
    QStringList bundles;
    std::optional<QString> fallback;
    // mark: the brand id; symbol: the symbol name.
    QString name;

    static AppLogoSource appIcon(QStringList bundles, std::optional<QString> fallback = std::nullopt)
    {
        return {Kind::appIcon, std::move(bundles), std::move(fallback), {}};
    }
    static AppLogoSource mark(QString brandID) { return {Kind::mark, {}, std::nullopt, std::move(brandID)}; }
    static AppLogoSource symbol(QString symbolName) { return {Kind::symbol, {}, std::nullopt, std::move(symbolName)}; }

    friend bool operator==(const AppLogoSource &, const AppLogoSource &) = default;
};

// A plate behind the logo: `required` with a text, or none (nothing here
// ever asks for one).
struct AppLogoPlate
{
    std::optional<QString> required;

    friend bool operator==(const AppLogoPlate &, const AppLogoPlate &) = default;
};

struct AppLogoSpec
{
    QString key; // trimmed, lower-cased name, before any alias
    AppLogoSource source;
    AppLogoPlate plate;
    bool darkMonochrome = false; // drawn in one colour in dark appearance

    friend bool operator==(const AppLogoSpec &, const AppLogoSpec &) = default;

    static constexpr QStringView kDefaultSymbol = u"app.dashed";

    // Never fails: an unknown name gets the default symbol.
    static AppLogoSpec resolve(QStringView name);
    // The name to resolve for a catalogue provider.
    static QString providerKey(const ConnectionProvider &provider, BrandMatchMemo &memo = BrandMatchMemo::shared());
    // The provider's spec; a provider that only gets the default symbol
    // gets its own symbol instead.
    static AppLogoSpec forProvider(const ConnectionProvider &provider,
                                   BrandMatchMemo &memo = BrandMatchMemo::shared());
};

} // namespace vuvodozu
