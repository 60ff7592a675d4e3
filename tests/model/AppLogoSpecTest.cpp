#include "model/AppLogoSpec.h"

#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const AppLogoSpec &spec, std::ostream *os)
{
    *os << "{key " << spec.key.toStdString() << ", kind " << int(spec.source.kind) << ", bundles "
        << spec.source.bundles.join(u',').toStdString() << ", fallback "
        << spec.source.fallback.value_or(u"-"_s).toStdString() << ", name " << spec.source.name.toStdString()
        << ", dark " << spec.darkMonochrome << "}";
}

namespace {

AppLogoSpec spec(QString key, AppLogoSource source, bool dark = false)
{
    return AppLogoSpec{std::move(key), std::move(source), AppLogoPlate{}, dark};
}

TEST(AppLogoSpecResolve, TurnsNamesIntoAppIconsMarksOrSymbols)
{
    struct Row
    {
        const char *name;
        QString input;
        AppLogoSpec expected;
    };
    const std::vector<Row> rows = {
        {"trimmed and lower-cased brand", u"  Gmail\n"_s, spec(u"gmail"_s, AppLogoSource::mark(u"gmail"_s))},
        {"alias to a system app with a brand", u"Email"_s,
         spec(u"email"_s, AppLogoSource::appIcon({u"com.apple.mail"_s}, u"applemail"_s))},
        {"calendar", u"Calendar"_s,
         spec(u"calendar"_s, AppLogoSource::appIcon({u"com.apple.iCal"_s}, u"applecalendar"_s))},
        {"system app without a brand", u"phone"_s,
         spec(u"phone"_s, AppLogoSource::appIcon({u"com.apple.mobilephone"_s, u"com.apple.FaceTime"_s}))},
        {"bundle from the second table", u"freeform"_s,
         spec(u"freeform"_s, AppLogoSource::appIcon({u"com.apple.freeform"_s}, u"freeform"_s))},
        {"brand mark wins over the app icon", u"slack"_s, spec(u"slack"_s, AppLogoSource::mark(u"slack"_s))},
        {"app without a brand", u"signal"_s,
         spec(u"signal"_s, AppLogoSource::appIcon({u"org.whispersystems.signal-desktop"_s}))},
        {"another app without a brand", u"things"_s,
         spec(u"things"_s, AppLogoSource::appIcon({u"com.culturedcode.ThingsMac"_s}))},
        {"one-colour mark in the dark", u"PayPal"_s, spec(u"paypal"_s, AppLogoSource::mark(u"paypal"_s), true)},
        {"second one-colour mark", u"gmx"_s, spec(u"gmx"_s, AppLogoSource::mark(u"gmx"_s), true)},
        {"coloured mark", u"Stripe"_s, spec(u"stripe"_s, AppLogoSource::mark(u"stripe"_s))},
        {"logo alias to a brand", u"outlookcalendar"_s, spec(u"outlookcalendar"_s, AppLogoSource::mark(u"outlook"_s))},
        {"brand alias after the logo alias", u"microsoftteams"_s,
         spec(u"microsoftteams"_s, AppLogoSource::mark(u"teams"_s))},
        {"bundle row wins over the symbol", u"imap"_s,
         spec(u"imap"_s, AppLogoSource::appIcon({u"com.apple.mail"_s}))},
        {"symbol", u"imapother"_s, spec(u"imapother"_s, AppLogoSource::symbol(u"envelope"_s))},
        {"unknown name", u"Acme Portal"_s, spec(u"acme portal"_s, AppLogoSource::symbol(u"app.dashed"_s))},
        {"empty name", QString(), spec(QString(), AppLogoSource::symbol(u"app.dashed"_s))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const AppLogoSpec resolved = AppLogoSpec::resolve(row.input);
        EXPECT_EQ(resolved, row.expected);
        EXPECT_EQ(resolved.plate, AppLogoPlate{});
    }
}

TEST(AppLogoSpecProvider, FindsTheKeyFromIdBrandDomainOrName)
{
    struct Row
    {
        const char *name;
        ConnectionProvider provider;
        QString key;
        AppLogoSource source;
    };
    const std::vector<Row> rows = {
        {"id is a brand", {u"Slack"_s, u"Slack"_s, u"bubble"_s, std::nullopt, std::nullopt}, u"slack"_s,
         AppLogoSource::mark(u"slack"_s)},
        {"id is a system app", {u"email"_s, u"Mail"_s, u"envelope"_s, u"gmail"_s, std::nullopt}, u"email"_s,
         AppLogoSource::appIcon({u"com.apple.mail"_s}, u"applemail"_s)},
        {"id is a logo alias", {u"gmailimap"_s, u"Gmail"_s, u"envelope"_s, std::nullopt, std::nullopt},
         u"gmailimap"_s, AppLogoSource::mark(u"gmail"_s)},
        {"named brand as written", {u"acme-tasks"_s, u"Acme"_s, u"checklist"_s, u"todoist"_s, std::nullopt},
         u"todoist"_s, AppLogoSource::mark(u"todoist"_s)},
        {"named brand unknown, domain decides",
         {u"acme-tasks"_s, u"Acme"_s, u"checklist"_s, u"nonesuch"_s, u"app.asana.com"_s}, u"asana"_s,
         AppLogoSource::mark(u"asana"_s)},
        {"domain unknown, name decides",
         {u"acme-chat"_s, u"Acme for Discord"_s, u"bubble"_s, std::nullopt, u"example.org"_s}, u"discord"_s,
         AppLogoSource::mark(u"discord"_s)},
        {"nothing matches: the provider's own symbol",
         {u"Acme-Portal"_s, u"Acme Portal"_s, u"building"_s, std::nullopt, std::nullopt}, u"acme-portal"_s,
         AppLogoSource::symbol(u"building"_s)},
        {"a symbol-table key keeps the table's symbol",
         {u"caldav"_s, u"CalDAV"_s, u"calendar.badge"_s, std::nullopt, std::nullopt}, u"caldav"_s,
         AppLogoSource::symbol(u"calendar"_s)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BrandMatchMemo memo;
        EXPECT_EQ(AppLogoSpec::providerKey(row.provider, memo), row.key);
        EXPECT_EQ(AppLogoSpec::forProvider(row.provider, memo).source, row.source);
    }
}

TEST(AppLogoSpecProvider, AsksTheMemoWithTheDomainAloneThenTheNameAlone)
{
    BrandMatchMemo memo;
    const ConnectionProvider provider{u"acme"_s, u"Acme"_s, u"star"_s, std::nullopt, u"acme.example"_s};
    (void)AppLogoSpec::providerKey(provider, memo);
    EXPECT_TRUE(memo.cached({std::nullopt, std::nullopt, u"acme.example"_s, std::nullopt}));
    EXPECT_TRUE(memo.cached({std::nullopt, std::nullopt, std::nullopt, u"Acme"_s}));
    EXPECT_EQ(memo.count(), 2u);
}

} // namespace
} // namespace vuvodozu
