#include "accounts/RecoveryKey.h"

#include "platform/Crypto.h"

namespace vuvodozu {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(sizeof(kAlphabet) == 33);

int valueOf(QChar c)
{
    for (int i = 0; i < 32; ++i) {
        if (c == QLatin1Char(kAlphabet[i]))
            return i;
    }
    return -1;
}

} // namespace

QString recoveryKeyText(const QByteArray &key)
{
    QString characters;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : key) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            characters.append(QLatin1Char(kAlphabet[(buffer >> bits) & 31]));
        }
    }
    if (bits > 0)
        characters.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]));

    QString text;
    for (qsizetype at = 0; at < characters.size(); at += 4) {
        if (at > 0)
            text.append(u'-');
        text.append(characters.mid(at, 4));
    }
    return text;
}

std::optional<QByteArray> keyFromRecoveryText(const QString &text)
{
    QByteArray key;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : text.toUpper()) {
        if (c.isSpace() || c == u'-')
            continue;
        if (c == u'O')
            c = u'0';
        else if (c == u'I' || c == u'L')
            c = u'1';
        const int value = valueOf(c);
        if (value < 0) {
            wipe(key);
            return std::nullopt;
        }
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            key.append(char((buffer >> bits) & 0xff));
        }
        if (key.size() > AesGcm::kKeySize)
            break;
    }
    if (key.size() != AesGcm::kKeySize) {
        wipe(key);
        return std::nullopt;
    }
    return key;
}

} // namespace vuvodozu
