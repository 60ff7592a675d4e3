#include "connections/GoogleSignInSetup.h"

#include "platform/BundleInfo.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Google's own names for the services the report suggests for later.
const QStringList &laterServices()
{
    static const QStringList ids = {u"gmail"_s, u"googledrive"_s};
    return ids;
}

std::optional<CatalogueProvider> lookUp(const ProviderLookup &catalogue, const QString &id)
{
    if (!catalogue)
        return std::nullopt;
    return catalogue(id);
}

std::optional<OAuthService> calendarService(const ProviderLookup &catalogue)
{
    const auto calendar = lookUp(catalogue, GoogleSignIn::kCalendarID.toString());
    if (!calendar || calendar->auth.kind != AuthenticationMethod::Kind::oauthPKCE)
        return std::nullopt;
    return calendar->auth.service;
}

QStringList withoutRepeats(const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts) {
        if (!kept.contains(text))
            kept.append(text);
    }
    return kept;
}

} // namespace

std::optional<QString> googleClientID(const std::optional<QVariantMap> &info)
{
    if (!info)
        return std::nullopt;
    const QVariant value = info->value(GoogleSignIn::kClientIDKey.toString());
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString identifier = value.toString().trimmed();
    if (!OAuthService::reversedClientScheme(identifier))
        return std::nullopt;
    return identifier;
}

std::optional<QString> googleClientID()
{
    return googleClientID(BundleInfo::main().info);
}

std::optional<AuthenticationMethod> googleSignInMethod(const QString &clientID, const ProviderLookup &catalogue)
{
    auto service = calendarService(catalogue);
    if (!service)
        return std::nullopt;
    service->clientID = {OAuthService::ClientID::Kind::builtIn, clientID};
    service->scopes = withoutRepeats(service->scopes);
    service->authorizeExtras.insert(GoogleSignIn::kIncludeGrantedScopes.toString(), u"true"_s);
    return AuthenticationMethod::oauthPKCE(*service);
}

void signInToGoogleCalendar(const ProviderLookup &catalogue, const OAuthSignIn &engine,
                            const std::function<void(GoogleSignInResult)> &done,
                            const std::optional<QVariantMap> &info)
{
    const auto deliver = [&done](GoogleSignInResult result) {
        if (done)
            done(std::move(result));
    };
    const auto clientID = googleClientID(info);
    if (!clientID)
        return deliver(std::unexpected(OAuthProblem::noClientID(u"Google"_s)));
    const auto method = googleSignInMethod(*clientID, catalogue);
    if (!method)
        return deliver(std::unexpected(OAuthProblem::refused(u"Vuvodozu does not know Google Calendar any more."_s)));
    if (!engine)
        return deliver(
            std::unexpected(OAuthProblem::refused(u"Signing in to Google isn't available in this copy of Vuvodozu."_s)));
    engine(*method, *clientID, done);
}

void signInToGoogleCalendar(const ProviderLookup &catalogue, const OAuthSignIn &engine,
                            const std::function<void(GoogleSignInResult)> &done)
{
    signInToGoogleCalendar(catalogue, engine, done, BundleInfo::main().info);
}

QStringList grantedGoogleServices(const TokenBundle &bundle, const ProviderLookup &catalogue)
{
    const QStringList calendar = {GoogleSignIn::kCalendarID.toString()};
    if (bundle.scopes.isEmpty())
        return calendar;
    const auto service = calendarService(catalogue);
    if (!service)
        return {};
    for (const QString &scope : service->scopes) {
        if (!bundle.scopes.contains(scope))
            return {};
    }
    return calendar;
}

QString googleServiceNames(const QStringList &ids, const ProviderLookup &catalogue)
{
    QStringList names;
    for (const QString &id : ids) {
        if (const auto entry = lookUp(catalogue, id))
            names.append(entry->provider.name);
    }
    if (names.size() < 2)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(u", "_s) + u" and "_s + last;
}

QString googleConnectReport(const QStringList &granted, const QList<ConnectionProvider> &requested,
                            const SignedInOutcome &outcome, const ProviderLookup &catalogue)
{
    QList<std::pair<QString, QString>> failures;
    QStringList connected;
    switch (outcome.kind) {
    case SignedInOutcome::Kind::perService:
        for (const ConnectionProvider &provider : requested) {
            const auto failure = outcome.failures.constFind(provider.id);
            if (failure != outcome.failures.cend())
                failures.append({provider.name, *failure});
        }
        connected = outcome.connected;
        break;
    case SignedInOutcome::Kind::failedForAll:
        for (const ConnectionProvider &provider : requested)
            failures.append({provider.name, outcome.text});
        break;
    case SignedInOutcome::Kind::nothing:
        break;
    }
    QStringList leftOff;
    if (!granted.contains(GoogleSignIn::kCalendarID))
        leftOff.append(GoogleSignIn::kCalendarID.toString());

    QStringList sentences;
    const QString connectedNames = googleServiceNames(connected, catalogue);
    if (!connectedNames.isEmpty())
        sentences.append(u"Connected "_s + connectedNames + u"."_s);
    for (const auto &[name, text] : failures)
        sentences.append(name + u" did not answer: "_s + text);
    const QString leftOffNames = googleServiceNames(leftOff, catalogue);
    if (!leftOffNames.isEmpty())
        sentences.append(leftOffNames + u" left off — you did not allow it in Google's window."_s);
    const QString laterNames = googleServiceNames(laterServices(), catalogue);
    if (!connectedNames.isEmpty() && !laterNames.isEmpty())
        sentences.append(u"Turn on "_s + laterNames + u" in Connections when you want them."_s);
    return sentences.join(u' ');
}

void connectGoogleServices(const TokenBundle &bundle, const ProviderLookup &catalogue, const ConnectSignedIn &hub,
                           const std::function<void(QString)> &done)
{
    const QStringList granted = grantedGoogleServices(bundle, catalogue);
    QList<ConnectionProvider> requested;
    for (const QString &id : granted) {
        if (const auto entry = lookUp(catalogue, id))
            requested.append(entry->provider);
    }
    const auto report = [granted, requested, catalogue, done](const SignedInOutcome &outcome) {
        if (done)
            done(googleConnectReport(granted, requested, outcome, catalogue));
    };
    if (requested.isEmpty() || !hub)
        return report(SignedInOutcome::nothing());
    hub(bundle, GoogleSignIn::kFamily.toString(), requested, report);
}

} // namespace vuvodozu
