#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vuvodozu {

// A category identifier. Reading never fails: anything that is not a
// non-blank text reads as "other"; a text is kept exactly as stored.
struct Category
{
    QString rawValue;

    static Category fromJson(const QJsonValue &value);
    QJsonValue toJson() const { return rawValue; }

    friend bool operator==(const Category &, const Category &) = default;
};

inline const QString kOtherCategory = QStringLiteral("other");
inline const QString kPersonalCategory = QStringLiteral("personal");

// "other" becomes "personal"; every other text is kept.
QString normalizedCategory(const QString &category);
// The category of a new task: the given one when it is not blank, else "personal".
QString categoryOrDefault(const std::optional<QString> &category);

// How a workspace folder shows its contents. Unknown texts are absent.
enum class FolderKind { mixed, apps, photos, pages };
std::optional<FolderKind> folderKindFromRaw(QStringView raw);
QString rawValue(FolderKind kind);

} // namespace vuvodozu
