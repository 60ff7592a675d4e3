#pragma once

// The recovery key as the person writes it down: the 32 key bytes in
// Crockford's Base32 (digits and upper-case letters without I, L, O and U),
// 52 characters in groups of four joined by "-".

#include <QByteArray>
#include <QString>

#include <optional>

namespace vuvodozu {

// The text of a key; 13 groups of four for a 32-byte key.
QString recoveryKeyText(const QByteArray &key);

// The key a person typed: case, white space and hyphens do not matter, "O"
// reads as "0", "I" and "L" as "1". None for any other character (such as
// "U") or when the text does not make exactly 32 bytes.
std::optional<QByteArray> keyFromRecoveryText(const QString &text);

} // namespace vuvodozu
