#include "model/CategoryCatalog.h"

#include "model/Texts.h"
#include "store/RecordReferences.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QMutexLocker>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kOther = u"other"_s;

// A stored order past the largest integer would wrap around to the front.
qint64 nextAfter(qint64 order)
{
    return order == std::numeric_limits<qint64>::max() ? order : order + 1;
}

std::optional<qint64> wholeOrder(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!(number == number))
        return std::nullopt;
    if (number >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return value.toInteger(qint64(number));
}

const CategoryEntry *builtIn(const QString &id)
{
    for (const CategoryEntry &entry : CategoryEntry::builtIns()) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QString blankAsOther(const QString &id)
{
    return id.trimmed().isEmpty() ? kOther : id;
}

} // namespace

// ---- Colours ------------------------------------------------------------------

std::optional<QString> DataColor::paletteName(const QString &text)
{
    static const QStringList palette{u"blue"_s,   u"cyan"_s,   u"teal"_s, u"mint"_s,   u"green"_s,
                                     u"yellow"_s, u"orange"_s, u"red"_s,  u"pink"_s,   u"purple"_s,
                                     u"indigo"_s, u"brown"_s,  u"gray"_s};
    QString name = trimSpacesAndTabs(text).toLower();
    if (name == u"grey")
        name = u"gray"_s;
    if (!palette.contains(name))
        return std::nullopt;
    return name;
}

std::optional<QString> DataColor::normalizedHex(const QString &text)
{
    QString hex = trimSpacesAndTabs(text);
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return std::nullopt;
    for (const QChar c : std::as_const(hex)) {
        const bool digit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit)
            return std::nullopt;
    }
    return u'#' + hex.toUpper();
}

std::optional<QString> DataColor::hexFor(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto name = paletteName(trimmed))
        return name;
    return normalizedHex(trimmed);
}

// ---- Entries --------------------------------------------------------------------

QJsonObject CategoryEntry::toJson() const
{
    QJsonObject object{{u"id"_s, id}, {u"name"_s, name}, {u"color"_s, color}, {u"symbol"_s, symbol},
                       {u"order"_s, order}};
    if (hidden)
        object.insert(u"hidden"_s, true);
    return object;
}

const QList<CategoryEntry> &CategoryEntry::builtIns()
{
    static const QList<CategoryEntry> entries{
        {u"housing"_s, u"Housing"_s, u"blue"_s, u"house"_s, 0},
        {u"authorities"_s, u"Paperwork"_s, u"orange"_s, u"doc.text"_s, 1},
        {u"finance"_s, u"Finance"_s, u"green"_s, u"creditcard"_s, 2},
        {u"education"_s, u"Education"_s, u"yellow"_s, u"graduationcap"_s, 3},
        {u"logistics"_s, u"Travel"_s, u"red"_s, u"car"_s, 4},
        {u"personal"_s, u"Personal"_s, u"purple"_s, u"person"_s, 5},
    };
    return entries;
}

const CategoryEntry &CategoryEntry::catchAll()
{
    static const CategoryEntry entry{kOther, u"Other"_s, u"gray"_s, u"tray"_s, std::numeric_limits<qint64>::max()};
    return entry;
}

// ---- Building --------------------------------------------------------------------

QList<CategoryEntry> CategoryCatalog::parseEntries(const QJsonValue &stored)
{
    const QJsonArray objects = RecordReferences::listOfObjects(stored).value_or(QJsonArray());

    QList<CategoryEntry> entries;
    QSet<QString> seen;
    for (qsizetype position = 0; position < objects.size(); ++position) {
        const QJsonObject object = objects.at(position).toObject();
        const QJsonValue idValue = object.value(u"id"_s);
        if (!idValue.isString())
            continue;
        const QString id = idValue.toString().trimmed();
        if (id.isEmpty() || id == kOther || seen.contains(id))
            continue;
        seen.insert(id);
        const CategoryEntry *defaults = builtIn(id);

        CategoryEntry entry;
        entry.id = id;
        const QJsonValue name = object.value(u"name"_s);
        if (name.isString() && !name.toString().trimmed().isEmpty())
            entry.name = name.toString();
        else
            entry.name = defaults ? defaults->name : title(id);
        entry.order = wholeOrder(object.value(u"order"_s)).value_or(position);
        entry.hidden = object.value(u"hidden"_s).toBool(false);

        const QJsonValue color = object.value(u"color"_s);
        std::optional<QString> readColor;
        if (color.isString()) {
            const QString text = color.toString().trimmed();
            readColor = DataColor::paletteName(text);
            if (!readColor)
                readColor = DataColor::normalizedHex(text);
        }
        entry.color = readColor.value_or(defaults ? defaults->color : u"gray"_s);

        const QJsonValue symbol = object.value(u"symbol"_s);
        if (symbol.isString() && !symbol.toString().isEmpty())
            entry.symbol = symbol.toString();
        else
            entry.symbol = defaults ? defaults->symbol : u"tag"_s;
        entries.append(entry);
    }

    std::stable_sort(entries.begin(), entries.end(),
                     [](const CategoryEntry &a, const CategoryEntry &b) { return a.order < b.order; });

    qint64 next = 0;
    for (const CategoryEntry &entry : std::as_const(entries))
        next = std::max(next, nextAfter(entry.order));
    for (CategoryEntry entry : CategoryEntry::builtIns()) {
        if (seen.contains(entry.id))
            continue;
        entry.order = next;
        next = nextAfter(next);
        entries.append(entry);
    }
    return entries;
}

CategoryCatalog CategoryCatalog::make(const QJsonValue &stored, const QHash<QString, qint64> &counts)
{
    QList<CategoryEntry> entries = parseEntries(stored);
    QSet<QString> ids;
    qint64 next = std::numeric_limits<qint64>::min();
    for (const CategoryEntry &entry : std::as_const(entries)) {
        ids.insert(entry.id);
        next = std::max(next, nextAfter(entry.order));
    }

    QStringList keys = counts.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &key : std::as_const(keys)) {
        if (counts.value(key) < 1 || ids.contains(key) || key == kOther)
            continue;
        entries.append(CategoryEntry{key, title(key), u"gray"_s, u"tag"_s, next, false, true});
        next = nextAfter(next);
    }
    entries.append(CategoryEntry::catchAll());
    return assemble(std::move(entries), counts);
}

CategoryCatalog CategoryCatalog::assemble(QList<CategoryEntry> entries, QHash<QString, qint64> counts,
                                          std::optional<QSet<QString>> used)
{
    CategoryCatalog catalog;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!catalog.index.contains(entries.at(i).id))
            catalog.index.insert(entries.at(i).id, i);
    }
    if (used) {
        catalog.used = std::move(*used);
    } else {
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > 0)
                catalog.used.insert(it.key());
        }
    }
    catalog.entries = std::move(entries);
    catalog.counts = std::move(counts);
    return catalog;
}

QHash<QString, qint64> CategoryCatalog::countRawUses(const QJsonObject &data)
{
    QHash<QString, qint64> counts;
    for (const auto list : {"tasks"_L1, "events"_L1, "vuvodozu"_L1, "costs"_L1, "bundles"_L1}) {
        const std::optional<QJsonArray> items = RecordReferences::listOfObjects(data.value(list));
        if (!items)
            continue;
        for (const QJsonValue &item : *items) {
            const QJsonValue category = item.toObject().value(u"category"_s);
            if (category.isString() && !category.toString().trimmed().isEmpty())
                ++counts[category.toString()];
        }
    }
    return counts;
}

CategoryCatalog CategoryCatalog::current(const Store &store)
{
    const QJsonObject &tree = store.raw();
    return make(tree.value(u"settings"_s).toObject().value(u"categories"_s),
                countRawUses(tree.value(u"data"_s).toObject()));
}

QString CategoryCatalog::title(const QString &id)
{
    QString spaced = id;
    spaced.replace(u'_', u' ').replace(u'-', u' ');
    QStringList words = spaced.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return u"Other"_s;
    for (QString &word : words) {
        // A letter outside the basic plane is two code units.
        const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        word = word.left(first).toUpper() + word.mid(first);
    }
    return words.join(u' ');
}

// ---- Looking up ------------------------------------------------------------------

std::optional<CategoryEntry> CategoryCatalog::entry(const QString &id) const
{
    const auto found = index.constFind(id);
    if (found == index.cend())
        return std::nullopt;
    return entries.at(*found);
}

QString CategoryCatalog::name(const QString &id) const
{
    const auto found = entry(id);
    return found ? found->name : title(id);
}

QString CategoryCatalog::symbol(const QString &id) const
{
    const auto found = entry(id);
    return found ? found->symbol : u"tag"_s;
}

QString CategoryCatalog::color(const QString &id) const
{
    const auto found = entry(id);
    return found ? found->color : u"gray"_s;
}

QList<CategoryEntry> CategoryCatalog::visibleEntries() const
{
    QList<CategoryEntry> visible;
    for (const CategoryEntry &entry : entries) {
        if (!entry.hidden && entry.id != kOther)
            visible.append(entry);
    }
    return visible;
}

QStringList CategoryCatalog::visibleNames() const
{
    QStringList names;
    for (const CategoryEntry &entry : entries) {
        if (!entry.hidden && entry.id != kOther)
            names.append(blankAsOther(entry.id));
    }
    return names;
}

QStringList CategoryCatalog::visibleOrUsedNames() const
{
    QStringList names;
    for (const CategoryEntry &entry : entries) {
        if ((!entry.hidden && entry.id != kOther) || used.contains(entry.id))
            names.append(blankAsOther(entry.id));
    }
    return names;
}

QStringList CategoryCatalog::allNames() const
{
    QStringList names;
    for (const CategoryEntry &entry : entries)
        names.append(blankAsOther(entry.id));
    return names;
}

QString CategoryCatalog::validName(const QString &id) const
{
    const QStringList visible = visibleNames();
    if (visible.isEmpty() || visible.contains(id))
        return id;
    return visible.first();
}

QString newCategoryID(const QString &name, const QSet<QString> &taken)
{
    // Compatibility decomposition folds width and splits accents off their letters.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD).toCaseFolded().toLower();
    QStringList runs;
    QString run;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            run.append(c);
            continue;
        }
        if (!run.isEmpty())
            runs.append(std::exchange(run, QString()));
    }
    if (!run.isEmpty())
        runs.append(run);

    QString id = runs.join(u'-').left(32);
    while (id.endsWith(u'-'))
        id.chop(1);
    if (id.isEmpty() || id == kOther)
        id = u"category"_s;
    if (!taken.contains(id))
        return id;
    for (int suffix = 2;; ++suffix) {
        const QString candidate = id + u'-' + QString::number(suffix);
        if (!taken.contains(candidate))
            return candidate;
    }
}

// ---- The live copy ---------------------------------------------------------------

CategoryLive::CategoryLive()
    : m_stored(CategoryCatalog::make(QJsonValue(), {}))
{
}

CategoryLive &CategoryLive::shared()
{
    static CategoryLive *live = new CategoryLive;
    return *live;
}

CategoryCatalog CategoryLive::snapshot() const
{
    QMutexLocker locker(&m_lock);
    return m_stored;
}

void CategoryLive::refresh(const CategoryCatalog &catalog)
{
    CategoryCatalog candidate = CategoryCatalog::assemble(catalog.entries, {}, catalog.used);
    {
        QMutexLocker locker(&m_lock);
        if (candidate == m_stored)
            return;
        m_stored = std::move(candidate);
    }
    Q_EMIT changed();
}

} // namespace vuvodozu
