#include "platform/SecureRandom.h"

#include <openssl/rand.h>

#include <limits>

namespace vuvodozu {

QByteArray secureRandomBytes(qsizetype count)
{
    if (count <= 0 || count > std::numeric_limits<int>::max())
        return {};
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(count)) != 1)
        return {};
    return bytes;
}

} // namespace vuvodozu
