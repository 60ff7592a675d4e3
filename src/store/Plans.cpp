#include "store/Plans.h"

#include "model/Category.h"
#include "store/RecordReferences.h"
#include "store/StoredDate.h"
#include "store/WorkTask.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// A text value that is not empty; anything else counts as absent.
std::optional<QString> filledText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QString joinedTrimmed(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(separator);
}

QString uniqueStepId(const QString &base, QSet<QString> &used)
{
    QString id = base;
    for (int n = 2; used.contains(id); ++n)
        id = base + u'-' + QString::number(n);
    used.insert(id);
    return id;
}

bool isClosedStatus(const QJsonValue &status)
{
    return status == QJsonValue(u"done"_s) || status == QJsonValue(u"cancelled"_s);
}

// "Document: {title} ({folder})" for a carried document, or nothing when it
// cannot be found.
std::optional<QString> documentNote(const QJsonObject &reference, const QJsonArray &folders)
{
    const auto marfoldId = filledText(reference, "marfoldId"_L1);
    const auto documentId = filledText(reference, "documentId"_L1);
    if (!marfoldId || !documentId)
        return std::nullopt;
    const auto folder = RecordReferences::objectWithId(folders, *marfoldId);
    const auto document =
        folder ? RecordReferences::objectWithId(folder->value(u"documents"_s).toArray(), *documentId) : std::nullopt;
    if (!document)
        return std::nullopt;
    const QString title = filledText(*document, "title"_L1).value_or(filledText(*document, "label"_L1).value_or(u""_s));
    const QString folderName = filledText(*folder, "name"_L1).value_or(u"folder"_s);
    return u"Document: "_s + title + u" ("_s + folderName + u')';
}

QString summaryOf(qsizetype made)
{
    if (made == 0)
        return u"Plans: marked as already converted"_s;
    return u"Plans became tasks: "_s + QString::number(made) + (made == 1 ? u" plan"_s : u" plans"_s);
}

} // namespace

QList<ActionBundle> plansAwaitingConversion(const Store &store)
{
    const auto &state = store.state();
    if (!state || !state->data.bundles)
        return {};
    QSet<QString> converted;
    for (const WorkTask &task : state->data.tasks) {
        if (task.fromBundle)
            converted.insert(*task.fromBundle);
    }
    QList<ActionBundle> waiting;
    for (const ActionBundle &plan : *state->data.bundles) {
        if (filled(plan.migratedTo) || converted.contains(plan.id) || filled(plan.conversionSkippedAt))
            continue;
        waiting.append(plan);
    }
    return waiting;
}

std::optional<QJsonObject> taskFromPlan(const QJsonObject &plan, const QJsonObject &data, const QString &now)
{
    const auto planId = filledText(plan, "id"_L1);
    if (plan.isEmpty() || !planId)
        return std::nullopt;
    const QString taskId = u"task-"_s + *planId;
    const QJsonArray tasks = data.value(u"tasks"_s).toArray();
    const QJsonArray folders = data.value(u"vuvodozu"_s).toArray();

    QJsonObject task{
        {u"id"_s, taskId},
        {u"title"_s, filledText(plan, "title"_L1).value_or(u"Plan"_s)},
        {u"category"_s, categoryOrDefault(filledText(plan, "category"_L1))},
        {u"status"_s, u"todo"_s},
        {u"priority"_s, u"normal"_s},
        {u"hardDeadline"_s, false},
        {u"blockedBy"_s, plan.value(u"blockedBy"_s).isArray() ? plan.value(u"blockedBy"_s) : QJsonArray()},
        {u"links"_s, plan.value(u"links"_s).isArray() ? plan.value(u"links"_s) : QJsonArray()},
        {u"origin"_s, u"seed"_s},
        {u"fromBundle"_s, *planId},
        {u"createdAt"_s, now},
    };
    for (const auto &[from, to] : {std::pair{"at"_L1, "dueAt"_L1}, {"marfoldId"_L1, "marfoldId"_L1},
                                   {"eventId"_L1, "eventId"_L1}}) {
        if (const auto text = filledText(plan, from))
            task.insert(to, *text);
    }
    const QString description = joinedTrimmed(
        {plan.value(u"subtitle"_s).toString(), plan.value(u"summary"_s).toString()}, u"\n\n"_s);
    if (!description.isEmpty())
        task.insert(u"description"_s, description);

    QSet<QString> usedIds;
    QJsonArray steps;
    bool anyOpen = false;
    std::optional<QDateTime> latestCompletion;
    std::optional<QString> latestCompletionText;
    const QJsonArray planSteps = plan.value(u"steps"_s).toArray();
    for (qsizetype i = 0; i < planSteps.size(); ++i) {
        const QJsonObject source = planSteps.at(i).toObject();
        const auto ownId = filledText(source, "id"_L1);
        QJsonObject step{
            {u"id"_s, ownId ? uniqueStepId(*ownId, usedIds)
                            : uniqueStepId(taskId + u"-step-"_s + QString::number(i + 1), usedIds)},
            {u"title"_s, filledText(source, "label"_L1).value_or(filledText(source, "title"_L1).value_or(u"Step"_s))},
            {u"required"_s, true},
        };
        if (ownId)
            step.insert(u"from"_s, *ownId);
        const QString note =
            joinedTrimmed({source.value(u"detail"_s).toString(), source.value(u"note"_s).toString()}, u"\n"_s);
        if (!note.isEmpty())
            step.insert(u"note"_s, note);
        if (const auto at = filledText(source, "at"_L1))
            step.insert(u"dueAt"_s, *at);
        const bool done = source.value(u"done"_s).toBool(false);
        const auto linkedId = filledText(source, "taskId"_L1);
        const auto linked = linkedId ? RecordReferences::objectWithId(tasks, *linkedId) : std::nullopt;
        if (linkedId)
            step.insert(u"taskId"_s, *linkedId);
        if (linked) {
            const bool closed = isClosedStatus(linked->value(u"status"_s));
            anyOpen = anyOpen || !closed;
            const auto completedAt = filledText(*linked, "completedAt"_L1);
            const auto when = parseStoredDate(completedAt);
            if (closed && when && (!latestCompletion || *when > *latestCompletion)) {
                latestCompletion = when;
                latestCompletionText = completedAt;
            }
        } else {
            if (source.contains(u"done"_s))
                step.insert(u"done"_s, done);
            anyOpen = anyOpen || !done;
        }
        steps.append(step);
    }
    const QJsonArray carry = plan.value(u"carry"_s).toArray();
    for (qsizetype i = 0; i < carry.size(); ++i) {
        const QJsonObject source = carry.at(i).toObject();
        const auto ownId = filledText(source, "id"_L1);
        const bool ready = source.value(u"ready"_s).toBool(false);
        QJsonObject step{
            {u"id"_s, ownId ? uniqueStepId(*ownId, usedIds)
                            : uniqueStepId(taskId + u"-carry-"_s + QString::number(i + 1), usedIds)},
            {u"title"_s, filledText(source, "label"_L1).value_or(u"Item"_s)},
            {u"required"_s, false},
            {u"done"_s, ready},
            {u"kind"_s, u"carry"_s},
        };
        if (ownId)
            step.insert(u"from"_s, *ownId);
        const QJsonValue reference = source.value(u"documentRef"_s);
        if (reference.isObject()) {
            step.insert(u"documentRef"_s, reference);
            if (const auto note = documentNote(reference.toObject(), folders))
                step.insert(u"note"_s, *note);
        }
        anyOpen = anyOpen || !ready;
        steps.append(step);
    }
    task.insert(u"steps"_s, steps);
    if (!planSteps.isEmpty() && !anyOpen) {
        task.insert(u"status"_s, u"done"_s);
        task.insert(u"completedAt"_s, latestCompletionText.value_or(now));
    }
    return task;
}

QString planTaskFingerprint(const QJsonObject &task)
{
    // QJsonObject keeps its keys sorted, so the compact form is canonical.
    const QByteArray json = QJsonDocument(task).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toBase64());
}

PlanConversion convertPlans(Store &store, const std::optional<QSet<QString>> &selection)
{
    auto run = std::make_shared<PlanConversion>();
    Store *owner = &store;
    const bool kept = store.tryChange([owner, selection, run](QJsonObject &tree) {
        *run = {};
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        if (!data.value(u"bundles"_s).isArray())
            return;
        QJsonArray bundles = data.value(u"bundles"_s).toArray();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        const QString now = storedDateTimeText(owner->now());

        QStringList made;
        QStringList marked;
        QStringList markedTasks;
        QStringList titles;
        QJsonArray records;
        for (qsizetype i = 0; i < bundles.size(); ++i) {
            QJsonObject plan = bundles.at(i).toObject();
            const QJsonValue idValue = plan.value(u"id"_s);
            if (!idValue.isString())
                continue;
            const QString planId = idValue.toString();
            if (selection && !selection->contains(planId))
                continue;
            if (filledText(plan, "migratedTo"_L1))
                continue;
            if (!selection && filledText(plan, "conversionSkippedAt"_L1))
                continue;
            if (owner->editRefusal(filledText(plan, "marfoldId"_L1)))
                continue;
            const QString taskId = u"task-"_s + planId;

            qsizetype match = -1;
            for (qsizetype t = 0; t < tasks.size() && match < 0; ++t) {
                const QJsonObject task = tasks.at(t).toObject();
                if (task.value(u"fromBundle"_s) == QJsonValue(planId) || task.value(u"id"_s) == QJsonValue(taskId))
                    match = t;
            }
            const QJsonValue matchId = match >= 0 ? tasks.at(match).toObject().value(u"id"_s) : QJsonValue();
            if (matchId.isString()) {
                plan.insert(u"migratedTo"_s, matchId);
                bundles.replace(i, plan);
                records.append(QJsonObject{{u"bundle"_s, planId}, {u"task"_s, matchId}});
                marked.append(planId);
                markedTasks.append(matchId.toString());
                continue;
            }

            QJsonObject runData = data;
            runData.insert(u"tasks"_s, tasks);
            runData.insert(u"vuvodozu"_s, folders);
            const auto task = taskFromPlan(plan, runData, now);
            if (!task)
                continue;
            tasks.append(*task);
            if (const auto marfoldId = RecordReferences::textOf(*task, "marfoldId"_L1)) {
                const qsizetype f = RecordReferences::indexOfId(folders, *marfoldId);
                if (f >= 0) {
                    QJsonObject folder = folders.at(f).toObject();
                    QJsonArray taskIds = folder.value(u"taskIds"_s).toArray();
                    if (!taskIds.contains(QJsonValue(taskId))) {
                        taskIds.append(taskId);
                        folder.insert(u"taskIds"_s, taskIds);
                        folders.replace(f, folder);
                    }
                }
            }
            plan.insert(u"migratedTo"_s, taskId);
            bundles.replace(i, plan);
            records.append(QJsonObject{{u"bundle"_s, planId}, {u"task"_s, taskId}});
            made.append(taskId);
            titles.append(filledText(*task, "title"_L1).value_or(u"Plan"_s));
        }
        if (records.isEmpty())
            return;

        data.insert(u"tasks"_s, tasks);
        data.insert(u"vuvodozu"_s, folders);
        data.insert(u"bundles"_s, bundles);

        QJsonArray prints;
        for (const QString &id : std::as_const(made)) {
            if (const auto found = RecordReferences::findRecord(data, u"tasks", id))
                prints.append(QJsonObject{{u"id"_s, id}, {u"print"_s, planTaskFingerprint(found->first)}});
        }
        const QString targetId = !made.isEmpty() ? made.first() : markedTasks.value(0);
        const QJsonObject undo{
            {u"how"_s, u"plans-migration"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, targetId},
            {u"tasks"_s, prints},             {u"bundles"_s, records},
        };
        const QString detail = titles.join(u", "_s);
        owner->makeAuditEntry(summaryOf(made.size()), detail.isEmpty() ? std::nullopt : std::optional(detail),
                              u"task"_s, targetId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        run->made = made;
        run->marked = marked;
    });
    if (!kept)
        return {};

    PlanConversion result;
    for (const QString &id : std::as_const(run->made)) {
        if (store.task(id))
            result.made.append(id);
    }
    result.marked = run->marked;
    return result;
}

std::optional<QString> planConversionConflict(const QJsonObject &undo, const QJsonObject &data)
{
    const QJsonArray entries = undo.value(u"tasks"_s).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const auto id = RecordReferences::textOf(entry, "id"_L1);
        if (!id)
            continue;
        const auto found = RecordReferences::findRecord(data, u"tasks", *id);
        if (!found)
            continue; // deleted since: nothing of the user's is lost
        const QJsonValue print = entry.value(u"print"_s);
        if (!print.isString() || print.toString() != planTaskFingerprint(found->first))
            return kPlanTaskChangedRefusal;
    }
    return std::nullopt;
}

std::optional<QString> undoPlanConversion(Store &store, const QString &entryId)
{
    auto refusal = std::make_shared<std::optional<QString>>();
    Store *owner = &store;
    const bool kept = store.tryChange([owner, entryId, refusal](QJsonObject &tree) {
        *refusal = kNoPlanConversionRefusal;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        if (!data.value(u"audit"_s).isArray())
            return;
        QJsonArray audit = data.value(u"audit"_s).toArray();
        qsizetype index = -1;
        for (qsizetype i = 0; i < audit.size() && index < 0; ++i) {
            const QJsonObject entry = audit.at(i).toObject();
            if (entry.contains(u"undoneAt"_s) || entry.value(u"id"_s) != QJsonValue(entryId))
                continue;
            if (entry.value(u"undo"_s).toObject().value(u"how"_s) == QJsonValue(u"plans-migration"_s))
                index = i;
        }
        if (index < 0)
            return;
        QJsonObject entry = audit.at(index).toObject();
        const QJsonObject undo = entry.value(u"undo"_s).toObject();
        if (const auto conflict = planConversionConflict(undo, data)) {
            *refusal = conflict;
            return;
        }

        QSet<QString> made;
        for (const QJsonValue &value : undo.value(u"tasks"_s).toArray()) {
            if (const auto id = RecordReferences::textOf(value.toObject(), "id"_L1))
                made.insert(*id);
        }
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonArray remaining;
        for (const QJsonValue &value : std::as_const(tasks)) {
            const QJsonObject task = value.toObject();
            const QJsonValue id = task.value(u"id"_s);
            if (id.isString() && made.contains(id.toString())) {
                // Removing a task changes its folder: a view-only folder stays as it is.
                if (const auto gate = owner->editRefusal(filledText(task, "marfoldId"_L1))) {
                    *refusal = gate;
                    return;
                }
                continue;
            }
            remaining.append(value);
        }
        if (data.contains(u"tasks"_s))
            data.insert(u"tasks"_s, remaining);

        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        bool foldersChanged = false;
        for (qsizetype f = 0; f < folders.size(); ++f) {
            QJsonObject folder = folders.at(f).toObject();
            const QJsonArray taskIds = folder.value(u"taskIds"_s).toArray();
            QJsonArray keptIds;
            for (const QJsonValue &id : taskIds) {
                if (!(id.isString() && made.contains(id.toString())))
                    keptIds.append(id);
            }
            if (keptIds.size() == taskIds.size())
                continue;
            folder.insert(u"taskIds"_s, keptIds);
            folders.replace(f, folder);
            foldersChanged = true;
        }
        if (foldersChanged)
            data.insert(u"vuvodozu"_s, folders);

        if (data.value(u"bundles"_s).isArray()) {
            QJsonArray bundles = data.value(u"bundles"_s).toArray();
            for (const QJsonValue &value : undo.value(u"bundles"_s).toArray()) {
                const QJsonObject record = value.toObject();
                const auto planId = RecordReferences::textOf(record, "bundle"_L1);
                const auto taskId = RecordReferences::textOf(record, "task"_L1);
                if (!planId || !taskId)
                    continue;
                const qsizetype p = RecordReferences::indexOfId(bundles, *planId);
                if (p < 0)
                    continue;
                QJsonObject plan = bundles.at(p).toObject();
                if (plan.value(u"migratedTo"_s) != QJsonValue(*taskId))
                    continue; // converted again or pointed elsewhere since
                plan.remove(u"migratedTo"_s);
                bundles.replace(p, plan);
            }
            data.insert(u"bundles"_s, bundles);
        }

        const QString summary = entry.value(u"summary"_s).isString() ? entry.value(u"summary"_s).toString()
                                                                     : u"plan conversion"_s;
        entry.insert(u"undoneAt"_s, storedDateTimeText(owner->now()));
        entry.remove(u"undo"_s);
        audit.replace(index, entry);
        data.insert(u"audit"_s, audit);
        owner->makeAuditEntry(u"Undid: "_s + summary, std::nullopt, u"task"_s, undo.value(u"id"_s).toString(),
                              std::nullopt, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        *refusal = std::nullopt;
    });
    if (*refusal)
        return *refusal;
    if (!kept)
        return store.problem().value_or(kNoPlanConversionRefusal);
    return std::nullopt;
}

void installPlanConversionUndo(Store &store)
{
    auto &handlers = store.undoHandlers();
    handlers.checkByHow.insert(u"plans-migration"_s, [](const Store &owner, const QJsonObject &entry) {
        const QJsonObject undo = entry.value(u"undo"_s).toObject();
        const auto conflict = planConversionConflict(undo, owner.raw().value(u"data"_s).toObject());
        return std::optional(conflict ? Store::UndoDecision::refused(*conflict) : Store::UndoDecision::canUndo());
    });
    handlers.undoByHow.insert(u"plans-migration"_s, [](Store &owner, const QJsonObject &entry) {
        return std::optional(Store::UndoPutBack{undoPlanConversion(owner, entry.value(u"id"_s).toString())});
    });
}

} // namespace vuvodozu
