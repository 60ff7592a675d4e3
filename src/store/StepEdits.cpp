#include "store/StepEdits.h"

#include "store/RecordReferences.h"
#include "store/Steps.h"
#include "store/Store.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kGone = u"That step is gone. Nothing was changed."_s;

// Step edits cannot finish a task.
bool neverCompletes(const QJsonArray &)
{
    return false;
}

QString stepSummary(const QString &taskTitle, const QString &stepTitle, const QString &what)
{
    return taskTitle + u" · “"_s + stepTitle + u"”: "_s + what;
}

std::optional<TaskStep> typedStep(const Store &store, const QString &taskId, const QString &stepId)
{
    const auto task = store.task(taskId);
    if (!task || !task->steps)
        return std::nullopt;
    for (const TaskStep &step : *task->steps) {
        if (step.id == stepId)
            return step;
    }
    return std::nullopt;
}

// Changes the first step with the id; none: no change.
StepsEdit editFirstStep(const QString &stepId, const std::function<void(QJsonObject &)> &change)
{
    return [stepId, change](QJsonArray &steps) {
        const qsizetype at = RecordReferences::indexOfId(steps, stepId);
        if (at < 0)
            return;
        QJsonObject step = steps.at(at).toObject();
        change(step);
        steps.replace(at, step);
    };
}

QJsonArray rawLinks(const QJsonValue &current, const QList<StepLink> &links)
{
    const QJsonArray existing = current.toArray();
    QJsonArray result;
    for (const StepLink &link : links) {
        QJsonObject object;
        for (const QJsonValue &value : existing) {
            if (value.toObject().value(u"id"_s) == QJsonValue(link.id)) {
                object = value.toObject();
                break;
            }
        }
        object.insert(u"id"_s, link.id);
        object.insert(u"label"_s, link.label);
        object.insert(u"url"_s, link.url);
        object.insert(u"purpose"_s, rawValue(link.purpose));
        result.append(object);
    }
    return result;
}

} // namespace

std::expected<QStringList, QString> addSteps(Store &store, const QString &taskId, const QList<NewStep> &entries,
                                             bool done, bool question)
{
    QList<NewStep> kept;
    for (const NewStep &entry : entries) {
        const QString title = entry.title.trimmed();
        if (!title.isEmpty())
            kept.append({title, entry.required});
    }
    if (kept.isEmpty() || !store.task(taskId))
        return QStringList();

    QStringList ids;
    QJsonArray added;
    for (const NewStep &entry : std::as_const(kept)) {
        const QString id = store.newID(u"step");
        ids.append(id);
        QJsonObject step{{u"id"_s, id}, {u"title"_s, entry.title}, {u"done"_s, done}, {u"required"_s, entry.required}};
        if (question)
            step.insert(u"question"_s, true);
        added.append(step);
    }
    QString what;
    if (kept.size() == 1)
        what = u"added "_s + (question ? u"question"_s : u"step"_s) + u" “"_s + kept.first().title + u"”"_s;
    else
        what = u"added "_s + QString::number(kept.size()) + (question ? u" questions"_s : u" steps"_s);

    if (auto refusal = editSteps(
            store, taskId, [what](const QString &title) { return title + u": "_s + what; }, neverCompletes,
            [added](QJsonArray &steps) {
                for (const QJsonValue &step : added)
                    steps.append(step);
            }))
        return std::unexpected(*refusal);
    // Only ids that really landed are handed back.
    if (!typedStep(store, taskId, ids.first()))
        return QStringList();
    return ids;
}

std::optional<QString> addStep(Store &store, const QString &taskId, const QString &title)
{
    const auto ids = addSteps(store, taskId, {NewStep{title, true}}, false, false);
    if (!ids || ids->isEmpty())
        return std::nullopt;
    return ids->first();
}

std::optional<QString> renameStep(Store &store, const QString &taskId, const QString &stepId, const QString &title)
{
    const QString name = title.trimmed();
    if (name.isEmpty() || !store.task(taskId))
        return std::nullopt;
    return editSteps(
        store, taskId, [name](const QString &task) { return task + u": renamed step “"_s + name + u"”"_s; },
        neverCompletes, editFirstStep(stepId, [name](QJsonObject &step) { step.insert(u"title"_s, name); }));
}

std::optional<QString> setStepNote(Store &store, const QString &taskId, const QString &stepId,
                                   const std::optional<QString> &note)
{
    if (!store.task(taskId))
        return std::nullopt;
    const QString text = note.value_or(QString()).trimmed();
    const QString step = stepTitle(store, taskId, stepId);
    const QString what = text.isEmpty() ? u"note removed"_s : u"note"_s;
    return editSteps(
        store, taskId, [step, what](const QString &task) { return stepSummary(task, step, what); }, neverCompletes,
        editFirstStep(stepId, [text](QJsonObject &object) {
            if (text.isEmpty())
                object.remove(u"note"_s);
            else
                object.insert(u"note"_s, text);
        }));
}

std::optional<QString> setStepDue(Store &store, const QString &taskId, const QString &stepId,
                                  const std::optional<QDate> &day)
{
    if (!store.task(taskId))
        return std::nullopt;
    const QString step = stepTitle(store, taskId, stepId);
    const QString what = day ? u"date"_s : u"date removed"_s;
    const QString text = day ? day->toString(u"yyyy-MM-dd"_s) : QString();
    return editSteps(
        store, taskId, [step, what](const QString &task) { return stepSummary(task, step, what); }, neverCompletes,
        editFirstStep(stepId, [text](QJsonObject &object) {
            if (text.isEmpty())
                object.remove(u"dueAt"_s);
            else
                object.insert(u"dueAt"_s, text);
        }));
}

std::optional<QString> setStepRequired(Store &store, const QString &taskId, const QString &stepId, bool required)
{
    if (!store.task(taskId))
        return std::nullopt;
    const QString step = stepTitle(store, taskId, stepId);
    const QString what = required ? u"required"_s : u"optional"_s;
    return editSteps(
        store, taskId, [step, what](const QString &task) { return stepSummary(task, step, what); }, neverCompletes,
        editFirstStep(stepId, [required](QJsonObject &object) { object.insert(u"required"_s, required); }));
}

std::optional<QString> setStepLinks(Store &store, const QString &taskId, const QString &stepId,
                                    const QList<StepLinks::Input> &links)
{
    const auto step = typedStep(store, taskId, stepId);
    if (!step)
        return kGone;
    const auto normalized = StepLinks::normalize(links, [&store] { return store.newID(u"link"); });
    if (!normalized)
        return normalized.error();
    if (*normalized == step->links.value_or(QList<StepLink>()))
        return std::nullopt;

    const qsizetype count = normalized->size();
    const QString what = count == 0 ? u"links removed"_s
                                    : (count == 1 ? u"1 link"_s : QString::number(count) + u" links"_s);
    const QString title = step->title;
    const QList<StepLink> newLinks = *normalized;
    return editSteps(
        store, taskId, [title, what](const QString &task) { return stepSummary(task, title, what); }, neverCompletes,
        editFirstStep(stepId, [newLinks](QJsonObject &object) {
            if (newLinks.isEmpty())
                object.remove(u"links"_s);
            else
                object.insert(u"links"_s, rawLinks(object.value(u"links"_s), newLinks));
        }));
}

void removeStepLink(Store &store, const QString &taskId, const QString &stepId, const QString &linkId)
{
    const auto step = typedStep(store, taskId, stepId);
    QList<StepLinks::Input> rest;
    if (step && step->links) {
        for (const StepLink &link : *step->links) {
            if (link.id != linkId)
                rest.append({link.id, link.label, link.url, link.purpose});
        }
    }
    // The answer is the view's to ignore: a gone step has no link to remove.
    (void)setStepLinks(store, taskId, stepId, rest);
}

std::optional<QString> removeStep(Store &store, const QString &taskId, const QString &stepId)
{
    if (!store.task(taskId))
        return std::nullopt;
    const QString step = stepTitle(store, taskId, stepId);
    return editSteps(
        store, taskId, [step](const QString &task) { return task + u": removed step “"_s + step + u"”"_s; },
        neverCompletes, [stepId](QJsonArray &steps) {
            for (qsizetype i = steps.size() - 1; i >= 0; --i) {
                if (steps.at(i).toObject().value(u"id"_s) == QJsonValue(stepId))
                    steps.removeAt(i);
            }
        });
}

std::optional<QString> reorderSteps(Store &store, const QString &taskId, const QStringList &order)
{
    const auto task = store.task(taskId);
    if (!task)
        return std::nullopt;
    QStringList current;
    for (const TaskStep &step : task->steps.value_or(QList<TaskStep>())) {
        if (order.contains(step.id))
            current.append(step.id);
    }
    if (current == order)
        return std::nullopt;

    return editSteps(
        store, taskId, [](const QString &title) { return title + u": reordered steps"_s; }, neverCompletes,
        [order](QJsonArray &steps) {
            const QSet<QString> wanted(order.begin(), order.end());
            QList<qsizetype> slots;
            QHash<QString, QJsonValue> byId;
            for (qsizetype i = 0; i < steps.size(); ++i) {
                const QJsonValue id = steps.at(i).toObject().value(u"id"_s);
                const QString text = id.isString() ? id.toString() : QString();
                if (wanted.contains(text))
                    slots.append(i);
                if (id.isString() && !byId.contains(text))
                    byId.insert(text, steps.at(i));
            }
            QJsonArray picked;
            for (const QString &id : order) {
                if (byId.contains(id))
                    picked.append(byId.value(id));
            }
            if (picked.size() != slots.size())
                return;
            for (qsizetype i = 0; i < slots.size(); ++i)
                steps.replace(slots.at(i), picked.at(i));
        });
}

std::optional<QString> moveStep(Store &store, const QString &taskId, const QString &stepId, int offset)
{
    const auto step = typedStep(store, taskId, stepId);
    if (!step)
        return std::nullopt;
    const bool carry = step->isCarry();
    QStringList group;
    for (const TaskStep &other : store.task(taskId)->steps.value_or(QList<TaskStep>())) {
        if (other.isCarry() == carry)
            group.append(other.id);
    }
    const qsizetype index = group.indexOf(stepId);
    const qsizetype target = std::clamp<qsizetype>(index + offset, 0, group.size() - 1);
    if (target == index)
        return std::nullopt;
    group.swapItemsAt(index, target);
    return reorderSteps(store, taskId, group);
}

QString stepTitle(const Store &store, const QString &taskId, const QString &stepId)
{
    const auto step = typedStep(store, taskId, stepId);
    return step ? step->title : u"Step"_s;
}

} // namespace vuvodozu
