#include "model/LenientString.h"

namespace vuvodozu {

LenientString LenientString::fromJson(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    return {value.toString()};
}

QJsonValue LenientString::toJson() const
{
    if (!wrappedValue)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(*wrappedValue);
}

} // namespace vuvodozu
