#include "model/TeamIdentity.h"

namespace vuvodozu {

TeamIdentity &TeamIdentity::shared()
{
    static TeamIdentity instance;
    return instance;
}

std::optional<QString> TeamIdentity::memberId() const
{
    const std::lock_guard lock(m_lock);
    return m_memberId;
}

void TeamIdentity::setMemberId(std::optional<QString> memberId)
{
    const std::lock_guard lock(m_lock);
    m_memberId = std::move(memberId);
}

} // namespace vuvodozu
