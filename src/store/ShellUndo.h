#pragma once

// The controller behind the Undo and Redo menu items: one per store. It keeps
// no history of its own; undo reverses the newest change-log entry (of the
// document or of the store's session history) that can still be undone, and
// keeps what is needed to apply it again on a redo stack. Redo stays possible
// only while the data revision is the one the last undo or redo left; any
// other change of the data makes the stack stale.
//
// Refusals are sentences, returned and kept in note(). Main thread only.

#include "store/EntryTarget.h"
#include "store/StructureRedo.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

class ShellUndo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<vuvodozu::ShellUndo::RedoStep> redoStack READ redoStack NOTIFY redoStackChanged)
    Q_PROPERTY(std::optional<qint64> mark READ mark NOTIFY markChanged)
    Q_PROPERTY(std::optional<QString> note READ note NOTIFY noteChanged)

public:
    struct RedoStep
    {
        QString summary; // "a change" when the entry had none
        std::optional<EntryTarget> target;
        QJsonObject payload; // the undo record as it stood when undone, with what redo needs
        std::optional<StructureRedo> group;
        std::optional<QString> action; // menu wording

        friend bool operator==(const RedoStep &, const RedoStep &) = default;
    };

    struct Skipped
    {
        QString summary;
        QString why;
        friend bool operator==(const Skipped &, const Skipped &) = default;
    };

    struct Blocked
    {
        QString id;
        QString summary;
        QString why;
        friend bool operator==(const Blocked &, const Blocked &) = default;
    };

    // What the next undo would do.
    struct Plan
    {
        std::optional<QJsonObject> entry; // the entry it would reverse
        QList<Skipped> skipped;           // newer entries that can't be undone, newest first
        std::optional<Blocked> blocked;   // the newest refused entry not yet reported; no entry then
        friend bool operator==(const Plan &, const Plan &) = default;
    };

    struct MenuItem
    {
        QString title;
        bool enabled = false;
        friend bool operator==(const MenuItem &, const MenuItem &) = default;
    };

    using Clock = std::function<QDateTime()>;
    // The order in which this run built an entry; nothing for older entries.
    using RecordingOrder = std::function<std::optional<qint64>(const QString &entryId)>;

    // The store's controller, made on first use with `since` = now (whole
    // seconds) from `now` (the system clock when empty). Later calls ignore
    // the clock. The controller goes when the store does.
    static ShellUndo &forStore(Store &store, Clock now = {});
    // Drops the store's controller, so the next use starts afresh.
    static void forget(const Store &store);

    ~ShellUndo() override;

    Store &store() const { return m_store; }
    const QDateTime &since() const { return m_since; }
    const QList<RedoStep> &redoStack() const { return m_redoStack; }
    const std::optional<qint64> &mark() const { return m_mark; }
    const std::optional<QString> &note() const { return m_note; }
    const QSet<QString> &acknowledged() const { return m_acknowledged; }

    // Tests replace where the recording order comes from.
    void setRecordingOrder(RecordingOrder order) { m_recordingOrder = std::move(order); }
    qint64 recordingOrder(const QString &entryId) const;

    Plan plan() const;
    bool canRedo() const;
    std::optional<RedoStep> nextRedo() const;

    // Nothing when a change was undone (note() may carry a remark), else the
    // sentence to show.
    std::optional<QString> undo();
    // Nothing when a step was redone, else the sentence to show. A failed
    // redo empties the whole stack.
    std::optional<QString> redo();

    MenuItem undoMenuItem(const std::optional<Plan> &plan = std::nullopt) const;
    MenuItem redoMenuItem() const;

    // ---- Text rules ----------------------------------------------------------

    static QString undoTitle(const Plan &plan);
    static QString menuTitle(const QString &verb, const std::optional<QString> &summary,
                             const std::optional<QString> &action);
    static QString menuLabel(const QString &summary);
    // More than 40 characters: the first 39 and "…".
    static QString shortened(const QString &text);
    static QString quoted(const QString &text);
    // Begins with a space; appended to another sentence.
    static QString pressAgainNote(const QString &summary);

    // The entry's non-empty "action" text, else its undo record's "action" text.
    static std::optional<QString> entryAction(const QJsonObject &entry);
    static std::optional<EntryTarget> targetOf(const QJsonObject &entry) { return EntryTarget::of(entry); }

    // The undo record of a creation with "at" set to where the record stands
    // now, and each reference's "at" to where the id stands in its id list,
    // so a redo puts them back at the same places.
    QJsonObject refreshCreatedUndo(QJsonObject record) const;

    // ---- Redo of recorded changes ----------------------------------------------

    // Routes the payload by its "how" to the owner of that kind, and redoes
    // the generic "field", "record" and "created" kinds itself. Nothing when
    // redone, else the sentence. `now` dates a Trash entry made afresh.
    [[nodiscard]] static std::optional<QString> redoRecordedChange(const QString &summary,
                                                                   const std::optional<EntryTarget> &target,
                                                                   const QJsonObject &payload, Store &store,
                                                                   const QDateTime &now);

    // The edit body of a generic redo, on the edit's tree. A refusal goes
    // into `result` and leaves the tree as it was.
    static void applyRecordedRedo(Store &store, QJsonObject &tree, const QString &list, const QString &kind,
                                  const QJsonObject &payload, const QString &id, const QJsonObject &before,
                                  const QString &summary, const std::optional<EntryTarget> &target,
                                  const QDateTime &now, std::optional<QString> &result);

Q_SIGNALS:
    void redoStackChanged();
    void markChanged();
    void noteChanged();

private:
    ShellUndo(Store &store, QDateTime since, Clock now);

    void setRedoStack(const QList<RedoStep> &stack);
    void setMark(const std::optional<qint64> &mark);
    void setNote(const std::optional<QString> &note);

    std::optional<QString> undoNewest();
    std::optional<QString> redoNewest();
    std::optional<QString> showingWriteBackFailures(const std::function<std::optional<QString>()> &action);

    Store &m_store;
    const QDateTime m_since;
    QList<RedoStep> m_redoStack;
    std::optional<qint64> m_mark;
    std::optional<QString> m_note;
    QSet<QString> m_acknowledged;
    Clock m_now;
    RecordingOrder m_recordingOrder;
    // Write-back failures reported while an undo or redo runs; shown once it
    // has set its own note, so a success remark cannot hide them.
    std::optional<QStringList> m_heldFailures;
};

} // namespace vuvodozu
