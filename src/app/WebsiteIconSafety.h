#pragma once

// Which addresses the program may fetch from the web on its own: secure
// addresses of public hosts only, checked both by name and by the addresses
// the name resolves to.

#include <QString>
#include <QStringView>

class QHostAddress;
class QUrl;

namespace vuvodozu {

struct LinkSafety
{
    // A public DNS name: at most 253 characters (ignoring dots at the ends),
    // with a dot, of ASCII letters, digits and hyphens in labels of 1 to 63,
    // not a local or reserved name (".local", ".internal", ".test", ...),
    // not an address written in digits, a last label of letters or "xn--".
    static bool isPublicHost(QStringView host);
    // Scheme "https" (any case), no user name or password, a public host,
    // no port or port 443.
    static bool isFetchableURL(const QUrl &url);
    // False for unspecified, loopback, private, shared, link-local,
    // unique-local, site-local, documentation, multicast and reserved
    // addresses, also when an IPv4 address is carried inside an IPv6 one.
    static bool isPublicAddress(const QHostAddress &address);
};

} // namespace vuvodozu
