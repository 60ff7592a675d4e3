#include "accounts/DataVault.h"

namespace vuvodozu {

QString description(DataVaultProblem problem)
{
    switch (problem) {
    case DataVaultProblem::locked:
        return QStringLiteral("Your data is encrypted and its key isn’t in this computer’s keyring. Open Settings › "
                              "Privacy & Data and enter your recovery key.");
    }
    return {};
}

DataVault::~DataVault() = default;

bool DataVault::isSealed(QByteArrayView bytes)
{
    return bytes.size() >= kSmallestSealedSize && bytes.startsWith(kMagic);
}

std::expected<QByteArray, DataVaultProblem> DataVault::open(const QByteArray &bytes) const
{
    if (isSealed(bytes))
        return std::unexpected(DataVaultProblem::locked);
    return bytes;
}

std::expected<QByteArray, DataVaultProblem> DataVault::seal(const QByteArray &bytes, const QString &) const
{
    return bytes;
}

} // namespace vuvodozu
