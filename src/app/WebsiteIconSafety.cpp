#include "app/WebsiteIconSafety.h"

#include <QHostAddress>
#include <QUrl>

#include <array>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isValidLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    for (const QChar c : label) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'-')
            return false;
    }
    return true;
}

bool isInAny(const QHostAddress &address, std::initializer_list<const char16_t *> subnets)
{
    for (const char16_t *subnet : subnets) {
        if (address.isInSubnet(QHostAddress::parseSubnet(QString::fromUtf16(subnet))))
            return true;
    }
    return false;
}

bool isPublicIPv4(const QHostAddress &address)
{
    return !isInAny(address, {u"0.0.0.0/8", u"10.0.0.0/8", u"100.64.0.0/10", u"127.0.0.0/8", u"169.254.0.0/16",
                              u"172.16.0.0/12", u"192.0.0.0/24", u"192.0.2.0/24", u"192.168.0.0/16",
                              u"198.18.0.0/15", u"198.51.100.0/24", u"203.0.113.0/24", u"224.0.0.0/4",
                              u"240.0.0.0/4"});
}

QHostAddress ipv4At(const Q_IPV6ADDR &bytes, int offset)
{
    const quint32 value = (quint32(bytes[offset]) << 24) | (quint32(bytes[offset + 1]) << 16)
                          | (quint32(bytes[offset + 2]) << 8) | quint32(bytes[offset + 3]);
    return QHostAddress(value);
}

} // namespace

bool LinkSafety::isPublicHost(QStringView host)
{
    QString name = host.toString().toLower();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    while (name.endsWith(u'.'))
        name.chop(1);
    if (name.size() > 253 || !name.contains(u'.') || name == u"localhost" || name.contains(u':'))
        return false;
    static const std::array<QStringView, 12> localSuffixes = {
        u".local", u".localhost", u".internal", u".lan",  u".home",     u".arpa",
        u".intranet", u".corp",   u".localdomain", u".home.arpa", u".test", u".invalid"};
    for (const QStringView suffix : localSuffixes) {
        if (name.endsWith(suffix))
            return false;
    }
    const bool onlyDigitsAndDots =
        std::all_of(name.cbegin(), name.cend(), [](QChar c) { return isAsciiDigit(c) || c == u'.'; });
    if (onlyDigitsAndDots)
        return false;
    const QStringList labels = name.split(u'.');
    for (const QString &label : labels) {
        if (!isValidLabel(label))
            return false;
    }
    const QString &last = labels.last();
    if (last.size() < 2)
        return false;
    return last.startsWith(u"xn--") || std::all_of(last.cbegin(), last.cend(), isAsciiLetter);
}

bool LinkSafety::isFetchableURL(const QUrl &url)
{
    if (!url.isValid() || url.scheme().toLower() != u"https")
        return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    if (url.port() != -1 && url.port() != 443)
        return false;
    return isPublicHost(url.host(QUrl::FullyEncoded));
}

bool LinkSafety::isPublicAddress(const QHostAddress &address)
{
    if (address.isNull())
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isPublicIPv4(address);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;

    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // An IPv4 address mapped into IPv6, or reached through the well-known
    // translation and 6to4 prefixes, reaches that IPv4 host.
    if (isInAny(address, {u"::ffff:0:0/96", u"64:ff9b::/96", u"::/96"})) {
        if (isInAny(address, {u"::/127"}))
            return false; // unspecified and loopback
        return isPublicIPv4(ipv4At(bytes, 12));
    }
    if (isInAny(address, {u"2002::/16"}))
        return isPublicIPv4(ipv4At(bytes, 2));
    return !isInAny(address, {u"fe80::/10", u"fec0::/10", u"fc00::/7", u"ff00::/8", u"2001:db8::/32",
                              u"100::/64"});
}

} // namespace vuvodozu
