#include "store/RawValues.h"

#include "store/JsonDocumentWriter.h"

#include "store/JsonStorage_p.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>
#include <cstring>
#include <memory>

namespace vuvodozu {
namespace {

template<typename Container>
const void *storageOf(const Container &container)
{
    return jsonStorage(container);
}

// Storage of a container value; null for scalars and empty containers.
const void *storageOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return storageOf(value.toObject());
    case QJsonValue::Array:
        return storageOf(value.toArray());
    case QJsonValue::Null:
    case QJsonValue::Bool:
    case QJsonValue::Double:
    case QJsonValue::String:
    case QJsonValue::Undefined:
        return nullptr;
    }
    return nullptr;
}

bool isContainer(const QJsonValue &value)
{
    return value.isObject() || value.isArray();
}

bool arraysDeepEqual(const QJsonArray &a, const QJsonArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (elementsEqual(a, i, b, i))
            continue;
        if (!valuesDeepEqual(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

bool objectsDeepEqual(const QJsonObject &a, const QJsonObject &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.constEnd() || !valuesDeepEqual(it.value(), other.value()))
            return false;
    }
    return true;
}

// True when the element at i is a container nothing but this list holds.
bool heldOnlyBy(const QJsonArray &array, qsizetype i)
{
    const QCborContainerPrivate *d = jsonStorage(array);
    if (!d || i >= d->elements.size())
        return false;
    const QtCbor::Element &e = d->elements.at(i);
    return (e.flags & QtCbor::Element::IsContainer) && e.container && e.container->ref.loadRelaxed() == 1;
}

bool isSaveableArray(const QJsonArray &array, const QJsonArray &before)
{
    // Built at most once, and only when an element is neither unchanged in
    // place nor a plain value. A sorted list: cheaper to build than a hash set
    // for the one changed record of a long list.
    std::optional<std::vector<W10PerfIdentity>> movedFrom;
    const auto byAddress = [](const W10PerfIdentity &a, const W10PerfIdentity &b) {
        return std::tie(a.address, a.kind) < std::tie(b.address, b.kind);
    };
    // Elements added or removed shift the others by the size difference (a
    // change-log entry put in front shifts every entry).
    const qsizetype shift = array.size() - before.size();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (i < before.size() && elementsEqual(array, i, before, i))
            continue;
        if (shift != 0 && i - shift >= 0 && i - shift < before.size() && elementsEqual(array, i, before, i - shift))
            continue;
        // Asked before any value of the element is made, which would hold it too.
        const bool madeByTheEdit = heldOnlyBy(array, i);
        const QJsonValue element = array.at(i);
        const QJsonValue elementBefore = i < before.size() ? before.at(i) : QJsonValue(QJsonValue::Undefined);
        // A record held by this list alone was made by the edit: it cannot be
        // one that moved, so the list of identities before is not needed.
        if (!before.isEmpty() && !madeByTheEdit) {
            if (const auto identity = W10PerfIdentity::of(element)) {
                if (!movedFrom) {
                    movedFrom.emplace();
                    movedFrom->reserve(std::size_t(before.size()));
                    for (const QJsonValue &old : before) {
                        if (const auto oldIdentity = W10PerfIdentity::of(old))
                            movedFrom->push_back(*oldIdentity);
                    }
                    std::sort(movedFrom->begin(), movedFrom->end(), byAddress);
                }
                if (std::binary_search(movedFrom->begin(), movedFrom->end(), *identity, byAddress))
                    continue;
            }
        }
        if (!isSaveable(element, elementBefore))
            return false;
    }
    return true;
}

bool isSaveableObject(const QJsonObject &object, const QJsonObject &before)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isSaveable(it.value(), before.value(it.key())))
            return false;
    }
    return true;
}

} // namespace

bool valuesEqual(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type() || !isContainer(a))
        return false;
    return storageOf(a) == storageOf(b);
}

bool valuesEqual(const QJsonObject &a, const QJsonObject &b)
{
    return storageOf(a) == storageOf(b);
}

bool valuesEqual(const QJsonArray &a, const QJsonArray &b)
{
    return storageOf(a) == storageOf(b);
}

bool elementsEqual(const QJsonArray &a, qsizetype i, const QJsonArray &b, qsizetype j)
{
    // The elements of both lists, read in place through Qt's own private
    // header of this exact Qt version (the build pins it).
    const QCborContainerPrivate *da = jsonStorage(a);
    const QCborContainerPrivate *db = jsonStorage(b);
    if (!da || !db || i < 0 || j < 0 || i >= da->elements.size() || j >= db->elements.size())
        return valuesEqual(a.at(i), b.at(j));
    const QtCbor::Element &x = da->elements.at(i);
    const QtCbor::Element &y = db->elements.at(j);
    return (x.flags & QtCbor::Element::IsContainer) && (y.flags & QtCbor::Element::IsContainer) && x.type == y.type
        && x.container == y.container;
}

bool valuesDeepEqual(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isUndefined() || b.isUndefined())
        return a.isUndefined() && b.isUndefined();
    if (valuesEqual(a, b))
        return true;
    if (a.isArray() && b.isArray())
        return arraysDeepEqual(a.toArray(), b.toArray());
    if (a.isObject() && b.isObject())
        return objectsDeepEqual(a.toObject(), b.toObject());
    // Scalars, or values of different kinds: Qt compares numbers by value.
    return a == b;
}

std::optional<W10PerfIdentity> W10PerfIdentity::of(const QJsonValue &value)
{
    if (!isContainer(value))
        return std::nullopt;
    return W10PerfIdentity{value.type(), qint64(reinterpret_cast<quintptr>(storageOf(value)))};
}

size_t qHash(const W10PerfIdentity &identity, size_t seed) noexcept
{
    return qHashMulti(seed, int(identity.kind), identity.address);
}

QString description(W10PerfProblem problem)
{
    switch (problem) {
    case W10PerfProblem::invalid:
        return unsaveableValueMessage();
    }
    return unsaveableValueMessage();
}

bool isSaveable(const QJsonValue &value, const QJsonValue &before)
{
    if (!before.isUndefined() && valuesEqual(value, before))
        return true;
    switch (value.type()) {
    case QJsonValue::String:
    case QJsonValue::Null:
    case QJsonValue::Bool:
        return true;
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array:
        return isSaveableArray(value.toArray(), before.isArray() ? before.toArray() : QJsonArray());
    case QJsonValue::Object:
        return isSaveableObject(value.toObject(), before.isObject() ? before.toObject() : QJsonObject());
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

} // namespace vuvodozu
