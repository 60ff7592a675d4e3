#include "app/Screen.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

QString rawValue(Screen screen)
{
    switch (screen) {
    case Screen::tasks:
        return u"tasks"_s;
    case Screen::communication:
        return u"communication"_s;
    case Screen::statistics:
        return u"statistics"_s;
    case Screen::projects:
        return u"projects"_s;
    case Screen::workspace:
        return u"workspace"_s;
    case Screen::automations:
        return u"automations"_s;
    case Screen::review:
        return u"review"_s;
    }
    return u"tasks"_s;
}

QString title(Screen screen)
{
    switch (screen) {
    case Screen::tasks:
        return u"To Do"_s;
    case Screen::communication:
        return u"Communication"_s;
    case Screen::statistics:
        return u"Dashboard"_s;
    case Screen::projects:
        return u"Projects"_s;
    case Screen::workspace:
        return u"Workspace"_s;
    case Screen::automations:
        return u"Automations"_s;
    case Screen::review:
        return u"Review"_s;
    }
    return u"To Do"_s;
}

std::optional<Screen> screenFromRaw(QStringView raw)
{
    for (const Screen screen : allScreens) {
        if (raw == rawValue(screen))
            return screen;
    }
    return std::nullopt;
}

std::optional<Screen> screenFromStoredKey(QStringView key)
{
    if (key == u"sources")
        return Screen::workspace;
    if (key == u"payments" || key == u"events")
        return Screen::tasks;
    return screenFromRaw(key);
}

QStringList rawValues(const QList<Screen> &screens)
{
    QStringList out;
    out.reserve(screens.size());
    for (const Screen screen : screens)
        out.append(rawValue(screen));
    return out;
}

} // namespace vuvodozu
