#pragma once

// The little of the connection catalogue and the OAuth engine that the
// Google sign-in set-up needs: how a provider connects, the OAuth settings
// of a service, the tokens a sign-in brings back, the problems a sign-in
// reports and what the hub answers when it connects signed-in services.

#include "model/BrandProviders.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vuvodozu {

struct OAuthService
{
    // Whose client identifier a service signs in with.
    struct ClientID
    {
        enum class Kind { builtIn, userSupplied };
        Kind kind = Kind::userSupplied;
        QString text; // builtIn: the identifier

        friend bool operator==(const ClientID &, const ClientID &) = default;
    };

    ClientID clientID;
    QStringList scopes;
    QString redirect;
    QMap<QString, QString> authorizeExtras; // extra authorisation parameters

    friend bool operator==(const OAuthService &, const OAuthService &) = default;

    // The domain every Google installed-app client identifier ends with.
    static QString googleClientSuffix();
    // "com.googleusercontent.apps." + the identifier without its suffix:
    // the redirect scheme Google gives an installed app. Nothing for another
    // text, an identifier that is only the suffix, or one whose rest is not
    // made of URL scheme characters (letters, digits, "+", "-", ".").
    static std::optional<QString> reversedClientScheme(const QString &clientID);
};

// How a provider connects; only the OAuth code flow with PKCE carries settings.
struct AuthenticationMethod
{
    enum class Kind { oauthPKCE, other };
    Kind kind = Kind::other;
    OAuthService service; // oauthPKCE only

    static AuthenticationMethod oauthPKCE(const OAuthService &service) { return {Kind::oauthPKCE, service}; }

    friend bool operator==(const AuthenticationMethod &, const AuthenticationMethod &) = default;
};

// One provider of the catalogue as a sign-in reads it.
struct CatalogueProvider
{
    ConnectionProvider provider;
    AuthenticationMethod auth;
};
// The catalogue's record of an id, or nothing.
using ProviderLookup = std::function<std::optional<CatalogueProvider>(const QString &id)>;

// What a sign-in brings back. Holds secrets: never logged or written out
// as text.
struct TokenBundle
{
    QString access;
    std::optional<QString> refresh;
    std::optional<QDateTime> expiresAt;
    QStringList scopes; // empty when the server recorded none
    QVariantMap extra;

    friend bool operator==(const TokenBundle &, const TokenBundle &) = default;
};

struct OAuthProblem
{
    enum class Kind { noClientID, refused, network, cancelled };
    Kind kind = Kind::refused;
    QString text; // noClientID: the service's name; refused: the sentence

    static OAuthProblem noClientID(const QString &service) { return {Kind::noClientID, service}; }
    static OAuthProblem refused(const QString &sentence) { return {Kind::refused, sentence}; }

    friend bool operator==(const OAuthProblem &, const OAuthProblem &) = default;
};

// The hub's answer to connecting signed-in services.
struct SignedInOutcome
{
    enum class Kind { perService, failedForAll, nothing };
    Kind kind = Kind::nothing;
    QStringList connected;          // perService: the ids connected
    QMap<QString, QString> failures; // perService: id → what went wrong
    QString text;                    // failedForAll: what went wrong

    static SignedInOutcome perService(const QStringList &connected, const QMap<QString, QString> &failures)
    {
        return {Kind::perService, connected, failures, {}};
    }
    static SignedInOutcome failedForAll(const QString &text) { return {Kind::failedForAll, {}, {}, text}; }
    static SignedInOutcome nothing() { return {}; }

    friend bool operator==(const SignedInOutcome &, const SignedInOutcome &) = default;
};

} // namespace vuvodozu
