#pragma once

// The size of a card on a statistics board or of a workspace folder's card.

#include <QString>
#include <QStringView>

#include <optional>

namespace vuvodozu {

// `short_` stands for the case "short", a reserved word here.
enum class StatSize { short_, small, wide, large, huge };

// Unknown texts are absent; the folder views then use their default size.
std::optional<StatSize> statSizeFromRaw(QStringView raw);
QString rawValue(StatSize size);

} // namespace vuvodozu
