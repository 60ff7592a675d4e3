#include "model/Category.h"

namespace vuvodozu {

Category Category::fromJson(const QJsonValue &value)
{
    if (!value.isString())
        return {kOtherCategory};
    QString text = value.toString();
    if (text.trimmed().isEmpty())
        return {kOtherCategory};
    return {std::move(text)};
}

QString normalizedCategory(const QString &category)
{
    return category == kOtherCategory ? kPersonalCategory : category;
}

QString categoryOrDefault(const std::optional<QString> &category)
{
    if (!category || category->trimmed().isEmpty())
        return kPersonalCategory;
    return normalizedCategory(*category);
}

std::optional<FolderKind> folderKindFromRaw(QStringView raw)
{
    if (raw == u"mixed")
        return FolderKind::mixed;
    if (raw == u"apps")
        return FolderKind::apps;
    if (raw == u"photos")
        return FolderKind::photos;
    if (raw == u"pages")
        return FolderKind::pages;
    return std::nullopt;
}

QString rawValue(FolderKind kind)
{
    switch (kind) {
    case FolderKind::mixed:
        return QStringLiteral("mixed");
    case FolderKind::apps:
        return QStringLiteral("apps");
    case FolderKind::photos:
        return QStringLiteral("photos");
    case FolderKind::pages:
        return QStringLiteral("pages");
    }
    return {};
}

} // namespace vuvodozu
