#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace vuvodozu {

// The SHA-256 digest of the bytes: 32 raw bytes (not hex). Empty only when
// the crypto library itself fails, which it does not short of running out of
// memory; an empty digest never equals a real one.
QByteArray sha256(QByteArrayView bytes);

} // namespace vuvodozu
