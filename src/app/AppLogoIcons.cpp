#include "app/AppLogoIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Desktop-entry ids are plain names: nothing that could step out of the
// applications folder.
bool isDesktopID(const QString &id)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9_][A-Za-z0-9._-]*$"_s);
    return pattern.match(id).hasMatch() && !id.contains(u".."_s);
}

const QHash<QString, QStringList> &linuxApps()
{
    static const QHash<QString, QStringList> table = {
        {u"com.apple.mail"_s,
         {u"org.mozilla.Thunderbird"_s, u"thunderbird"_s, u"org.gnome.Evolution"_s, u"org.gnome.Geary"_s,
          u"org.kde.kmail2"_s}},
        {u"com.apple.iCal"_s, {u"org.gnome.Calendar"_s, u"org.kde.korganizer"_s}},
        {u"com.apple.reminders"_s, {u"org.gnome.Todo"_s}},
        {u"com.apple.AddressBook"_s, {u"org.gnome.Contacts"_s, u"org.kde.kaddressbook"_s}},
        {u"com.apple.Notes"_s, {u"org.gnome.Notes"_s}},
        {u"com.tinyspeck.slackmacgap"_s, {u"com.slack.Slack"_s, u"slack"_s}},
        {u"ru.keepcoder.Telegram"_s, {u"org.telegram.desktop"_s, u"telegramdesktop"_s}},
        {u"org.telegram.desktop"_s, {u"telegramdesktop"_s}},
        {u"com.hnc.Discord"_s, {u"com.discordapp.Discord"_s, u"discord"_s}},
        {u"us.zoom.xos"_s, {u"us.zoom.Zoom"_s, u"Zoom"_s}},
        {u"org.whispersystems.signal-desktop"_s, {u"org.signal.Signal"_s, u"signal-desktop"_s}},
        {u"com.spotify.client"_s, {u"com.spotify.Client"_s, u"spotify"_s}},
        {u"com.getdropbox.dropbox"_s, {u"com.dropbox.Client"_s, u"dropbox"_s}},
        {u"com.microsoft.teams2"_s, {u"teams-for-linux"_s}},
    };
    return table;
}

// The "Icon" key of the [Desktop Entry] group; localised keys are skipped.
std::optional<QString> iconOfEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.startsWith(u"Icon"))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != u"Icon")
            continue;
        const QString value = line.mid(equals + 1).trimmed();
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

AppIconTheme::~AppIconTheme() = default;

XdgAppIconTheme::XdgAppIconTheme()
    : XdgAppIconTheme(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
{
}

XdgAppIconTheme::XdgAppIconTheme(QStringList applicationFolders) : m_folders(std::move(applicationFolders))
{
}

std::optional<QString> XdgAppIconTheme::desktopEntryIcon(const QString &desktopID) const
{
    if (!isDesktopID(desktopID))
        return std::nullopt;
    // The first folder that holds the entry decides, as for the desktop.
    for (const QString &folder : m_folders) {
        const QString path = QDir(folder).filePath(desktopID + u".desktop"_s);
        if (QFileInfo::exists(path))
            return iconOfEntry(path);
    }
    return std::nullopt;
}

QIcon XdgAppIconTheme::icon(const QString &iconName) const
{
    if (QDir::isAbsolutePath(iconName))
        return QFileInfo(iconName).isFile() ? QIcon(iconName) : QIcon();
    if (!QIcon::hasThemeIcon(iconName))
        return QIcon();
    return QIcon::fromTheme(iconName);
}

QStringList desktopEntryIDs(const QString &bundleID)
{
    QStringList ids = {bundleID};
    for (const QString &id : linuxApps().value(bundleID)) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

AppLogoPick pickAppLogo(const AppLogoSpec &spec, const AppIconTheme &theme)
{
    switch (spec.source.kind) {
    case AppLogoSource::Kind::appIcon:
        for (const QString &bundle : spec.source.bundles) {
            for (const QString &id : desktopEntryIDs(bundle)) {
                const auto iconName = theme.desktopEntryIcon(id);
                if (!iconName)
                    continue;
                const QIcon icon = theme.icon(*iconName);
                if (!icon.isNull())
                    return {AppLogoPick::Kind::icon, icon, {}};
            }
        }
        if (spec.source.fallback)
            return {AppLogoPick::Kind::mark, {}, *spec.source.fallback};
        return {AppLogoPick::Kind::symbol, {}, AppLogoSpec::kDefaultSymbol.toString()};
    case AppLogoSource::Kind::mark:
        return {AppLogoPick::Kind::mark, {}, spec.source.name};
    case AppLogoSource::Kind::symbol:
        return {AppLogoPick::Kind::symbol, {}, spec.source.name};
    }
    return {};
}

} // namespace vuvodozu
