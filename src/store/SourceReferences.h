#pragma once

// The address of one source (a folder's place, account, document, ... or a
// bank account) and what elsewhere in the document points at it: the task
// steps and plan items that need a document, the costs paid from a bank
// account. Reading only.

#include "model/SourceKind.h"
#include "store/Filing.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;
struct Fact;

// "kind|folder|record", with "-" for no folder: tells listed sources apart.
QString sourceRefId(const SourceRef &ref);
// A fact is addressed by its "id", or by "label:" and its label when it has none.
SourceRef factRef(const Fact &fact, const std::optional<QString> &marfoldId);
size_t qHash(const SourceRef &ref, size_t seed = 0);

struct SourceReference
{
    enum class Kind { payment, step, carry };

    Kind kind = Kind::step;
    QString list; // "tasks", "bundles" or "costs"
    QString id;
    QString title;

    friend bool operator==(const SourceReference &, const SourceReference &) = default;
};

// "payment", "step", "carry".
QString rawValue(SourceReference::Kind kind);
size_t qHash(const SourceReference &reference, size_t seed = 0);

// The raw record the ref names; none when its folder, list or record is gone.
std::optional<QJsonObject> sourceRecord(const Store &store, const SourceRef &ref);
// The index in a source list of the record the ref names.
std::optional<qsizetype> recordIndex(const QJsonArray &list, const SourceRef &ref);
// Task steps and plan items that need a document (in that order), or costs
// paid from a bank account; empty for every other kind.
QList<SourceReference> sourceReferences(const Store &store, const SourceRef &ref);

} // namespace vuvodozu
