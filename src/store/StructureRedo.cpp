#include "store/StructureRedo.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

std::optional<StructureRedo> StructureRedo::capture(const QString &, const Store &)
{
    return std::nullopt;
}

void StructureRedo::noteUndone(StructureRedo &, const Store &) {}

std::optional<QString> StructureRedo::redo(const StructureRedo &, Store &)
{
    return u"Nothing was recorded to redo."_s;
}

} // namespace vuvodozu
