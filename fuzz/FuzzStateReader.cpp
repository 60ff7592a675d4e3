// Feeds arbitrary bytes to the state document reader and the stored-date
// reader: any input must give a result or an error, never a crash.

#include "store/AppState.h"
#include "store/StoredDate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto state = vuvodozu::readAppState(bytes);
    if (state)
        (void)state->toJson();
    (void)vuvodozu::parseISODateFast(QByteArrayView(bytes));
    (void)vuvodozu::parseStoredDate(QString::fromUtf8(bytes));
    return 0;
}
