#include "store/Trash.h"

namespace vuvodozu {

// The Trash keeps no copies yet, so there is nothing to forget.
void dropTrashEntries(QJsonObject &, QStringView, QStringView) {}

} // namespace vuvodozu
