#include "store/FinderColours.h"

#include "store/RecordReferences.h"
#include "store/StoredDate.h"
#include "store/UndoSentences.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

struct NamedColour
{
    const char16_t *key;
    const char16_t *name;
};

const QStringList &finderNames()
{
    static const QStringList names{u"red"_s, u"orange"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"purple"_s, u"gray"_s};
    return names;
}

constexpr NamedColour kAliases[] = {
    {u"pink", u"red"},     {u"mint", u"green"},       {u"teal", u"blue"},      {u"cyan", u"blue"},
    {u"indigo", u"purple"}, {u"brown", u"orange"},    {u"magenta", u"purple"}, {u"grey", u"gray"},
    {u"graphite", u"gray"},
};

// The old palettes, searched in this order; the same hex may carry another
// name in a later one, and the first wins.
constexpr NamedColour kOldPalettes[] = {
    {u"#b4ada0", u"brown"},  {u"#717c89", u"gray"},   {u"#5d636c", u"gray"},   {u"#2249a0", u"blue"},
    {u"#408165", u"green"},  {u"#ce9451", u"orange"}, {u"#3a90a0", u"teal"},   {u"#67539d", u"indigo"},
    {u"#bbcde7", u"cyan"},   {u"#3399ff", u"blue"},

    {u"#2f8f8a", u"teal"},   {u"#c98a2b", u"orange"}, {u"#2e7d4f", u"green"},  {u"#3b51b5", u"indigo"},
    {u"#6b4fbf", u"purple"}, {u"#8e44d6", u"pink"},   {u"#3a90a0", u"cyan"},   {u"#ce9451", u"brown"},
    {u"#408165", u"mint"},   {u"#2249a0", u"blue"},   {u"#67539d", u"indigo"}, {u"#717c89", u"gray"},
    {u"#8a8f98", u"gray"},

    {u"#3a6de0", u"blue"},   {u"#16785a", u"green"},  {u"#b26a16", u"orange"}, {u"#b23a48", u"red"},
    {u"#6b4fbb", u"purple"}, {u"#0e7490", u"teal"},   {u"#8a5a2b", u"brown"},  {u"#4a4a52", u"gray"},
};

struct Hue
{
    const char16_t *name;
    double degrees;
};
constexpr Hue kHues[] = {{u"red", 3},    {u"orange", 33}, {u"yellow", 50},
                         {u"green", 135}, {u"blue", 211},  {u"purple", 285}};

std::optional<QString> lookUp(QStringView key, const auto &table)
{
    for (const NamedColour &row : table) {
        if (key == QStringView(row.key))
            return QString::fromUtf16(row.name);
    }
    return std::nullopt;
}

// A Finder name gives itself, an alias its target.
std::optional<QString> byName(const QString &name)
{
    if (finderNames().contains(name))
        return name;
    return lookUp(name, kAliases);
}

QString nearestByHue(const ColourComponents &c)
{
    const double largest = std::max({c.red, c.green, c.blue});
    const double smallest = std::min({c.red, c.green, c.blue});
    const double spread = largest - smallest;
    if (largest < 0.12 || spread < 0.08 || spread < 0.2 * largest)
        return u"gray"_s;
    double hue = 0;
    if (largest == c.red)
        hue = 60 * std::fmod((c.green - c.blue) / spread, 6.0);
    else if (largest == c.green)
        hue = 60 * ((c.blue - c.red) / spread + 2);
    else
        hue = 60 * ((c.red - c.green) / spread + 4);
    if (hue < 0)
        hue += 360;
    const Hue *best = nullptr;
    double bestDistance = 0;
    for (const Hue &candidate : kHues) {
        const double around = std::abs(hue - candidate.degrees);
        const double distance = std::min(around, 360 - around);
        if (!best || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    return QString::fromUtf16(best->name);
}

} // namespace

std::optional<ColourComponents> colourComponents(QStringView colour)
{
    QStringView digits = colour;
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6)
        return std::nullopt;
    double parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint value = digits.mid(i * 2, 2).toUInt(&ok, 16);
        // toUInt accepts a sign or spaces; a colour has exactly two hex digits.
        for (const QChar c : digits.mid(i * 2, 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 127)
                ok = false;
        }
        if (!ok)
            return std::nullopt;
        parts[i] = value / 255.0;
    }
    return ColourComponents{parts[0], parts[1], parts[2]};
}

std::optional<QString> finderColor(const std::optional<QString> &colour)
{
    if (!colour)
        return std::nullopt;
    const QString text = colour->trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    if (auto name = byName(text))
        return name;
    const auto components = colourComponents(text);
    if (!components)
        return std::nullopt;
    const QString hex = text.startsWith(u'#') ? text : u'#' + text;
    if (const auto old = lookUp(hex, kOldPalettes))
        return byName(*old);
    return nearestByHue(*components);
}

namespace {

const QString kFolders = u"vuvodozu"_s;
constexpr qsizetype kMigrationUndoLimit = 512000;

struct CategoryDefault
{
    const char16_t *id;
    const char16_t *earlier;
    const char16_t *now;
};
constexpr CategoryDefault kCategoryDefaults[] = {
    {u"housing", u"teal", u"blue"},     {u"authorities", u"orange", u"orange"}, {u"finance", u"green", u"green"},
    {u"education", u"indigo", u"yellow"}, {u"logistics", u"purple", u"red"},   {u"personal", u"pink", u"purple"},
};

const QStringList &earlierPalette()
{
    static const QStringList names{u"blue"_s,   u"cyan"_s, u"teal"_s,   u"mint"_s,   u"green"_s,  u"yellow"_s, u"orange"_s,
                                   u"red"_s,    u"pink"_s, u"purple"_s, u"indigo"_s, u"brown"_s, u"gray"_s};
    return names;
}

const CategoryDefault *categoryDefault(const QString &id)
{
    for (const CategoryDefault &row : kCategoryDefaults) {
        if (id == QStringView(row.id))
            return &row;
    }
    return nullptr;
}

std::optional<QString> textValue(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A built-in category still in its earlier default colour takes the
// catalogue's colour now, which is not always the nearest Finder colour.
std::optional<QString> categoryColour(const QJsonObject &category)
{
    const auto id = textValue(category.value(u"id"_s));
    const auto colour = textValue(category.value(u"color"_s));
    const CategoryDefault *row = id ? categoryDefault(*id) : nullptr;
    if (row && colour) {
        QString normal = colour->trimmed().toLower();
        if (normal == u"grey")
            normal = u"gray"_s;
        if (normal.isEmpty() || !earlierPalette().contains(normal) || normal != QStringView(row->earlier))
            return std::nullopt;
        const QString now = QString::fromUtf16(row->now);
        return now != *colour ? std::optional(now) : std::nullopt;
    }
    return finderColourIfChanged(category.value(u"color"_s));
}

QJsonObject settingsSnapshot(const QJsonObject &settings)
{
    QJsonObject snapshot;
    for (const QString &key : finderColourSettingKeys())
        snapshot.insert(key, settings.contains(key) ? settings.value(key) : QJsonValue(QJsonValue::Null));
    return snapshot;
}

QJsonValue orNull(const QJsonValue &value)
{
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

bool isMarked(const QJsonObject &settings)
{
    const QJsonValue migrated = settings.value(u"finderColours"_s).toObject().value(u"migrated"_s);
    if (!migrated.isDouble())
        return false;
    const double number = migrated.toDouble();
    return std::trunc(number) == number && number > 0;
}

QString migrationSummary(qint64 total)
{
    if (total == 1)
        return u"A colour became one of the Finder colours"_s;
    return QString::number(total) + u" colours became Finder colours"_s;
}

QString overwriteSentence(const char *what, bool redo)
{
    return QString::fromUtf8(what) + (redo ? u"Redoing"_s : u"Undoing"_s) + u" would overwrite that."_s;
}

// The first folder of the record that the edit gate keeps the user from changing.
std::optional<QString> lockedFolderRefusal(const Store &store, const QJsonObject &record)
{
    const QJsonObject data = store.data();
    for (const QJsonValue &change : record.value(kFolders).toArray()) {
        const auto id = textValue(change.toObject().value(u"id"_s));
        if (!id || !Store::rawRecord(kFolders, *id, data))
            continue;
        if (auto refusal = store.editRefusal(id))
            return refusal;
    }
    return std::nullopt;
}

QSet<QString> lockedFolders(const Store &store)
{
    QSet<QString> locked;
    for (const QJsonValue &folder : store.data().value(kFolders).toArray()) {
        const auto id = textValue(folder.toObject().value(u"id"_s));
        if (id && store.editRefusal(id))
            locked.insert(*id);
    }
    return locked;
}

} // namespace

const QStringList &finderColourSettingKeys()
{
    static const QStringList keys{u"categories"_s, u"vantrel"_s, u"allFolders"_s, u"statistics"_s};
    return keys;
}

std::optional<QString> finderColourIfChanged(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isString())
        return std::nullopt;
    const QString text = value->toString();
    const auto colour = finderColor(text);
    return colour && *colour != text ? colour : std::nullopt;
}

std::optional<QString> finderPlateColour(const std::optional<QString> &colour)
{
    const auto finder = finderColor(colour);
    if (!finder)
        return std::nullopt;
    if (*finder != u"gray")
        return finder;
    const auto parts = colourComponents(colour->trimmed());
    if (!parts)
        return u"graphite"_s;
    const double luminance = 0.2126 * parts->red + 0.7152 * parts->green + 0.0722 * parts->blue;
    if (luminance > 0.7)
        return u"white"_s;
    if (luminance < 0.08)
        return u"black"_s;
    return u"graphite"_s;
}

qint64 migrateTintsInTree(QJsonValue &value)
{
    qint64 count = 0;
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QJsonValue child = it.value();
            if (it.key() == u"tint") {
                if (const auto colour = finderColourIfChanged(child)) {
                    it.value() = *colour;
                    ++count;
                    continue;
                }
            }
            if (child.isObject() || child.isArray()) {
                if (const qint64 inner = migrateTintsInTree(child)) {
                    it.value() = child;
                    count += inner;
                }
            }
        }
        if (count > 0)
            value = object;
        return count;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue child = array.at(i);
            if (const qint64 inner = migrateTintsInTree(child)) {
                array.replace(i, child);
                count += inner;
            }
        }
        if (count > 0)
            value = array;
    }
    return count;
}

std::pair<QJsonArray, FinderColourCounts> migrateFinderColours(QJsonObject &data, QJsonObject &settings,
                                                               const QSet<QString> &lockedFolders)
{
    QJsonArray tintChanges;
    FinderColourCounts counts;

    if (const auto found = RecordReferences::listOfObjects(data.value(kFolders))) {
        QJsonArray folders = *found;
        for (qsizetype i = 0; i < folders.size(); ++i) {
            QJsonObject folder = folders.at(i).toObject();
            const auto id = textValue(folder.value(u"id"_s));
            const QJsonValue tint = folder.value(u"tint"_s);
            if (!id || lockedFolders.contains(*id))
                continue;
            const auto colour = finderColourIfChanged(tint);
            if (!colour)
                continue;
            folder.insert(u"tint"_s, *colour);
            folders.replace(i, folder);
            tintChanges.append(QJsonObject{{u"id"_s, *id}, {u"before"_s, tint}, {u"after"_s, *colour}});
            ++counts.vuvodozu;
        }
        if (counts.vuvodozu > 0)
            data.insert(kFolders, folders);
    }

    if (const auto found = RecordReferences::listOfObjects(settings.value(u"categories"_s))) {
        QJsonArray categories = *found;
        for (qsizetype i = 0; i < categories.size(); ++i) {
            QJsonObject category = categories.at(i).toObject();
            const auto colour = categoryColour(category);
            if (!colour)
                continue;
            category.insert(u"color"_s, *colour);
            categories.replace(i, category);
            ++counts.categories;
        }
        if (counts.categories > 0)
            settings.insert(u"categories"_s, categories);
    }

    if (settings.value(u"vantrel"_s).isObject()) {
        QJsonObject vantrel = settings.value(u"vantrel"_s).toObject();
        if (vantrel.value(u"toolStyle"_s).isObject()) {
            QJsonObject toolStyle = vantrel.value(u"toolStyle"_s).toObject();
            for (auto it = toolStyle.begin(); it != toolStyle.end(); ++it) {
                if (!it.value().isObject())
                    continue;
                QJsonObject style = it.value().toObject();
                const auto colour = finderColourIfChanged(style.value(u"color"_s));
                if (!colour)
                    continue;
                style.insert(u"color"_s, *colour);
                it.value() = style;
                ++counts.tools;
            }
            if (counts.tools > 0)
                vantrel.insert(u"toolStyle"_s, toolStyle);
        }
        const auto plateColor = textValue(vantrel.value(u"plateColor"_s));
        if (const auto plate = plateColor ? finderPlateColour(plateColor) : std::nullopt) {
            vantrel.insert(u"plate"_s, *plate);
            vantrel.remove(u"plateColor"_s);
            counts.plate = true;
        } else if (vantrel.value(u"plate"_s) == QJsonValue(u"sand"_s)) {
            vantrel.insert(u"plate"_s, u"white"_s);
            counts.plate = true;
        }
        if (counts.plate || counts.tools > 0)
            settings.insert(u"vantrel"_s, vantrel);
    }

    if (settings.value(u"allFolders"_s).isObject()) {
        QJsonObject allFolders = settings.value(u"allFolders"_s).toObject();
        if (const auto colour = finderColourIfChanged(allFolders.value(u"color"_s))) {
            allFolders.insert(u"color"_s, *colour);
            settings.insert(u"allFolders"_s, allFolders);
            counts.allFolders = true;
        }
    }

    if (settings.contains(u"statistics"_s)) {
        QJsonValue statistics = settings.value(u"statistics"_s);
        counts.statistics = migrateTintsInTree(statistics);
        if (counts.statistics > 0)
            settings.insert(u"statistics"_s, statistics);
    }
    return {tintChanges, counts};
}

bool finderColoursMigrated(const Store &store)
{
    return isMarked(store.settings());
}

std::optional<FinderColourCounts> migrateToFinderColours(Store &store, bool makeBackup, const QDateTime &now,
                                                         const FinderBackupWriter &backup)
{
    if (!store.hasState() || finderColoursMigrated(store))
        return std::nullopt;
    // Shared folders the user may only view keep their tints.
    const QSet<QString> locked = lockedFolders(store);
    QJsonObject dryData = store.data();
    QJsonObject drySettings = store.settings();
    const qint64 total = migrateFinderColours(dryData, drySettings, locked).second.total();
    if (total >= 1 && makeBackup && (!backup || !backup(u"finder-colours"_s, now)))
        return std::nullopt;

    const QString stamp = storedDateTimeText(now);
    auto result = std::make_shared<std::optional<FinderColourCounts>>();
    store.change([&store, stamp, locked, result](QJsonObject &tree) {
        result->reset();
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        if (isMarked(settings))
            return;
        const QJsonObject before = settingsSnapshot(settings);
        const auto [tints, counts] = migrateFinderColours(data, settings, locked);
        settings.insert(u"finderColours"_s, QJsonObject{{u"migrated"_s, 1}, {u"at"_s, stamp}});
        if (counts.total() >= 1) {
            const QJsonObject undo{{u"how"_s, u"finderColours"_s},
                                   {kFolders, tints},
                                   {u"before"_s, before},
                                   {u"after"_s, settingsSnapshot(settings)}};
            store.makeAuditEntry(migrationSummary(counts.total()),
                                 u"Vuvodozu now uses only the Finder tag colours: red, orange, yellow, green, blue, "
                                 u"purple and gray. Space, category, toolbar and widget colours moved to the nearest one."_s,
                                 std::nullopt, QString(), undo, kMigrationUndoLimit, false, data);
            *result = counts;
        }
        tree.insert(u"settings"_s, settings);
        tree.insert(u"data"_s, data);
    });
    return *result;
}

std::optional<QString> finderColourConflict(const QJsonObject &record, bool redo, const QJsonObject &settings,
                                            const QJsonObject &data)
{
    if (record.value(u"how"_s) != QJsonValue(u"finderColours"_s) || !record.value(u"before"_s).isObject()
        || !record.value(u"after"_s).isObject())
        return UndoSentences::nothingRecorded;
    const QJsonObject expected = record.value(redo ? u"before"_s : u"after"_s).toObject();
    for (const QString &key : finderColourSettingKeys()) {
        if (orNull(settings.value(key)) != orNull(expected.value(key)))
            return overwriteSentence("Those colours were changed again since. ", redo);
    }
    const QJsonArray folders = data.value(kFolders).toArray();
    for (const QJsonValue &value : record.value(kFolders).toArray()) {
        const QJsonObject change = value.toObject();
        const auto id = textValue(change.value(u"id"_s));
        if (!id)
            continue;
        const qsizetype index = RecordReferences::indexOfId(folders, *id);
        if (index < 0)
            continue;
        const QJsonValue tint = folders.at(index).toObject().value(u"tint"_s);
        if (orNull(tint) != orNull(change.value(redo ? u"before"_s : u"after"_s)))
            return overwriteSentence("A Space colour was changed again since. ", redo);
    }
    return std::nullopt;
}

void applyFinderColourRecord(const QJsonObject &record, bool redo, QJsonObject &settings, QJsonObject &data)
{
    const QJsonObject side = record.value(redo ? u"after"_s : u"before"_s).toObject();
    for (const QString &key : finderColourSettingKeys()) {
        const QJsonValue value = side.value(key);
        if (value.isUndefined() || value.isNull())
            settings.remove(key);
        else
            settings.insert(key, value);
    }
    if (!data.value(kFolders).isArray())
        return;
    QJsonArray folders = data.value(kFolders).toArray();
    for (const QJsonValue &value : record.value(kFolders).toArray()) {
        const QJsonObject change = value.toObject();
        const auto id = textValue(change.value(u"id"_s));
        if (!id)
            continue;
        const qsizetype index = RecordReferences::indexOfId(folders, *id);
        if (index < 0)
            continue;
        QJsonObject folder = folders.at(index).toObject();
        const QJsonValue tint = change.value(redo ? u"after"_s : u"before"_s);
        if (tint.isUndefined() || tint.isNull())
            folder.remove(u"tint"_s);
        else
            folder.insert(u"tint"_s, tint);
        folders.replace(index, folder);
    }
    data.insert(kFolders, folders);
}

std::optional<Store::UndoDecision> finderColourUndoRefusal(const Store &store, const QJsonObject &entry)
{
    if (entry.contains(u"undoneAt"_s))
        return Store::UndoDecision::refused(UndoSentences::alreadyUndone);
    if (!entry.value(u"undo"_s).isObject())
        return std::nullopt;
    if (auto conflict = finderColourConflict(entry.value(u"undo"_s).toObject(), false, store.settings(), store.data()))
        return Store::UndoDecision::refused(*conflict);
    return Store::UndoDecision::canUndo();
}

std::optional<QString> undoFinderColours(Store &store, const QString &entryId)
{
    if (const auto entry = RecordReferences::objectWithId(store.auditEntries(), entryId)) {
        if (auto refusal = lockedFolderRefusal(store, entry->value(u"undo"_s).toObject()))
            return refusal;
    }
    auto result = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, entryId, result](QJsonObject &tree) {
        *result = UndoSentences::entryGone;
        QJsonObject data = tree.value(u"data"_s).toObject();
        const auto entry = RecordReferences::objectWithId(data.value(u"audit"_s).toArray(), entryId);
        if (!entry || !entry->value(u"undo"_s).isObject())
            return;
        const QJsonObject record = entry->value(u"undo"_s).toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        if ((*result = finderColourConflict(record, false, settings, data)))
            return;
        applyFinderColourRecord(record, false, settings, data);
        tree.insert(u"settings"_s, settings);
        // Undid entries of this kind carry no target.
        QJsonObject untargeted = *entry;
        untargeted.remove(u"target"_s);
        store.recordPutBack(entryId, untargeted, data);
        tree.insert(u"data"_s, data);
    });
    if (*result)
        return *result;
    if (!kept)
        return store.problem().value_or(UndoSentences::nothingRecorded);
    return std::nullopt;
}

std::optional<QString> redoFinderColours(Store &store, const QString &summary, const std::optional<EntryTarget> &target,
                                         const QJsonObject &record)
{
    if (auto refusal = lockedFolderRefusal(store, record))
        return refusal;
    auto result = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, summary, target, record, result](QJsonObject &tree) {
        *result = UndoSentences::nothingToRedo;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        if ((*result = finderColourConflict(record, true, settings, data)))
            return;
        applyFinderColourRecord(record, true, settings, data);
        tree.insert(u"settings"_s, settings);
        store.makeAuditEntry(u"Redid: "_s + summary, std::nullopt,
                             target ? std::optional(target->kind) : std::nullopt, target ? target->id : QString(),
                             record, kMigrationUndoLimit, false, data);
        tree.insert(u"data"_s, data);
    });
    if (*result)
        return *result;
    if (!kept)
        return store.problem().value_or(UndoSentences::nothingToRedo);
    return std::nullopt;
}

void installFinderColoursUndo(Store &store)
{
    auto &handlers = store.undoHandlers();
    handlers.checkByHow.insert(u"finderColours"_s, [](const Store &owner, const QJsonObject &entry) {
        return finderColourUndoRefusal(owner, entry);
    });
    handlers.undoByHow.insert(u"finderColours"_s, [](Store &owner, const QJsonObject &entry) {
        return std::optional(Store::UndoPutBack{undoFinderColours(owner, entry.value(u"id"_s).toString())});
    });
    handlers.redoByHow.insert(u"finderColours"_s,
                              [](Store &owner, const QString &summary, const std::optional<EntryTarget> &target,
                                 const QJsonObject &payload) {
                                  return std::optional(
                                      Store::UndoPutBack{redoFinderColours(owner, summary, target, payload)});
                              });
}

} // namespace vuvodozu
