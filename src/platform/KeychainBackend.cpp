#include "platform/KeychainBackend.h"

namespace vuvodozu {

namespace {
const QString kProgramGroup = QStringLiteral("R7T2W9M4QZ.cz.ozrinvosgrave.vuvodozu");
}

KeychainPlacement KeychainPlacement::forService(const QString &service)
{
    // The relay program reads AI client keys from this group, so it is fixed.
    if (service == QLatin1String("cz.ozrinvosgrave.vuvodozu.ai-clients"))
        return {QStringLiteral("R7T2W9M4QZ.vuvodozu"), false, false};
    if (service == QLatin1String("cz.ozrinvosgrave.vuvodozu.vault"))
        return {kProgramGroup, false, true};
    return {kProgramGroup, false, false};
}

size_t qHash(const KeychainPlacement &placement, size_t seed)
{
    return qHashMulti(seed, placement.group, placement.synced, placement.portable);
}

KeychainBackend::~KeychainBackend() = default;

} // namespace vuvodozu
