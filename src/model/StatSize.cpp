#include "model/StatSize.h"

namespace vuvodozu {

std::optional<StatSize> statSizeFromRaw(QStringView raw)
{
    if (raw == u"short")
        return StatSize::short_;
    if (raw == u"small")
        return StatSize::small;
    if (raw == u"wide")
        return StatSize::wide;
    if (raw == u"large")
        return StatSize::large;
    if (raw == u"huge")
        return StatSize::huge;
    return std::nullopt;
}

QString rawValue(StatSize size)
{
    switch (size) {
    case StatSize::short_:
        return QStringLiteral("short");
    case StatSize::small:
        return QStringLiteral("small");
    case StatSize::wide:
        return QStringLiteral("wide");
    case StatSize::large:
        return QStringLiteral("large");
    case StatSize::huge:
        return QStringLiteral("huge");
    }
    return {};
}

} // namespace vuvodozu
