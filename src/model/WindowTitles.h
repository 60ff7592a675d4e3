#pragma once

// What a main window shows as its title, and how far a drawn folder is open.

#include <QString>

#include <optional>

namespace vuvodozu {

// How far a folder icon is drawn open.
enum class FolderOpening { closed, peek, open };

struct WindowNavigationTitles
{
    QString title;
    QString subtitle;

    friend bool operator==(const WindowNavigationTitles &, const WindowNavigationTitles &) = default;
};

// The folder list shows "Spaces"; a place is the title with the screen as
// its subtitle, except on the workspace, where the place stands alone.
WindowNavigationTitles windowNavigationTitles(bool folderListShown, const QString &screenTitle,
                                              const std::optional<QString> &placeName);
// One line: the place and the screen joined by an em dash, the place alone
// on the workspace, the screen alone without a place.
QString windowTitleLine(const QString &screenTitle, const std::optional<QString> &placeName);

} // namespace vuvodozu
