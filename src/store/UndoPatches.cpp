#include "store/UndoPatches.h"

#include "store/ListScan.h"
#include "store/RawValues.h"

#include "store/JsonScan_p.h"

#include <QHash>
#include <QSet>

#include <QAnyStringView>

#include <algorithm>
#include <mutex>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu::StoreSteps {
namespace {

const QString kPath = u"p"_s;
const QString kBefore = u"b"_s;
const QString kAfter = u"a"_s;
const QString kIndex = u"i"_s;
const QString kPrev = u"prev"_s;
const QString kOrderBefore = u"ob"_s;
const QString kOrderAfter = u"oa"_s;
const QString kId = u"id"_s;

QJsonObject idSelector(const QString &id)
{
    return QJsonObject{{kId, id}};
}

QJsonArray extended(const QJsonArray &path, const QJsonValue &component)
{
    QJsonArray longer = path;
    longer.append(component);
    return longer;
}

// The text id of a selector component, or nothing.
std::optional<QString> selectorId(const QJsonValue &component)
{
    if (!component.isObject())
        return std::nullopt;
    const QJsonValue id = component.toObject().value(kId);
    if (!id.isString())
        return std::nullopt;
    return id.toString();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    return qint64(number);
}

std::optional<QStringList> textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

void prefetchElement(const QJsonArray &array, qsizetype i)
{
    if (const QCborContainerPrivate *d = jsonStorage(array))
        jsonscan::prefetchAhead(d, i);
}

// Position of the first element that is an object with that text id, or -1.
qsizetype indexOfId(const QJsonArray &array, QAnyStringView id)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        prefetchElement(array, i);
        const auto elementText = recordIdAt(array, i);
        if (elementText && QAnyStringView::equal(*elementText, id))
            return i;
    }
    return -1;
}

// A hash over UTF-16 code units, the same for a text whatever its storage.
size_t idHash(QAnyStringView id)
{
    constexpr size_t seed = 1469598103934665603ull;
    size_t hash = seed;
    const auto mix = [&hash](char16_t unit) {
        hash ^= unit;
        hash *= 1099511628211ull;
    };
    bool beyondAscii = false;
    id.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            for (const QChar c : view)
                mix(c.unicode());
        } else {
            const auto *bytes = reinterpret_cast<const uchar *>(view.data());
            for (qsizetype k = 0; k < view.size(); ++k) {
                // UTF-8 past ASCII needs decoding; Latin-1 maps byte to unit.
                if (bytes[k] >= 0x80 && std::is_same_v<decltype(view), QUtf8StringView>)
                    beyondAscii = true;
                mix(bytes[k]);
            }
        }
    });
    if (!beyondAscii)
        return hash;
    hash = seed;
    for (const QChar c : id.toString())
        mix(c.unicode());
    return hash;
}

// The ids of a keyed array, where each sits, and a table sorted by hash to
// find them.
struct KeyedIndex
{
    struct Slot
    {
        size_t hash;
        qsizetype position;
    };
    std::vector<QAnyStringView> ids;
    std::vector<Slot> table;

    qsizetype positionOf(QAnyStringView id) const { return positionOf(id, idHash(id)); }
    qsizetype positionOf(QAnyStringView id, size_t hash) const
    {
        auto it = std::lower_bound(table.begin(), table.end(), hash,
                                   [](const Slot &slot, size_t h) { return slot.hash < h; });
        for (; it != table.end() && it->hash == hash; ++it) {
            if (QAnyStringView::equal(ids[std::size_t(it->position)], id))
                return it->position;
        }
        return -1;
    }
    QString idAt(qsizetype position) const { return ids[std::size_t(position)].toString(); }
};

// Indexes a keyed array; nothing when it is not keyed. Elements that share
// storage with the element at the same place of hint carry the hint's id,
// which spares reading them again.
std::optional<KeyedIndex> indexKeyed(const QJsonArray &array, const QJsonArray *hint = nullptr,
                                     const KeyedIndex *hintIndex = nullptr)
{
    KeyedIndex index;
    const auto count = std::size_t(array.size());
    index.ids.reserve(count);
    index.table.reserve(count);
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (hint && i < hint->size() && elementsEqual(array, i, *hint, i)) {
            index.ids.push_back(hintIndex->ids[std::size_t(i)]);
            index.table.push_back({0, i});
            continue;
        }
        prefetchElement(array, i);
        const auto id = recordIdAt(array, i);
        if (!id)
            return std::nullopt;
        index.ids.push_back(*id);
        index.table.push_back({idHash(*id), i});
    }
    // Hashes of the ids taken from the hint, looked up rather than computed.
    if (hintIndex) {
        std::vector<size_t> hintHashes(hintIndex->ids.size());
        for (const auto &slot : hintIndex->table)
            hintHashes[std::size_t(slot.position)] = slot.hash;
        for (auto &slot : index.table) {
            const qsizetype i = slot.position;
            if (i < hint->size() && elementsEqual(array, i, *hint, i))
                slot.hash = hintHashes[std::size_t(i)];
        }
    }
    std::sort(index.table.begin(), index.table.end(), [](const KeyedIndex::Slot &a, const KeyedIndex::Slot &b) {
        return std::tie(a.hash, a.position) < std::tie(b.hash, b.position);
    });
    for (std::size_t k = 0; k < index.table.size(); ++k) {
        for (std::size_t j = k + 1; j < index.table.size() && index.table[j].hash == index.table[k].hash; ++j) {
            if (QAnyStringView::equal(index.ids[std::size_t(index.table[k].position)],
                                      index.ids[std::size_t(index.table[j].position)]))
                return std::nullopt; // an id seen twice
        }
    }
    return index;
}

// Where the elements with a text id sit, by the hash of the id, so one
// element is found without reading all the others. It keeps no text: a
// candidate is confirmed by reading the element's own id, so the table only
// has to be exact about which places hold an id of which hash, and one table
// serves every list whose ids sit at the same places.
struct IdTable
{
    std::vector<KeyedIndex::Slot> slots; // by hash, then position

    // The first position whose element has that id, or -1.
    qsizetype positionOf(const QJsonArray &array, QAnyStringView id) const
    {
        const size_t hash = idHash(id);
        auto it = std::lower_bound(slots.begin(), slots.end(), hash,
                                   [](const KeyedIndex::Slot &slot, size_t h) { return slot.hash < h; });
        for (; it != slots.end() && it->hash == hash; ++it) {
            const auto found = recordIdAt(array, it->position);
            if (found && QAnyStringView::equal(*found, id))
                return it->position;
        }
        return -1;
    }
};

using IdTablePtr = std::shared_ptr<const IdTable>;

// Lists shorter than this are searched by reading them.
constexpr qsizetype kTableFrom = 64;

IdTablePtr buildIdTable(const QJsonArray &array)
{
    auto table = std::make_shared<IdTable>();
    table->slots.reserve(std::size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        prefetchElement(array, i);
        if (const auto id = recordIdAt(array, i))
            table->slots.push_back({idHash(*id), i});
    }
    std::sort(table->slots.begin(), table->slots.end(), [](const KeyedIndex::Slot &a, const KeyedIndex::Slot &b) {
        return std::tie(a.hash, a.position) < std::tie(b.hash, b.position);
    });
    return table;
}

IdTablePtr idTableOf(const KeyedIndex &index)
{
    auto table = std::make_shared<IdTable>();
    table->slots = index.table;
    return table;
}

// The hash of the id of the element at i, nothing when it has none.
std::optional<size_t> idHashAt(const QJsonArray &array, qsizetype i)
{
    const auto id = recordIdAt(array, i);
    if (!id)
        return std::nullopt;
    return idHash(*id);
}

// What is known of the last few stored lists looked at: whether each is keyed
// by id, and its id table. The next step's snapshot before is this step's
// list after, and reading every id of a long list costs far more than the
// diff, check or patch of one edit. Each entry holds its list, so its storage
// (the key) can be neither freed and reused nor changed in place while
// remembered. One lock, one cap, cleared whole when full.
class ListMemo
{
public:
    struct Facts
    {
        std::optional<bool> keyed;
        IdTablePtr ids;
    };

    static ListMemo &shared()
    {
        static ListMemo memo;
        return memo;
    }

    Facts facts(const QJsonArray &array)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_entries.constFind(jsonStorage(array));
        if (found == m_entries.constEnd())
            return {};
        return found->facts;
    }

    void rememberKeyed(const QJsonArray &array, bool keyed)
    {
        update(array, [keyed](Facts &facts) { facts.keyed = keyed; });
    }

    void rememberIds(const QJsonArray &array, IdTablePtr ids)
    {
        if (!ids)
            return;
        update(array, [&ids](Facts &facts) { facts.ids = std::move(ids); });
    }

private:
    struct Entry
    {
        QJsonArray list;
        Facts facts;
    };

    template<typename Change>
    void update(const QJsonArray &array, Change change)
    {
        const QCborContainerPrivate *storage = jsonStorage(array);
        if (!storage)
            return;
        const std::lock_guard lock(m_mutex);
        auto found = m_entries.find(storage);
        if (found == m_entries.end()) {
            if (m_entries.size() >= kCap)
                dropUnreachable();
            if (m_entries.size() >= kCap)
                m_entries.clear();
            found = m_entries.insert(storage, Entry{array, {}});
        }
        change(found->facts);
    }

    // A list only the memo still holds can never be asked about again; a
    // patch that is undone over and over leaves one such list behind each
    // time, which would otherwise crowd out the lists still in use.
    void dropUnreachable()
    {
        m_entries.removeIf([](const auto &entry) {
            const QCborContainerPrivate *storage = jsonStorage(entry.value().list);
            return storage && storage->ref.loadRelaxed() == 1;
        });
    }

    static constexpr qsizetype kCap = 32;
    std::mutex m_mutex;
    QHash<const QCborContainerPrivate *, Entry> m_entries;
};

// The position of the first element with that id in a stored list, through
// its remembered table when the list is long (made and remembered when none
// is known).
qsizetype findInStoredList(const QJsonArray &array, QAnyStringView id)
{
    if (array.size() < kTableFrom)
        return indexOfId(array, id);
    IdTablePtr ids = ListMemo::shared().facts(array).ids;
    if (!ids) {
        ids = buildIdTable(array);
        ListMemo::shared().rememberIds(array, ids);
    }
    return ids->positionOf(array, id);
}

class Differ
{
public:
    QJsonArray ops;

    void objects(const QJsonObject &before, const QJsonObject &after, const QJsonArray &path,
                 QStringView ignored = {})
    {
        QStringList keys = before.keys() + after.keys();
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const QString &key : std::as_const(keys)) {
            if (!ignored.isEmpty() && key == ignored)
                continue;
            const auto b = before.constFind(key);
            const auto a = after.constFind(key);
            const QJsonValue valueBefore = b == before.constEnd() ? QJsonValue(QJsonValue::Undefined) : b.value();
            const QJsonValue valueAfter = a == after.constEnd() ? QJsonValue(QJsonValue::Undefined) : a.value();
            if (valuesEqual(valueBefore, valueAfter))
                continue;
            values(valueBefore, valueAfter, extended(path, key));
        }
    }

    void values(const QJsonValue &before, const QJsonValue &after, const QJsonArray &path)
    {
        if (before.isUndefined() || after.isUndefined()) {
            if (!before.isUndefined() || !after.isUndefined())
                emitValue(path, before, after);
            return;
        }
        // Two objects, or two keyed arrays, that are equal yield no ops
        // when walked, so they are walked rather than compared first.
        if (before.isObject() && after.isObject()) {
            objects(before.toObject(), after.toObject(), path);
            return;
        }
        if (before.isArray() && after.isArray()) {
            const QJsonArray arrayBefore = before.toArray();
            const QJsonArray arrayAfter = after.toArray();
            if (editedInPlace(arrayBefore, arrayAfter, path))
                return;
            const auto indexBefore = indexKeyed(arrayBefore);
            ListMemo::shared().rememberKeyed(arrayBefore, indexBefore.has_value());
            if (indexBefore) {
                ListMemo::shared().rememberIds(arrayBefore, idTableOf(*indexBefore));
                if (const auto indexAfter = indexKeyed(arrayAfter, &arrayBefore, &*indexBefore)) {
                    ListMemo::shared().rememberKeyed(arrayAfter, true);
                    ListMemo::shared().rememberIds(arrayAfter, idTableOf(*indexAfter));
                    keyed(arrayBefore, *indexBefore, arrayAfter, *indexAfter, path);
                    return;
                }
            }
        }
        if (!valuesDeepEqual(before, after))
            emitValue(path, before, after);
    }

private:
    // A keyed list whose few changed records kept their places and ids: the
    // ops are those of the changed records alone, found without reading the
    // ids of all the others. Anything else takes the general way.
    bool editedInPlace(const QJsonArray &before, const QJsonArray &after, const QJsonArray &path)
    {
        constexpr std::size_t kFewChanges = 64;
        if (before.size() != after.size() || before.isEmpty())
            return false;
        const ListMemo::Facts known = ListMemo::shared().facts(before);
        if (known.keyed != true)
            return false;
        std::vector<qsizetype> changed;
        for (qsizetype p = 0; p < before.size(); ++p) {
            if (elementsEqual(before, p, after, p))
                continue;
            changed.push_back(p);
            if (changed.size() > kFewChanges)
                return false;
        }
        for (const qsizetype p : changed) {
            const auto idBefore = recordIdAt(before, p);
            const auto idAfter = recordIdAt(after, p);
            if (!idBefore || !idAfter || !QAnyStringView::equal(*idBefore, *idAfter))
                return false;
        }
        // Same ids in the same places: the list after is keyed as well, and
        // the table of where they sit holds for it too.
        ListMemo::shared().rememberKeyed(after, true);
        ListMemo::shared().rememberIds(after, known.ids);
        for (const qsizetype p : changed)
            values(before.at(p), after.at(p), extended(path, idSelector(recordIdAt(after, p)->toString())));
        return true;
    }

    void emitValue(const QJsonArray &path, const QJsonValue &before, const QJsonValue &after)
    {
        QJsonObject op;
        op.insert(kPath, path);
        if (!before.isUndefined())
            op.insert(kBefore, before);
        if (!after.isUndefined())
            op.insert(kAfter, after);
        ops.append(op);
    }

    void emitElement(const QJsonArray &path, const KeyedIndex &index, const QString &side,
                     const QJsonValue &element, qsizetype position)
    {
        QJsonObject op;
        op.insert(kPath, extended(path, idSelector(index.idAt(position))));
        op.insert(side, element);
        op.insert(kIndex, qint64(position));
        op.insert(kPrev, position == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(index.idAt(position - 1)));
        ops.append(op);
    }

    void keyed(const QJsonArray &before, const KeyedIndex &indexBefore, const QJsonArray &after,
               const KeyedIndex &indexAfter, const QJsonArray &path)
    {
        // Where each element of one side sits on the other, -1 when gone.
        std::vector<qsizetype> beforeInAfter(std::size_t(before.size()), -1);
        std::vector<qsizetype> afterInBefore(std::size_t(after.size()), -1);
        for (qsizetype i = 0; i < after.size(); ++i) {
            const qsizetype j = i < before.size() && elementsEqual(after, i, before, i)
                ? i
                : indexBefore.positionOf(indexAfter.ids[std::size_t(i)]);
            afterInBefore[std::size_t(i)] = j;
            if (j >= 0)
                beforeInAfter[std::size_t(j)] = i;
        }
        for (qsizetype j = 0; j < before.size(); ++j) {
            if (beforeInAfter[std::size_t(j)] < 0)
                emitElement(path, indexBefore, kBefore, before.at(j), j);
        }
        for (qsizetype i = 0; i < after.size(); ++i) {
            const qsizetype j = afterInBefore[std::size_t(i)];
            if (j < 0) {
                emitElement(path, indexAfter, kAfter, after.at(i), i);
                continue;
            }
            if (elementsEqual(before, j, after, i))
                continue;
            values(before.at(j), after.at(i), extended(path, idSelector(indexAfter.idAt(i))));
        }
        // The common elements keep their order exactly when, walked in the
        // order after, their places before only grow.
        qsizetype last = -1;
        bool sameOrder = true;
        for (const qsizetype j : afterInBefore) {
            if (j < 0)
                continue;
            if (j < last) {
                sameOrder = false;
                break;
            }
            last = j;
        }
        if (sameOrder)
            return;
        QJsonArray orderBefore;
        for (qsizetype j = 0; j < before.size(); ++j) {
            if (beforeInAfter[std::size_t(j)] >= 0)
                orderBefore.append(indexBefore.idAt(j));
        }
        QJsonArray orderAfter;
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (afterInBefore[std::size_t(i)] >= 0)
                orderAfter.append(indexAfter.idAt(i));
        }
        QJsonObject op;
        op.insert(kPath, path);
        op.insert(kOrderBefore, orderBefore);
        op.insert(kOrderAfter, orderAfter);
        ops.append(op);
    }
};

QJsonObject sectionOf(const QJsonObject &snapshot, const QString &key)
{
    const QJsonValue section = snapshot.value(key);
    return section.isObject() ? section.toObject() : QJsonObject();
}

void reorderArray(QJsonArray &array, const QStringList &order)
{
    const QSet<QString> wanted(order.cbegin(), order.cend());
    QList<qsizetype> places;
    QHash<QString, QJsonValue> elements;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const auto view = recordIdAt(array, i);
        if (!view)
            continue;
        const QString id = view->toString();
        // Only the first element of an id takes part, so the result is
        // always a permutation: nothing is lost or doubled.
        if (!wanted.contains(id) || elements.contains(id))
            continue;
        places.append(i);
        elements.insert(id, array.at(i));
    }
    QList<QJsonValue> ordered;
    for (const QString &id : order) {
        const auto it = elements.constFind(id);
        if (it == elements.constEnd())
            continue;
        ordered.append(*it);
        elements.erase(it); // an id listed twice is placed once
    }
    const qsizetype count = std::min(places.size(), ordered.size());
    for (qsizetype k = 0; k < count; ++k)
        array.replace(places.at(k), ordered.at(k));
}

// Patches a tree op by op. Each level takes its child out of the container
// before changing it, so a child nothing else shares is changed in place
// instead of copied: a long list is copied at most once for a whole group of
// ops. Between ops it holds each list it changed, with the id table that
// still tells where its ids sit (none once elements were added, removed or
// moved), so the next op finds its element without reading the list; held,
// a list's storage cannot be freed and reused under its key.
class Patcher
{
public:
    Patcher() = default;
    Patcher(const Patcher &) = delete;
    Patcher &operator=(const Patcher &) = delete;
    // The tables still exact go to the shared memo with their lists: the
    // next check or patch of this tree starts from them.
    ~Patcher()
    {
        for (const Held &held : std::as_const(m_held)) {
            ListMemo::shared().rememberIds(held.list, held.ids);
            if (held.keyed)
                ListMemo::shared().rememberKeyed(held.list, true);
        }
    }

    bool setAt(QJsonValue &node, const QJsonArray &path, qsizetype step, const QJsonValue &newValue,
               std::optional<qint64> index, const QJsonValue &prev)
    {
        const QJsonValue component = path.at(step);
        const bool last = step == path.size() - 1;
        if (component.isString()) {
            if (!node.isObject())
                return false;
            const QString key = component.toString();
            QJsonObject object = node.toObject();
            node = QJsonValue(QJsonValue::Null);
            bool done = true;
            if (last) {
                if (newValue.isUndefined())
                    object.remove(key);
                else
                    object.insert(key, newValue);
            } else if (!object.contains(key)) {
                done = newValue.isUndefined();
            } else {
                QJsonValue child = object.value(key);
                object.insert(key, QJsonValue(QJsonValue::Null));
                done = setAt(child, path, step + 1, newValue, index, prev);
                object.insert(key, child);
            }
            node = object;
            return done;
        }
        const auto id = selectorId(component);
        if (!id || !node.isArray())
            return false;
        QJsonArray array = node.toArray();
        node = QJsonValue(QJsonValue::Null);
        Taken taken = takeOut(array);
        const IdTablePtr &ids = taken.ids;
        const auto find = [&](QAnyStringView wanted) {
            return ids ? ids->positionOf(array, wanted) : indexOfId(array, wanted);
        };
        const qsizetype found = find(*id);
        bool done = true;
        bool placesKept = true;
        if (!last) {
            if (found < 0) {
                done = false;
            } else {
                const auto hashBefore = idHashAt(array, found);
                QJsonValue child = array.at(found);
                array.replace(found, QJsonValue(QJsonValue::Null));
                done = setAt(child, path, step + 1, newValue, index, prev);
                array.replace(found, child);
                placesKept = idHashAt(array, found) == hashBefore;
            }
        } else if (newValue.isUndefined()) {
            if (found >= 0) {
                array.removeAt(found);
                placesKept = false;
            }
        } else if (found >= 0) {
            const auto hashBefore = idHashAt(array, found);
            array.replace(found, newValue);
            placesKept = idHashAt(array, found) == hashBefore;
        } else {
            qsizetype at = array.size();
            const qsizetype afterPrev = prev.isString() ? find(prev.toString()) : -1;
            if (afterPrev >= 0)
                at = afterPrev + 1;
            else if (prev.isNull())
                at = 0;
            else if (index)
                at = qsizetype(std::clamp<qint64>(*index, 0, array.size()));
            array.insert(at, newValue);
            placesKept = false;
        }
        hold(array, std::move(taken), placesKept);
        node = array;
        return done;
    }

    bool reorderAt(QJsonValue &node, const QJsonArray &path, qsizetype step, const QStringList &order)
    {
        if (step == path.size()) {
            if (!node.isArray())
                return false;
            QJsonArray array = node.toArray();
            node = QJsonValue(QJsonValue::Null);
            m_held.remove(jsonStorage(array));
            reorderArray(array, order);
            hold(array, {}, false);
            node = array;
            return true;
        }
        const QJsonValue component = path.at(step);
        if (component.isString()) {
            if (!node.isObject())
                return false;
            const QString key = component.toString();
            QJsonObject object = node.toObject();
            if (!object.contains(key))
                return false;
            node = QJsonValue(QJsonValue::Null);
            QJsonValue child = object.value(key);
            object.insert(key, QJsonValue(QJsonValue::Null));
            const bool done = reorderAt(child, path, step + 1, order);
            object.insert(key, child);
            node = object;
            return done;
        }
        const auto id = selectorId(component);
        if (!id || !node.isArray())
            return false;
        QJsonArray array = node.toArray();
        node = QJsonValue(QJsonValue::Null);
        Taken taken = takeOut(array);
        const IdTablePtr &ids = taken.ids;
        const qsizetype found = ids ? ids->positionOf(array, *id) : indexOfId(array, *id);
        bool done = false;
        bool placesKept = true;
        if (found >= 0) {
            const auto hashBefore = idHashAt(array, found);
            QJsonValue child = array.at(found);
            array.replace(found, QJsonValue(QJsonValue::Null));
            done = reorderAt(child, path, step + 1, order);
            array.replace(found, child);
            placesKept = idHashAt(array, found) == hashBefore;
        }
        hold(array, std::move(taken), placesKept);
        node = array;
        return done;
    }

private:
    struct Held
    {
        QJsonArray list;
        IdTablePtr ids; // null: unknown, the list is read
        // Known keyed: the list was keyed and every change since kept its
        // ids in their places.
        bool keyed = false;
    };
    struct Taken
    {
        IdTablePtr ids;
        bool keyed = false;
    };

    // Lets go of the list if held, so the caller's copy is its only user and
    // changes it in place; gives the table for finding its elements.
    Taken takeOut(const QJsonArray &array)
    {
        const auto held = m_held.find(jsonStorage(array));
        if (held != m_held.end()) {
            Taken taken{std::move(held->ids), held->keyed};
            m_held.erase(held);
            return taken;
        }
        const ListMemo::Facts known = ListMemo::shared().facts(array);
        const bool keyed = known.keyed == true;
        if (array.size() < kTableFrom)
            return {nullptr, keyed};
        if (known.ids)
            return {known.ids, keyed};
        IdTablePtr ids = buildIdTable(array);
        ListMemo::shared().rememberIds(array, ids);
        return {ids, keyed};
    }

    // A list whose places changed is held without table and not known keyed.
    void hold(const QJsonArray &array, Taken taken, bool placesKept)
    {
        if (const QCborContainerPrivate *storage = jsonStorage(array)) {
            if (placesKept)
                m_held.insert(storage, Held{array, std::move(taken.ids), taken.keyed});
            else
                m_held.insert(storage, Held{array, nullptr, false});
        }
    }

    QHash<const QCborContainerPrivate *, Held> m_held;
};

QString changedAgain()
{
    return u"It was changed again since. Undoing would overwrite that."_s;
}

} // namespace

QJsonArray diff(const QJsonObject &before, const QJsonObject &after)
{
    Differ differ;
    const std::pair<QString, QString> sections[] = {{u"data"_s, u"audit"_s}, {u"settings"_s, u"shell"_s}};
    for (const auto &[key, ignored] : sections) {
        const QJsonObject sectionBefore = sectionOf(before, key);
        const QJsonObject sectionAfter = sectionOf(after, key);
        if (valuesEqual(sectionBefore, sectionAfter))
            continue;
        differ.objects(sectionBefore, sectionAfter, QJsonArray{key}, ignored);
    }
    return differ.ops;
}

std::optional<QString> checkOps(const QJsonArray &ops, bool undo, const QJsonObject &tree)
{
    const QJsonValue root(tree);
    for (const QJsonValue &opValue : ops) {
        const QJsonObject op = opValue.toObject();
        const QJsonValue path = op.value(kPath);
        if (!path.isArray())
            return u"Nothing was recorded to put back."_s;
        const auto orderBefore = textList(op.value(kOrderBefore));
        const auto orderAfter = textList(op.value(kOrderAfter));
        if (orderBefore && orderAfter) {
            const QStringList &expected = undo ? *orderAfter : *orderBefore;
            const auto current = idsAt(root, path.toArray());
            if (!current)
                return u"It was changed again since."_s;
            const QSet<QString> expectedSet(expected.cbegin(), expected.cend());
            const QSet<QString> currentSet(current->cbegin(), current->cend());
            QStringList currentInExpected;
            for (const QString &id : *current) {
                if (expectedSet.contains(id))
                    currentInExpected.append(id);
            }
            QStringList expectedInCurrent;
            for (const QString &id : expected) {
                if (currentSet.contains(id))
                    expectedInCurrent.append(id);
            }
            if (currentInExpected != expectedInCurrent || currentInExpected.size() < expected.size())
                return u"It was moved or changed again since. Undoing would overwrite that."_s;
            continue;
        }
        const QJsonValue expected = op.value(undo ? kAfter : kBefore);
        if (!valuesDeepEqual(expected, valueAt(root, path.toArray())))
            return changedAgain();
    }
    return std::nullopt;
}

bool applyOps(const QJsonArray &ops, bool undo, QJsonObject &tree)
{
    QList<QJsonObject> orders;
    QList<QJsonObject> removals;
    QList<QJsonObject> additions;
    QList<QJsonObject> changes;
    const QString &newKey = undo ? kBefore : kAfter;
    const QString &oldKey = undo ? kAfter : kBefore;
    for (const QJsonValue &opValue : ops) {
        QJsonObject op = opValue.toObject();
        if (op.contains(kOrderBefore))
            orders.append(std::move(op));
        else if (!op.contains(newKey))
            removals.append(std::move(op));
        else if (!op.contains(oldKey))
            additions.append(std::move(op));
        else
            changes.append(std::move(op));
    }
    std::stable_sort(additions.begin(), additions.end(), [](const QJsonObject &x, const QJsonObject &y) {
        return wholeNumber(x.value(kIndex)).value_or(0) < wholeNumber(y.value(kIndex)).value_or(0);
    });

    QJsonValue root(tree);
    tree = QJsonObject();
    bool allApplied = true;
    {
        Patcher patcher;
        const auto place = [&](const QJsonObject &op) {
            const QJsonValue path = op.value(kPath);
            if (!path.isArray() || path.toArray().isEmpty()
                || !patcher.setAt(root, path.toArray(), 0, op.value(newKey), wholeNumber(op.value(kIndex)),
                                  op.value(kPrev)))
                allApplied = false;
        };
        for (const QJsonObject &op : std::as_const(removals))
            place(op);
        for (const QJsonObject &op : std::as_const(changes))
            place(op);
        for (const QJsonObject &op : std::as_const(orders)) {
            const QJsonValue path = op.value(kPath);
            const auto order = textList(op.value(undo ? kOrderBefore : kOrderAfter));
            if (!path.isArray() || !order)
                continue;
            if (!patcher.reorderAt(root, path.toArray(), 0, *order))
                allApplied = false;
        }
        for (const QJsonObject &op : std::as_const(additions))
            place(op);
    }
    // Every path starts with a key, so the root stays an object.
    if (root.isObject())
        tree = root.toObject();
    return allApplied;
}

QJsonValue valueAt(const QJsonValue &tree, const QJsonArray &path)
{
    QJsonValue node = tree;
    for (const QJsonValue &component : path) {
        if (component.isString()) {
            if (!node.isObject())
                return QJsonValue(QJsonValue::Undefined);
            node = node.toObject().value(component.toString());
            if (node.isUndefined())
                return node;
            continue;
        }
        const auto id = selectorId(component);
        if (!id || !node.isArray())
            return QJsonValue(QJsonValue::Undefined);
        const QJsonArray array = node.toArray();
        const qsizetype found = findInStoredList(array, *id);
        if (found < 0)
            return QJsonValue(QJsonValue::Undefined);
        node = array.at(found);
    }
    return node;
}

std::optional<QStringList> idsAt(const QJsonValue &tree, const QJsonArray &path)
{
    const QJsonValue value = valueAt(tree, path);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList ids;
    ids.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (const auto id = recordIdAt(array, i))
            ids.append(id->toString());
    }
    return ids;
}

std::optional<QStringList> keyedIds(const QJsonArray &array)
{
    const auto index = indexKeyed(array);
    if (!index)
        return std::nullopt;
    QStringList ids;
    ids.reserve(array.size());
    for (const QAnyStringView id : index->ids)
        ids.append(id.toString());
    return ids;
}

bool setAt(QJsonValue &node, const QJsonArray &path, const QJsonValue &newValue, std::optional<qint64> index,
           const QJsonValue &prev)
{
    if (path.isEmpty())
        return false;
    return Patcher().setAt(node, path, 0, newValue, index, prev);
}

bool reorderAt(QJsonValue &node, const QJsonArray &path, const QStringList &order)
{
    return Patcher().reorderAt(node, path, 0, order);
}

bool touchesData(const QJsonArray &ops)
{
    return std::any_of(ops.begin(), ops.end(), [](const QJsonValue &op) {
        const QJsonValue path = op.toObject().value(kPath);
        return path.isArray() && path.toArray().at(0) == QJsonValue(u"data"_s);
    });
}

} // namespace vuvodozu::StoreSteps
