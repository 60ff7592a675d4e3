#include "store/ConflictTargets.h"

#include "model/Currencies.h"
#include "store/AppState.h"
#include "store/Discrepancy.h"
#include "store/StoredDate.h"

#include <QJsonValue>
#include <QSet>

using namespace Qt::StringLiterals;

namespace vuvodozu {

// Positions of records by the ids plans look them up with, so that one plan
// costs what the conflict touches, not the size of the document.
struct ConflictDataIndex
{
    RecordList<CostItem> costs;
    RecordList<CalendarEvent> events;
    QHash<QString, QList<qsizetype>> tasksById;
    QHash<QString, QList<qsizetype>> foldersById;
    QHash<QString, QList<qsizetype>> foldersListingTask;
    QHash<QString, QList<qsizetype>> costsOfTask;
    QHash<QString, QList<qsizetype>> eventsOfTask;
    QList<QList<qsizetype>> costsOfFolder; // by folder position, in the order of the costs
};

namespace {

void sortUnique(QList<qsizetype> &positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

std::shared_ptr<const ConflictDataIndex> buildIndex(const AppData &data)
{
    auto index = std::make_shared<ConflictDataIndex>();
    index->costs = data.costs.value_or(RecordList<CostItem>());
    index->events = data.events.value_or(RecordList<CalendarEvent>());
    for (qsizetype i = 0; i < data.tasks.size(); ++i)
        index->tasksById[data.tasks.at(i).id].append(i);
    QHash<QString, QList<qsizetype>> costsById;
    QHash<QString, QList<qsizetype>> costsByFolder;
    for (qsizetype i = 0; i < index->costs.size(); ++i) {
        const CostItem &cost = index->costs.at(i);
        costsById[cost.id].append(i);
        if (cost.taskId)
            index->costsOfTask[*cost.taskId].append(i);
        if (cost.marfoldId)
            costsByFolder[*cost.marfoldId].append(i);
    }
    for (qsizetype i = 0; i < index->events.size(); ++i) {
        if (const auto &taskId = index->events.at(i).taskId)
            index->eventsOfTask[*taskId].append(i);
    }
    for (qsizetype f = 0; f < data.vuvodozu.size(); ++f) {
        const Marfold &folder = data.vuvodozu.at(f);
        index->foldersById[folder.id].append(f);
        for (const QString &taskId : folder.taskIds) {
            QList<qsizetype> &listing = index->foldersListingTask[taskId];
            if (listing.isEmpty() || listing.last() != f)
                listing.append(f);
        }
        QList<qsizetype> costs = costsByFolder.value(folder.id);
        for (const QString &costId : folder.costIds.value_or(QStringList()))
            costs.append(costsById.value(costId));
        sortUnique(costs);
        index->costsOfFolder.append(costs);
    }
    return index;
}

const QString kRecurringReason = u"it's a monthly rule, and one month doesn't change it"_s;
const QString kPaidReason = u"it's already paid and records what was sent"_s;
const QString kOtherSourceReason = u"it records what the other source said"_s;
const QString kBothVersionsReason = u"it lists both versions side by side"_s;

const QSet<QString> &stopWords()
{
    static const QSet<QString> words{
        u"podle"_s,   u"jako"_s,    u"nebo"_s,     u"kdyz"_s,     u"kvuli"_s,   u"protoze"_s,  u"pouze"_s,
        u"take"_s,    u"tedy"_s,    u"jsou"_s,     u"bude"_s,     u"mezi"_s,    u"pred"_s,     u"jeste"_s,
        u"with"_s,    u"from"_s,    u"that"_s,     u"this"_s,     u"your"_s,    u"have"_s,     u"will"_s,
        u"when"_s,    u"only"_s,    u"also"_s,     u"into"_s,     u"over"_s,    u"after"_s,    u"before"_s,
        u"about"_s,   u"datum"_s,   u"data"_s,     u"date"_s,     u"dates"_s,   u"termin"_s,   u"lhuta"_s,
        u"deadline"_s, u"zacatek"_s, u"konec"_s,   u"start"_s,    u"castka"_s,  u"amount"_s,   u"cena"_s,
        u"price"_s,   u"vyse"_s,    u"celkem"_s,   u"total"_s,    u"cislo"_s,   u"number"_s,   u"hodnota"_s,
        u"value"_s,   u"pocet"_s,   u"count"_s,    u"doba"_s,     u"period"_s,  u"mesic"_s,    u"mesice"_s,
        u"mesicu"_s,  u"mesicne"_s, u"month"_s,    u"months"_s,   u"monthly"_s, u"rocne"_s,    u"year"_s,
        u"yearly"_s,  u"rozdil"_s,  u"difference"_s, u"info"_s,   u"detail"_s,  u"details"_s,  u"poznamka"_s,
        u"note"_s,
    };
    return words;
}

// Case and diacritics folded, nothing else touched.
QString foldedLetters(const QString &text)
{
    QString stripped;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    stripped.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    return stripped.toCaseFolded().normalized(QString::NormalizationForm_C);
}

enum class Mode { typed, text };
enum class Rule { amount, date, text };

struct LosingVersion
{
    QString value;
    QString source;
    ConflictValue versionValue;
};

// Everything one plan shares between its fields.
struct Planner
{
    Planner(ConflictFieldCache &cache, QDateTime now) : cache(cache), now(std::move(now)) {}

    ConflictFieldCache &cache;
    QDateTime now;
    Mode mode = Mode::text;
    QSet<ConflictValue::Family> families;
    ConflictValue chosen;
    QString chosenVersionValue;
    QList<ConflictValue> versionValues;
    QList<LosingVersion> losing;
    QStringList labelWords;
    QSet<QString> relatedIds;
    QList<ConflictTarget> targets;

    bool onlyFamily(ConflictValue::Family family) const
    {
        return mode == Mode::typed && families.size() == 1 && families.contains(family);
    }

    static bool isTrue(const std::optional<bool> &answer) { return answer == true; }

    std::optional<QString> newDateText(const QString &old) const;
    std::optional<ConflictScalar> newValue(Rule rule, const QString &dateText,
                                           const std::optional<QString> &recordCurrency) const;
    QString proposedText(const ConflictScalar &value) const;

    struct Field
    {
        ConflictFieldPath path;
        QString record;
        QString fieldName;
        ConflictScalar before;
        std::optional<ConflictValue> current;
        bool direct = false;
        QString wordsText;
        QList<ConflictValue> others;
        std::optional<QString> reason;
        Rule rule = Rule::text;
        QString dateText;                      // what the date rule reads
        std::optional<QString> recordCurrency; // for the amount rule
    };
    void addFieldTarget(const Field &field);
    void addCostTargets(const CostItem &cost, bool direct);
    std::optional<ConflictValue> fieldValue(const QString &text) const;
};

std::optional<QString> Planner::newDateText(const QString &old) const
{
    using Kind = ConflictValue::Kind;
    if (old.size() < 11) {
        if (chosen.kind == Kind::moment) {
            const ConflictDay day = conflictDay(chosen.momentValue);
            return dayKey(day.year, day.month, day.day);
        }
        if (chosen.kind == Kind::day)
            return dayKey(chosen.dayValue.year, chosen.dayValue.month, chosen.dayValue.day);
        return std::nullopt;
    }
    if (chosen.kind == Kind::moment)
        return conflictISOText(chosen.momentValue);
    if (chosen.kind != Kind::day)
        return std::nullopt;
    // A new day keeps the time of day the text had.
    const auto oldInstant = parseStoredDate(old);
    if (!oldInstant)
        return std::nullopt;
    const QTime time = conflictTimeOfDay(*oldInstant);
    const auto moved = conflictInstant(chosen.dayValue, time.isValid() ? time.hour() : 12,
                                       time.isValid() ? time.minute() : 0);
    if (!moved)
        return std::nullopt;
    return conflictISOText(*moved);
}

std::optional<ConflictScalar> Planner::newValue(Rule rule, const QString &dateText,
                                                const std::optional<QString> &recordCurrency) const
{
    switch (rule) {
    case Rule::amount:
        if (chosen.kind != ConflictValue::Kind::amount)
            return std::nullopt;
        if (chosen.currency && chosen.currency != recordCurrency)
            return std::nullopt;
        return ConflictScalar::ofNumber(chosen.number);
    case Rule::date:
        if (const auto text = newDateText(dateText))
            return ConflictScalar::ofString(*text);
        return std::nullopt;
    case Rule::text: {
        const QString text =
            (mode == Mode::typed ? cache.statement(chosenVersionValue).core : chosenVersionValue).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return ConflictScalar::ofString(text);
    }
    }
    return std::nullopt;
}

QString Planner::proposedText(const ConflictScalar &value) const
{
    if (value.kind == ConflictScalar::Kind::number)
        return displayText(chosen, std::nullopt, now);
    const QString &text = value.string;
    if (!text.isEmpty() && text.at(0).isNumber() && text.contains(u'-')) {
        if (const auto read = readISODate(text))
            return displayText(*read, std::nullopt, now);
    }
    return text;
}

std::optional<ConflictValue> Planner::fieldValue(const QString &text) const
{
    if (mode == Mode::text)
        return ConflictValue::text(cache.folded(text));
    ConflictValue value = cache.value(text);
    if (value.kind == ConflictValue::Kind::text)
        return std::nullopt;
    return value;
}

void Planner::addFieldTarget(const Field &field)
{
    if (!field.current)
        return;
    const ConflictValue &current = *field.current;
    const bool holds = isTrue(agrees(current, chosen));
    const auto agreesWithCurrent = [&](const LosingVersion &version) {
        return isTrue(agrees(version.versionValue, current));
    };
    const bool losingHeld = std::any_of(losing.cbegin(), losing.cend(), agreesWithCurrent);
    if (!holds && !losingHeld)
        return;

    if (!field.direct && !wordsOverlap(labelWords, cache.words(field.wordsText))) {
        if (mode == Mode::typed)
            return;
        // A long stated value with a number in it is specific enough on its own.
        const bool specific = std::any_of(losing.cbegin(), losing.cend(), [&](const LosingVersion &version) {
            const QString text = version.value.trimmed();
            const bool hasNumber = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isNumber(); });
            return text.size() >= 8 && hasNumber && agreesWithCurrent(version);
        });
        if (!specific)
            return;
    }

    ConflictTarget target;
    target.path = field.path;
    target.record = field.record;
    target.fieldName = field.fieldName;
    target.direct = field.direct;
    target.before = field.before;
    target.after = field.before;
    target.current = field.before.kind == ConflictScalar::Kind::string && current.kind == ConflictValue::Kind::text
                         ? field.before.string
                         : displayText(current, std::nullopt, now);
    target.proposed = target.current;

    if (holds) {
        target.holds = true;
        targets.append(target);
        return;
    }

    const LosingVersion &held = *std::find_if(losing.cbegin(), losing.cend(), agreesWithCurrent);
    if (field.reason) {
        target.kept = field.reason;
        targets.append(target);
        return;
    }
    if (!field.direct && wordsOverlap(cache.words(held.source), cache.words(field.wordsText))) {
        target.kept = kOtherSourceReason;
        targets.append(target);
        return;
    }
    const bool listsBoth = std::any_of(field.others.cbegin(), field.others.cend(), [&](const ConflictValue &other) {
        return std::any_of(versionValues.cbegin(), versionValues.cend(), [&](const ConflictValue &version) {
            return isTrue(agrees(other, version)) && !isTrue(agrees(version, held.versionValue));
        });
    });
    if (listsBoth) {
        target.kept = kBothVersionsReason;
        targets.append(target);
        return;
    }
    const auto after = newValue(field.rule, field.dateText, field.recordCurrency);
    if (!after)
        return;
    target.after = *after;
    target.proposed = proposedText(*after);
    targets.append(target);
}

void Planner::addCostTargets(const CostItem &cost, bool direct)
{
    if (mode != Mode::typed)
        return;
    const std::optional<QString> paidReason = cost.isPaid(now) ? std::optional(kPaidReason) : std::nullopt;
    if (onlyFamily(ConflictValue::Family::amount) && cost.amount) {
        const QString code = Currencies::normalizeCode(cost.currency).value_or(u"EUR"_s);
        addFieldTarget(Field{
            .path = {u"costs"_s, cost.id, std::nullopt, std::nullopt, std::nullopt, u"amount"_s},
            .record = cost.label,
            .fieldName = u"Amount"_s,
            .before = ConflictScalar::ofNumber(*cost.amount),
            .current = ConflictValue::amount(*cost.amount, code),
            .direct = direct,
            .wordsText = cost.label,
            .others = {},
            .reason = cost.isRecurring() ? std::optional(kRecurringReason) : paidReason,
            .rule = Rule::amount,
            .dateText = {},
            .recordCurrency = code,
        });
    }
    if (onlyFamily(ConflictValue::Family::date) && cost.dueAt) {
        addFieldTarget(Field{
            .path = {u"costs"_s, cost.id, std::nullopt, std::nullopt, std::nullopt, u"dueAt"_s},
            .record = cost.label,
            .fieldName = u"Due date"_s,
            .before = ConflictScalar::ofString(*cost.dueAt),
            .current = readISODate(*cost.dueAt),
            .direct = direct,
            .wordsText = cost.label,
            .others = {},
            .reason = paidReason,
            .rule = Rule::date,
            // A payment is due on a day, never at a time.
            .dateText = cost.dueAt->left(10),
            .recordCurrency = std::nullopt,
        });
    }
}

} // namespace

QString ConflictFieldPath::text() const
{
    return QStringList{list, id, nested.value_or(QString()), item.value_or(QString()), field.value_or(QString()), key}
        .join(u'|');
}

QJsonValue ConflictScalar::toJson() const
{
    switch (kind) {
    case Kind::string:
        return string;
    case Kind::number:
        return number;
    }
    return string;
}

QStringList labelWords(const QString &text)
{
    const QString folded = foldedLetters(text);
    QStringList words;
    qsizetype start = -1;
    const auto close = [&](qsizetype end) {
        if (start < 0)
            return;
        const QString word = folded.mid(start, end - start);
        if (word.size() >= 4 && !stopWords().contains(word))
            words.append(word);
        start = -1;
    };
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (folded.at(i).isLetter()) {
            if (start < 0)
                start = i;
        } else {
            close(i);
        }
    }
    close(folded.size());
    return words;
}

bool wordsOverlap(const QStringList &a, const QStringList &b)
{
    for (const QString &left : a) {
        for (const QString &right : b) {
            qsizetype common = 0;
            while (common < left.size() && common < right.size() && left.at(common) == right.at(common))
                ++common;
            if (common > 3)
                return true;
        }
    }
    return false;
}

const QSet<QString> &ConflictFieldCache::everyFoldedValue(const AppData &data)
{
    if (m_everyFolded)
        return *m_everyFolded;
    QSet<QString> values;
    for (const Marfold &folder : data.vuvodozu) {
        for (const PracticalItem &item : folder.practical.value_or(QList<PracticalItem>())) {
            if (item.whereAt)
                values.insert(folded(*item.whereAt));
            if (item.hours)
                values.insert(folded(*item.hours));
        }
        for (const Place &place : folder.places.value_or(QList<Place>()))
            values.insert(folded(place.address));
        for (const Fact &fact : folder.facts.value_or(QList<Fact>()))
            values.insert(folded(fact.value));
        for (const AccountInfo &account : folder.accounts.value_or(QList<AccountInfo>())) {
            for (const AccountField &field : account.fields)
                values.insert(folded(field.value));
        }
    }
    m_everyFolded = std::move(values);
    return *m_everyFolded;
}

QStringList ConflictFieldCache::words(const QString &text)
{
    auto found = m_words.constFind(text);
    if (found == m_words.constEnd())
        found = m_words.insert(text, labelWords(text));
    return *found;
}

const ConflictDataIndex &ConflictFieldCache::dataIndex(const AppData &data)
{
    if (!m_index)
        m_index = buildIndex(data);
    return *m_index;
}

QList<ConflictTarget> conflictTargets(const Discrepancy &conflict, const QString &chosenValue,
                                      const QString &chosenSource, const AppData &data, ConflictFieldCache &cache,
                                      const QDateTime &now)
{
    using Family = ConflictValue::Family;

    QList<ConflictReading> readings;
    readings.reserve(conflict.versions.size());
    for (const DiscrepancyVersion &version : conflict.versions)
        readings.append(cache.statement(version.value));

    const QString chosenKey = chosenSource + u'|' + chosenValue;
    qsizetype chosenIndex = -1;
    for (qsizetype i = 0; i < conflict.versions.size(); ++i) {
        if (conflict.versions.at(i).source + u'|' + conflict.versions.at(i).value == chosenKey) {
            chosenIndex = i;
            break;
        }
    }
    if (chosenIndex < 0)
        return {};

    Planner plan(cache, now);
    for (const ConflictReading &reading : readings)
        plan.families.insert(reading.value.family());
    plan.mode = plan.families.size() == 1 && !plan.families.contains(Family::text) ? Mode::typed : Mode::text;
    plan.chosenVersionValue = conflict.versions.at(chosenIndex).value;
    if (plan.mode == Mode::typed) {
        plan.chosen = readings.at(chosenIndex).value;
    } else {
        const QSet<QString> &folderTexts = cache.everyFoldedValue(data);
        const bool appears = std::any_of(conflict.versions.cbegin(), conflict.versions.cend(),
                                         [&](const DiscrepancyVersion &version) {
                                             return folderTexts.contains(cache.folded(version.value));
                                         });
        if (!appears)
            return {};
        plan.chosen = ConflictValue::text(cache.folded(plan.chosenVersionValue));
    }

    for (qsizetype i = 0; i < conflict.versions.size(); ++i) {
        plan.versionValues.append(plan.mode == Mode::typed
                                      ? readings.at(i).value
                                      : ConflictValue::text(cache.folded(conflict.versions.at(i).value)));
    }
    for (qsizetype i = 0; i < conflict.versions.size(); ++i) {
        if (i == chosenIndex || Planner::isTrue(agrees(plan.versionValues.at(i), plan.chosen)))
            continue;
        plan.losing.append({conflict.versions.at(i).value, conflict.versions.at(i).source, plan.versionValues.at(i)});
    }
    plan.labelWords = labelWords(conflict.label);
    for (const QString &id : conflict.relatedTaskIds.value_or(QStringList()))
        plan.relatedIds.insert(id);

    const ConflictDataIndex &index = cache.dataIndex(data);
    QList<qsizetype> relatedPositions;
    for (const QString &id : plan.relatedIds)
        relatedPositions.append(index.tasksById.value(id));
    sortUnique(relatedPositions);
    QList<const WorkTask *> relatedTasks;
    for (const qsizetype position : relatedPositions)
        relatedTasks.append(&data.tasks.at(position));

    const bool datesOnly = plan.onlyFamily(Family::date);
    if (datesOnly) {
        for (const WorkTask *task : relatedTasks) {
            if (!task->dueAt || task->dueAt->isEmpty())
                continue;
            const auto due = readISODate(*task->dueAt);
            if (!due)
                continue;
            ConflictTarget target;
            target.path = {u"tasks"_s, task->id, std::nullopt, std::nullopt, std::nullopt, u"dueAt"_s};
            target.record = task->title;
            target.fieldName = u"Due date"_s;
            target.direct = true;
            target.before = ConflictScalar::ofString(*task->dueAt);
            target.after = target.before;
            target.current = displayText(*due, std::nullopt, now);
            target.proposed = target.current;
            if (Planner::isTrue(agrees(*due, plan.chosen))) {
                target.holds = true;
                plan.targets.append(target);
                continue;
            }
            const bool losingHeld = std::any_of(plan.losing.cbegin(), plan.losing.cend(), [&](const LosingVersion &v) {
                return Planner::isTrue(agrees(*due, v.versionValue));
            });
            if (!losingHeld)
                continue;
            const auto text = plan.newDateText(*task->dueAt);
            if (!text)
                continue;
            target.after = ConflictScalar::ofString(*text);
            target.proposed = plan.proposedText(target.after);
            plan.targets.append(target);
        }
    }

    const RecordList<CostItem> &costs = index.costs;
    const auto isRelatedCost = [&](const CostItem &cost) { return cost.taskId && plan.relatedIds.contains(*cost.taskId); };
    QList<qsizetype> relatedCosts;
    for (const QString &id : plan.relatedIds)
        relatedCosts.append(index.costsOfTask.value(id));
    sortUnique(relatedCosts);
    for (const qsizetype position : relatedCosts)
        plan.addCostTargets(costs.at(position), true);

    if (datesOnly) {
        QList<qsizetype> relatedEvents;
        for (const QString &id : plan.relatedIds)
            relatedEvents.append(index.eventsOfTask.value(id));
        sortUnique(relatedEvents);
        for (const qsizetype position : relatedEvents) {
            const CalendarEvent &event = index.events.at(position);
            plan.addFieldTarget(Planner::Field{
                .path = {u"events"_s, event.id, std::nullopt, std::nullopt, std::nullopt, u"startsAt"_s},
                .record = event.title,
                .fieldName = u"Start"_s,
                .before = ConflictScalar::ofString(event.startsAt),
                .current = readISODate(event.startsAt),
                .direct = true,
                .wordsText = event.title,
                .others = {},
                .reason = std::nullopt,
                .rule = Rule::date,
                .dateText = event.startsAt,
                .recordCurrency = std::nullopt,
            });
        }
    }

    // The folders that hold a related task (listed, or named by the task); all when none.
    QList<qsizetype> folders;
    for (const WorkTask *task : relatedTasks) {
        folders.append(index.foldersListingTask.value(task->id));
        if (task->marfoldId)
            folders.append(index.foldersById.value(*task->marfoldId));
    }
    sortUnique(folders);
    if (folders.isEmpty()) {
        for (qsizetype f = 0; f < data.vuvodozu.size(); ++f)
            folders.append(f);
    }

    const auto textField = [&](ConflictFieldPath path, const QString &record, const QString &fieldName,
                               const QString &value, const QString &wordsText, QList<ConflictValue> others) {
        plan.addFieldTarget(Planner::Field{
            .path = std::move(path),
            .record = record,
            .fieldName = fieldName,
            .before = ConflictScalar::ofString(value),
            .current = plan.fieldValue(value),
            .direct = false,
            .wordsText = wordsText,
            .others = std::move(others),
            .reason = std::nullopt,
            .rule = Rule::text,
            .dateText = {},
            .recordCurrency = std::nullopt,
        });
    };
    const auto dateField = [&](ConflictFieldPath path, const QString &record, const QString &fieldName,
                               const QString &value) {
        plan.addFieldTarget(Planner::Field{
            .path = std::move(path),
            .record = record,
            .fieldName = fieldName,
            .before = ConflictScalar::ofString(value),
            .current = readISODate(value),
            .direct = false,
            .wordsText = record,
            .others = {},
            .reason = std::nullopt,
            .rule = Rule::date,
            .dateText = value,
            .recordCurrency = std::nullopt,
        });
    };

    for (const qsizetype folderPosition : folders) {
        const Marfold *folder = &data.vuvodozu.at(folderPosition);
        if (plan.mode == Mode::typed) {
            for (const qsizetype position : index.costsOfFolder.at(folderPosition)) {
                if (!isRelatedCost(costs.at(position)))
                    plan.addCostTargets(costs.at(position), false);
            }
        }

        const auto nestedPath = [&](const QString &nested, const QString &item, const QString &key,
                                    std::optional<QString> field = std::nullopt) {
            return ConflictFieldPath{u"vuvodozu"_s, folder->id, nested, item, std::move(field), key};
        };
        if (datesOnly) {
            for (const ImportantDate &date : folder->dates.value_or(QList<ImportantDate>()))
                dateField(nestedPath(u"dates"_s, date.id, u"at"_s), date.label, u"Date"_s, date.at);
            for (const RequiredDocument &document : folder->documents.value_or(QList<RequiredDocument>())) {
                if (document.dueAt)
                    dateField(nestedPath(u"documents"_s, document.id, u"dueAt"_s), document.label, u"Due date"_s,
                              *document.dueAt);
            }
        }

        for (const PracticalItem &item : folder->practical.value_or(QList<PracticalItem>())) {
            if (item.whereAt && !item.whereAt->isEmpty())
                textField(nestedPath(u"practical"_s, item.id, u"where"_s), item.label, u"Location"_s, *item.whereAt,
                          item.label, {});
            if (item.hours && !item.hours->isEmpty())
                textField(nestedPath(u"practical"_s, item.id, u"hours"_s), item.label, u"Hours"_s, *item.hours,
                          item.label, {});
        }
        for (const Place &place : folder->places.value_or(QList<Place>()))
            textField(nestedPath(u"places"_s, place.id, u"address"_s), place.label, u"Address"_s, place.address,
                      place.label, {});
        for (const Fact &fact : folder->facts.value_or(QList<Fact>()))
            textField(nestedPath(u"facts"_s, fact.label, u"value"_s), fact.label, u"Value"_s, fact.value, fact.label,
                      {});
        for (const AccountInfo &account : folder->accounts.value_or(QList<AccountInfo>())) {
            for (qsizetype i = 0; i < account.fields.size(); ++i) {
                const AccountField &field = account.fields.at(i);
                QList<ConflictValue> others;
                for (qsizetype j = 0; j < account.fields.size(); ++j) {
                    if (j == i)
                        continue;
                    if (const auto other = plan.fieldValue(account.fields.at(j).value))
                        others.append(*other);
                }
                textField(nestedPath(u"accounts"_s, account.id, u"value"_s, field.label),
                          account.service + u" · "_s + field.label, field.label, field.value,
                          account.service + u' ' + field.label, std::move(others));
            }
        }
    }

    QList<ConflictTarget> unique;
    QSet<QString> seen;
    for (ConflictTarget &target : plan.targets) {
        const QString path = target.path.text();
        if (seen.contains(path))
            continue;
        seen.insert(path);
        unique.append(std::move(target));
    }
    return unique;
}

} // namespace vuvodozu
