#include "store/ColourMigration.h"

#include "store/UndoSentences.h"

#include "store/StoredDate.h"

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

struct PaletteRow
{
    const char16_t *old;
    const char16_t *name;
};

constexpr PaletteRow kFolderPalette[] = {
    {u"#b4ada0", u"brown"}, {u"#717c89", u"gray"},  {u"#5d636c", u"gray"},   {u"#2249a0", u"blue"},
    {u"#408165", u"green"}, {u"#ce9451", u"orange"}, {u"#3a90a0", u"teal"},  {u"#67539d", u"indigo"},
    {u"#bbcde7", u"cyan"},  {u"#3399ff", u"blue"},
};

constexpr PaletteRow kCategoryPalette[] = {
    {u"#2f8f8a", u"teal"},   {u"#c98a2b", u"orange"}, {u"#2e7d4f", u"green"}, {u"#3b51b5", u"indigo"},
    {u"#6b4fbf", u"purple"}, {u"#8e44d6", u"pink"},   {u"#3a90a0", u"cyan"},  {u"#ce9451", u"brown"},
    {u"#408165", u"mint"},   {u"#2249a0", u"blue"},   {u"#67539d", u"indigo"}, {u"#717c89", u"gray"},
    {u"#8a8f98", u"gray"},
};

constexpr PaletteRow kToolbarPalette[] = {
    {u"#3a6de0", u"blue"},   {u"#16785a", u"green"}, {u"#b26a16", u"orange"}, {u"#b23a48", u"red"},
    {u"#6b4fbb", u"purple"}, {u"#0e7490", u"teal"},  {u"#8a5a2b", u"brown"},  {u"#4a4a52", u"gray"},
};

constexpr PaletteRow kPlatePalette[] = {
    {u"#000000", u"black"}, {u"#1c1c1e", u"graphite"}, {u"#ffffff", u"white"}, {u"#f2ede3", u"sand"},
    {u"#0b3a72", u"blue"},  {u"#0b4a32", u"green"},    {u"#7a1f2b", u"red"},   {u"#53276e", u"purple"},
};

const QString &kAlreadyUndone = UndoSentences::alreadyUndone;
const QString &kEntryGone = UndoSentences::entryGone;
const QString &kNothingRecorded = UndoSentences::nothingRecorded;
const QString &kNothingToRedo = UndoSentences::nothingToRedo;

constexpr qsizetype kUndoSizeLimit = 512000;
const QLatin1StringView kSettingsKeys[] = {"categories"_L1, "vantrel"_L1, "allFolders"_L1};

std::optional<QString> lookUp(QStringView hex, OldPalette palette)
{
    auto find = [hex](const auto &rows) -> std::optional<QString> {
        for (const PaletteRow &row : rows) {
            if (hex == QStringView(row.old))
                return QString::fromUtf16(row.name);
        }
        return std::nullopt;
    };
    switch (palette) {
    case OldPalette::folder:
        return find(kFolderPalette);
    case OldPalette::category:
        return find(kCategoryPalette);
    case OldPalette::toolbar:
        return find(kToolbarPalette);
    case OldPalette::plate:
        return find(kPlatePalette);
    }
    return std::nullopt;
}

// "#" and six lower-case hex digits, or nothing when the text is no such colour.
std::optional<QString> normalizedHex(QStringView colour)
{
    QStringView digits = colour.trimmed();
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6)
        return std::nullopt;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return std::nullopt;
    }
    return u'#' + digits.toString().toLower();
}

std::optional<QString> mapText(const QJsonValue &value, std::initializer_list<OldPalette> palettes)
{
    if (!value.isString())
        return std::nullopt;
    return systemColourName(value.toString(), palettes);
}

bool isMigratedMarker(const QJsonObject &settings)
{
    const QJsonValue migrated = settings.value(u"appleColours"_s).toObject().value(u"migrated"_s);
    if (!migrated.isDouble())
        return false;
    const double number = migrated.toDouble();
    return std::trunc(number) == number && number > 0;
}

// The three settings keys the record keeps whole; null stands for absent.
QJsonObject settingsSnapshot(const QJsonObject &settings)
{
    QJsonObject snapshot;
    for (const auto key : kSettingsKeys)
        snapshot.insert(key, settings.contains(key) ? settings.value(key) : QJsonValue(QJsonValue::Null));
    return snapshot;
}

QJsonValue orNull(const QJsonValue &value)
{
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// Index of the folder whose "id" is this text; -1 when none.
qsizetype folderIndex(const QJsonArray &folders, const QString &id)
{
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QJsonValue folderId = folders.at(i).toObject().value(u"id"_s);
        if (folderId.isString() && folderId.toString() == id)
            return i;
    }
    return -1;
}

QString migrationSummary(qint64 total)
{
    if (total == 1)
        return u"A colour became an Apple system colour"_s;
    return QString::number(total) + u" colours became Apple system colours"_s;
}

// Runs the edit and tells whether the store kept its result: it drops edits
// while nothing is loaded and refuses trees it cannot save.
bool changeKept(Store &store, const Store::Edit &edit)
{
    const qint64 before = store.revision();
    store.change(edit);
    return store.revision() != before;
}

} // namespace

std::optional<QString> systemColourName(QStringView colour, std::initializer_list<OldPalette> palettes)
{
    const auto hex = normalizedHex(colour);
    if (!hex)
        return std::nullopt;
    for (const OldPalette palette : palettes) {
        if (auto name = lookUp(*hex, palette))
            return name;
    }
    return std::nullopt;
}

std::pair<QJsonArray, AppleColourChange> appleColourChanges(QJsonObject &data, QJsonObject &settings)
{
    QJsonArray folderChanges;
    AppleColourChange change;

    QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QJsonObject folder = folders.at(i).toObject();
        const QJsonValue id = folder.value(u"id"_s);
        const QJsonValue tint = folder.value(u"tint"_s);
        if (!id.isString())
            continue;
        const auto name = mapText(tint, {OldPalette::folder, OldPalette::category, OldPalette::toolbar});
        if (!name)
            continue;
        folder.insert(u"tint"_s, *name);
        folders.replace(i, folder);
        folderChanges.append(QJsonObject{{u"id"_s, id}, {u"before"_s, tint}, {u"after"_s, *name}});
        ++change.vuvodozu;
    }
    if (change.vuvodozu > 0)
        data.insert(u"vuvodozu"_s, folders);

    QJsonArray categories = settings.value(u"categories"_s).toArray();
    for (qsizetype i = 0; i < categories.size(); ++i) {
        QJsonObject category = categories.at(i).toObject();
        const auto name =
            mapText(category.value(u"color"_s), {OldPalette::category, OldPalette::folder, OldPalette::toolbar});
        if (!name)
            continue;
        category.insert(u"color"_s, *name);
        categories.replace(i, category);
        ++change.categories;
    }
    if (change.categories > 0)
        settings.insert(u"categories"_s, categories);

    QJsonObject vantrel = settings.value(u"vantrel"_s).toObject();
    QJsonObject toolStyle = vantrel.value(u"toolStyle"_s).toObject();
    for (auto it = toolStyle.begin(); it != toolStyle.end(); ++it) {
        if (!it.value().isObject())
            continue;
        QJsonObject style = it.value().toObject();
        const auto name =
            mapText(style.value(u"color"_s), {OldPalette::toolbar, OldPalette::folder, OldPalette::category});
        if (!name)
            continue;
        style.insert(u"color"_s, *name);
        it.value() = style;
        ++change.tools;
    }
    if (change.tools > 0)
        vantrel.insert(u"toolStyle"_s, toolStyle);

    if (const auto plate = mapText(vantrel.value(u"plateColor"_s), {OldPalette::plate})) {
        vantrel.insert(u"plate"_s, *plate);
        vantrel.remove(u"plateColor"_s);
        change.plate = true;
    }
    if (change.tools > 0 || change.plate)
        settings.insert(u"vantrel"_s, vantrel);

    QJsonObject allFolders = settings.value(u"allFolders"_s).toObject();
    if (const auto name =
            mapText(allFolders.value(u"color"_s), {OldPalette::folder, OldPalette::category, OldPalette::toolbar})) {
        allFolders.insert(u"color"_s, *name);
        settings.insert(u"allFolders"_s, allFolders);
        change.allFolders = true;
    }

    return {folderChanges, change};
}

bool appleColoursMigrated(const Store &store)
{
    return isMigratedMarker(store.settings());
}

std::optional<AppleColourChange> migrateToAppleColours(Store &store, bool backupRequested, const QDateTime &now,
                                                       const SafetyBackupWriter &writeSafetyBackup)
{
    if (!store.hasState() || appleColoursMigrated(store))
        return std::nullopt;

    QJsonObject dryData = store.data();
    QJsonObject drySettings = store.settings();
    const qint64 total = appleColourChanges(dryData, drySettings).second.total();
    if (total >= 1 && backupRequested && writeSafetyBackup && !writeSafetyBackup(u"apple-colours"_s))
        return std::nullopt;

    const QString at = storedDateTimeText(now);
    auto result = std::make_shared<std::optional<AppleColourChange>>();
    const bool kept = changeKept(store, [&store, at, result](QJsonObject &tree) {
        result->reset();
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        // Another program's version may have migrated already.
        if (isMigratedMarker(settings))
            return;

        QJsonObject undo{{u"how"_s, u"appleColours"_s}, {u"before"_s, settingsSnapshot(settings)}};
        const auto [folderChanges, change] = appleColourChanges(data, settings);
        settings.insert(u"appleColours"_s, QJsonObject{{u"migrated"_s, 1}, {u"at"_s, at}});
        if (change.total() >= 1) {
            undo.insert(u"vuvodozu"_s, folderChanges);
            undo.insert(u"after"_s, settingsSnapshot(settings));
            store.makeAuditEntry(migrationSummary(change.total()),
                                 u"Folder, category and toolbar colours from the old palettes now use the matching "
                                 u"system colours. Colours you picked yourself are kept."_s,
                                 std::nullopt, QString(), undo, kUndoSizeLimit, false, data);
            *result = change;
        }
        tree.insert(u"settings"_s, settings);
        tree.insert(u"data"_s, data);
    });
    return kept ? *result : std::nullopt;
}

Store::UndoDecision appleColoursUndoRefusal(const QJsonObject &entry, const Store &store)
{
    if (entry.contains(u"undoneAt"_s))
        return Store::UndoDecision::refused(kAlreadyUndone);
    const QJsonValue undo = entry.value(u"undo"_s);
    if (!undo.isObject())
        return Store::UndoDecision::noUndoRecord();
    if (const auto refusal = appleColoursRefusal(undo.toObject(), false, store.settings(), store.data()))
        return Store::UndoDecision::refused(*refusal);
    return Store::UndoDecision::canUndo();
}

std::optional<QString> appleColoursRefusal(const QJsonObject &record, bool forRedo, const QJsonObject &settings,
                                           const QJsonObject &data)
{
    const QJsonValue before = record.value(u"before"_s);
    const QJsonValue after = record.value(u"after"_s);
    if (record.value(u"how"_s) != QJsonValue(u"appleColours"_s) || !before.isObject() || !after.isObject())
        return kNothingRecorded;
    const QString word = forRedo ? u"Redoing"_s : u"Undoing"_s;

    const QJsonObject expected = (forRedo ? before : after).toObject();
    for (const auto key : kSettingsKeys) {
        if (orNull(settings.value(key)) != orNull(expected.value(key)))
            return u"Those colours were changed again since. "_s + word + u" would overwrite that."_s;
    }

    const QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    for (const QJsonValue &element : record.value(u"vuvodozu"_s).toArray()) {
        const QJsonObject folderChange = element.toObject();
        const QJsonValue id = folderChange.value(u"id"_s);
        if (!id.isString())
            continue;
        const qsizetype index = folderIndex(folders, id.toString());
        if (index < 0)
            continue;
        const QJsonValue tint = orNull(folders.at(index).toObject().value(u"tint"_s));
        if (tint != orNull(folderChange.value(forRedo ? u"before"_s : u"after"_s)))
            return u"A folder colour was changed again since. "_s + word + u" would overwrite that."_s;
    }
    return std::nullopt;
}

void applyAppleColourRecord(const QJsonObject &record, bool toAfter, QJsonObject &settings, QJsonObject &data)
{
    const QJsonObject recorded = record.value(toAfter ? u"after"_s : u"before"_s).toObject();
    for (const auto key : kSettingsKeys) {
        const QJsonValue value = recorded.value(key);
        if (value.isUndefined() || value.isNull())
            settings.remove(key);
        else
            settings.insert(key, value);
    }

    QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    bool changed = false;
    for (const QJsonValue &element : record.value(u"vuvodozu"_s).toArray()) {
        const QJsonObject folderChange = element.toObject();
        const QJsonValue id = folderChange.value(u"id"_s);
        if (!id.isString())
            continue;
        const qsizetype index = folderIndex(folders, id.toString());
        if (index < 0)
            continue;
        QJsonObject folder = folders.at(index).toObject();
        folder.insert(u"tint"_s, folderChange.value(toAfter ? u"after"_s : u"before"_s));
        folders.replace(index, folder);
        changed = true;
    }
    if (changed)
        data.insert(u"vuvodozu"_s, folders);
}

std::optional<QString> undoAppleColours(Store &store, const QString &entryId)
{
    auto answer = std::make_shared<std::optional<QString>>();
    const bool kept = changeKept(store, [&store, entryId, answer](QJsonObject &tree) {
        // Works on copies and writes the tree only at the end, so a refusal
        // leaves it exactly as it was.
        *answer = kEntryGone;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray audit = data.value(u"audit"_s).toArray();
        qsizetype index = -1;
        for (qsizetype i = 0; i < audit.size(); ++i) {
            if (audit.at(i).toObject().value(u"id"_s) == QJsonValue(entryId)) {
                index = i;
                break;
            }
        }
        if (index < 0)
            return;
        const QJsonObject entry = audit.at(index).toObject();
        const QJsonValue undo = entry.value(u"undo"_s);
        if (!undo.isObject())
            return;
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        *answer = appleColoursRefusal(undo.toObject(), false, settings, data);
        if (*answer)
            return;
        applyAppleColourRecord(undo.toObject(), false, settings, data);

        store.recordPutBack(entryId, entry, data);
        tree.insert(u"settings"_s, settings);
        tree.insert(u"data"_s, data);
    });
    if (*answer)
        return *answer;
    if (!kept)
        return store.problem().value_or(kEntryGone);
    return std::nullopt;
}

std::optional<QString> redoAppleColours(Store &store, const QString &summary, const std::optional<QJsonObject> &target,
                                        const QJsonObject &payload)
{
    std::optional<QString> targetKind;
    QString targetId;
    if (target) {
        const QJsonValue kind = target->value(u"kind"_s);
        const QJsonValue id = target->value(u"id"_s);
        if (kind.isString() && id.isString()) {
            targetKind = kind.toString();
            targetId = id.toString();
        }
    }

    auto answer = std::make_shared<std::optional<QString>>();
    const bool kept = changeKept(store, [&store, summary, targetKind, targetId, payload, answer](QJsonObject &tree) {
        *answer = kNothingToRedo;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        *answer = appleColoursRefusal(payload, true, settings, data);
        if (*answer)
            return;
        applyAppleColourRecord(payload, true, settings, data);
        store.makeAuditEntry(u"Redid: "_s + summary, std::nullopt, targetKind, targetId, payload, kUndoSizeLimit, true,
                             data);
        tree.insert(u"settings"_s, settings);
        tree.insert(u"data"_s, data);
    });
    if (*answer)
        return *answer;
    if (!kept)
        return store.problem().value_or(kNothingToRedo);
    return std::nullopt;
}

void installColourMigrationUndo(Store &store)
{
    auto &handlers = store.undoHandlers();
    handlers.checkByHow.insert(u"appleColours"_s, [](const Store &owner, const QJsonObject &entry) {
        return std::optional(appleColoursUndoRefusal(entry, owner));
    });
    handlers.undoByHow.insert(u"appleColours"_s, [](Store &owner, const QJsonObject &entry) {
        return std::optional(Store::UndoPutBack{undoAppleColours(owner, entry.value(u"id"_s).toString())});
    });
    handlers.redoByHow.insert(u"appleColours"_s, [](Store &owner, const QString &summary,
                                                    const std::optional<EntryTarget> &target,
                                                    const QJsonObject &payload) {
        std::optional<QJsonObject> targetObject;
        if (target)
            targetObject = QJsonObject{{u"kind"_s, target->kind}, {u"id"_s, target->id}};
        return std::optional(Store::UndoPutBack{redoAppleColours(owner, summary, targetObject, payload)});
    });
}

} // namespace vuvodozu
