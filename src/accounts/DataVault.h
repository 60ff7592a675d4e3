#pragma once

// The data vault's two doors for data files: open what was read, seal what
// is about to be written. Encryption at rest has no key store here yet, so
// the vault is always off: plain bytes pass both ways unchanged, and sealed
// bytes (from another device) cannot be opened.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

namespace vuvodozu {

enum class DataVaultProblem {
    locked, // sealed data whose key is not available
};

QString description(DataVaultProblem problem);

class DataVault
{
public:
    // Every sealed file begins with these 8 bytes.
    static constexpr QByteArrayView kMagic = "MFVAULT1";
    // Magic, 16-byte key id, 12-byte nonce, at least 1 byte of data, 16-byte tag.
    static constexpr qsizetype kSmallestSealedSize = 53;

    virtual ~DataVault();

    // Sealed means at least kSmallestSealedSize bytes that begin with the
    // magic; anything shorter is plain, whatever it begins with.
    static bool isSealed(QByteArrayView bytes);

    // Plain bytes come back unchanged; sealed bytes give `locked`.
    virtual std::expected<QByteArray, DataVaultProblem> open(const QByteArray &bytes) const;
    // The bytes to store at `filePath`: unchanged while encryption is off,
    // which it always is for now.
    virtual std::expected<QByteArray, DataVaultProblem> seal(const QByteArray &bytes, const QString &filePath) const;
};

} // namespace vuvodozu
