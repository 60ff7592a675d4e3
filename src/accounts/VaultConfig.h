#pragma once

// `vault.json`: the configuration of a data folder with encryption on. It
// names the key (which lives in the keyring) and carries the check value that
// proves a typed recovery key.
//
// JSON: one compact object; "createdAt" in seconds since 2001-01-01 00:00 UTC,
// bytes as Base64, absent optional fields left out.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace vuvodozu {

// A key id as stored in `vault.json`: the 36-character UUID text.
std::optional<QUuid> parseVaultKeyID(const QString &text);

struct VaultConfig
{
    qint64 version = 1;
    QString keyID; // upper-case UUID text; the keyring account of the key
    QDateTime createdAt;
    QByteArray check; // the check label sealed with the key
    // True when the program switched encryption on by itself; absent when the
    // person did.
    std::optional<bool> automatic;
    std::optional<QByteArray> wrapped; // never written; accepted when present

    // None when a required field is missing or a field has the wrong type.
    static std::optional<VaultConfig> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // None for bytes that are not a JSON object or do not decode.
    static std::optional<VaultConfig> decode(const QByteArray &bytes);
    QByteArray encode() const;

    friend bool operator==(const VaultConfig &, const VaultConfig &) = default;
};

// Seconds since 2001-01-01 00:00 UTC, the date form of the file.
double referenceSeconds(const QDateTime &time);
QDateTime fromReferenceSeconds(double seconds);

// How a folder's `vault.json` reads. A file that is there but cannot be read
// or decoded is `unreadable`, which callers treat as encryption on and
// locked, never as off.
struct VaultConfigFile
{
    enum class State { absent, unreadable, present };
    State state = State::absent;
    std::optional<VaultConfig> config; // with `present`

    static VaultConfigFile read(const QString &folder);
};

// The off marker's exact content: {"off":true}.
QByteArray vaultOffMarker();

} // namespace vuvodozu
