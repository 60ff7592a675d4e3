#include "connections/GoogleSignInSetup.h"

#include "support/TestSupport.h"

#include <QHash>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kCalendarScope = u"https://www.googleapis.com/auth/calendar"_s;
const QString kEventsScope = u"https://www.googleapis.com/auth/calendar.events"_s;
const QString kClientID = u"1234-abc.apps.googleusercontent.com"_s;

CatalogueProvider provider(const QString &id, const QString &name,
                           AuthenticationMethod auth = AuthenticationMethod{})
{
    ConnectionProvider record;
    record.id = id;
    record.name = name;
    record.symbol = u"calendar"_s;
    return {record, auth};
}

AuthenticationMethod calendarMethod()
{
    OAuthService service;
    service.scopes = {kCalendarScope, kEventsScope, kCalendarScope};
    service.redirect = u"com.googleusercontent.apps.1234-abc:/oauth"_s;
    service.authorizeExtras = {{u"prompt"_s, u"consent"_s}};
    return AuthenticationMethod::oauthPKCE(service);
}

// The catalogue as the hub builds it, minus whatever a row leaves out.
ProviderLookup catalogueWithout(const QStringList &missing = {}, bool calendarIsOAuth = true)
{
    QHash<QString, CatalogueProvider> entries = {
        {u"googlecalendar"_s,
         provider(u"googlecalendar"_s, u"Google Calendar"_s,
                  calendarIsOAuth ? calendarMethod() : AuthenticationMethod{})},
        {u"gmail"_s, provider(u"gmail"_s, u"Gmail"_s)},
        {u"googledrive"_s, provider(u"googledrive"_s, u"Google Drive"_s)},
    };
    for (const QString &id : missing)
        entries.remove(id);
    return [entries](const QString &id) -> std::optional<CatalogueProvider> {
        const auto found = entries.constFind(id);
        if (found == entries.cend())
            return std::nullopt;
        return *found;
    };
}

TokenBundle bundleWithScopes(const QStringList &scopes)
{
    TokenBundle bundle;
    bundle.access = u"token"_s;
    bundle.scopes = scopes;
    return bundle;
}

TEST(GoogleClientID, isTrimmedAndMustBeAGoogleInstalledAppIdentifier)
{
    struct Row
    {
        const char *name;
        std::optional<QVariantMap> info;
        std::optional<QString> expected;
    };
    const auto withID = [](const QVariant &value) { return QVariantMap{{u"GIDClientID"_s, value}}; };
    const std::vector<Row> rows = {
        {"plain", withID(kClientID), kClientID},
        {"surrounding spaces and a trailing line break", withID(u"  "_s + kClientID + u"\n"_s), kClientID},
        {"no dictionary", std::nullopt, std::nullopt},
        {"key missing", QVariantMap{{u"CFBundleVersion"_s, u"1"_s}}, std::nullopt},
        {"not text", withID(42), std::nullopt},
        {"empty", withID(u""_s), std::nullopt},
        {"the suffix alone", withID(u".apps.googleusercontent.com"_s), std::nullopt},
        {"another ending", withID(u"1234-abc.apps.example.com"_s), std::nullopt},
        {"suffix in another case", withID(u"1234-abc.APPS.googleusercontent.com"_s), std::nullopt},
        // The rest becomes a redirect scheme: nothing that could change where
        // the browser sends the answer.
        {"characters no scheme may hold", withID(u"evil.com/x?.apps.googleusercontent.com"_s), std::nullopt},
        {"inner space", withID(u"12 34.apps.googleusercontent.com"_s), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(googleClientID(row.info), row.expected);
    }
    EXPECT_EQ(OAuthService::reversedClientScheme(kClientID), u"com.googleusercontent.apps.1234-abc"_s);
}

TEST(GoogleSignInMethod, isCalendarsOAuthServiceWithTheBuiltInClient)
{
    const auto method = googleSignInMethod(kClientID, catalogueWithout());
    ASSERT_TRUE(method);
    EXPECT_EQ(method->kind, AuthenticationMethod::Kind::oauthPKCE);
    const OAuthService &service = method->service;
    EXPECT_EQ(service.clientID, (OAuthService::ClientID{OAuthService::ClientID::Kind::builtIn, kClientID}));
    EXPECT_EQ(service.scopes, (QStringList{kCalendarScope, kEventsScope}));
    EXPECT_EQ(service.authorizeExtras,
              (QMap<QString, QString>{{u"prompt"_s, u"consent"_s}, {u"include_granted_scopes"_s, u"true"_s}}));
    EXPECT_EQ(service.redirect, calendarMethod().service.redirect);

    EXPECT_EQ(googleSignInMethod(kClientID, catalogueWithout({u"googlecalendar"_s})), std::nullopt);
    EXPECT_EQ(googleSignInMethod(kClientID, catalogueWithout({}, false)), std::nullopt);
}

TEST(GoogleSignIn, runsTheEngineOnlyWithAClientAndTheCalendarMethod)
{
    const QVariantMap info{{u"GIDClientID"_s, kClientID}};
    struct Row
    {
        const char *name;
        QVariantMap info;
        ProviderLookup catalogue;
        bool engineRuns;
        GoogleSignInResult expected;
    };
    const TokenBundle tokens = bundleWithScopes({kCalendarScope});
    const std::vector<Row> rows = {
        {"signs in", info, catalogueWithout(), true, tokens},
        {"no client identifier", {}, catalogueWithout(), false,
         std::unexpected(OAuthProblem::noClientID(u"Google"_s))},
        {"catalogue without the calendar", info, catalogueWithout({u"googlecalendar"_s}), false,
         std::unexpected(OAuthProblem::refused(u"Vuvodozu does not know Google Calendar any more."_s))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int runs = 0;
        const OAuthSignIn engine = [&](const AuthenticationMethod &method, const QString &clientID,
                                       std::function<void(GoogleSignInResult)> done) {
            ++runs;
            EXPECT_EQ(method, googleSignInMethod(kClientID, catalogueWithout()));
            EXPECT_EQ(clientID, kClientID);
            done(tokens);
        };
        std::optional<GoogleSignInResult> result;
        signInToGoogleCalendar(row.catalogue, engine, [&](GoogleSignInResult answer) { result = answer; }, row.info);
        EXPECT_EQ(runs, row.engineRuns ? 1 : 0);
        EXPECT_EQ(result, row.expected);
    }

    // The engine's own problems pass through untouched.
    std::optional<GoogleSignInResult> result;
    signInToGoogleCalendar(
        catalogueWithout(),
        [](const AuthenticationMethod &, const QString &, std::function<void(GoogleSignInResult)> done) {
            done(std::unexpected(OAuthProblem{OAuthProblem::Kind::cancelled, {}}));
        },
        [&](GoogleSignInResult answer) { result = answer; }, info);
    EXPECT_EQ(result, GoogleSignInResult(std::unexpected(OAuthProblem{OAuthProblem::Kind::cancelled, {}})));
}

TEST(GoogleGrantedServices, calendarOnlyWhenAllItsScopesCameBack)
{
    struct Row
    {
        const char *name;
        QStringList scopes;
        ProviderLookup catalogue;
        QStringList expected;
    };
    const QStringList calendar = {u"googlecalendar"_s};
    const std::vector<Row> rows = {
        {"no scopes recorded", {}, catalogueWithout(), calendar},
        {"every scope, in any order, among others", {u"email"_s, kEventsScope, kCalendarScope}, catalogueWithout(),
         calendar},
        {"calendar unticked in the consent window", {u"email"_s, kCalendarScope}, catalogueWithout(), {}},
        {"catalogue without the calendar", {kCalendarScope, kEventsScope}, catalogueWithout({u"googlecalendar"_s}),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(grantedGoogleServices(bundleWithScopes(row.scopes), row.catalogue), row.expected);
    }
}

TEST(GoogleServiceNames, joinCatalogueNamesAsASentence)
{
    struct Row
    {
        const char *name;
        QStringList ids;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"none", {}, {}},
        {"one", {u"gmail"_s}, u"Gmail"_s},
        {"two", {u"gmail"_s, u"googledrive"_s}, u"Gmail and Google Drive"_s},
        {"three", {u"googlecalendar"_s, u"gmail"_s, u"googledrive"_s}, u"Google Calendar, Gmail and Google Drive"_s},
        {"unknown ids dropped", {u"gmail"_s, u"outlook"_s}, u"Gmail"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(googleServiceNames(row.ids, catalogueWithout()), row.expected);
    }
}

TEST(GoogleConnect, reportsWhatConnectedFailedAndWasLeftOff)
{
    const QString turnOn = u"Turn on Gmail and Google Drive in Connections when you want them."_s;
    struct Row
    {
        const char *name;
        QStringList scopes;
        SignedInOutcome outcome;
        ProviderLookup catalogue;
        bool hubAsked;
        QString report;
    };
    const QStringList granted = {kCalendarScope, kEventsScope};
    const std::vector<Row> rows = {
        {"calendar connected", granted, SignedInOutcome::perService({u"googlecalendar"_s}, {}), catalogueWithout(),
         true, u"Connected Google Calendar. "_s + turnOn},
        {"calendar failed on its own", granted,
         SignedInOutcome::perService({}, {{u"googlecalendar"_s, u"The server said no."_s}}), catalogueWithout(), true,
         u"Google Calendar did not answer: The server said no."_s},
        {"failure for all", granted, SignedInOutcome::failedForAll(u"Offline."_s), catalogueWithout(), true,
         u"Google Calendar did not answer: Offline."_s},
        {"nothing at all", granted, SignedInOutcome::nothing(), catalogueWithout(), true, {}},
        {"calendar unticked: hub not asked", {kCalendarScope}, SignedInOutcome::nothing(), catalogueWithout(), false,
         u"Google Calendar left off — you did not allow it in Google's window."_s},
        {"later services unknown to the catalogue", granted, SignedInOutcome::perService({u"googlecalendar"_s}, {}),
         catalogueWithout({u"gmail"_s, u"googledrive"_s}), true, u"Connected Google Calendar."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int asked = 0;
        const ConnectSignedIn hub = [&](const TokenBundle &bundle, const QString &family,
                                        const QList<ConnectionProvider> &providers,
                                        std::function<void(SignedInOutcome)> done) {
            ++asked;
            EXPECT_EQ(bundle.scopes, row.scopes);
            EXPECT_EQ(family, u"google"_s);
            ASSERT_EQ(providers.size(), 1);
            EXPECT_EQ(providers.at(0).id, u"googlecalendar"_s);
            done(row.outcome);
        };
        std::optional<QString> report;
        connectGoogleServices(bundleWithScopes(row.scopes), row.catalogue, hub,
                              [&](QString text) { report = text; });
        EXPECT_EQ(asked, row.hubAsked ? 1 : 0);
        EXPECT_EQ(report, row.report);
    }
}

TEST(GoogleConnect, reportNamesEveryFailureAfterWhatConnected)
{
    const ProviderLookup catalogue = catalogueWithout();
    const QList<ConnectionProvider> requested = {catalogue(u"googlecalendar"_s)->provider,
                                                 catalogue(u"gmail"_s)->provider};
    const QString report =
        googleConnectReport({u"googlecalendar"_s, u"gmail"_s}, requested,
                            SignedInOutcome::perService({u"googlecalendar"_s}, {{u"gmail"_s, u"Quota used up."_s},
                                                                                {u"outlook"_s, u"Not asked."_s}}),
                            catalogue);
    EXPECT_EQ(report, u"Connected Google Calendar. Gmail did not answer: Quota used up. "
                      u"Turn on Gmail and Google Drive in Connections when you want them."_s);
}

} // namespace

} // namespace vuvodozu
