#pragma once

// The current user's member id in a shared team.

#include <QString>

#include <mutex>
#include <optional>

namespace vuvodozu {

class TeamIdentity
{
public:
    TeamIdentity() = default;
    TeamIdentity(const TeamIdentity &) = delete;
    TeamIdentity &operator=(const TeamIdentity &) = delete;

    // The one instance the program uses, made on first use.
    static TeamIdentity &shared();

    // Absent when the user is no team member.
    std::optional<QString> memberId() const;
    void setMemberId(std::optional<QString> memberId);

private:
    mutable std::mutex m_lock;
    std::optional<QString> m_memberId;
};

} // namespace vuvodozu
