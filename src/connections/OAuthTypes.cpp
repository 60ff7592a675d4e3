#include "connections/OAuthTypes.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool isSchemeCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'.';
}

} // namespace

QString OAuthService::googleClientSuffix()
{
    return u".apps.googleusercontent.com"_s;
}

std::optional<QString> OAuthService::reversedClientScheme(const QString &clientID)
{
    const QString suffix = googleClientSuffix();
    if (!clientID.endsWith(suffix) || clientID.size() <= suffix.size())
        return std::nullopt;
    const QString rest = clientID.first(clientID.size() - suffix.size());
    // The scheme ends up in a redirect address: anything that is not a
    // scheme character would change where the browser sends the answer.
    for (const QChar c : rest) {
        if (!isSchemeCharacter(c))
            return std::nullopt;
    }
    return u"com.googleusercontent.apps."_s + rest;
}

} // namespace vuvodozu
