#pragma once

// The icon of an installed app for an app logo. Apps here are desktop
// entries: an app identifier is looked up under the desktop-entry ids that
// stand for it on this desktop, the entry's "Icon" names a theme icon or a
// file, and an app that is not installed falls back to its brand mark.

#include "model/AppLogoSpec.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// Where app icons come from; tests give a fake.
class AppIconTheme
{
public:
    virtual ~AppIconTheme();
    // The "Icon" of the desktop entry with this id; none when there is no
    // such entry or it names no icon.
    virtual std::optional<QString> desktopEntryIcon(const QString &desktopID) const = 0;
    // The icon an "Icon" value names (a theme icon or an absolute file);
    // a null icon when there is none.
    virtual QIcon icon(const QString &iconName) const = 0;
};

// The desktop's own: entries in the XDG applications folders (or the given
// folders), icons from the current icon theme.
class XdgAppIconTheme final : public AppIconTheme
{
public:
    XdgAppIconTheme();
    explicit XdgAppIconTheme(QStringList applicationFolders);

    std::optional<QString> desktopEntryIcon(const QString &desktopID) const override;
    QIcon icon(const QString &iconName) const override;

private:
    QStringList m_folders;
};

// The desktop-entry ids to try for an app identifier: the identifier itself
// first, then the ids its app (or the same kind of app) has on this desktop.
QStringList desktopEntryIDs(const QString &bundleID);

// What a logo view draws for a spec.
struct AppLogoPick
{
    enum class Kind { icon, mark, symbol };

    Kind kind = Kind::symbol;
    QIcon icon;   // kind icon
    QString name; // kind mark: the brand id; kind symbol: the symbol name
};

// An app icon from the first installed app of the spec; without one the
// spec's fallback mark, else the default symbol. Marks and symbols pass
// through.
AppLogoPick pickAppLogo(const AppLogoSpec &spec, const AppIconTheme &theme);

} // namespace vuvodozu
