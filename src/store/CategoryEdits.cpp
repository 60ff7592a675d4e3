#include "store/CategoryEdits.h"

#include "model/Category.h"
#include "store/EditLog.h"
#include "store/RecordReferences.h"
#include "store/UndoSentences.h"

#include <QJsonValue>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kOther = u"other"_s;
const QString kCategories = u"categories"_s;
const QString kItemLists[] = {u"tasks"_s, u"events"_s, u"vuvodozu"_s, u"costs"_s, u"bundles"_s};
const QStringList kPalette{u"red"_s, u"orange"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"purple"_s, u"gray"_s};

constexpr qsizetype kListEditLimit = 65'536;
constexpr qsizetype kDeleteLimit = 512'000;
constexpr qsizetype kRedoLimit = 512'000;
constexpr qsizetype kMarfoldLimit = 32'768;

QString sentenceFor(bool redo, const QString &what)
{
    return what + (redo ? u" Redoing would overwrite that."_s : u" Undoing would overwrite that."_s);
}

QJsonValue storedOrNull(const QJsonObject &object, const QString &key)
{
    return object.contains(key) ? object.value(key) : QJsonValue(QJsonValue::Null);
}

QJsonArray entriesJson(const QList<CategoryEntry> &entries)
{
    QJsonArray array;
    for (const CategoryEntry &entry : entries)
        array.append(entry.toJson());
    return array;
}

// Case and accents folded without a locale, for comparing names.
QString foldedName(const QString &name)
{
    QString stripped;
    for (const QChar c : name.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    return stripped.toCaseFolded();
}

QString displayName(const CategoryCatalog &catalog, const QString &id)
{
    const auto entry = catalog.entry(id);
    return entry ? entry->name : CategoryCatalog::title(id);
}

void refreshLive(const Store &store)
{
    CategoryLive::shared().refresh(CategoryCatalog::current(store));
}

// ---- The common edit ------------------------------------------------------------

// Moves the items and answers the records of the moves, or the edit gate's
// refusal for the first item that may not change.
using ItemChange = std::function<std::expected<QJsonArray, QString>(QJsonObject &data)>;
using ListChange = std::function<bool(QList<CategoryEntry> &list)>;

struct CategoryEdit
{
    QString summary;
    std::optional<QString> target;
    qsizetype limit = kListEditLimit;
    ListChange listChange;
    ItemChange itemChange; // delete only
};

struct EditResult
{
    bool changed = false;
    qsizetype moved = 0;
    std::optional<QString> refusal;
};

EditResult applyCategoryEdit(Store &store, const CategoryEdit &edit)
{
    auto result = std::make_shared<EditResult>();
    const bool kept = store.tryChange([&store, edit, result](QJsonObject &tree) {
        *result = EditResult{};
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        const QJsonValue before = storedOrNull(settings, kCategories);

        QList<CategoryEntry> working = categoryWorkingList(settings, data);
        const QList<CategoryEntry> starting = working;
        if (!edit.listChange(working))
            return;

        QJsonArray moved;
        if (edit.itemChange) {
            auto items = edit.itemChange(data);
            if (!items) {
                result->refusal = items.error();
                return;
            }
            moved = *items;
        }
        if (working == starting && moved.isEmpty())
            return;

        const QJsonArray after = entriesJson(working);
        settings.insert(kCategories, after);
        QJsonObject undo{{u"how"_s, kCategories}, {u"before"_s, before}, {u"after"_s, after}};
        if (!moved.isEmpty())
            undo.insert(u"items"_s, moved);
        store.makeAuditEntry(edit.summary, std::nullopt,
                             edit.target ? std::optional(u"category"_s) : std::nullopt, edit.target.value_or(QString()),
                             undo, edit.limit, true, data);
        tree.insert(u"settings"_s, settings);
        tree.insert(u"data"_s, data);
        result->changed = true;
        result->moved = moved.size();
    });
    if (!kept)
        result->changed = false;
    if (result->changed)
        refreshLive(store);
    return *result;
}

// Every item of the five lists on the deleted category goes to the target.
std::expected<QJsonArray, QString> recategoriseItems(const Store &store, QJsonObject &data, const QString &deleted,
                                                     const QString &target)
{
    QJsonArray records;
    for (const QString &list : kItemLists) {
        const auto items = RecordReferences::listOfObjects(data.value(list));
        if (!items)
            continue;
        QJsonArray changed = *items;
        bool touched = false;
        for (qsizetype i = 0; i < changed.size(); ++i) {
            QJsonObject item = changed.at(i).toObject();
            const QJsonValue id = item.value(u"id"_s);
            if (item.value(u"category"_s) != QJsonValue(deleted) || !id.isString())
                continue;
            if (auto refusal = recordEditRefusal(store, data, list, item))
                return std::unexpected(*refusal);
            item.insert(u"category"_s, target);
            changed.replace(i, item);
            touched = true;
            records.append(QJsonObject{{u"list"_s, list}, {u"id"_s, id}, {u"before"_s, deleted}, {u"after"_s, target}});
        }
        if (touched)
            data.insert(list, changed);
    }
    return records;
}

// ---- Undo records -------------------------------------------------------------------

struct MovedItem
{
    QString list;
    QString id;
    QJsonValue before;
    QJsonValue after;
};

QList<MovedItem> movedItems(const QJsonObject &record)
{
    QList<MovedItem> items;
    for (const QJsonValue &value : record.value(u"items"_s).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue list = object.value(u"list"_s);
        const QJsonValue id = object.value(u"id"_s);
        if (!list.isString() || !id.isString())
            continue;
        items.append({list.toString(), id.toString(), object.value(u"before"_s), object.value(u"after"_s)});
    }
    return items;
}

// Where a moved item lies now: its list and its index; nothing when gone.
std::optional<std::pair<QJsonArray, qsizetype>> locate(const QJsonObject &data, const MovedItem &item)
{
    const auto list = RecordReferences::listOfObjects(data.value(item.list));
    if (!list)
        return std::nullopt;
    const qsizetype index = RecordReferences::indexOfId(*list, item.id);
    if (index < 0)
        return std::nullopt;
    return std::pair{*list, index};
}

// Items that a put-back would change and that lie in a folder the user may
// only view block it.
std::optional<QString> movedItemsGate(const Store &store, const QJsonObject &record, const QJsonObject &data)
{
    for (const MovedItem &item : movedItems(record)) {
        if (const auto found = locate(data, item)) {
            const QJsonObject object = found->first.at(found->second).toObject();
            if (auto refusal = recordEditRefusal(store, data, item.list, object))
                return refusal;
        }
    }
    return std::nullopt;
}

} // namespace

// ---- Edits of the list ------------------------------------------------------------

QList<CategoryEntry> categoryWorkingList(const QJsonObject &settings, const QJsonObject &data)
{
    const CategoryCatalog catalog =
        CategoryCatalog::make(settings.value(kCategories), CategoryCatalog::countRawUses(data));
    QList<CategoryEntry> list;
    for (CategoryEntry entry : catalog.entries) {
        if (entry.id == kOther)
            continue;
        entry.found = false;
        list.append(entry);
    }
    return list;
}

std::optional<QString> addCategory(Store &store, const QString &name, const std::optional<QString> &colour,
                                   const std::optional<QString> &symbol)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    const CategoryCatalog catalog = CategoryCatalog::current(store);
    const QList<CategoryEntry> visible = catalog.visibleEntries();
    const QString folded = foldedName(trimmed);
    for (const CategoryEntry &entry : visible) {
        if (foldedName(entry.name) == folded)
            return entry.id;
    }

    QSet<QString> taken;
    for (const CategoryEntry &entry : catalog.entries)
        taken.insert(entry.id);
    const QString id = newCategoryID(trimmed, taken);

    QString colourText = DataColor::hexFor(colour).value_or(QString());
    if (colourText.isEmpty()) {
        QSet<QString> inUse;
        for (const CategoryEntry &entry : visible)
            inUse.insert(entry.color.toUpper());
        const auto free = std::find_if(kPalette.begin(), kPalette.end(),
                                       [&inUse](const QString &c) { return !inUse.contains(c.toUpper()); });
        colourText = free != kPalette.end() ? *free : kPalette.at(visible.size() % kPalette.size());
    }
    const QString symbolText = symbol && !symbol->isEmpty() ? *symbol : u"tag"_s;

    CategoryEdit edit;
    edit.summary = u"Added category: "_s + trimmed;
    edit.target = id;
    edit.listChange = [id, trimmed, colourText, symbolText](QList<CategoryEntry> &list) {
        if (std::any_of(list.begin(), list.end(), [&id](const CategoryEntry &e) { return e.id == id; }))
            return false;
        qint64 order = 0;
        if (!list.isEmpty()) {
            const qint64 highest =
                std::max_element(list.begin(), list.end(), [](const CategoryEntry &a, const CategoryEntry &b) {
                    return a.order < b.order;
                })->order;
            order = highest == std::numeric_limits<qint64>::max() ? highest : highest + 1;
        }
        list.append(CategoryEntry{id, trimmed, colourText, symbolText, order});
        return true;
    };
    if (!applyCategoryEdit(store, edit).changed)
        return std::nullopt;
    return id;
}

namespace {

// One field of one entry: false when there is no such entry or it already
// holds the value.
bool setEntryField(QList<CategoryEntry> &list, const QString &id, QString CategoryEntry::*field, const QString &value)
{
    const auto found = std::find_if(list.begin(), list.end(), [&id](const CategoryEntry &e) { return e.id == id; });
    if (found == list.end() || (*found).*field == value)
        return false;
    (*found).*field = value;
    return true;
}

CategoryEdit fieldEdit(QString summary, const QString &id, QString CategoryEntry::*field, const QString &value)
{
    CategoryEdit edit;
    edit.summary = std::move(summary);
    edit.target = id;
    edit.listChange = [id, field, value](QList<CategoryEntry> &list) { return setEntryField(list, id, field, value); };
    return edit;
}

} // namespace

bool renameCategory(Store &store, const QString &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString old = displayName(CategoryCatalog::current(store), id);
    return applyCategoryEdit(store, fieldEdit(u"Renamed category: "_s + old + u" → "_s + trimmed, id,
                                              &CategoryEntry::name, trimmed))
        .changed;
}

bool recolorCategory(Store &store, const QString &id, const QString &colour)
{
    const QString normalized = DataColor::hexFor(colour).value_or(QString());
    if (normalized.isEmpty())
        return false;
    const QString name = displayName(CategoryCatalog::current(store), id);
    return applyCategoryEdit(store, fieldEdit(u"Recoloured category: "_s + name, id, &CategoryEntry::color, normalized))
        .changed;
}

bool setCategorySymbol(Store &store, const QString &id, const QString &symbol)
{
    if (symbol.isEmpty())
        return false;
    const QString name = displayName(CategoryCatalog::current(store), id);
    return applyCategoryEdit(store,
                             fieldEdit(u"Changed symbol of category: "_s + name, id, &CategoryEntry::symbol, symbol))
        .changed;
}

bool reorderCategories(Store &store, const QStringList &ids)
{
    CategoryEdit edit;
    edit.summary = u"Reordered categories"_s;
    edit.listChange = [ids](QList<CategoryEntry> &list) {
        QList<CategoryEntry> ordered;
        QSet<QString> taken;
        for (const QString &id : ids) {
            if (taken.contains(id))
                continue;
            const auto found =
                std::find_if(list.begin(), list.end(), [&id](const CategoryEntry &e) { return e.id == id; });
            if (found == list.end())
                continue;
            taken.insert(id);
            ordered.append(*found);
        }
        for (const CategoryEntry &entry : std::as_const(list)) {
            if (!taken.contains(entry.id))
                ordered.append(entry);
        }
        for (qsizetype i = 0; i < ordered.size(); ++i)
            ordered[i].order = i;
        if (ordered == list)
            return false;
        list = ordered;
        return true;
    };
    return applyCategoryEdit(store, edit).changed;
}

bool moveCategories(Store &store, const QList<qsizetype> &offsets, qsizetype destination)
{
    const QStringList visible = CategoryCatalog::current(store).visibleNames();
    QList<qsizetype> picked;
    for (const qsizetype offset : offsets) {
        if (offset >= 0 && offset < visible.size() && !picked.contains(offset))
            picked.append(offset);
    }
    if (picked.isEmpty())
        return false;
    std::sort(picked.begin(), picked.end());

    const qsizetype target = std::clamp<qsizetype>(destination, 0, visible.size());
    QStringList moved;
    QStringList rest;
    qsizetype insertAt = 0;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (picked.contains(i)) {
            moved.append(visible.at(i));
            continue;
        }
        if (i < target)
            ++insertAt;
        rest.append(visible.at(i));
    }
    QStringList ids = rest.mid(0, insertAt);
    ids += moved;
    ids += rest.mid(insertAt);
    return reorderCategories(store, ids);
}

std::expected<std::optional<qsizetype>, QString> deleteCategory(Store &store, const QString &id, const QString &target)
{
    if (target == id || id == kOther)
        return std::nullopt;
    const QString into = target.trimmed().isEmpty() ? kOther : target;
    const CategoryCatalog catalog = CategoryCatalog::current(store);
    if (!catalog.visibleNames().contains(into))
        return std::nullopt;

    CategoryEdit edit;
    edit.summary = u"Deleted category: "_s + displayName(catalog, id) + u" → "_s + displayName(catalog, into);
    edit.target = id;
    edit.limit = kDeleteLimit;
    edit.listChange = [id](QList<CategoryEntry> &list) {
        for (CategoryEntry &entry : list) {
            if (entry.id == id)
                entry.hidden = true;
        }
        return true;
    };
    const Store *owner = &store;
    edit.itemChange = [owner, id, into](QJsonObject &data) { return recategoriseItems(*owner, data, id, into); };

    const EditResult result = applyCategoryEdit(store, edit);
    if (result.refusal)
        return std::unexpected(*result.refusal);
    if (!result.changed)
        return std::nullopt;
    return result.moved;
}

std::expected<bool, QString> setMarfoldCategory(Store &store, const QString &marfoldId, const QString &category)
{
    const QString wanted = category == kOther ? CategoryCatalog::current(store).validName(kPersonalCategory) : category;
    if (auto refusal = store.editRefusal(marfoldId))
        return std::unexpected(*refusal);

    auto changed = std::make_shared<bool>(false);
    const bool kept = store.tryChange([&store, marfoldId, wanted, changed](QJsonObject &tree) {
        *changed = false;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        const auto folders = data.value(u"vuvodozu"_s);
        if (!folders.isArray())
            return;
        QJsonArray list = folders.toArray();
        const qsizetype index = RecordReferences::indexOfId(list, marfoldId);
        if (index < 0)
            return;
        QJsonObject folder = list.at(index).toObject();
        if (folder.value(u"category"_s) == QJsonValue(wanted))
            return;
        const QJsonValue old = storedOrNull(folder, u"category"_s);
        folder.insert(u"category"_s, wanted);
        list.replace(index, folder);
        data.insert(u"vuvodozu"_s, list);

        const QJsonValue nameValue = folder.value(u"name"_s);
        const QString name =
            nameValue.isString() && !nameValue.toString().isEmpty() ? nameValue.toString() : u"Folder"_s;
        const CategoryCatalog catalog = CategoryCatalog::make(
            tree.value(u"settings"_s).toObject().value(kCategories), CategoryCatalog::countRawUses(data));
        const QString shown = catalog.name(wanted.trimmed().isEmpty() ? kOther : wanted);
        const QJsonObject undo{{u"how"_s, u"field"_s},
                               {u"list"_s, u"vuvodozu"_s},
                               {u"id"_s, marfoldId},
                               {u"before"_s, QJsonObject{{u"category"_s, old}}}};
        store.makeAuditEntry(name + u": category "_s + shown, std::nullopt, u"marfold"_s, marfoldId, undo,
                             kMarfoldLimit, true, data);
        tree.insert(u"data"_s, data);
        *changed = true;
    });
    if (!kept || !*changed)
        return false;
    refreshLive(store);
    return true;
}

// ---- Undo and redo -----------------------------------------------------------------

bool sameStoredValue(const QJsonValue &a, const QJsonValue &b)
{
    const bool aNull = a.isNull() || a.isUndefined();
    const bool bNull = b.isNull() || b.isUndefined();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            // A null inside a list is a value of its own, not an absence.
            if (x.at(i).isNull() != y.at(i).isNull() || !sameStoredValue(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            const QJsonValue other = y.value(it.key());
            if (it.value().isNull() != other.isNull() || !sameStoredValue(it.value(), other))
                return false;
        }
        return true;
    }
    return a == b;
}

std::optional<QString> categoryUndoRefusal(const QJsonObject &record, bool redo, const QJsonObject &settings,
                                           const QJsonObject &data)
{
    if (record.value(u"how"_s) != QJsonValue(kCategories) || !record.contains(u"before"_s)
        || !record.contains(u"after"_s))
        return UndoSentences::nothingRecorded;

    const QJsonValue expected = record.value(redo ? u"before"_s : u"after"_s);
    if (!sameStoredValue(expected, storedOrNull(settings, kCategories)))
        return sentenceFor(redo, u"The categories were changed again since."_s);

    for (const MovedItem &item : movedItems(record)) {
        const auto found = locate(data, item);
        if (!found)
            continue;
        const QJsonObject object = found->first.at(found->second).toObject();
        if (!sameStoredValue(redo ? item.before : item.after, storedOrNull(object, u"category"_s)))
            return sentenceFor(redo, u"Some of the moved items were recategorised since."_s);
    }
    return std::nullopt;
}

void applyCategoryUndo(const QJsonObject &record, bool redo, QJsonObject &settings, QJsonObject &data)
{
    const QJsonValue list = record.value(redo ? u"after"_s : u"before"_s);
    if (list.isNull() || list.isUndefined())
        settings.remove(kCategories);
    else
        settings.insert(kCategories, list);

    for (const MovedItem &item : movedItems(record)) {
        auto found = locate(data, item);
        if (!found)
            continue;
        auto &[items, index] = *found;
        QJsonObject object = items.at(index).toObject();
        const QJsonValue value = redo ? item.after : item.before;
        if (value.isNull() || value.isUndefined())
            object.remove(u"category"_s);
        else
            object.insert(u"category"_s, value);
        items.replace(index, object);
        data.insert(item.list, items);
    }
}

std::optional<Store::UndoDecision> categoryUndoProblem(const Store &store, const QJsonObject &entry)
{
    if (entry.contains(u"undoneAt"_s))
        return Store::UndoDecision::refused(UndoSentences::alreadyUndone);
    const QJsonValue undo = entry.value(u"undo"_s);
    if (!undo.isObject())
        return std::nullopt;
    const QJsonObject &tree = store.raw();
    const QJsonObject data = tree.value(u"data"_s).toObject();
    auto refusal = categoryUndoRefusal(undo.toObject(), false, tree.value(u"settings"_s).toObject(), data);
    if (!refusal)
        refusal = movedItemsGate(store, undo.toObject(), data);
    return refusal ? Store::UndoDecision::refused(*refusal) : Store::UndoDecision::canUndo();
}

std::optional<QString> undoCategoryEntry(Store &store, const QString &entryId)
{
    auto answer = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, entryId, answer](QJsonObject &tree) {
        // Everything is worked on in copies so that a refusal leaves the tree alone.
        *answer = UndoSentences::entryGone;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        const auto audit = RecordReferences::listOfObjects(data.value(u"audit"_s));
        if (!audit)
            return;
        const auto entry = RecordReferences::objectWithId(*audit, entryId);
        if (!entry || !entry->value(u"undo"_s).isObject())
            return;
        const QJsonObject record = entry->value(u"undo"_s).toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        *answer = categoryUndoRefusal(record, false, settings, data);
        if (!*answer)
            *answer = movedItemsGate(store, record, data);
        if (*answer)
            return;

        applyCategoryUndo(record, false, settings, data);
        store.recordPutBack(entryId, *entry, data);
        tree.insert(u"settings"_s, settings);
        tree.insert(u"data"_s, data);
    });
    if (*answer)
        return *answer;
    if (!kept)
        return store.problem().value_or(UndoSentences::entryGone);
    refreshLive(store);
    return std::nullopt;
}

std::optional<QString> redoCategoryEdit(Store &store, const QJsonObject &record, const QString &summary,
                                        const std::optional<EntryTarget> &target)
{
    auto answer = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, record, summary, target, answer](QJsonObject &tree) {
        *answer = UndoSentences::nothingToRedo;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        *answer = categoryUndoRefusal(record, true, settings, data);
        if (!*answer)
            *answer = movedItemsGate(store, record, data);
        if (*answer)
            return;

        applyCategoryUndo(record, true, settings, data);
        store.makeAuditEntry(u"Redid: "_s + summary, std::nullopt, target ? std::optional(target->kind) : std::nullopt,
                             target ? target->id : QString(), record, kRedoLimit, true, data);
        tree.insert(u"settings"_s, settings);
        tree.insert(u"data"_s, data);
    });
    if (*answer)
        return *answer;
    if (!kept)
        return store.problem().value_or(UndoSentences::nothingToRedo);
    refreshLive(store);
    return std::nullopt;
}

void editDataAndSettings(QJsonObject &tree, const std::function<void(QJsonObject &data, QJsonObject &settings)> &change)
{
    QJsonObject data = tree.value(u"data"_s).toObject();
    QJsonObject settings = tree.value(u"settings"_s).toObject();
    change(data, settings);
    tree.insert(u"data"_s, data);
    tree.insert(u"settings"_s, settings);
}

void installCategoryEditsUndo(Store &store)
{
    auto &handlers = store.undoHandlers();
    handlers.checkByHow.insert(kCategories, [](const Store &owner, const QJsonObject &entry) {
        return categoryUndoProblem(owner, entry);
    });
    handlers.undoByHow.insert(kCategories, [](Store &owner, const QJsonObject &entry) {
        return std::optional(Store::UndoPutBack{undoCategoryEntry(owner, entry.value(u"id"_s).toString())});
    });
    handlers.redoByHow.insert(kCategories, [](Store &owner, const QString &summary,
                                              const std::optional<EntryTarget> &target, const QJsonObject &payload) {
        return std::optional(Store::UndoPutBack{redoCategoryEdit(owner, payload, summary, target)});
    });
}

} // namespace vuvodozu
