#include "store/StoreSteps.h"

#include "store/JsonDocumentWriter.h"
#include "store/RecordReferences.h"
#include "store/StoredDate.h"
#include "store/UndoPatches.h"
#include "store/UndoSentences.h"
#include "store/WorkspaceItem.h"

#include <QPointer>
#include <QScopeGuard>

#include <map>

using namespace Qt::StringLiterals;

namespace vuvodozu::StoreSteps {

namespace {

const QString kPartGone = u"Part of it is gone. Nothing was changed."_s;

// What one store is in the middle of. Keyed by the store's address and
// dropped when the store goes, so a later store at the same address starts
// clean.
struct StoreState
{
    QPointer<Store> store;
    std::shared_ptr<Step> open;
    std::shared_ptr<Step> pending;
    int quietDepth = 0;
    int unrecordedDepth = 0;
};

struct Registry
{
    std::map<const Store *, StoreState> stores;
    qint64 recordingCounter = 0;
    QHash<QString, qint64> recordingOrder;
    bool typingInTextView = false;
    bool writingBack = false;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

StoreState &stateOf(const Store &store)
{
    auto &stores = registry().stores;
    auto found = stores.find(&store);
    if (found != stores.end())
        return found->second;
    auto &state = stores[&store];
    state.store = const_cast<Store *>(&store);
    QObject::connect(&store, &QObject::destroyed, [key = &store] { registry().stores.erase(key); });
    return state;
}

const StoreState *existingStateOf(const Store &store)
{
    const auto &stores = registry().stores;
    const auto found = stores.find(&store);
    return found == stores.end() ? nullptr : &found->second;
}

// Leaves the flag as it was however the scope is left.
class FlagScope
{
public:
    FlagScope(bool &flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

bool opensWith(const QJsonArray &ops, QLatin1StringView section)
{
    for (const QJsonValue &op : ops) {
        const QJsonArray path = op.toObject().value(u"p"_s).toArray();
        if (!path.isEmpty() && path.first() == QJsonValue(section))
            return true;
    }
    return false;
}

std::optional<QJsonObject> stepRecordOf(const QJsonObject &entry)
{
    const QJsonValue undo = entry.value(u"undo"_s);
    if (!undo.isObject() || undo.toObject().value(u"how"_s) != QJsonValue(u"step"_s))
        return std::nullopt;
    return undo.toObject();
}

QJsonArray opsOf(const QJsonObject &record)
{
    const QJsonValue ops = record.value(u"ops"_s);
    if (!ops.isArray())
        return {};
    const QJsonArray list = ops.toArray();
    for (const QJsonValue &op : list) {
        if (!op.isObject())
            return {};
    }
    return list;
}

QList<UndoExternalWrite> writesOf(const QJsonObject &record)
{
    QList<UndoExternalWrite> writes;
    for (const QJsonValue &value : record.value(u"external"_s).toArray()) {
        if (auto write = UndoExternalWrite::fromJson(value.toObject()))
            writes.append(std::move(*write));
    }
    return writes;
}

std::optional<QString> checkWrites(const QList<UndoExternalWrite> &writes, const Store &store)
{
    for (const UndoExternalWrite &write : writes) {
        const auto *handler = StoreExternalUndo::handlerFor(write.service);
        if (!handler)
            return StoreExternalUndo::missingHandlerSentence(write);
        if (auto refusal = handler->check(write, store))
            return refusal;
    }
    return std::nullopt;
}

// Sends each write's old value (undo, newest first) or new value (redo, in
// recorded order). What an outside service did not take is shown to the user.
void sendWrites(const QList<UndoExternalWrite> &writes, bool undo, Store &store)
{
    if (writes.isEmpty())
        return;
    const FlagScope scope(registry().writingBack, true);
    for (qsizetype n = 0; n < writes.size(); ++n) {
        const UndoExternalWrite &write = writes.at(undo ? writes.size() - 1 - n : n);
        const auto *handler = StoreExternalUndo::handlerFor(write.service);
        if (!handler)
            continue;
        if (const auto failure = handler->send(write, undo ? write.before : write.after, store))
            store.reportWriteBackFailure(*failure);
    }
}

QString redoWording(QString sentence)
{
    return sentence.replace(u"Undoing"_s, u"Redoing"_s);
}

QString summaryOf(const QJsonObject &entry)
{
    const QJsonValue summary = entry.value(u"summary"_s);
    return summary.isString() ? summary.toString() : u"a change"_s;
}

void openStep(Store &store, const StepInfo &info, const std::optional<QString> &key)
{
    stateOf(store).open = std::make_shared<Step>(info.action, info.summary.value_or(info.action), info.target, key,
                                                 store.dataAndSettingsSnapshot());
}

// The step committed once its record is built: ops, outside writes, reason.
QJsonObject stepRecord(const Step &step, const QJsonArray &ops)
{
    QJsonObject record{{u"how"_s, u"step"_s}, {u"action"_s, step.action}, {u"ops"_s, ops}};
    if (!step.external.isEmpty()) {
        QJsonArray external;
        for (const UndoExternalWrite &write : step.external)
            external.append(write.toJson());
        record.insert(u"external"_s, external);
    }
    if (step.irreversible)
        record.insert(u"irreversible"_s, *step.irreversible);
    return record;
}

void hideFromUndoMenu(QJsonObject &data, const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    QJsonArray audit = data.take(u"audit"_s).toArray();
    for (qsizetype i = 0; i < audit.size(); ++i) {
        QJsonObject entry = audit.at(i).toObject();
        const QJsonValue id = entry.value(u"id"_s);
        if (!id.isString() || !ids.contains(id.toString()))
            continue;
        entry.insert(u"menuUndo"_s, false);
        audit.replace(i, entry);
    }
    data.insert(u"audit"_s, audit);
}

// Runs body as a store edit and tells whether the edit landed: a closed
// store or a result that cannot be saved drops it.
bool changeLanded(Store &store, bool settingsOnly, const Store::Edit &body)
{
    return settingsOnly ? store.tryChangeSettings(body) : store.tryChange(body);
}

// Checks and applies ops to the tree an edit gets; a refusal leaves it as
// it was.
std::optional<QString> patchTree(QJsonObject &tree, const QJsonArray &ops, bool undo)
{
    if (auto refusal = checkOps(ops, undo, tree))
        return undo ? *refusal : redoWording(*refusal);
    QJsonObject copy = tree;
    if (!applyOps(ops, undo, copy))
        return kPartGone;
    tree = std::move(copy);
    return std::nullopt;
}

} // namespace

// ---- Recording -------------------------------------------------------------

void record(Store &store, const StepInfo &info, const std::function<void()> &body)
{
    {
        const StoreState &state = stateOf(store);
        if (state.open || state.quietDepth > 0) {
            body();
            return;
        }
    }
    const std::optional<QString> key = registry().typingInTextView ? info.coalesce : std::nullopt;
    if (const auto pending = stateOf(store).pending) {
        if (key && pending->coalesce == key) {
            stateOf(store).open = pending;
            try {
                body();
            } catch (...) {
                discardOpen(store);
                throw;
            }
            discardOpen(store);
            return;
        }
        commitPending(store);
    }
    openStep(store, info, key);
    const std::shared_ptr<Step> step = stateOf(store).open;
    try {
        body();
    } catch (...) {
        finish(store, key, step);
        throw;
    }
    finish(store, key, step);
}

void quietly(Store &store, const std::function<void()> &body)
{
    ++stateOf(store).quietDepth;
    try {
        body();
    } catch (...) {
        --stateOf(store).quietDepth;
        throw;
    }
    --stateOf(store).quietDepth;
}

bool isGrouping(const Store &store)
{
    const StoreState *state = existingStateOf(store);
    return state && state->quietDepth > 0;
}

void runUnrecorded(Store &store, const std::function<void()> &write)
{
    const QJsonObject before = store.dataAndSettingsSnapshot();
    ++stateOf(store).unrecordedDepth;
    const auto leave = qScopeGuard([&] {
        StoreState &state = stateOf(store);
        --state.unrecordedDepth;
        // The write moves the starting point of the steps around it, so
        // their diff leaves it out.
        const QJsonArray ops = diff(before, store.dataAndSettingsSnapshot());
        if (ops.isEmpty())
            return;
        for (const auto &step : {state.open, state.pending}) {
            if (!step)
                continue;
            QJsonObject moved = step->before;
            if (applyOps(ops, false, moved))
                step->before = std::move(moved);
        }
    });
    write();
}

void markIrreversible(Store &store, const StepInfo &info, const QString &reason)
{
    if (isGrouping(store))
        return;
    if (const auto open = stateOf(store).open) {
        open->irreversible = reason;
        return;
    }
    commitPending(store);
    openStep(store, info, std::nullopt);
    const std::shared_ptr<Step> step = stateOf(store).open;
    step->irreversible = reason;
    finish(store, std::nullopt, step);
}

void recordOutsideWrites(Store &store, const StepInfo &info, const QList<UndoExternalWrite> &writes)
{
    if (writes.isEmpty() || registry().writingBack || isGrouping(store))
        return;
    if (const auto open = stateOf(store).open) {
        open->external.append(writes);
        return;
    }
    commitPending(store);
    openStep(store, info, std::nullopt);
    const std::shared_ptr<Step> step = stateOf(store).open;
    step->external.append(writes);
    finish(store, std::nullopt, step);
}

// ---- Building blocks -------------------------------------------------------

void finish(Store &store, const std::optional<QString> &key, const std::shared_ptr<Step> &step)
{
    StoreState &state = stateOf(store);
    state.open.reset();
    if (key) {
        state.pending = step;
        return;
    }
    commit(*step, store);
}

void discardOpen(Store &store)
{
    stateOf(store).open.reset();
}

void commitPending(Store &store)
{
    StoreState &state = stateOf(store);
    if (!state.pending)
        return;
    const std::shared_ptr<Step> step = std::move(state.pending);
    state.pending.reset();
    commit(*step, store);
}

void commitAllPending()
{
    QList<QPointer<Store>> stores;
    QList<const Store *> released;
    for (const auto &[key, state] : registry().stores) {
        if (!state.pending)
            continue;
        if (state.store)
            stores.append(state.store);
        else
            released.append(key);
    }
    for (const Store *key : released)
        registry().stores.erase(key);
    for (const QPointer<Store> &store : stores) {
        if (store)
            commitPending(*store);
    }
}

void commit(Step &step, Store &store)
{
    const QJsonArray ops = diff(step.before, store.dataAndSettingsSnapshot());
    if (ops.isEmpty() && step.external.isEmpty() && !step.irreversible)
        return;
    if (step.rows.size() == 1 && step.patches <= 1 && step.external.isEmpty() && !step.irreversible) {
        // A single edit that logged its own undo record needs nothing more,
        // unless a typing run also changed settings its record does not hold.
        if (!step.coalesce || !opensWith(ops, "settings"_L1))
            return;
    }
    QJsonObject record = stepRecord(step, ops);

    // A step committed while background work runs quietly is still the
    // user's own and stays in the Undo menu.
    const int quietDepth = std::exchange(stateOf(store).quietDepth, 0);
    const auto restoreQuiet = qScopeGuard([&] { stateOf(store).quietDepth += quietDepth; });

    if (touchesData(ops) && step.external.isEmpty()) {
        if (step.rows.isEmpty() && step.logged.size() == 1 && step.patches <= 1 && !step.irreversible) {
            const QString entryId = step.logged.first();
            const auto entry = RecordReferences::objectWithId(store.auditEntries(), entryId);
            if (entry && !entry->contains(u"undo"_s)) {
                const auto compact = writeCompactJson(record);
                const QJsonObject kept = compact && compact->size() <= kStepSizeLimit
                                             ? record
                                             : QJsonObject{{u"how"_s, u"none"_s}, {u"why"_s, u"too-large"_s}};
                store.change([entryId, kept, action = step.action](QJsonObject &tree) {
                    QJsonObject data = tree.take(u"data"_s).toObject();
                    const qsizetype index = RecordReferences::indexOfId(data.value(u"audit"_s).toArray(), entryId);
                    if (index >= 0) {
                        QJsonArray audit = data.take(u"audit"_s).toArray();
                        QJsonObject found = audit.at(index).toObject();
                        found.insert(u"undo"_s, kept);
                        found.insert(u"action"_s, action);
                        audit.replace(index, found);
                        data.insert(u"audit"_s, audit);
                    }
                    tree.insert(u"data"_s, data);
                });
                return;
            }
        }
        store.change([&store, rows = step.rows, record, summary = step.summary, target = step.target,
                      action = step.action](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            hideFromUndoMenu(data, rows);
            store.makeAuditEntry(summary, std::nullopt, target ? std::optional(target->kind) : std::nullopt,
                                 target ? target->id : QString(), record, kStepSizeLimit, true, data);
            QJsonArray audit = data.take(u"audit"_s).toArray();
            QJsonObject entry = audit.first().toObject();
            entry.insert(u"action"_s, action);
            audit.replace(0, entry);
            data.insert(u"audit"_s, audit);
            tree.insert(u"data"_s, data);
        });
        return;
    }

    record.insert(u"session"_s, true);
    if (!step.rows.isEmpty()) {
        store.change([rows = step.rows](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            hideFromUndoMenu(data, rows);
            tree.insert(u"data"_s, data);
        });
    }
    addSessionEntry(store, step.summary, step.target, record, step.action);
}

bool typingInTextView()
{
    return registry().typingInTextView;
}

void setTypingInTextView(bool typing)
{
    registry().typingInTextView = typing;
}

bool writingBack()
{
    return registry().writingBack;
}

// ---- Hooks of the store ----------------------------------------------------

void notePatch(Store &store)
{
    StoreState &state = stateOf(store);
    if (state.unrecordedDepth > 0)
        return;
    if (state.open)
        ++state.open->patches;
    // Any edit outside a typing run ends the run first.
    if (state.pending && state.pending != state.open)
        commitPending(store);
}

void annotateLogEntry(Store &store, QJsonObject &entry)
{
    const QJsonValue id = entry.value(u"id"_s);
    Registry &shared = registry();
    if (id.isString())
        shared.recordingOrder.insert(id.toString(), ++shared.recordingCounter);
    const StoreState &state = stateOf(store);
    if (state.quietDepth > 0)
        entry.insert(u"menuUndo"_s, false);
    if (state.open && state.unrecordedDepth == 0) {
        if (!entry.contains(u"action"_s))
            entry.insert(u"action"_s, state.open->action);
        state.open->logged.append(id.toString());
        if (entry.contains(u"undo"_s))
            state.open->rows.append(id.toString());
    }
}

// ---- Session history -------------------------------------------------------

void addSessionEntry(Store &store, const QString &summary, const std::optional<EntryTarget> &target,
                     const std::optional<QJsonObject> &undo, const std::optional<QString> &action)
{
    QJsonObject scratch;
    store.makeAuditEntry(summary, std::nullopt, target ? std::optional(target->kind) : std::nullopt,
                         target ? target->id : QString(), undo, kStepSizeLimit, true, scratch);
    QJsonObject entry = scratch.value(u"audit"_s).toArray().first().toObject();
    if (action)
        entry.insert(u"action"_s, *action);
    entry.insert(u"session"_s, true);

    QJsonArray history = store.sessionHistory();
    history.prepend(entry);
    while (history.size() > kSessionHistoryLimit)
        history.removeLast();
    store.setSessionHistory(history);
}

std::optional<qint64> recordingOrder(const QString &entryId)
{
    const auto &order = registry().recordingOrder;
    const auto found = order.constFind(entryId);
    return found == order.constEnd() ? std::nullopt : std::optional(*found);
}

QString workspaceItemNoun(const Store &store, const QString &marfoldId, const QString &itemId)
{
    const auto item = store.workspaceItem(marfoldId, itemId);
    if (!item)
        return u"Item"_s;
    static const QHash<QString, QString> nouns{{u"page"_s, u"Page"_s},     {u"canvas"_s, u"Canvas"_s},
                                               {u"folder"_s, u"Folder"_s}, {u"tracker"_s, u"Tracker"_s},
                                               {u"url"_s, u"Link"_s},      {u"board"_s, u"Board"_s}};
    return nouns.value(item->kind, u"Item"_s);
}

// ---- Undoing and redoing steps ----------------------------------------------

bool isSessionEntry(const Store &store, const QString &entryId)
{
    return RecordReferences::objectWithId(store.sessionHistory(), entryId).has_value();
}

std::optional<Store::UndoDecision> canUndoStep(const QJsonObject &entry, const Store &store)
{
    const auto record = stepRecordOf(entry);
    if (!record)
        return std::nullopt;
    const QJsonValue irreversible = record->value(u"irreversible"_s);
    if (irreversible.isString())
        return Store::UndoDecision::refused(irreversible.toString());
    if (auto refusal = checkOps(opsOf(*record), true, store.dataAndSettingsSnapshot()))
        return Store::UndoDecision::refused(*refusal);
    if (auto refusal = checkWrites(writesOf(*record), store))
        return Store::UndoDecision::refused(*refusal);
    return Store::UndoDecision::canUndo();
}

std::optional<Store::UndoPutBack> undoStep(const QString &entryId, Store &store)
{
    const bool inSession = isSessionEntry(store, entryId);
    const auto entry = inSession ? RecordReferences::objectWithId(store.sessionHistory(), entryId)
                                 : RecordReferences::objectWithId(store.auditEntries(), entryId);
    if (!entry)
        return std::nullopt;
    const auto record = stepRecordOf(*entry);
    if (!record)
        return std::nullopt;
    if (const auto decision = canUndoStep(*entry, store); decision && !decision->sentence.isEmpty())
        return Store::UndoPutBack{decision->sentence};
    const QJsonArray ops = opsOf(*record);
    const QList<UndoExternalWrite> writes = writesOf(*record);

    if (!inSession) {
        auto result = std::make_shared<std::optional<QString>>();
        const bool landed = changeLanded(store, false, [&store, ops, entryId, entry = *entry, result](QJsonObject &tree) {
            *result = patchTree(tree, ops, true);
            if (*result)
                return;
            QJsonObject data = tree.value(u"data"_s).toObject();
            store.recordPutBack(entryId, entry, data);
            tree.insert(u"data"_s, data);
        });
        if (*result)
            return Store::UndoPutBack{*result};
        if (!landed)
            return Store::UndoPutBack{store.problem().value_or(kPartGone)};
        sendWrites(writes, true, store);
        return Store::UndoPutBack{};
    }

    if (auto refusal = applySessionOps(store, ops, true))
        return Store::UndoPutBack{*refusal};
    QJsonArray history = store.sessionHistory();
    for (qsizetype i = 0; i < history.size(); ++i) {
        QJsonObject found = history.at(i).toObject();
        if (found.value(u"id"_s) != QJsonValue(entryId))
            continue;
        found.insert(u"undoneAt"_s, storedDateTimeText(store.now()));
        found.remove(u"undo"_s);
        history.replace(i, found);
        break;
    }
    store.setSessionHistory(history);
    addSessionEntry(store, u"Undid: "_s + summaryOf(*entry), EntryTarget::of(*entry), std::nullopt, std::nullopt);
    sendWrites(writes, true, store);
    return Store::UndoPutBack{};
}

std::optional<QString> applySessionOps(Store &store, const QJsonArray &ops, bool undo)
{
    if (ops.isEmpty())
        return std::nullopt;
    // Checked first so a refusal leaves the revisions alone.
    if (auto refusal = checkOps(ops, undo, store.dataAndSettingsSnapshot()))
        return undo ? *refusal : redoWording(*refusal);
    auto result = std::make_shared<std::optional<QString>>();
    const bool landed = changeLanded(store, !touchesData(ops), [ops, undo, result](QJsonObject &tree) {
        *result = patchTree(tree, ops, undo);
    });
    if (*result)
        return *result;
    if (!landed)
        return store.problem().value_or(kPartGone);
    return std::nullopt;
}

std::optional<QString> redoStep(Store &store, const QString &summary, const std::optional<EntryTarget> &target,
                                const QJsonObject &record)
{
    const QList<UndoExternalWrite> writes = writesOf(record);
    if (auto refusal = checkWrites(writes, store))
        return refusal;
    const QJsonArray ops = opsOf(record);
    const QJsonValue actionValue = record.value(u"action"_s);
    const std::optional<QString> action = actionValue.isString() ? std::optional(actionValue.toString()) : std::nullopt;

    if (record.value(u"session"_s) == QJsonValue(true)) {
        if (auto refusal = applySessionOps(store, ops, false))
            return refusal;
        addSessionEntry(store, u"Redid: "_s + summary, target, record, action);
        sendWrites(writes, false, store);
        return std::nullopt;
    }

    if (auto refusal = checkOps(ops, false, store.dataAndSettingsSnapshot()))
        return redoWording(*refusal);
    auto result = std::make_shared<std::optional<QString>>();
    const bool landed = changeLanded(store, false, [&store, ops, summary, target, record, action,
                                                    result](QJsonObject &tree) {
        *result = patchTree(tree, ops, false);
        if (*result)
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        store.makeAuditEntry(u"Redid: "_s + summary, std::nullopt, target ? std::optional(target->kind) : std::nullopt,
                             target ? target->id : QString(), record, kStepSizeLimit, true, data);
        if (action) {
            QJsonArray audit = data.take(u"audit"_s).toArray();
            QJsonObject entry = audit.first().toObject();
            entry.insert(u"action"_s, *action);
            audit.replace(0, entry);
            data.insert(u"audit"_s, audit);
        }
        tree.insert(u"data"_s, data);
    });
    if (*result)
        return *result;
    if (!landed)
        return store.problem().value_or(kPartGone);
    sendWrites(writes, false, store);
    return std::nullopt;
}

} // namespace vuvodozu::StoreSteps
