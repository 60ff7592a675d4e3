#include "store/ShellUndo.h"

#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Keyed by the store's instance number, which is never reused, so a freed
// store's controller can never be handed to a new one.
std::unordered_map<quint64, std::unique_ptr<ShellUndo>> &registry()
{
    static std::unordered_map<quint64, std::unique_ptr<ShellUndo>> controllers;
    return controllers;
}

using RecordReferences::textOf;

QString summaryOr(const QJsonObject &entry, const QString &fallback)
{
    return textOf(entry, "summary"_L1).value_or(fallback);
}

// Kinds whose owners can apply an undone change again.
bool isRedoableKind(const QString &kind)
{
    static const QSet<QString> kinds{u"field"_s,  u"record"_s,  u"created"_s,    u"categories"_s,
                                     u"appleColours"_s, u"finderColours"_s, u"step"_s, u"tracker"_s,
                                     u"stat-board"_s,   u"marfold-order"_s, u"apple-contact-edit"_s};
    return kinds.contains(kind);
}

// Characters as a reader counts them: an accented letter or an emoji is one.
QList<qsizetype> graphemeStarts(const QString &text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        starts.append(at);
    return starts; // the end of each character
}

struct Candidate
{
    QJsonObject entry;
    QDateTime at;
    qint64 order = -1;
    qsizetype position = 0;
};

} // namespace

// ---- Registry ------------------------------------------------------------------

ShellUndo::ShellUndo(Store &store, QDateTime since, Clock now)
    : m_store(store), m_since(std::move(since)), m_now(std::move(now)),
      m_recordingOrder(&StoreSteps::recordingOrder)
{
    // A value that did not reach an outside service is shown, never hidden
    // behind a successful undo.
    connect(&store, &Store::writeBackFailed, this, [this](const QString &sentence) {
        if (m_heldFailures)
            m_heldFailures->append(sentence);
        else
            setNote(sentence);
    });
}

ShellUndo::~ShellUndo() = default;

ShellUndo &ShellUndo::forStore(Store &store, Clock now)
{
    auto &controllers = registry();
    const quint64 key = store.instance();
    if (const auto found = controllers.find(key); found != controllers.end())
        return *found->second;

    if (!now)
        now = [] { return QDateTime::currentDateTimeUtc(); };
    const qint64 seconds = now().toSecsSinceEpoch();
    QDateTime since = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    auto controller = std::unique_ptr<ShellUndo>(new ShellUndo(store, std::move(since), std::move(now)));
    ShellUndo &made = *controller;
    controllers.emplace(key, std::move(controller));
    // The controller holds the store; it must not outlive it.
    connect(&store, &QObject::destroyed, [key] { registry().erase(key); });
    return made;
}

void ShellUndo::forget(const Store &store)
{
    registry().erase(store.instance());
}

// ---- Observed fields --------------------------------------------------------------

void ShellUndo::setRedoStack(const QList<RedoStep> &stack)
{
    if (m_redoStack == stack)
        return;
    m_redoStack = stack;
    Q_EMIT redoStackChanged();
}

void ShellUndo::setMark(const std::optional<qint64> &mark)
{
    if (m_mark == mark)
        return;
    m_mark = mark;
    Q_EMIT markChanged();
}

void ShellUndo::setNote(const std::optional<QString> &note)
{
    if (m_note == note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

// ---- Planning -----------------------------------------------------------------------

qint64 ShellUndo::recordingOrder(const QString &entryId) const
{
    if (!m_recordingOrder)
        return -1;
    return m_recordingOrder(entryId).value_or(-1);
}

ShellUndo::Plan ShellUndo::plan() const
{
    QList<Candidate> candidates;
    qsizetype position = 0;
    const auto consider = [&](const QJsonArray &entries) {
        for (const QJsonValue &value : entries) {
            const qsizetype here = position++;
            const QJsonObject entry = value.toObject();
            if (!entry.contains(u"undo"_s) || entry.contains(u"undoneAt"_s))
                continue;
            if (entry.value(u"menuUndo"_s) == QJsonValue(false))
                continue;
            const QJsonValue atText = entry.value(u"at"_s);
            const auto at = atText.isString() ? parseStoredDate(atText.toString()) : std::nullopt;
            if (!at || *at < m_since)
                continue;
            candidates.append({entry, *at, recordingOrder(textOf(entry, "id"_L1).value_or(QString())), here});
        }
    };
    consider(m_store.sessionHistory());
    consider(m_store.auditEntries());

    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.at != b.at)
            return a.at > b.at;
        if (a.order != b.order)
            return a.order > b.order;
        return a.position < b.position;
    });

    Plan plan;
    for (const Candidate &candidate : candidates) {
        const Store::UndoDecision decision = m_store.undoRefusal(candidate.entry);
        switch (decision.kind) {
        case Store::UndoDecision::Kind::noUndoRecord:
            continue;
        case Store::UndoDecision::Kind::canUndo:
            plan.entry = candidate.entry;
            return plan;
        case Store::UndoDecision::Kind::refused:
            break;
        }
        const QString summary = summaryOr(candidate.entry, u"A change"_s);
        plan.skipped.append({summary, decision.sentence});
        const QString id = textOf(candidate.entry, "id"_L1).value_or(QString());
        if (m_acknowledged.contains(id))
            continue;
        plan.blocked = Blocked{id, summary, decision.sentence};
        return plan;
    }
    return plan;
}

bool ShellUndo::canRedo() const
{
    return !m_redoStack.isEmpty() && m_mark && *m_mark == m_store.dataRevision();
}

std::optional<ShellUndo::RedoStep> ShellUndo::nextRedo() const
{
    if (!canRedo())
        return std::nullopt;
    return m_redoStack.last();
}

// ---- Undo and redo ---------------------------------------------------------------------

std::optional<QString> ShellUndo::undo()
{
    return showingWriteBackFailures([this] { return undoNewest(); });
}

std::optional<QString> ShellUndo::redo()
{
    return showingWriteBackFailures([this] { return redoNewest(); });
}

std::optional<QString> ShellUndo::showingWriteBackFailures(const std::function<std::optional<QString>()> &action)
{
    m_heldFailures = QStringList();
    const std::optional<QString> answer = action();
    const QStringList failures = *std::exchange(m_heldFailures, std::nullopt);
    // Values go out only after a change succeeded, so a refusal has none.
    if (!answer && !failures.isEmpty()) {
        QStringList parts = failures;
        if (m_note)
            parts.append(*m_note);
        setNote(parts.join(u' '));
    }
    return answer;
}

std::optional<QString> ShellUndo::undoNewest()
{
    StoreSteps::commitPending(m_store);
    // The redo steps belong to a state that no longer exists.
    if (!canRedo())
        setRedoStack({});

    const Plan first = plan();
    if (first.blocked) {
        m_acknowledged.insert(first.blocked->id);
        const Plan next = plan();
        const auto nextSummary = next.entry ? textOf(*next.entry, "summary"_L1) : std::nullopt;
        QString message = u"Can't undo “"_s + shortened(first.blocked->summary) + u"”: "_s + first.blocked->why;
        if (nextSummary)
            message += pressAgainNote(*nextSummary);
        setNote(message);
        return message;
    }

    const auto id = first.entry ? textOf(*first.entry, "id"_L1) : std::nullopt;
    if (!id) {
        const QString message = first.skipped.isEmpty()
                                    ? u"Nothing to undo."_s
                                    : u"Can't undo “"_s + first.skipped.first().summary + u"”: "_s
                                          + first.skipped.first().why;
        setNote(message);
        return message;
    }

    const QJsonObject &entry = *first.entry;
    const QJsonValue undoValue = entry.value(u"undo"_s);
    QJsonObject payload = undoValue.isObject() ? undoValue.toObject() : QJsonObject();
    const QString summary = summaryOr(entry, u"a change"_s);
    const auto kind = textOf(payload, "how"_L1);
    const bool structure = entry.value(u"structure"_s) == QJsonValue(true);

    if (kind == u"record") {
        // The deletion's Trash entry goes with the record; a redo puts it back.
        const auto list = textOf(payload, "list"_L1);
        const auto recordId = textOf(payload, "id"_L1);
        const QJsonArray trash = m_store.data().value(u"trash"_s).toArray();
        for (const QJsonValue &value : trash) {
            const QJsonObject kept = value.toObject();
            if (list && recordId && textOf(kept, "list"_L1) == list && textOf(kept, "itemId"_L1) == recordId) {
                payload.insert(u"trash"_s, kept);
                break;
            }
        }
    }
    std::optional<StructureRedo> group;
    if (structure)
        group = StructureRedo::capture(*id, m_store);
    else if (kind == u"created")
        payload = refreshCreatedUndo(payload);

    if (const auto refusal = m_store.undoAuditEntry(*id)) {
        setNote(*refusal);
        return refusal;
    }

    bool pushed = false;
    if (structure && group) {
        StructureRedo::fillUndone(*group, m_store);
        QList<RedoStep> stack = m_redoStack;
        stack.append({summary, targetOf(entry), payload, std::move(group), std::nullopt});
        setRedoStack(stack);
        pushed = true;
    } else if (!structure && kind && isRedoableKind(*kind)) {
        QList<RedoStep> stack = m_redoStack;
        stack.append({summary, targetOf(entry), payload, std::nullopt, entryAction(entry)});
        setRedoStack(stack);
        pushed = true;
    } else {
        setRedoStack({});
        setNote(u"Undid “"_s + summary + u"”. This kind of change can't be redone."_s);
    }
    if (pushed) {
        if (first.skipped.isEmpty())
            setNote(std::nullopt);
        else
            setNote(u"Skipped “"_s + first.skipped.first().summary + u"”: "_s + first.skipped.first().why);
    }
    setMark(m_store.dataRevision());
    return std::nullopt;
}

std::optional<QString> ShellUndo::redoNewest()
{
    if (!canRedo()) {
        setRedoStack({});
        const QString message = u"Nothing to redo — something changed since the undo."_s;
        setNote(message);
        return message;
    }
    const RedoStep step = m_redoStack.last();
    const std::optional<QString> refusal =
        step.group ? StructureRedo::redo(*step.group, m_store)
                   : redoRecordedChange(step.summary, step.target, step.payload, m_store, m_now());
    if (refusal) {
        setRedoStack({});
        setMark(std::nullopt);
        setNote(refusal);
        return refusal;
    }
    QList<RedoStep> stack = m_redoStack;
    stack.removeLast();
    setRedoStack(stack);
    setMark(m_store.dataRevision());
    setNote(std::nullopt);
    return std::nullopt;
}

QJsonObject ShellUndo::refreshCreatedUndo(QJsonObject record) const
{
    const QJsonObject data = m_store.data();
    const auto list = textOf(record, "list"_L1);
    const auto id = textOf(record, "id"_L1);
    if (list && id) {
        if (const auto found = RecordReferences::findRecord(data, *list, *id))
            record.insert(u"at"_s, found->second);
    }

    const QJsonValue refsValue = record.value(u"refs"_s);
    if (!refsValue.isArray())
        return record;
    QJsonArray refs = refsValue.toArray();
    if (!std::all_of(refs.begin(), refs.end(), [](const QJsonValue &ref) { return ref.isObject(); }))
        return record;
    for (qsizetype i = 0; i < refs.size(); ++i) {
        QJsonObject ref = refs.at(i).toObject();
        const auto refList = textOf(ref, "list"_L1);
        const auto refId = textOf(ref, "id"_L1);
        const auto key = textOf(ref, "key"_L1);
        const auto value = textOf(ref, "value"_L1);
        if (!refList || !refId || !key || !value)
            continue;
        const auto referring = RecordReferences::findRecord(data, *refList, *refId);
        if (!referring)
            continue;
        const QJsonValue ids = referring->first.value(*key);
        if (!ids.isArray())
            continue;
        const QJsonArray idList = ids.toArray();
        const auto at = std::find(idList.begin(), idList.end(), QJsonValue(*value));
        if (at == idList.end())
            continue;
        ref.insert(u"at"_s, qint64(at - idList.begin()));
        refs.replace(i, ref);
    }
    record.insert(u"refs"_s, refs);
    return record;
}

// ---- Menu --------------------------------------------------------------------------------

ShellUndo::MenuItem ShellUndo::undoMenuItem(const std::optional<Plan> &given) const
{
    const Plan current = given ? *given : plan();
    return {undoTitle(current), current.entry.has_value() || current.blocked.has_value()};
}

ShellUndo::MenuItem ShellUndo::redoMenuItem() const
{
    if (const auto step = nextRedo())
        return {menuTitle(u"Redo"_s, step->summary, step->action), true};
    return {u"Redo"_s, false};
}

QString ShellUndo::undoTitle(const Plan &plan)
{
    if (plan.blocked)
        return u"Can’t Undo “"_s + shortened(plan.blocked->summary) + u"”"_s;
    if (!plan.entry && !plan.skipped.isEmpty())
        return u"Can’t Undo “"_s + shortened(plan.skipped.first().summary) + u"”"_s;
    if (!plan.entry)
        return menuTitle(u"Undo"_s, std::nullopt, std::nullopt);
    return menuTitle(u"Undo"_s, textOf(*plan.entry, "summary"_L1), entryAction(*plan.entry));
}

QString ShellUndo::menuTitle(const QString &verb, const std::optional<QString> &summary,
                             const std::optional<QString> &action)
{
    if (action && !action->isEmpty())
        return verb + u' ' + *action;
    if (!summary)
        return verb;
    return verb + u' ' + menuLabel(*summary);
}

std::optional<QString> ShellUndo::entryAction(const QJsonObject &entry)
{
    if (const auto action = textOf(entry, "action"_L1); action && !action->isEmpty())
        return action;
    return textOf(entry.value(u"undo"_s).toObject(), "action"_L1);
}

QString ShellUndo::menuLabel(const QString &summary)
{
    QString text = summary;
    if (text.startsWith(u"Undid: "))
        text.remove(0, 7);
    if (text.startsWith(u"Redid: "))
        text.remove(0, 7);

    static const std::pair<QString, QString> endings[] = {
        {u": done — remaining steps ticked"_s, u"Tick"_s}, {u": done"_s, u"Tick"_s},
        {u": todo"_s, u"Untick"_s},       {u": cancelled"_s, u"Cancel"_s},
        {u": waiting"_s, u"Mark Waiting"_s}, {u": in_progress"_s, u"Start"_s},
    };
    for (const auto &[ending, verb] : endings) {
        if (text.endsWith(ending))
            return verb + u' ' + quoted(text.chopped(ending.size()));
    }
    static const QString additions[] = {u"Added task: "_s, u"Added event: "_s, u"Added payment "_s,
                                        u"Added folder: "_s, u"Added to workspace: "_s, u"Added card: "_s};
    for (const QString &prefix : additions) {
        if (text.startsWith(prefix))
            return u"Add "_s + quoted(text.sliced(prefix.size()));
    }
    static const QString deletions[] = {u"Deleted task: "_s, u"Deleted event: "_s, u"Deleted conversation: "_s,
                                        u"Deleted folder: "_s, u"Deleted contact: "_s};
    for (const QString &prefix : deletions) {
        if (text.startsWith(prefix))
            return u"Delete "_s + quoted(text.sliced(prefix.size()));
    }
    return quoted(text);
}

QString ShellUndo::shortened(const QString &text)
{
    const QList<qsizetype> ends = graphemeStarts(text);
    if (ends.size() <= 40)
        return text;
    return text.left(ends.at(38)) + u"…"_s;
}

QString ShellUndo::quoted(const QString &text)
{
    return u"“"_s + shortened(text) + u"”"_s;
}

QString ShellUndo::pressAgainNote(const QString &summary)
{
    return u" Press ⌘Z again to undo “"_s + shortened(summary) + u"” instead."_s;
}

} // namespace vuvodozu
