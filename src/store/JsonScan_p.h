#pragma once

// Reading records of long lists in place: the type of an element, a member
// of an object and a text compared or hashed without making a QJsonValue or
// a QString for each. Going through the public API for every element of a
// list of thousands allocates for each and costs far more than the lookup.
// Only .cpp files include this.

#include "store/JsonStorage_p.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace vuvodozu::jsonscan {

using Storage = QCborContainerPrivate;
using Element = QtCbor::Element;

inline const Element *elementAt(const Storage *d, qsizetype i)
{
    return d && i >= 0 && i < d->elements.size() ? &d->elements.at(i) : nullptr;
}

// The storage of an object or array element; null for scalars and empty ones.
inline const Storage *containerOf(const Element &e)
{
    return (e.flags & Element::IsContainer) ? e.container : nullptr;
}

inline bool isObject(const Element &e)
{
    return e.type == QCborValue::Map;
}

inline bool isArray(const Element &e)
{
    return e.type == QCborValue::Array;
}

inline bool isText(const Element &e)
{
    return e.type == QCborValue::String;
}

inline bool isAsciiText(const Element &e)
{
    return (e.flags & Element::StringIsAscii) && !(e.flags & Element::StringIsUtf16);
}

// A text element as a view into its storage (which must outlive it).
inline QAnyStringView textView(const Storage *d, const Element &e)
{
    const QtCbor::ByteData *bytes = d->byteData(e);
    if (!bytes)
        return QAnyStringView(u"");
    if (e.flags & Element::StringIsUtf16)
        return QAnyStringView(bytes->asStringView());
    if (e.flags & Element::StringIsAscii)
        return QAnyStringView(bytes->asLatin1());
    return QAnyStringView(bytes->asUtf8StringView());
}

inline QString textAt(const Storage *d, const Element &e)
{
    return textView(d, e).toString();
}

// Whether the element is a text equal to `text`.
inline bool textEquals(const Storage *d, const Element &e, QStringView text)
{
    if (!isText(e))
        return false;
    const QtCbor::ByteData *bytes = d->byteData(e);
    if (!bytes)
        return text.isEmpty();
    if (e.flags & Element::StringIsUtf16)
        return bytes->asStringView() == text;
    if (e.flags & Element::StringIsAscii)
        return bytes->len == text.size() && QLatin1StringView(bytes->byte(), bytes->len) == text;
    return QAnyStringView::equal(QAnyStringView(bytes->asUtf8StringView()), text);
}

// A stored key against an ASCII one, in Qt's order of keys. Keys parsed or
// built from ASCII are kept as bytes: those compare without any conversion.
inline int compareKey(const Storage *d, const Element &k, QLatin1StringView key)
{
    if (!isText(k))
        return int(k.type) - int(QCborValue::String);
    const QtCbor::ByteData *bytes = d->byteData(k);
    if (!bytes)
        return key.isEmpty() ? 0 : -1;
    if (isAsciiText(k)) {
        const qsizetype common = std::min<qsizetype>(bytes->len, key.size());
        const int order = std::memcmp(bytes->byte(), key.data(), size_t(common));
        if (order != 0)
            return order;
        return bytes->len < key.size() ? -1 : (bytes->len > key.size() ? 1 : 0);
    }
    return QAnyStringView::compare(textView(d, k), key);
}

// The value of member `key` of an object's storage; null when it has none.
// Qt keeps the keys of an object sorted, and QJsonObject::value searches
// them the same way.
inline const Element *member(const Storage *object, QLatin1StringView key)
{
    if (!object)
        return nullptr;
    const qsizetype pairs = object->elements.size() / 2;
    const auto order = [object, key](qsizetype pair) { return compareKey(object, object->elements.at(2 * pair), key); };
    qsizetype low = 0;
    qsizetype high = pairs;
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (order(mid) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == pairs || order(low) != 0)
        return nullptr;
    return &object->elements.at(2 * low + 1);
}

// A hash of a text by its UTF-16 units, the same however it is stored.
inline quint64 textHash(QStringView text)
{
    quint64 hash = 14695981039346656037ull;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

inline quint64 textHash(const Storage *d, const Element &e)
{
    const QtCbor::ByteData *bytes = d->byteData(e);
    if (!bytes)
        return textHash(QStringView());
    if (e.flags & Element::StringIsUtf16)
        return textHash(bytes->asStringView());
    quint64 hash = 14695981039346656037ull;
    const char *p = bytes->byte();
    for (qsizetype i = 0; i < bytes->len; ++i) {
        if (uchar(p[i]) >= 0x80) // UTF-8 beyond ASCII: rare, hashed as UTF-16
            return textHash(QString::fromUtf8(p, bytes->len));
        hash ^= uchar(p[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Records are scattered over the heap; asking for the memory of those a
// little ahead lets the loads overlap instead of queueing.
inline void prefetchAhead(const Storage *d, qsizetype i)
{
    if (i + 16 < d->elements.size()) {
        const Element &far = d->elements.at(i + 16);
        if (far.flags & Element::IsContainer)
            __builtin_prefetch(far.container);
    }
    if (i + 8 < d->elements.size()) {
        const Element &near = d->elements.at(i + 8);
        if ((near.flags & Element::IsContainer) && near.container) {
            __builtin_prefetch(near.container->elements.constData());
            __builtin_prefetch(near.container->data.constData());
        }
    }
}

// Position of the first element that is an object whose "id" is this text; -1 when none.
inline qsizetype indexOfId(const QJsonArray &records, QStringView id)
{
    const Storage *d = jsonStorage(records);
    if (!d)
        return -1;
    for (qsizetype i = 0; i < d->elements.size(); ++i) {
        prefetchAhead(d, i);
        const Element &e = d->elements.at(i);
        if (!isObject(e))
            continue;
        const Storage *object = containerOf(e);
        const Element *value = member(object, QLatin1StringView("id"));
        if (value && textEquals(object, *value, id))
            return i;
    }
    return -1;
}

// Whether every element is an object.
inline bool allObjects(const QJsonArray &array)
{
    const Storage *d = jsonStorage(array);
    if (!d)
        return true;
    for (const Element &e : d->elements) {
        if (!isObject(e))
            return false;
    }
    return true;
}

// Whether the array holds this text.
inline bool containsText(const Storage *array, QStringView text)
{
    if (!array)
        return false;
    for (const Element &e : array->elements) {
        if (textEquals(array, e, text))
            return true;
    }
    return false;
}

} // namespace vuvodozu::jsonscan
