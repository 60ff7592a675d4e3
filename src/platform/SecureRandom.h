#pragma once

#include <QByteArray>

namespace vuvodozu {

// `count` bytes from the system's cryptographically secure random source.
// Empty when the source fails or `count` is not positive: callers treat an
// empty answer as "no randomness", never as a value.
QByteArray secureRandomBytes(qsizetype count);

} // namespace vuvodozu
