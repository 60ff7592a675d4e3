#include "sync/CloudItemRecord.h"

#include "platform/Sha256.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

QString recordNameDigest(const QString &label, const QString &id)
{
    QByteArray bytes = label.toUtf8();
    bytes.append('\0');
    bytes.append(id.toUtf8());
    return u"i-"_s + QString::fromLatin1(sha256(bytes).left(16).toHex());
}

QString itemRecordName(const QString &list, const QString &itemId)
{
    return recordNameDigest(list, itemId);
}

} // namespace vuvodozu
