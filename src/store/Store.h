#pragma once

// The single owner of one account's state document.
//
// The document is held twice: as the raw JSON tree, which edits change and
// which is written back (so keys no record knows survive), and as the typed
// AppState, which always equals a full reading of the tree. Every change goes
// through change(); saving is debounced and happens off the main thread, and
// never over a version another program wrote in the meantime: the store
// replays its unsaved edits on top of that version instead.
//
// Main thread only, except where a comment says otherwise.

#include "model/MarfoldFilter.h"
#include "model/StateLocation.h"
#include "store/AppState.h"
#include "store/EntryTarget.h"
#include "store/StoreAreas.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

class DailyBackup;
class DataVault;
class FileOps;
class SerialQueue;
class StateSearchMirror;
class W10PerfWrite;

// What a reader looked at, so that it is told only when that changes. A view
// renders inside a scope and then listens to Store::areasChanged and
// Store::settingKeysChanged for what the scope collected.
class ObservationScope
{
public:
    ObservationScope();
    ~ObservationScope();
    ObservationScope(const ObservationScope &) = delete;
    ObservationScope &operator=(const ObservationScope &) = delete;

    // Areas read from the store with this instance number.
    int areas(quint64 storeInstance) const { return m_areas.value(storeInstance); }
    QSet<QString> settingKeys(quint64 storeInstance) const { return m_keys.value(storeInstance); }

    static void noteAreas(quint64 storeInstance, int areas);
    static void noteSettingKey(quint64 storeInstance, const QString &key);

private:
    ObservationScope *m_outer;
    QHash<quint64, int> m_areas;
    QHash<quint64, QSet<QString>> m_keys;
};

// What a store needs from outside; tests replace any of it.
struct StoreEnvironment
{
    std::shared_ptr<FileOps> files;       // real POSIX files when empty
    std::shared_ptr<DataVault> vault;     // pass-through vault when empty
    std::shared_ptr<SerialQueue> writeQueue; // the process-wide state-write queue when empty
    std::shared_ptr<DailyBackup> backup;  // made from the files and vault when empty
    bool dailyBackups = true;             // false: no daily copies at all
    std::function<QDateTime()> now;       // the clock; the system clock when empty
    int saveDelayMs = 500;
    int longestRetryMs = 30'000;
    bool searchMirror = true;
};

class Store : public QObject
{
    Q_OBJECT

public:
    // An edit gets the whole raw document and changes it in place. It must be
    // a function of the tree it gets: it runs again on another program's
    // version of the file when the store merges.
    using Edit = std::function<void(QJsonObject &tree)>;

    using Environment = StoreEnvironment;

    explicit Store(QString file, Environment environment = {}, QObject *parent = nullptr);
    ~Store() override;

    // ---- Loading and life ------------------------------------------------

    // Reads the file and replaces the document. Edits still queued are saved
    // first, so none is lost.
    void load();
    // Saves what is pending and stops for good. When that last save fails, the
    // unsaved document is kept in a recovery file beside the state file.
    void close();
    bool isClosed() const { return m_isClosed; }
    bool hasState() const { return m_current.has_value(); }
    bool hasPendingWrites() const;
    const QString &file() const { return m_file; }
    quint64 instance() const { return m_instance; }
    // The path of the recovery file a failed last save left, if any.
    const std::optional<QString> &recoveryFile() const { return m_recoveryFile; }

    // ---- The edit entry ---------------------------------------------------

    // Runs the edit on a copy of the tree and keeps the copy only when it can
    // be saved and still reads as a typed document; otherwise the tree stays
    // as it was and problem() says why. Dropped while nothing is loaded.
    void change(const Edit &edit);
    // The same for edits of "settings" only; everything else the edit does to
    // its copy is ignored.
    void changeSettings(const Edit &edit);
    // change() and changeSettings() telling whether the edit was kept: a
    // writer that hands back a new id must not when nothing was written.
    [[nodiscard]] bool tryChange(const Edit &edit);
    [[nodiscard]] bool tryChangeSettings(const Edit &edit);

    // A new record id: the prefix, "-" and 8 lower-case hexadecimal
    // characters, never one the document already uses.
    QString newID(QStringView prefix);

    // Writes one change-log entry at the front of data "audit", from inside
    // an edit. An undo record larger than sizeLimit bytes as compact JSON is
    // kept as {"how": "none", "why": "too-large"}.
    void makeAuditEntry(const QString &summary, const std::optional<QString> &detail,
                        const std::optional<QString> &targetKind, const QString &targetId,
                        std::optional<QJsonObject> undo, qsizetype sizeLimit, bool menuUndoAllowed,
                        QJsonObject &data);
    static constexpr qsizetype kUndoSizeLimit = 32768;
    // Entries of the newest pinned operation keep their undo records up to here.
    static constexpr qsizetype kPinnedUndoLimit = 200;
    // Marks the entries of one long operation so their undo records are kept together.
    void setUndoPin(std::optional<QString> pin) { m_undoPin = std::move(pin); }

    static QJsonObject fieldSnapshot(const QJsonObject &record, const QStringList &keys);
    static std::optional<QJsonObject> rawRecord(QStringView list, QStringView id, const QJsonObject &data);

    // ---- Saving -------------------------------------------------------------

    // Saves now, merging with another program's version when there is one.
    void save();
    // Saves now when anything is pending; does nothing otherwise.
    void flush();
    // Restarts the debounce of the background save.
    void scheduleSave();

    // ---- Backups ------------------------------------------------------------

    // Replaces all data with a backup (sealed or plain): refuses one from a
    // newer version, saves pending edits first (and refuses when that fails),
    // keeps a copy of the current file in "zalohy", swaps the backup in and
    // reloads. The error is the sentence to show.
    [[nodiscard]] std::expected<void, QString> restoreBackup(const QString &backupFile);
    // The same with the example data shipped with the program.
    [[nodiscard]] std::expected<void, QString> loadExampleData();
    // Where the example document is looked for; tests point it elsewhere.
    static QString exampleDataPath();

    // ---- Reading ------------------------------------------------------------

    // The sum of the counters of the given areas; registers the areas with
    // the active ObservationScope.
    qint64 observe(int areas) const;
    std::optional<AppData> snapshot(int areas) const;
    const std::optional<AppState> &state() const;
    QJsonObject data() const;
    RecordList<WorkTask> tasks() const;
    RecordList<Marfold> vuvodozu() const;
    // The task with this id; none for an empty or unknown id.
    std::optional<WorkTask> task(QStringView id) const;
    std::optional<Marfold> marfold(QStringView id) const;
    // Observes the folders area only: edits of a folder's workspace or
    // contacts leave its readers alone.
    std::optional<Marfold> folderMarfold(const std::optional<QString> &id) const;
    RecordList<MailThread> mail() const;
    RecordList<CostItem> costs() const;
    RecordList<BankAccount> accounts() const;
    QJsonArray auditEntries() const;
    std::optional<QJsonObject> currentRecord(QStringView list, QStringView id) const;
    QJsonArray rawList(QStringView key) const;
    // The whole raw tree, for the few callers that read it outside edits.
    const QJsonObject &raw() const { return m_raw; }
    // {"data": …, "settings": …}, each an empty object when absent. Shares
    // storage with the tree, so it copies nothing.
    QJsonObject dataAndSettingsSnapshot() const;

    // The raw "workspace" list of a folder's record; empty when absent.
    QJsonArray marfoldWorkspace(QStringView marfoldId) const;
    std::optional<WorkspaceItem> workspaceItem(QStringView marfoldId, QStringView itemId) const;

    // Settings by key path. Reading observes the first key only ("shell"
    // observes the window state), so unrelated settings do not disturb a reader.
    QJsonObject settings() const;
    std::optional<QJsonValue> setting(const QStringList &path) const;
    // Absent removes the last key; objects on the way are made as needed.
    void setSetting(const QStringList &path, const std::optional<QJsonValue> &value);

    // How many links an app's board card shows: 0, 3, 5 or 10; numbers and
    // numeric texts are read. Other numbers are not stored.
    std::optional<int> appLinkLimit(const QString &marfoldId, const QString &appId) const;
    void setAppLinkLimit(int limit, const QString &marfoldId, const QString &appId);

    // The Spaces a workspace board shows (nothing: all of them), for the board
    // of one folder or the general board. Setting the same choice again
    // writes nothing.
    // The ids of the folders, in their order.
    QStringList marfoldIds() const;
    WorkspaceBoard::MarfoldSelection workspaceFilter(const std::optional<QString> &marfoldId) const;
    void setWorkspaceFilter(const WorkspaceBoard::MarfoldSelection &filter, const std::optional<QString> &marfoldId);

    // Copies the state file as it is on disk (sealed or plain) after saving
    // at once; refuses with the problem the save left.
    [[nodiscard]] std::expected<void, QString> exportDataFile(const QString &destination);
    // Takes back a side effect outside the document (a file moved, say) when
    // the edit it belongs to cannot be saved over another app's version.
    void addDiskUndo(std::function<void()> undo) { m_diskUndo.append(std::move(undo)); }

    // The store's clock.
    QDateTime now() const;

    // Tells stores apart in logs and cache keys: its number and its file.
    QString debugLabel() const { return QString::number(m_instance) + u'|' + m_file; }

    // ---- Who may edit -------------------------------------------------------

    // Asked by every writer before it changes a folder's records or a record
    // that belongs to a folder: nothing when the edit may go ahead, else the
    // sentence to show. Shared folders the user may only view refuse.
    using EditGate = std::function<std::optional<QString>(const QString &marfoldId)>;
    void setEditGate(EditGate gate) { m_editGate = std::move(gate); }
    // Without a gate every edit may go ahead: no need to find a record's folders.
    bool hasEditGate() const { return bool(m_editGate); }
    // Records outside any folder (no id) are always the user's own.
    [[nodiscard]] std::optional<QString> editRefusal(const std::optional<QString> &marfoldId) const
    {
        if (!marfoldId || marfoldId->isEmpty() || !m_editGate)
            return std::nullopt;
        return m_editGate(*marfoldId);
    }
    static inline const QString kViewOnlyRefusal = QStringLiteral("You can only view this shared folder.");

    // ---- Outside services ---------------------------------------------------

    // Sets a task's status in the connected source it is mirrored from. A
    // failure known at once is answered; a later one is reported through
    // reportWriteBackFailure. Installed by the connected sources; absent
    // while none is connected.
    using ExternalTaskStatus = std::function<std::optional<QString>(const QString &taskId, TaskStatus status)>;
    const ExternalTaskStatus &externalTaskStatus() const { return m_externalTaskStatus; }
    void setExternalTaskStatus(ExternalTaskStatus hook) { m_externalTaskStatus = std::move(hook); }
    // Told the new status of a task of the document, for its copies in the
    // system's reminders and calendar. Installed by the connected sources.
    using MirroredTaskStatus = std::function<void(const QString &taskId, TaskStatus status)>;
    const MirroredTaskStatus &mirroredTaskStatus() const { return m_mirroredTaskStatus; }
    void setMirroredTaskStatus(MirroredTaskStatus hook) { m_mirroredTaskStatus = std::move(hook); }
    // An undo or redo could not write a value back to an outside service.
    void reportWriteBackFailure(const QString &sentence) { Q_EMIT writeBackFailed(sentence); }

    // ---- Observed fields ----------------------------------------------------

    const std::optional<QString> &tickRefusal() const { return m_tickRefusal; }
    void setTickRefusal(const std::optional<QString> &refusal);
    // Change-log entries kept in memory only, newest first.
    const QJsonArray &sessionHistory() const { return m_sessionHistory; }
    void setSessionHistory(const QJsonArray &entries);

    qint64 revision() const { return m_revision; }
    qint64 dataRevision() const { return m_dataRevision; }
    qint64 areaRevision(int bit) const;
    qint64 settingMark(const QString &key) const;
    const std::optional<QString> &problem() const { return m_problem; }
    void setProblem(const std::optional<QString> &problem);
    const std::optional<QDateTime> &lastSourceSync() const { return m_lastSourceSync; }
    std::optional<StateFileProblem> fileProblem() const;

    // The SHA-256 digest of file bytes, as kept to tell the store's own file
    // from another program's.
    static QByteArray diskMark(QByteArrayView bytes);
    static std::optional<QDateTime> latestSourceSync(const QJsonObject &tree);

    // ---- Putting back recorded changes -------------------------------------

    // Whether a change-log entry can be put back.
    struct UndoDecision
    {
        enum class Kind { canUndo, refused, noUndoRecord };
        Kind kind = Kind::canUndo;
        QString sentence; // the refusal; empty unless refused

        static UndoDecision canUndo() { return {}; }
        static UndoDecision refused(QString sentence) { return {Kind::refused, std::move(sentence)}; }
        static UndoDecision noUndoRecord() { return {Kind::noUndoRecord, {}}; }
        friend bool operator==(const UndoDecision &, const UndoDecision &) = default;
    };

    // A put-back handler's answer when it took the entry: done, or refused.
    struct UndoPutBack
    {
        std::optional<QString> refusal;
    };

    // The undo kinds other services write are tested and put back by them.
    // A check or put-back answers nothing when the entry is not its kind.
    // Absent handlers: the entries they would own cannot be put back.
    struct UndoHandlers
    {
        using Check = std::function<std::optional<UndoDecision>(const Store &, const QJsonObject &entry)>;
        using PutBack = std::function<std::optional<UndoPutBack>(Store &, const QJsonObject &entry)>;

        // Asked in this order before anything else; the first to answer decides.
        Check checkStep, checkBoard, checkPeople;
        PutBack undoStep, undoBoard, undoPeople;
        // Entries marked "structure".
        Check checkStructure;
        PutBack undoStructure;
        // "apple-contact-edit" always counts as undoable; its bridge decides when it runs.
        PutBack undoAppleContactEdit;
        // By "how": "categories", "appleColours", "finderColours", "tracker", "plans-migration".
        QHash<QString, Check> checkByHow;
        QHash<QString, PutBack> undoByHow;

        // Redoing an undone change again from its undo record: nothing when
        // the route does not take the record, else done or refused.
        using Redo = std::function<std::optional<UndoPutBack>(Store &, const QString &summary,
                                                              const std::optional<EntryTarget> &target,
                                                              const QJsonObject &payload)>;
        // By "how": "apple-contact-edit", "categories", "appleColours", "finderColours", "tracker".
        QHash<QString, Redo> redoByHow;
        // Asked for any other kind; takes "stat-board" and "marfold-order".
        Redo redoOrderChange;
    };
    UndoHandlers &undoHandlers() { return m_undoHandlers; }

    // Reads the tree as it is now; changes nothing. Entries already undone,
    // changed since, or pointing at a record that is gone are refused with
    // the sentence to show.
    [[nodiscard]] UndoDecision undoRefusal(const QJsonObject &entry) const;
    // Puts back the entry with this id (session history first, then the
    // change log): nothing when done, else the sentence to show. A refused
    // entry is left unchanged.
    [[nodiscard]] std::optional<QString> undoAuditEntry(const QString &entryId);
    // Inside the edit that put an entry back: stamps it "undoneAt", drops its
    // undo record and logs "Undid: " with its summary and target.
    void recordPutBack(const QString &entryId, const QJsonObject &entry, QJsonObject &data);
    // Reverses one "field", "record" or "created" undo record on the data
    // object: nothing when done, else the refusal, and then `data` may be
    // half changed (callers work on a copy).
    [[nodiscard]] static std::optional<QString> putBackRecord(QJsonObject &data, const QJsonObject &undo);

private:
    // The edit that reverses a "field", "record" or "created" change, marks
    // the entry undone and logs the put-back. A refusal goes into `refusal`
    // and leaves the tree as it was.
    void applyUndoRecord(QJsonObject &tree, const QJsonObject &undo, const QString &entryId,
                         const QJsonObject &entry, std::optional<QString> &refusal);

    UndoHandlers m_undoHandlers;

    // ---- End of putting back recorded changes --------------------------------

Q_SIGNALS:
    // After every bump, with the areas that moved (possibly none).
    void areasChanged(int areas);
    // Settings keys whose marks moved; empty with all=true when every mark moved.
    void settingKeysChanged(const QStringList &keys, bool all);
    void problemChanged();
    void tickRefusalChanged();
    void sessionHistoryChanged();
    void revisionChanged();
    // A background or synchronous write finished (for tests and the status line).
    void saved();
    // The sentence to show: a value did not reach an outside service.
    void writeBackFailed(const QString &sentence);

private:
    enum class FinishReason { ownCompletion, beforeSave, beforeLoad };

    void loadFromDisk(bool flushFirst);
    // Takes the document from file bytes. With keepOnDamage, bytes that are
    // not a readable document leave a loaded store as it is and are written over.
    void loadBytes(const QByteArray &bytes, bool keepOnDamage);
    void loadFailed(const QString &reason, bool missing);
    void bumpAreas(int areas, const std::optional<QStringList> &settingKeys);
    void bumpRevision(bool data);
    void startWrite();
    void finishWrite(const std::shared_ptr<W10PerfWrite> &write, FinishReason reason);
    void writeSucceeded(const QByteArray &plain, const QByteArray &mark, qsizetype edits, qsizetype undos);
    void writeFailed(const QString &reason);
    // Merges the other version into the unsaved edits; true when the store's
    // tree is ready to be written over it.
    bool mergeWith(const QByteArray &diskBytes);
    void writeRecoveryFile();
    void rememberIds();
    void watchFile();
    void reloadIfChangedOnDisk();
    bool isDamaged(const QByteArray &diskBytes, QJsonObject *tree = nullptr) const;
    QString keepCopyInBackups(const QByteArray &bytes, QStringView what) const;

    Environment m_env;
    QString m_file;
    quint64 m_instance;

    std::optional<AppState> m_current;
    QJsonObject m_raw;
    std::optional<QByteArray> m_diskMark;
    QList<Edit> m_unsaved;
    QList<std::function<void()>> m_diskUndo;
    std::shared_ptr<W10PerfWrite> m_writing;
    QTimer m_pending;
    int m_retryDelayMs;
    bool m_isClosed = false;

    qint64 m_revision = 0;
    qint64 m_dataRevision = 0;
    qint64 m_areaRevisions[11] = {};
    // Made by the readers that look at a key, hence mutable.
    mutable QHash<QString, qint64> m_settingMarks;
    std::optional<QString> m_problem;
    std::optional<QString> m_tickRefusal;
    QJsonArray m_sessionHistory;
    std::optional<QString> m_fileProblemReason;
    bool m_fileMissing = false;
    std::optional<QDateTime> m_lastSourceSync;
    std::optional<QString> m_undoPin;
    // The change log as makeAuditEntry last left it, pruned all the way down.
    QJsonArray m_lastPrunedAudit;
    std::optional<QString> m_recoveryFile;

    ExternalTaskStatus m_externalTaskStatus;
    MirroredTaskStatus m_mirroredTaskStatus;
    EditGate m_editGate;
    QSet<QString> m_knownIds;
    std::unique_ptr<StateSearchMirror> m_searchMirror;
    class Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace vuvodozu
