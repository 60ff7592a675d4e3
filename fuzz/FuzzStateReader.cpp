// Feeds arbitrary bytes to the state document reader and the stored-date
// reader: any input must give a result or an error, never a crash, and the
// split reading of a document must agree with the plain one.

#include "store/AppState.h"
#include "store/StoredDate.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool agree(const vuvodozu::ParsedStateDocument &a, const vuvodozu::ParsedStateDocument &b)
{
    if (a.tree.has_value() != b.tree.has_value() || a.state.has_value() != b.state.has_value())
        return false;
    if (a.tree ? compact(*a.tree) != compact(*b.tree) : a.tree.error() != b.tree.error())
        return false;
    if (a.state)
        return compact(a.state->toJson()) == compact(b.state->toJson());
    return a.state.error() == b.state.error();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto plain = vuvodozu::parseAndReadStateDocument(bytes, std::numeric_limits<qsizetype>::max());
    const auto split = vuvodozu::parseAndReadStateDocument(bytes, 0);
    if (!agree(plain, split))
        std::abort();
    (void)vuvodozu::parseISODateFast(QByteArrayView(bytes));
    (void)vuvodozu::parseStoredDate(QString::fromUtf8(bytes));
    return 0;
}
