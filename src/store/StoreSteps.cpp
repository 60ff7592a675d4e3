#include "store/StoreSteps.h"

namespace vuvodozu::StoreSteps {

// Undo steps are recorded by their own service; until it is in place an
// edit and an entry need nothing more.
void notePatch(Store &) {}
void annotateLogEntry(Store &, QJsonObject &) {}

} // namespace vuvodozu::StoreSteps
