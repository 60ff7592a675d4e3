#pragma once

// Signing in to Google with the client identifier the build carries
// ("GIDClientID" in the program's information dictionary): validating it,
// building the one Google sign-in the program offers (Google Calendar, with
// already granted scopes kept), working out which services the user allowed
// and composing the report the connect button and the account screen show.
// Running the OAuth flow and connecting the services belong to the sign-in
// engine and the connection hub; they come in as functions.

#include "connections/OAuthTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

namespace GoogleSignIn {
inline constexpr QStringView kClientIDKey = u"GIDClientID";
inline constexpr QStringView kCalendarID = u"googlecalendar";
inline constexpr QStringView kFamily = u"google";
// Sent with the authorisation so scopes granted earlier stay granted.
inline constexpr QStringView kIncludeGrantedScopes = u"include_granted_scopes";
} // namespace GoogleSignIn

using GoogleSignInResult = std::expected<TokenBundle, OAuthProblem>;
// The OAuth engine's sign-in: the method, the client identifier, and where
// to deliver the tokens or the problem.
using OAuthSignIn = std::function<void(const AuthenticationMethod &method, const QString &clientID,
                                       std::function<void(GoogleSignInResult)> done)>;
// The hub's connecting of signed-in services under a sign-in family.
using ConnectSignedIn = std::function<void(const TokenBundle &bundle, const QString &family,
                                           const QList<ConnectionProvider> &providers,
                                           std::function<void(SignedInOutcome)> done)>;

// The trimmed "GIDClientID" of the dictionary. Nothing when there is no
// dictionary, the key is missing or not text, or the identifier is not a
// Google installed-app identifier that a redirect scheme can be made from.
std::optional<QString> googleClientID(const std::optional<QVariantMap> &info);
// The same for the program's own dictionary.
std::optional<QString> googleClientID();

// Google Calendar's OAuth method from the catalogue with the built-in client
// identifier, its scopes without repeats (first kept, in order) and
// "include_granted_scopes" = "true". Nothing when the catalogue has no
// OAuth method for Google Calendar.
std::optional<AuthenticationMethod> googleSignInMethod(const QString &clientID, const ProviderLookup &catalogue);

// Runs the Google Calendar sign-in through the engine with the identifier of
// `info` and delivers the tokens, or: `noClientID` naming "Google" without a
// valid identifier; `refused` when the catalogue lacks the method or no
// engine is given. Problems found before the engine runs are delivered
// before this returns; the engine's own pass through unchanged.
void signInToGoogleCalendar(const ProviderLookup &catalogue, const OAuthSignIn &engine,
                            const std::function<void(GoogleSignInResult)> &done,
                            const std::optional<QVariantMap> &info);
// The same with the program's own dictionary.
void signInToGoogleCalendar(const ProviderLookup &catalogue, const OAuthSignIn &engine,
                            const std::function<void(GoogleSignInResult)> &done);

// The Google services the tokens allow: Google Calendar when the bundle
// recorded no scopes or holds every one of its scopes; else none (also when
// the catalogue lacks its method).
QStringList grantedGoogleServices(const TokenBundle &bundle, const ProviderLookup &catalogue);

// The catalogue names of the ids ("A", "A and B", "A, B and C"); ids the
// catalogue lacks are dropped; empty for none.
QString googleServiceNames(const QStringList &ids, const ProviderLookup &catalogue);

// The one-paragraph report after connecting: what connected, what did not
// answer, what was left off, and what to turn on later. Empty when nothing
// applies. A sentence whose names would be empty is left out.
QString googleConnectReport(const QStringList &granted, const QList<ConnectionProvider> &requested,
                            const SignedInOutcome &outcome, const ProviderLookup &catalogue);

// Hands the tokens to the hub for the granted services under the "google"
// family and delivers the report. With nothing granted (or no hub) the hub
// is not asked.
void connectGoogleServices(const TokenBundle &bundle, const ProviderLookup &catalogue, const ConnectSignedIn &hub,
                           const std::function<void(QString)> &done);

} // namespace vuvodozu
