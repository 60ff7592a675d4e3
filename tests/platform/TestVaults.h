#pragma once

// Vaults for tests: one that is on, and one that is on but has no key.

#include "accounts/DataVault.h"

namespace vuvodozu::test {

// Seals by putting a header before the bytes; enough to tell sealed from plain.
class SealingVault final : public DataVault
{
public:
    std::expected<QByteArray, DataVaultProblem> seal(const QByteArray &bytes, const QString &) const override
    {
        return QByteArray(kMagic.data(), kMagic.size()) + QByteArray(16, '\x01') + bytes;
    }
};

class LockedVault final : public DataVault
{
public:
    std::expected<QByteArray, DataVaultProblem> seal(const QByteArray &, const QString &) const override
    {
        return std::unexpected(DataVaultProblem::locked);
    }
};

} // namespace vuvodozu::test
