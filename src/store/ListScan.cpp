#include "store/ListScan.h"

#include "store/JsonScan_p.h"

#include <algorithm>
#include <vector>

namespace vuvodozu {

namespace {

using QtCbor::Element;

// One text compared with many stored strings: most stored strings differ in
// length, which is known before any character is read.
class TextMatch
{
public:
    explicit TextMatch(QStringView text) : m_text(text)
    {
        for (const QChar c : text) {
            if (c.unicode() >= 0x80) {
                m_ascii = false;
                break;
            }
        }
    }

    bool matches(const QCborContainerPrivate *d, const Element &e) const
    {
        if (e.type != QCborValue::String)
            return false;
        const QtCbor::ByteData *b = d->byteData(e);
        if (!b)
            return m_text.isEmpty();
        if (e.flags & Element::StringIsUtf16)
            return b->len / 2 == m_text.size() && b->asStringView() == m_text;
        // Bytes otherwise, ASCII or UTF-8: an ASCII text only equals the same
        // bytes, since every byte of a longer UTF-8 sequence is above 0x7f.
        if (m_ascii) {
            if (b->len != m_text.size())
                return false;
            const char *bytes = b->byte();
            for (qsizetype i = 0; i < b->len; ++i) {
                if (char16_t(uchar(bytes[i])) != m_text[i].unicode())
                    return false;
            }
            return true;
        }
        return b->len >= m_text.size() && QAnyStringView::equal(b->asUtf8StringView(), m_text);
    }

private:
    QStringView m_text;
    bool m_ascii = true;
};

std::optional<QAnyStringView> textOf(const QCborContainerPrivate *d, const Element &e)
{
    if (!jsonscan::isText(e))
        return std::nullopt;
    return jsonscan::textView(d, e);
}

// Orders a stored text against name by UTF-16 code units, as QJsonObject
// orders its keys; a value that is not text sorts first. Keys are nearly
// always stored as ASCII bytes, compared here without decoding.
int compareText(const QCborContainerPrivate *d, const Element &e, QStringView name)
{
    if (e.type != QCborValue::String)
        return -1;
    const QtCbor::ByteData *b = d->byteData(e);
    if (!b)
        return name.isEmpty() ? 0 : -1;
    if (e.flags & Element::StringIsUtf16)
        return QtPrivate::compareStrings(b->asStringView(), name);
    if (e.flags & Element::StringIsAscii) {
        const char *bytes = b->byte();
        const qsizetype common = std::min(b->len, name.size());
        for (qsizetype i = 0; i < common; ++i) {
            const char16_t left = uchar(bytes[i]);
            const char16_t right = name[i].unicode();
            if (left != right)
                return left < right ? -1 : 1;
        }
        return b->len == name.size() ? 0 : (b->len < name.size() ? -1 : 1);
    }
    return QAnyStringView::compare(b->asUtf8StringView(), name);
}

const QCborContainerPrivate *objectAt(const QJsonArray &list, qsizetype i)
{
    const Element *e = jsonscan::elementAt(jsonStorage(list), i);
    return e && jsonscan::isObject(*e) ? jsonscan::containerOf(*e) : nullptr;
}

// Records of a long list lie scattered over the heap, and finding a key
// reads a few lines of each: asking for the lines of the records a little
// ahead lets those loads overlap instead of queueing.
void prefetchAhead(const QJsonArray &list, qsizetype i)
{
    constexpr qsizetype kFar = 16;
    constexpr qsizetype kNear = 8;
    const QCborContainerPrivate *d = jsonStorage(list);
    if (!d)
        return;
    if (i + kFar < d->elements.size()) {
        const Element &far = d->elements.at(i + kFar);
        if ((far.flags & Element::IsContainer) && far.container)
            __builtin_prefetch(far.container);
    }
    if (i + kNear < d->elements.size()) {
        const Element &near = d->elements.at(i + kNear);
        if ((near.flags & Element::IsContainer) && near.container) {
            const char *elements = reinterpret_cast<const char *>(near.container->elements.constData());
            const char *data = near.container->data.constData();
            const qsizetype elementBytes = near.container->elements.size() * qsizetype(sizeof(Element));
            const qsizetype dataBytes = near.container->data.size();
            for (qsizetype at = 0; at < elementBytes && at < 512; at += 64)
                __builtin_prefetch(elements + at);
            for (qsizetype at = 0; at < dataBytes && at < 512; at += 64)
                __builtin_prefetch(data + at);
        }
    }
}

// The value stored under key, found the way QJsonObject::value finds a key
// (its keys are kept sorted and unique), so both always agree. `hint` is
// where the key was in the record before: records of one list mostly have
// the same keys, so one look there usually replaces the search.
const Element *valueElement(const QCborContainerPrivate *object, QStringView name, qsizetype *hint = nullptr)
{
    if (!object)
        return nullptr;
    const qsizetype pairs = object->elements.size() / 2;
    const auto compareKey = [object, name](qsizetype pair) {
        return compareText(object, object->elements.at(2 * pair), name);
    };
    if (hint && *hint >= 0 && *hint < pairs && compareKey(*hint) == 0)
        return &object->elements.at(2 * *hint + 1);
    qsizetype low = 0;
    qsizetype high = pairs;
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (compareKey(mid) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == pairs || compareKey(low) != 0)
        return nullptr;
    if (hint)
        *hint = low;
    return &object->elements.at(2 * low + 1);
}

const Element *idElement(const QCborContainerPrivate *object, qsizetype *hint = nullptr)
{
    return valueElement(object, u"id", hint);
}

bool holdsText(const QCborContainerPrivate *d, bool isObject, const TextMatch &match)
{
    if (!d)
        return false;
    const qsizetype count = d->elements.size();
    const qsizetype step = isObject ? 2 : 1;
    for (qsizetype i = isObject ? 1 : 0; i < count; i += step) {
        const Element &e = d->elements.at(i);
        if (e.flags & Element::IsContainer) {
            if (holdsText(e.container, e.type == QCborValue::Map, match))
                return true;
        } else if (match.matches(d, e)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QAnyStringView> recordIdAt(const QJsonArray &list, qsizetype i)
{
    const QCborContainerPrivate *object = objectAt(list, i);
    const Element *id = idElement(object);
    if (!id)
        return std::nullopt;
    return textOf(object, *id);
}

qsizetype indexOfRecordId(const QJsonArray &list, QStringView id)
{
    return jsonscan::indexOfId(list, id);
}

QList<QList<qsizetype>> positionsOfIds(const QJsonArray &list, const QStringList &ids)
{
    QList<QList<qsizetype>> positions(ids.size());
    if (ids.isEmpty())
        return positions;
    std::vector<TextMatch> matches;
    matches.reserve(std::size_t(ids.size()));
    for (const QString &id : ids)
        matches.emplace_back(id);
    const qsizetype count = list.size();
    qsizetype hint = -1;
    for (qsizetype i = 0; i < count; ++i) {
        prefetchAhead(list, i);
        const QCborContainerPrivate *object = objectAt(list, i);
        const Element *element = idElement(object, &hint);
        if (!element || element->type != QCborValue::String)
            continue;
        for (std::size_t which = 0; which < matches.size(); ++which) {
            if (matches[which].matches(object, *element)) {
                positions[qsizetype(which)].append(i);
                break;
            }
        }
    }
    return positions;
}

bool allObjects(const QJsonArray &list)
{
    return jsonscan::allObjects(list);
}

QList<qsizetype> positionsHoldingText(const QJsonArray &list, const QStringList &keys, QStringView text)
{
    QList<qsizetype> positions;
    const TextMatch match(text);
    const qsizetype count = list.size();
    std::vector<qsizetype> hints(std::size_t(keys.size()), -1);
    for (qsizetype i = 0; i < count; ++i) {
        prefetchAhead(list, i);
        const QCborContainerPrivate *object = objectAt(list, i);
        if (!object)
            continue;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const Element *e = valueElement(object, keys.at(k), &hints[std::size_t(k)]);
            if (!e)
                continue;
            const bool holds = (e->flags & Element::IsContainer)
                                   ? holdsText(e->container, e->type == QCborValue::Map, match)
                                   : match.matches(object, *e);
            if (holds) {
                positions.append(i);
                break;
            }
        }
    }
    return positions;
}

bool listHoldsText(const QJsonArray &list, QStringView text)
{
    return jsonscan::containsText(jsonStorage(list), text);
}

} // namespace vuvodozu
