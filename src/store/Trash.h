#pragma once

// The Trash: kept copies of deleted items in data "trash".

#include <QJsonObject>
#include <QStringView>

namespace vuvodozu {

// From inside an edit: forgets the kept copies of the item `id` of `list`,
// once that item is back in its list. Nothing to forget changes nothing.
void dropTrashEntries(QJsonObject &data, QStringView list, QStringView id);

} // namespace vuvodozu
