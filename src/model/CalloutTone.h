#pragma once

// The tone of a callout block of a page. A block keeps the tone as text; an
// unknown or absent text means no tone.

#include <QString>
#include <QStringView>

#include <optional>

namespace vuvodozu {

enum class CalloutTone { note, info, warn, ok };

inline std::optional<CalloutTone> calloutToneFromRaw(QStringView raw)
{
    if (raw == u"note")
        return CalloutTone::note;
    if (raw == u"info")
        return CalloutTone::info;
    if (raw == u"warn")
        return CalloutTone::warn;
    if (raw == u"ok")
        return CalloutTone::ok;
    return std::nullopt;
}

inline QString rawValue(CalloutTone tone)
{
    switch (tone) {
    case CalloutTone::note:
        return QStringLiteral("note");
    case CalloutTone::info:
        return QStringLiteral("info");
    case CalloutTone::warn:
        return QStringLiteral("warn");
    case CalloutTone::ok:
        return QStringLiteral("ok");
    }
    return {};
}

// The name the page editor shows for a tone.
inline QString label(CalloutTone tone)
{
    switch (tone) {
    case CalloutTone::note:
        return QStringLiteral("Note");
    case CalloutTone::info:
        return QStringLiteral("Information");
    case CalloutTone::warn:
        return QStringLiteral("Careful");
    case CalloutTone::ok:
        return QStringLiteral("Settled");
    }
    return {};
}

} // namespace vuvodozu
