#include "model/MergeRules.h"

#include "model/LinkMoves.h"
#include "store/ListScan.h"
#include "store/StoredDate.h"

#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Keys that describe a record's life or its merges rather than its content.
const QSet<QString> kBookkeeping = {u"id"_s,         u"createdAt"_s,  u"updatedAt"_s,   u"mergedFrom"_s,
                                    u"mergedRefs"_s, u"mergeMoved"_s, u"duplicateOf"_s, u"distinctFrom"_s,
                                    u"appleRef"_s};

QJsonValue valueOf(const QJsonObject &record, const QString &key)
{
    return record.contains(key) ? record.value(key) : QJsonValue();
}

QString compactText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? u"Yes"_s : u"No"_s;
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

QString elementText(const QJsonValue &value)
{
    if (!value.isObject())
        return compactText(value);
    const QJsonObject object = value.toObject();
    for (const auto key : {"label"_L1, "name"_L1, "title"_L1, "url"_L1})
        if (object.value(key).isString() && !object.value(key).toString().isEmpty())
            return object.value(key).toString();
    return compactText(value);
}

QString shownValue(const QString &key, const QJsonValue &value, const MergeNames &names)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (key == u"marfoldId")
            return names.vuvodozu.value(text, text);
        if (key == u"category")
            return names.categories.value(text, text);
        if (key == u"projectId")
            return names.projects.value(text, text);
        return text;
    }
    if (value.isArray()) {
        QStringList parts;
        for (const QJsonValue &element : value.toArray())
            parts.append(elementText(element));
        return parts.join(u", "_s);
    }
    return compactText(value);
}

QString labelOf(const QString &key)
{
    static const QHash<QString, QString> known = {
        {u"title"_s, u"Title"_s},         {u"notes"_s, u"Notes"_s},       {u"description"_s, u"Description"_s},
        {u"dueAt"_s, u"Due"_s},           {u"category"_s, u"Category"_s}, {u"projectId"_s, u"Project"_s},
        {u"marfoldId"_s, u"Folder"_s},    {u"location"_s, u"Place"_s},    {u"startsAt"_s, u"Start"_s},
        {u"endsAt"_s, u"End"_s},          {u"allDay"_s, u"All day"_s},    {u"links"_s, u"Links"_s},
        {u"people"_s, u"People"_s},       {u"priority"_s, u"Priority"_s}, {u"sources"_s, u"Sources"_s},
        {u"steps"_s, u"Steps"_s},         {u"blockedBy"_s, u"Waits for"_s}};
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    QString label;
    for (const QChar c : key) {
        if (c.isUpper() && !label.isEmpty()) {
            label += u' ';
            label += c.toLower();
        } else {
            label += c;
        }
    }
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

bool joinsAsList(const QString &key, const QJsonValue &a, const QJsonValue &b)
{
    if (key == u"marfoldId" || key == u"category" || key == u"projectId" || key.endsWith(u"At"))
        return false;
    const bool arrays = (a.isArray() || a.isNull()) && (b.isArray() || b.isNull());
    const bool texts = (a.isString() || a.isNull()) && (b.isString() || b.isNull());
    return arrays || texts;
}

// Both values: texts as paragraphs (a text already holding the other stays),
// lists as the kept elements followed by the other's new ones.
QJsonValue joined(const QJsonValue &kept, const QJsonValue &other)
{
    if (isEmptyMergeValue(kept))
        return other;
    if (isEmptyMergeValue(other))
        return kept;
    if (kept.isString() && other.isString()) {
        const QString a = kept.toString().trimmed();
        const QString b = other.toString().trimmed();
        if (a.contains(b))
            return kept;
        if (b.contains(a))
            return other;
        return QString(a + u"\n\n"_s + b);
    }
    if (kept.isArray() && other.isArray()) {
        QJsonArray list = kept.toArray();
        for (const QJsonValue &element : other.toArray())
            if (!list.contains(element))
                list.append(element);
        return list;
    }
    return other;
}

QStringList changedKeys(const QJsonObject &before, const QJsonObject &after)
{
    QStringList keys;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (valueOf(before, it.key()) != it.value())
            keys.append(it.key());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            keys.append(it.key());
    return keys;
}

std::optional<QDateTime> changeTime(const QJsonObject &record)
{
    for (const auto key : {"updatedAt"_L1, "createdAt"_L1})
        if (record.value(key).isString())
            return parseStoredDate(record.value(key).toString());
    return std::nullopt;
}

std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

bool holds(const QList<MergeChoice> &options, MergeChoice choice)
{
    return options.contains(choice);
}

} // namespace

QString mergeChoiceText(MergeChoice choice)
{
    switch (choice) {
    case MergeChoice::kept:
        return u"kept"_s;
    case MergeChoice::other:
        return u"other"_s;
    case MergeChoice::both:
        return u"both"_s;
    }
    return u"kept"_s;
}

std::optional<MergeChoice> mergeChoiceFromText(QStringView text)
{
    if (text == u"kept")
        return MergeChoice::kept;
    if (text == u"other")
        return MergeChoice::other;
    if (text == u"both")
        return MergeChoice::both;
    return std::nullopt;
}

bool isEmptyMergeValue(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return true;
    if (value.isString())
        return value.toString().trimmed().isEmpty();
    if (value.isArray())
        return value.toArray().isEmpty();
    if (value.isObject())
        return value.toObject().isEmpty();
    return false;
}

MergedRecord mergeTaskRecords(const QJsonObject &kept, const QJsonObject &dropped, const MergeChoices &choices)
{
    static const QSet<QString> untouched = kBookkeeping | QSet<QString>{u"status"_s, u"completedAt"_s};
    QJsonObject merged = kept;
    QStringList leftovers;
    for (auto it = dropped.begin(); it != dropped.end(); ++it) {
        const QString &key = it.key();
        if (untouched.contains(key) || isEmptyMergeValue(it.value()))
            continue;
        const QJsonValue keptValue = valueOf(kept, key);
        if (keptValue == it.value())
            continue;
        const MergeChoice choice =
            choices.value(key, isEmptyMergeValue(keptValue) ? MergeChoice::other : MergeChoice::kept);
        switch (choice) {
        case MergeChoice::other:
            merged.insert(key, it.value());
            break;
        case MergeChoice::both:
            merged.insert(key, joinsAsList(key, keptValue, it.value()) ? joined(keptValue, it.value()) : it.value());
            break;
        case MergeChoice::kept:
            leftovers.append(key + u": "_s + shownValue(key, it.value(), {}));
            break;
        }
    }
    if (!leftovers.isEmpty()) {
        const QString paragraph = u"From the merged duplicate — "_s + leftovers.join(u"; "_s);
        const QString notes = merged.value(u"notes"_s).toString();
        merged.insert(u"notes"_s, notes.trimmed().isEmpty() ? paragraph : notes + u"\n\n"_s + paragraph);
    }
    return {merged, changedKeys(kept, merged)};
}

MergedRecord combineRecords(const QJsonObject &kept, const QJsonObject &other, const MergeChoices &choices,
                            const QSet<QString> &skip)
{
    QJsonObject combined = kept;
    for (auto it = other.begin(); it != other.end(); ++it) {
        const QString &key = it.key();
        if (kBookkeeping.contains(key) || skip.contains(key) || isEmptyMergeValue(it.value()))
            continue;
        const QJsonValue keptValue = valueOf(kept, key);
        const MergeChoice choice =
            choices.value(key, isEmptyMergeValue(keptValue) ? MergeChoice::other : MergeChoice::kept);
        if (choice == MergeChoice::other)
            combined.insert(key, it.value());
        else if (choice == MergeChoice::both)
            combined.insert(key,
                            joinsAsList(key, keptValue, it.value()) ? joined(keptValue, it.value()) : it.value());
    }
    return {combined, changedKeys(kept, combined)};
}

MergeChoice newerSide(const QJsonObject &kept, const QJsonObject &other)
{
    const auto keptTime = changeTime(kept);
    const auto otherTime = changeTime(other);
    if (otherTime && (!keptTime || *otherTime > *keptTime))
        return MergeChoice::other;
    return MergeChoice::kept;
}

QList<MergeRow> pairRows(const QJsonObject &kept, const QJsonObject &other, const QSet<QString> &skip,
                         const MergeNames &names, PairKind kind)
{
    QSet<QString> left = kBookkeeping | skip;
    if (kind == PairKind::event)
        left |= QSet<QString>{u"externalSource"_s, u"externallyManaged"_s};
    QStringList keys = kept.keys();
    for (const QString &key : other.keys())
        if (!kept.contains(key))
            keys.append(key);
    QList<MergeRow> rows;
    for (const QString &key : keys) {
        const QJsonValue a = valueOf(kept, key);
        const QJsonValue b = valueOf(other, key);
        if (left.contains(key) || a == b || (isEmptyMergeValue(a) && isEmptyMergeValue(b)))
            continue;
        MergeRow row{key, labelOf(key), shownValue(key, a, names), shownValue(key, b, names), {}, MergeChoice::kept,
                     std::nullopt};
        row.options = {MergeChoice::kept, MergeChoice::other};
        if (joinsAsList(key, a, b) && !isEmptyMergeValue(a) && !isEmptyMergeValue(b))
            row.options.append(MergeChoice::both);
        row.suggested = isEmptyMergeValue(a) ? MergeChoice::other : MergeChoice::kept;
        rows.append(row);
    }
    return rows;
}

QList<MergeRow> taskMergeRowsFor(const QJsonObject &kept, const QJsonObject &other, const MergeNames &names)
{
    return finishRows(pairRows(kept, other, {u"status"_s, u"completedAt"_s}, names, PairKind::task));
}

QList<MergeRow> finishRows(QList<MergeRow> rows)
{
    const auto rank = [](const MergeRow &row) {
        if (row.id == u"title")
            return 0;
        return row.options.isEmpty() ? 2 : 1;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&rank](const MergeRow &a, const MergeRow &b) { return rank(a) < rank(b); });
    return rows;
}

QJsonObject TaskReferenceChange::toJson() const
{
    return {{u"list"_s, list}, {u"id"_s, id}, {u"before"_s, before}};
}

QList<TaskReferenceChange> relinkTaskReferences(QJsonObject &data, const QString &dropId, const QString &keptId,
                                                const QHash<QString, QList<qsizetype>> *naming)
{
    QList<TaskReferenceChange> changes;
    const auto relinkList = [&](const QString &listName, const QString &key, bool single) {
        if (!data.value(listName).isArray())
            return;
        QJsonArray records = data.value(listName).toArray();
        bool touched = false;
        // Only a record holding the dropped id under key can change; the
        // others are passed over unread.
        const QList<qsizetype> positions = naming && naming->contains(listName)
                                               ? naming->value(listName)
                                               : positionsHoldingText(records, {key}, dropId);
        for (const qsizetype index : positions) {
            if (index < 0 || index >= records.size() || !records.at(index).isObject())
                continue;
            QJsonObject record = records.at(index).toObject();
            const QJsonValue id = record.value(u"id"_s);
            if (!id.isString())
                continue;
            const QJsonValue oldValue = record.value(key);
            if (single) {
                if (record.value(key) != QJsonValue(dropId))
                    continue;
                record.insert(key, keptId);
            } else {
                const QJsonArray old = record.value(key).toArray();
                if (!old.contains(QJsonValue(dropId)))
                    continue;
                QJsonArray list;
                for (const QJsonValue &element : old) {
                    const QJsonValue value = element == QJsonValue(dropId) ? QJsonValue(keptId) : element;
                    // A task never waits for itself.
                    if (key == u"blockedBy" && value == id)
                        continue;
                    if (!list.contains(value))
                        list.append(value);
                }
                record.insert(key, list);
            }
            changes.append({listName, id.toString(), QJsonObject{{key, oldValue}}});
            records.replace(index, record);
            touched = true;
        }
        if (touched)
            data.insert(listName, records);
    };
    relinkList(u"vuvodozu"_s, u"taskIds"_s, false);
    relinkList(u"mail"_s, u"taskId"_s, true);
    relinkList(u"events"_s, u"taskId"_s, true);
    relinkList(u"costs"_s, u"taskId"_s, true);
    relinkList(u"tasks"_s, u"blockedBy"_s, false);
    return changes;
}

// ---- Events ----------------------------------------------------------------

std::optional<QString> MergeEventSide::place() const
{
    if (const auto own = trimmedText(extraPlace))
        return own;
    return trimmedText(sourcePlace);
}

std::optional<QString> MergeEventSide::note() const
{
    if (const auto own = trimmedText(extraNote))
        return own;
    return trimmedText(sourceNote);
}

QJsonArray MergeEventSide::links() const
{
    return extraLinks.isEmpty() ? sourceLinks : extraLinks;
}

QJsonArray MergeEventSide::people() const
{
    return extraPeople.isEmpty() ? sourcePeople : extraPeople;
}

std::optional<QString> MergeEventSide::marfold() const
{
    if (extraMarfold && !extraMarfold->isEmpty())
        return extraMarfold;
    if (sourceMarfold && !sourceMarfold->isEmpty())
        return sourceMarfold;
    return std::nullopt;
}

namespace EventMergePlan {

namespace {

QString timeText(const MergeEventSide &side)
{
    if (side.allDay)
        return side.startsAt.left(10) + u" (all day)"_s;
    return side.endsAt ? side.startsAt + u" – "_s + *side.endsAt : side.startsAt;
}

QJsonArray unionOf(const QJsonArray &kept, const QJsonArray &other, QLatin1StringView key)
{
    QJsonArray list = kept;
    for (const QJsonValue &element : other) {
        const QJsonValue identity = element.toObject().value(key);
        const bool present = std::any_of(list.begin(), list.end(), [&](const QJsonValue &held) {
            return held.toObject().value(key) == identity;
        });
        if (!present)
            list.append(element);
    }
    return list;
}

MergeRow textRow(const QString &id, const QString &label, const std::optional<QString> &kept,
                 const std::optional<QString> &other, QList<MergeChoice> options)
{
    return {id, label, kept.value_or(QString()), other.value_or(QString()), std::move(options),
            kept ? MergeChoice::kept : MergeChoice::other, std::nullopt};
}

} // namespace

bool Writes::setsAnything() const
{
    return place || note || marfoldId || links || people || time;
}

QList<MergeRow> rows(const MergeEventSide &kept, const MergeEventSide &other, const MergeNames &names)
{
    QList<MergeRow> result;
    if (kept.startsAt != other.startsAt || kept.endsAt != other.endsAt || kept.allDay != other.allDay)
        result.append({u"time"_s, u"Time"_s, timeText(kept), timeText(other),
                       {MergeChoice::kept, MergeChoice::other}, MergeChoice::kept, std::nullopt});
    if (kept.place() != other.place())
        result.append(textRow(u"place"_s, u"Place"_s, kept.place(), other.place(),
                              {MergeChoice::kept, MergeChoice::other}));
    if (kept.note() != other.note()) {
        QList<MergeChoice> options{MergeChoice::kept, MergeChoice::other};
        if (kept.note() && other.note())
            options.append(MergeChoice::both);
        result.append(textRow(u"note"_s, u"Note"_s, kept.note(), other.note(), options));
    }
    const auto listRow = [&](const QString &id, const QString &label, const QJsonArray &a, const QJsonArray &b) {
        if (a == b)
            return;
        QList<MergeChoice> options{MergeChoice::kept, MergeChoice::other};
        if (!a.isEmpty() && !b.isEmpty())
            options.append(MergeChoice::both);
        MergeRow row{id, label, shownValue(id, a, names), shownValue(id, b, names), options, MergeChoice::kept,
                     std::nullopt};
        row.suggested = options.contains(MergeChoice::both) ? MergeChoice::both
                        : a.isEmpty()                       ? MergeChoice::other
                                                            : MergeChoice::kept;
        result.append(row);
    };
    listRow(u"links"_s, u"Links"_s, kept.links(), other.links());
    listRow(u"people"_s, u"People"_s, kept.people(), other.people());
    if (kept.marfold() != other.marfold()) {
        const auto name = [&](const std::optional<QString> &id) {
            return id ? std::optional(names.vuvodozu.value(*id, *id)) : std::nullopt;
        };
        result.append(textRow(u"marfoldId"_s, u"Folder"_s, name(kept.marfold()), name(other.marfold()),
                              {MergeChoice::kept, MergeChoice::other}));
    }
    return result;
}

Writes writes(const MergeEventSide &kept, const MergeEventSide &other, const MergeChoices &choices)
{
    Writes result;
    const auto choiceOf = [&](const QString &id) { return choices.value(id, MergeChoice::kept); };
    if (choiceOf(u"place"_s) != MergeChoice::kept && kept.place() != other.place())
        result.place = TextWrite(other.place());
    if (const MergeChoice choice = choiceOf(u"note"_s); choice != MergeChoice::kept && kept.note() != other.note()) {
        // Joining with a missing note keeps the one there is, never clears it.
        if (choice == MergeChoice::both && kept.note() && other.note())
            result.note = TextWrite(joined(*kept.note(), *other.note()).toString());
        else if (choice == MergeChoice::other || !kept.note())
            result.note = TextWrite(other.note());
    }
    if (choiceOf(u"marfoldId"_s) != MergeChoice::kept && kept.marfold() != other.marfold())
        result.marfoldId = TextWrite(other.marfold());
    if (const MergeChoice choice = choiceOf(u"links"_s); choice != MergeChoice::kept) {
        const QJsonArray links =
            choice == MergeChoice::both ? unionOf(kept.links(), other.links(), "url"_L1) : other.links();
        if (links != kept.links())
            result.links = links;
    }
    if (const MergeChoice choice = choiceOf(u"people"_s); choice != MergeChoice::kept) {
        const QJsonArray people =
            choice == MergeChoice::both ? unionOf(kept.people(), other.people(), "name"_L1) : other.people();
        if (people != kept.people())
            result.people = people;
    }
    if (choiceOf(u"time"_s) == MergeChoice::other
        && (kept.startsAt != other.startsAt || kept.endsAt != other.endsAt || kept.allDay != other.allDay))
        result.time = Time{other.startsAt, other.endsAt, other.allDay};
    return result;
}

MergeChoices initialChoices(const QList<MergeRow> &rows, const MergeChoices &earlier)
{
    MergeChoices choices;
    for (const MergeRow &row : rows) {
        if (row.options.isEmpty())
            continue;
        const auto found = earlier.constFind(row.id);
        choices.insert(row.id, found != earlier.cend() && holds(row.options, *found) ? *found : row.suggested);
    }
    return choices;
}

} // namespace EventMergePlan

} // namespace vuvodozu
