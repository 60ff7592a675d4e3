#pragma once

// Comparing raw state trees and judging whether an edited tree can be saved.
//
// Qt's JSON containers share their storage until written to, so every subtree
// an edit did not touch still shares it with the tree before the edit. These
// functions use that sharing to cost what an edit changed, not the size of the
// document.
//
// An absent value is QJsonValue::Undefined, which is what QJsonObject::value()
// gives for a missing key.

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vuvodozu {

// True only when both are known to be the same stored value: two objects (or
// two arrays) sharing one storage. Strings, numbers, booleans and null never
// count as the same, even with equal contents. Constant time, no allocation.
bool valuesEqual(const QJsonValue &a, const QJsonValue &b);
bool valuesEqual(const QJsonObject &a, const QJsonObject &b);
bool valuesEqual(const QJsonArray &a, const QJsonArray &b);
// valuesEqual(a.at(i), b.at(j)) without making either value: the walks over
// long lists that look for what an edit changed use it.
bool elementsEqual(const QJsonArray &a, qsizetype i, const QJsonArray &b, qsizetype j);

// Structural equality: both absent is equal, one absent is not; arrays
// element by element in order; objects by key, whatever the order of
// insertion; numbers by value (1 equals 1.0), strings by content. A shared
// subtree is equal at once and never walked.
bool valuesDeepEqual(const QJsonValue &a, const QJsonValue &b);

// The identity of a stored container, under which an element that only moved
// within an array is recognised. Scalars have none.
struct W10PerfIdentity
{
    QJsonValue::Type kind = QJsonValue::Undefined;
    // Address of the container's shared storage.
    qint64 address = 0;

    static std::optional<W10PerfIdentity> of(const QJsonValue &value);

    friend bool operator==(const W10PerfIdentity &, const W10PerfIdentity &) = default;
};

size_t qHash(const W10PerfIdentity &identity, size_t seed = 0) noexcept;

// Why an edited tree was refused.
enum class W10PerfProblem {
    invalid,
};

// "The change contains a value that can't be saved."
QString description(W10PerfProblem problem);

// Whether value can be written as JSON, looking only at what differs from
// before, the value at the same place before the edit (Undefined when there
// was none). A value that shares storage with before is not looked into, nor
// is an array element that shares storage with any element of the array
// before (it only moved). NaN, an infinity or an Undefined value anywhere in
// what changed makes the answer false.
bool isSaveable(const QJsonValue &value, const QJsonValue &before);

} // namespace vuvodozu
