#include "model/WindowTitles.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool isWorkspace(const QString &screenTitle)
{
    return screenTitle == u"Workspace";
}

} // namespace

WindowNavigationTitles windowNavigationTitles(bool folderListShown, const QString &screenTitle,
                                              const std::optional<QString> &placeName)
{
    if (folderListShown)
        return {u"Spaces"_s, QString()};
    if (!placeName)
        return {screenTitle, QString()};
    if (isWorkspace(screenTitle))
        return {*placeName, QString()};
    return {*placeName, screenTitle};
}

QString windowTitleLine(const QString &screenTitle, const std::optional<QString> &placeName)
{
    if (!placeName)
        return screenTitle;
    if (isWorkspace(screenTitle))
        return *placeName;
    return *placeName + u" — "_s + screenTitle;
}

} // namespace vuvodozu
