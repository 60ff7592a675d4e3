#include "store/Store.h"

#include "accounts/DataVault.h"
#include "connections/LocalReminderRefs.h"
#include "model/StateLocation.h"
#include "platform/FileOps.h"
#include "platform/SerialQueue.h"
#include "platform/Sha256.h"
#include "store/CategoryEdits.h"
#include "store/ColourMigration.h"
#include "store/DailyBackup.h"
#include "store/FinderColours.h"
#include "store/FolderOrder.h"
#include "store/JsonDocumentWriter.h"
#include "store/JsonScan_p.h"
#include "store/Plans.h"
#include "store/RawValues.h"
#include "store/StateRefresh.h"
#include "store/StateSearchMirror.h"
#include "store/StateWriter.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/StructureUndo.h"
#include "store/WorkspaceItemUndo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace vuvodozu {

Q_LOGGING_CATEGORY(lcStore, "Vuvodozu.Store")

// ---- Observation -----------------------------------------------------------

namespace {
thread_local ObservationScope *t_scope = nullptr;
std::atomic<quint64> s_nextInstance{1};
} // namespace

ObservationScope::ObservationScope() : m_outer(t_scope)
{
    t_scope = this;
}

ObservationScope::~ObservationScope()
{
    t_scope = m_outer;
}

void ObservationScope::noteAreas(quint64 storeInstance, int areas)
{
    if (t_scope && areas)
        t_scope->m_areas[storeInstance] |= areas;
}

void ObservationScope::noteSettingKey(quint64 storeInstance, const QString &key)
{
    if (t_scope)
        t_scope->m_keys[storeInstance].insert(key);
}

// ---- The folder watcher ----------------------------------------------------

// Watches the folder (a rename over the file) and the file (a write in
// place); a burst of events becomes one check.
class Store::Watcher
{
public:
    explicit Watcher(Store *store) : m_store(store)
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(50);
        QObject::connect(&m_settle, &QTimer::timeout, store, [this] {
            rewatchFile();
            m_store->reloadIfChangedOnDisk();
        });
        const auto poke = [this] { m_settle.start(); };
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, store, poke);
        QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, store, poke);
        m_watcher.addPath(QFileInfo(store->m_file).absolutePath());
        rewatchFile();
    }

    // A file replaced by a rename drops out of the watch list.
    void rewatchFile()
    {
        if (!m_watcher.files().contains(m_store->m_file) && QFileInfo::exists(m_store->m_file))
            m_watcher.addPath(m_store->m_file);
    }

private:
    Store *m_store;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

// ---- Construction and loading ----------------------------------------------

Store::Store(QString file, Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)), m_file(QFileInfo(file).absoluteFilePath()),
      m_instance(s_nextInstance++)
{
    if (!m_env.files)
        m_env.files = std::shared_ptr<FileOps>(&posixFileOps(), [](FileOps *) {});
    if (!m_env.vault)
        m_env.vault = std::make_shared<DataVault>();
    if (!m_env.writeQueue)
        m_env.writeQueue = stateWriteQueue();
    if (!m_env.backup && m_env.dailyBackups)
        m_env.backup = std::make_shared<DailyBackup>(true, *m_env.files, *m_env.vault);
    m_retryDelayMs = m_env.saveDelayMs;
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, &Store::startWrite);
    if (m_env.searchMirror)
        m_searchMirror = std::make_unique<StateSearchMirror>();
    m_undoHandlers.checkStep = [](const Store &store, const QJsonObject &entry) {
        return StoreSteps::canUndoStep(entry, store);
    };
    m_undoHandlers.undoStep = [](Store &store, const QJsonObject &entry) {
        return StoreSteps::undoStep(entry.value(u"id"_s).toString(), store);
    };
    m_undoHandlers.checkStructure = [](const Store &store, const QJsonObject &entry) {
        return std::optional(checkStructureUndo(store, entry));
    };
    m_undoHandlers.undoStructure = [](Store &store, const QJsonObject &entry) {
        return std::optional(undoStructureChange(store, entry));
    };
    // The kinds of change the store's own operations record.
    installColourMigrationUndo(*this);
    installFinderColoursUndo(*this);
    installFolderOrderUndo(*this);
    installWorkspaceItemUndo(*this);
    installPlanConversionUndo(*this);
    installCategoryEditsUndo(*this);

    load();
    watchFile();
}

Store::~Store()
{
    close();
}

QDateTime Store::now() const
{
    return m_env.now ? m_env.now() : QDateTime::currentDateTimeUtc();
}

void Store::load()
{
    loadFromDisk(true);
}

void Store::loadFromDisk(bool flushFirst)
{
    if (m_isClosed)
        return;
    // Edits still queued go to disk first (merged with whatever is there),
    // so a reload never drops them.
    if (flushFirst && !m_unsaved.isEmpty())
        save();
    finishWrite(nullptr, FinishReason::beforeLoad);

    FileOps &files = *m_env.files;
    StateLocation::prepareFile(m_file, files, *m_env.vault);
    // Temporary files a crashed write left behind; a fresh one may belong to
    // a write of another copy of the program that is still running.
    const QDir folder = QFileInfo(m_file).absoluteDir();
    for (const QFileInfo &stray : folder.entryInfoList({u".state.*.json"_s}, QDir::Files | QDir::Hidden)) {
        if (stray.lastModified().secsTo(QDateTime::currentDateTime()) > 600)
            (void)files.remove(stray.absoluteFilePath());
    }

    const auto bytes = files.readFile(m_file);
    if (!bytes)
        return loadFailed(bytes.error().message, bytes.error().isMissing());
    loadBytes(*bytes, false);
}

void Store::loadBytes(const QByteArray &bytes, bool keepOnDamage)
{
    // A file another program left empty or broken is damage, not an edit:
    // a store that holds a document keeps it and writes it back.
    const auto damaged = [&](const QString &reason) {
        if (keepOnDamage && !m_raw.isEmpty())
            return save();
        loadFailed(reason, false);
    };
    const auto opened = m_env.vault->open(bytes);
    if (!opened)
        return damaged(description(opened.error()));

    // The digest runs beside the parse; the parse splits itself across cores.
    QByteArray mark;
    std::thread digest([&] { mark = sha256(bytes); });
    ParsedStateDocument parsed = parseAndReadStateDocument(*opened);
    digest.join();

    if (!parsed.tree) {
        const bool notObject = parsed.tree.error() == QStringLiteral("The data file does not hold a JSON object.");
        return damaged(notObject ? u"state.json is not a JSON object."_s : parsed.tree.error());
    }
    if (!parsed.state)
        return loadFailed(parsed.state.error(), false);

    m_raw = std::move(*parsed.tree);
    m_current = LocalReminderRefs::apply(std::move(*parsed.state), m_raw, QJsonObject());
    m_lastSourceSync = latestSourceSync(m_raw);
    m_diskMark = mark;
    m_unsaved.clear();
    m_diskUndo.clear();
    rememberIds();
    bumpRevision(true);
    bumpAreas(StoreAreas::all, std::nullopt);
    setProblem(std::nullopt);
    m_fileProblemReason.reset();
    if (m_searchMirror)
        m_searchMirror->rebuild(*opened);
}

void Store::loadFailed(const QString &reason, bool missing)
{
    m_raw = QJsonObject();
    m_current.reset();
    m_lastSourceSync.reset();
    m_diskMark.reset();
    m_fileProblemReason = reason;
    m_fileMissing = missing;
    bumpRevision(true);
    bumpAreas(StoreAreas::all, std::nullopt);
    setProblem(reason);
}

std::optional<StateFileProblem> Store::fileProblem() const
{
    if (!m_fileProblemReason)
        return std::nullopt;
    return StateFileProblem::forFile(m_file, *m_fileProblemReason);
}

void Store::close()
{
    if (m_isClosed)
        return;
    flush();
    if (!m_unsaved.isEmpty() && !m_raw.isEmpty())
        writeRecoveryFile();
    finishWrite(nullptr, FinishReason::beforeLoad);
    m_pending.stop();
    m_watcher.reset();
    m_isClosed = true;
    m_unsaved.clear();
    m_diskUndo.clear();
    m_raw = QJsonObject();
    m_current.reset();
    if (m_searchMirror)
        m_searchMirror->clear();
    bumpRevision(true);
    bumpAreas(StoreAreas::all, std::nullopt);
}

void Store::writeRecoveryFile()
{
    // The last save failed: the unsaved document is kept beside the state
    // file, sealed like it, rather than lost.
    const auto plain = writeJsonDocument(m_raw);
    if (!plain)
        return;
    const auto sealed = m_env.vault->seal(*plain, m_file);
    if (!sealed)
        return;
    const QString path = QFileInfo(m_file).absolutePath() + u"/state-recovery-"_s
        + now().toUTC().toString(u"yyyyMMdd-HHmmss"_s) + u".json"_s;
    if (const auto written = writeFileAtomically(*m_env.files, path, *sealed); !written) {
        setProblem(u"Your last changes could not be saved, and keeping a copy of them failed too: "_s
                   + written.error().message);
        return;
    }
    m_recoveryFile = path;
    setProblem(u"Your last changes could not be saved to your data file. They were kept in "_s + path + u"."_s);
}

bool Store::hasPendingWrites() const
{
    return m_pending.isActive() || !m_unsaved.isEmpty() || m_writing;
}

void Store::watchFile()
{
    m_watcher = std::make_unique<Watcher>(this);
}

bool Store::isDamaged(const QByteArray &diskBytes, QJsonObject *tree) const
{
    if (diskBytes.isEmpty())
        return true;
    const auto opened = m_env.vault->open(diskBytes);
    if (!opened)
        return true;
    auto parsed = parseStateDocument(*opened);
    if (!parsed)
        return true;
    if (tree)
        *tree = std::move(*parsed);
    return false;
}

void Store::reloadIfChangedOnDisk()
{
    // The store's own edits are still on their way; the next save sorts out
    // any change on disk.
    if (m_isClosed || !m_unsaved.isEmpty() || m_writing)
        return;
    const auto bytes = m_env.files->readFile(m_file);
    if (!bytes)
        return;
    if (m_diskMark && diskMark(*bytes) == *m_diskMark)
        return;
    loadBytes(*bytes, true);
}

QString Store::keepCopyInBackups(const QByteArray &bytes, QStringView what) const
{
    const auto path = keepInBackups(*m_env.files, m_file, what.toString(), bytes);
    return path.value_or(QString());
}

// ---- Revisions -------------------------------------------------------------

void Store::bumpRevision(bool data)
{
    ++m_revision;
    if (data)
        ++m_dataRevision;
    Q_EMIT revisionChanged();
}

void Store::bumpAreas(int areas, const std::optional<QStringList> &settingKeys)
{
    for (int bit = 0; bit <= 8; ++bit) {
        if (areas & (1 << bit))
            ++m_areaRevisions[bit];
    }
    if (areas & StoreAreas::settings) {
        ++m_areaRevisions[9];
        if (settingKeys) {
            for (const QString &key : *settingKeys) {
                if (auto mark = m_settingMarks.find(key); mark != m_settingMarks.end())
                    ++*mark;
            }
        } else {
            for (qint64 &mark : m_settingMarks)
                ++mark;
        }
        Q_EMIT settingKeysChanged(settingKeys.value_or(QStringList()), !settingKeys);
    }
    if (areas & StoreAreas::windowState)
        ++m_areaRevisions[10];
    Q_EMIT areasChanged(areas);
}

qint64 Store::areaRevision(int bit) const
{
    return bit >= 0 && bit <= 10 ? m_areaRevisions[bit] : 0;
}

qint64 Store::settingMark(const QString &key) const
{
    return m_settingMarks.value(key);
}

void Store::setTickRefusal(const std::optional<QString> &refusal)
{
    if (m_tickRefusal == refusal)
        return;
    m_tickRefusal = refusal;
    Q_EMIT tickRefusalChanged();
}

void Store::setSessionHistory(const QJsonArray &entries)
{
    if (m_sessionHistory == entries)
        return;
    m_sessionHistory = entries;
    Q_EMIT sessionHistoryChanged();
}

void Store::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

// ---- The edit entry --------------------------------------------------------

void Store::change(const Edit &edit)
{
    if (m_raw.isEmpty() || m_isClosed)
        return;
    StoreSteps::notePatch(*this);

    const QJsonObject before = m_raw;
    QJsonObject after = m_raw;
    edit(after);

    auto refreshed = refreshedState(m_current, before, after, Pairing::trusted);
    if (!refreshed) {
        setProblem(refreshed.error());
        return;
    }
    const int areas = areasTouched(before, after);
    m_raw = std::move(after);
    m_current = std::move(*refreshed);
    if (areas & StoreAreas::tasks || areas & StoreAreas::settings)
        m_current = LocalReminderRefs::apply(std::move(*m_current), m_raw, before);
    m_unsaved.append(edit);

    std::optional<QStringList> keys;
    if (areas & StoreAreas::settings) {
        const auto changed = changedTopLevelKeys(before.value(u"settings"_s), m_raw.value(u"settings"_s));
        if (changed)
            keys = QStringList(changed->begin(), changed->end());
    }
    bumpRevision(true);
    bumpAreas(areas, areas & StoreAreas::settings ? keys : std::optional<QStringList>(QStringList()));
    setProblem(std::nullopt);
    scheduleSave();
}

void Store::changeSettings(const Edit &edit)
{
    if (m_raw.isEmpty() || m_isClosed)
        return;
    StoreSteps::notePatch(*this);

    QJsonObject copy = m_raw;
    edit(copy);
    // Only the settings of the edited copy count.
    const QJsonValue oldSettings = m_raw.value(u"settings"_s);
    QJsonValue newSettings = copy.value(u"settings"_s);
    if (newSettings.isUndefined())
        newSettings = QJsonObject();
    if (!newSettings.isObject() || !isSaveable(newSettings, oldSettings)) {
        setProblem(u"Settings could not be written."_s);
        return;
    }
    const QJsonObject before = m_raw;
    const QJsonObject oldOnly{{u"settings"_s, oldSettings.isUndefined() ? QJsonValue(QJsonObject()) : oldSettings}};
    const QJsonObject newOnly{{u"settings"_s, newSettings}};
    const int areas = areasTouched(oldOnly, newOnly);
    m_raw.insert(u"settings"_s, newSettings);
    // The edit runs again on another version when the store merges; there,
    // too, only its settings may count.
    m_unsaved.append([edit](QJsonObject &tree) {
        QJsonObject copy = tree;
        edit(copy);
        tree.insert(u"settings"_s, copy.value(u"settings"_s).isObject() ? copy.value(u"settings"_s) : QJsonObject());
    });
    if (areas & StoreAreas::tasks && m_current)
        m_current = LocalReminderRefs::apply(std::move(*m_current), m_raw, before);

    std::optional<QStringList> keys = QStringList();
    if (areas & StoreAreas::settings) {
        const auto changed = changedTopLevelKeys(oldOnly.value(u"settings"_s), newSettings);
        keys = changed ? std::optional(QStringList(changed->begin(), changed->end())) : std::nullopt;
    }
    bumpRevision(areas & StoreAreas::tasks);
    bumpAreas(areas, keys);
    setProblem(std::nullopt);
    scheduleSave();
}

bool Store::tryChange(const Edit &edit)
{
    const qint64 revision = m_revision;
    change(edit);
    return m_revision != revision;
}

bool Store::tryChangeSettings(const Edit &edit)
{
    const qint64 revision = m_revision;
    changeSettings(edit);
    return m_revision != revision;
}

QString Store::newID(QStringView prefix)
{
    for (;;) {
        const QString id = prefix.toString() + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
        if (!m_knownIds.contains(id)) {
            m_knownIds.insert(id);
            return id;
        }
    }
}

namespace {
void collectIds(const QJsonValue &value, QSet<QString> &ids)
{
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            collectIds(element, ids);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString() && it.key() == u"id")
            ids.insert(it.value().toString());
        else if (it.value().isObject() || it.value().isArray())
            collectIds(it.value(), ids);
    }
}
} // namespace

void Store::rememberIds()
{
    // Every id in the document, so a new one is never a repeat. Ids the store
    // hands out join as they go; ids of merged versions join at their load.
    QSet<QString> ids;
    collectIds(m_raw.value(u"data"_s), ids);
    m_knownIds.unite(ids);
}

QJsonObject Store::fieldSnapshot(const QJsonObject &record, const QStringList &keys)
{
    QJsonObject snapshot;
    for (const QString &key : keys)
        snapshot.insert(key, record.contains(key) ? record.value(key) : QJsonValue(QJsonValue::Null));
    return snapshot;
}

std::optional<QJsonObject> Store::rawRecord(QStringView list, QStringView id, const QJsonObject &data)
{
    const QJsonValue records = data.value(list);
    if (!records.isArray())
        return std::nullopt;
    const QJsonArray array = records.toArray();
    const qsizetype index = jsonscan::indexOfId(array, id);
    if (index < 0)
        return std::nullopt;
    return array.at(index).toObject();
}

void Store::makeAuditEntry(const QString &summary, const std::optional<QString> &detail,
                           const std::optional<QString> &targetKind, const QString &targetId,
                           std::optional<QJsonObject> undo, qsizetype sizeLimit, bool menuUndoAllowed,
                           QJsonObject &data)
{
    QJsonObject entry{{u"id"_s, newID(u"log")},
                      {u"at"_s, storedDateTimeText(now())},
                      {u"actor"_s, u"user"_s},
                      {u"summary"_s, summary}};
    if (detail && !detail->isEmpty())
        entry.insert(u"detail"_s, *detail);
    if (!menuUndoAllowed)
        entry.insert(u"menuUndo"_s, false);
    if (targetKind)
        entry.insert(u"target"_s, QJsonObject{{u"kind"_s, *targetKind}, {u"id"_s, targetId}});
    if (m_undoPin)
        entry.insert(u"pinUndo"_s, *m_undoPin);
    if (undo) {
        if (undo->value(u"how"_s) == QJsonValue(u"field"_s) && !undo->contains(u"after"_s)) {
            const auto record = rawRecord(undo->value(u"list"_s).toString(), undo->value(u"id"_s).toString(), data);
            const QJsonValue beforeValue = undo->value(u"before"_s);
            if (record && beforeValue.isObject())
                undo->insert(u"after"_s, fieldSnapshot(*record, beforeValue.toObject().keys()));
        }
        const auto compact = writeCompactJson(*undo);
        if (!compact || compact->size() > sizeLimit)
            undo = QJsonObject{{u"how"_s, u"none"_s}, {u"why"_s, u"too-large"_s}};
        entry.insert(u"undo"_s, *undo);
    }
    StoreSteps::annotateLogEntry(*this, entry);

    // Taken out so the one reference left is ours and the list is changed in place.
    QJsonArray audit = data.take(u"audit"_s).toArray();
    // Entries past the 200th that are still the very ones this store pruned
    // last time hold no undo record, so only the entries that cross a limit
    // now are looked at. Edits of the newest entries keep that true.
    bool prunedBefore = audit.size() > kPinnedUndoLimit && audit.size() == m_lastPrunedAudit.size();
    for (qsizetype i = kPinnedUndoLimit; prunedBefore && i < audit.size(); ++i)
        prunedBefore = elementsEqual(audit, i, m_lastPrunedAudit, i);
    audit.prepend(entry);
    // Only the newest 20 entries keep their undo records, and those of the
    // newest pinned operation up to 200. A pin found further down marks no
    // entry that could keep its record.
    std::optional<QString> pin;
    for (qsizetype i = 0; i < std::min(audit.size(), kPinnedUndoLimit); ++i) {
        const QJsonValue entryPin = audit.at(i).toObject().value(u"pinUndo"_s);
        if (entryPin.isString()) {
            pin = entryPin.toString();
            break;
        }
    }
    const qsizetype end = prunedBefore ? kPinnedUndoLimit + 1 : audit.size();
    for (qsizetype i = 20; i < end; ++i) {
        QJsonObject old = audit.at(i).toObject();
        if (!old.contains(u"undo"_s))
            continue;
        if (i < kPinnedUndoLimit && pin && old.value(u"pinUndo"_s) == QJsonValue(*pin))
            continue;
        old.remove(u"undo"_s);
        audit.replace(i, old);
    }
    if (audit.size() > kPinnedUndoLimit)
        m_lastPrunedAudit = audit;
    data.insert(u"audit"_s, audit);
}

// ---- Saving ----------------------------------------------------------------

void Store::scheduleSave()
{
    m_pending.start(m_retryDelayMs);
}

void Store::startWrite()
{
    if (m_raw.isEmpty() || m_isClosed || m_writing)
        return;
    auto write = std::make_shared<W10PerfWrite>(m_raw, m_file, m_diskMark, m_unsaved.size(), m_diskUndo.size());
    m_writing = write;
    QPointer<Store> self(this);
    auto files = m_env.files;
    auto vault = m_env.vault;
    m_env.writeQueue->async([write, files, vault, self] {
        write->run(*files, *vault);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [write, self] {
                if (self)
                    self->finishWrite(write, FinishReason::ownCompletion);
            },
            Qt::QueuedConnection);
    });
}

void Store::finishWrite(const std::shared_ptr<W10PerfWrite> &write, FinishReason reason)
{
    if (!m_writing || (write && write != m_writing))
        return;
    m_env.writeQueue->drain();
    const std::shared_ptr<W10PerfWrite> job = std::move(m_writing);
    m_writing.reset();

    const auto &outcome = job->outcome();
    if (const auto *written = std::get_if<W10PerfWrite::Written>(&outcome)) {
        writeSucceeded(written->plain, written->mark, job->edits(), job->undos());
        if (written->warning)
            setProblem(written->warning);
    } else if (const auto *failed = std::get_if<W10PerfWrite::Failed>(&outcome)) {
        writeFailed(failed->reason);
    } else if (std::holds_alternative<W10PerfWrite::Conflict>(outcome)) {
        if (reason == FinishReason::ownCompletion)
            save();
    }

    if (reason == FinishReason::ownCompletion && !m_unsaved.isEmpty() && !m_pending.isActive() && !m_isClosed)
        scheduleSave();
}

void Store::writeSucceeded(const QByteArray &plain, const QByteArray &mark, qsizetype edits, qsizetype undos)
{
    m_diskMark = mark;
    m_unsaved.remove(0, std::min(edits, m_unsaved.size()));
    m_diskUndo.remove(0, std::min(undos, m_diskUndo.size()));
    m_retryDelayMs = m_env.saveDelayMs;
    if (m_unsaved.isEmpty())
        m_pending.stop();
    setProblem(std::nullopt);
    if (m_env.backup)
        m_env.backup->schedule(plain, m_file);
    Q_EMIT saved();
}

void Store::writeFailed(const QString &reason)
{
    // A write that keeps failing is retried less and less often.
    m_retryDelayMs = std::min(m_retryDelayMs * 2, m_env.longestRetryMs);
    setProblem(reason);
}

bool Store::mergeWith(const QByteArray &diskBytes)
{
    QJsonObject other;
    if (isDamaged(diskBytes, &other)) {
        // Not another program's edit but a broken file: keep ours, and the
        // broken one as a copy.
        const QString copy = keepCopyInBackups(diskBytes, u"damaged");
        setProblem(copy.isEmpty() ? u"Your data file was damaged by another app. Your version was kept."_s
                                  : u"Your data file was damaged by another app. Your version was kept; the damaged file is in "_s
                                        + copy + u"."_s);
        m_diskMark = diskMark(diskBytes);
        return true;
    }

    const QJsonObject before = m_raw;
    QJsonObject replayed = other;
    for (const Edit &edit : std::as_const(m_unsaved))
        edit(replayed);
    auto decoded = refreshedState(std::nullopt, QJsonObject(), replayed);
    if (decoded) {
        m_raw = std::move(replayed);
        m_current = LocalReminderRefs::apply(std::move(*decoded), m_raw, QJsonObject());
        m_lastSourceSync = latestSourceSync(m_raw);
        m_diskMark = diskMark(diskBytes);
        rememberIds();
        bumpRevision(true);
        bumpAreas(StoreAreas::all, std::nullopt);
        return true;
    }

    const qsizetype lost = m_unsaved.size();
    for (auto undo = m_diskUndo.crbegin(); undo != m_diskUndo.crend(); ++undo)
        (*undo)();
    m_diskUndo.clear();
    m_unsaved.clear();
    m_pending.stop();
    loadFromDisk(false);
    setProblem(u"Another app changed your data at the same time. Its version was kept; your last "_s
               + (lost == 1 ? u"change"_s : QString::number(lost) + u" changes"_s)
               + u" could not be applied on top of it."_s);
    return false;
}

void Store::save()
{
    finishWrite(nullptr, FinishReason::beforeSave);
    if (m_raw.isEmpty() || m_isClosed)
        return;

    // Each round reads the file, merges when another program changed it, and
    // writes; a write that meets yet another change goes round again.
    for (int round = 0; round < 3; ++round) {
        const auto bytes = m_env.files->readFile(m_file);
        if (!bytes && !bytes.error().isMissing())
            return writeFailed(bytes.error().message);
        if (bytes && (!m_diskMark || diskMark(*bytes) != *m_diskMark)) {
            if (!mergeWith(*bytes))
                return;
        }

        auto write = std::make_shared<W10PerfWrite>(m_raw, m_file, bytes ? m_diskMark : std::nullopt,
                                                    m_unsaved.size(), m_diskUndo.size());
        auto files = m_env.files;
        auto vault = m_env.vault;
        m_env.writeQueue->sync([&] { write->run(*files, *vault); });
        const auto &outcome = write->outcome();
        if (const auto *written = std::get_if<W10PerfWrite::Written>(&outcome)) {
            const std::optional<QString> kept = m_problem;
            writeSucceeded(written->plain, written->mark, m_unsaved.size(), m_diskUndo.size());
            // A notice about a damaged file outlives the write that fixed it.
            if (kept && kept->startsWith(u"Your data file was damaged"))
                setProblem(kept);
            if (written->warning)
                setProblem(written->warning);
            return;
        }
        if (const auto *failed = std::get_if<W10PerfWrite::Failed>(&outcome))
            return writeFailed(failed->reason);
    }
    writeFailed(u"Another app keeps changing your data file. Your changes are kept and will be saved shortly."_s);
    scheduleSave();
}

void Store::flush()
{
    if (m_pending.isActive())
        m_pending.stop();
    else if (m_unsaved.isEmpty() && !m_writing)
        return;
    save();
}

QByteArray Store::diskMark(QByteArrayView bytes)
{
    return sha256(bytes);
}

std::optional<QDateTime> Store::latestSourceSync(const QJsonObject &tree)
{
    std::optional<QDateTime> latest;
    for (const QJsonValue &entry : tree.value(u"data"_s).toObject().value(u"integrations"_s).toArray()) {
        const QJsonValue text = entry.toObject().value(u"lastSync"_s);
        if (!text.isString())
            continue;
        const auto date = parseStoredDate(text.toString());
        if (date && (!latest || *date > *latest))
            latest = date;
    }
    return latest;
}

// ---- Backups ----------------------------------------------------------------

QString Store::exampleDataPath()
{
    return QCoreApplication::applicationDirPath() + u"/ExampleState.json"_s;
}

std::expected<void, QString> Store::restoreBackup(const QString &backupFile)
{
    FileOps &files = *m_env.files;
    const auto bytes = files.readFile(backupFile);
    if (!bytes)
        return std::unexpected(bytes.error().message);
    const auto opened = m_env.vault->open(*bytes);
    if (!opened)
        return std::unexpected(description(opened.error()));
    const auto backup = readAppState(*opened);
    if (!backup)
        return std::unexpected(backup.error());

    // The newest layout this build knows: its own, the loaded document's and
    // the example document's.
    qint64 newest = std::max(kCurrentSchemaVersion, m_current ? m_current->schemaVersion : 0);
    if (const auto example = files.readFile(exampleDataPath())) {
        if (const auto plain = m_env.vault->open(*example)) {
            if (const auto state = readAppState(*plain))
                newest = std::max(newest, state->schemaVersion);
        }
    }
    if (backup->schemaVersion > newest)
        return std::unexpected(u"This backup comes from a newer version."_s);

    if (!m_raw.isEmpty()) {
        m_pending.stop();
        save();
        if (!m_unsaved.isEmpty() && m_problem)
            return std::unexpected(*m_problem);
    }
    finishWrite(nullptr, FinishReason::beforeLoad);

    const QString folder = backupsFolder(m_file);
    if (const auto made = files.makeFolder(folder); !made)
        return std::unexpected(made.error().message);
    const auto current = files.readFile(m_file);
    if (!current && !current.error().isMissing())
        return std::unexpected(current.error().message);
    if (current) {
        const QString copy = folder + u"/before-restore-"_s + QString::number(now().toSecsSinceEpoch()) + u".json"_s;
        if (const auto kept = writeFileAtomically(files, copy, *current); !kept)
            return std::unexpected(kept.error().message);
    }
    const auto sealed = m_env.vault->seal(*opened, m_file);
    if (!sealed)
        return std::unexpected(description(sealed.error()));
    const QString temp = u".restore-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".json"_s;
    if (const auto written = writeFileAtomically(files, m_file, *sealed, temp); !written)
        return std::unexpected(written.error().message);
    loadFromDisk(false);
    return {};
}

std::expected<void, QString> Store::loadExampleData()
{
    if (!QFileInfo::exists(exampleDataPath()))
        return std::unexpected(u"The example data is missing from this build."_s);
    return restoreBackup(exampleDataPath());
}

// ---- Reading ----------------------------------------------------------------

qint64 Store::observe(int areas) const
{
    ObservationScope::noteAreas(m_instance, areas & StoreAreas::all);
    qint64 sum = 0;
    for (int bit = 0; bit <= 10; ++bit) {
        if (areas & (1 << bit))
            sum += m_areaRevisions[bit];
    }
    return sum;
}

std::optional<AppData> Store::snapshot(int areas) const
{
    observe(areas);
    if (!m_current)
        return std::nullopt;
    return m_current->data;
}

const std::optional<AppState> &Store::state() const
{
    observe(StoreAreas::data);
    return m_current;
}

QJsonObject Store::data() const
{
    observe(StoreAreas::data);
    return m_raw.value(u"data"_s).toObject();
}

QJsonObject Store::dataAndSettingsSnapshot() const
{
    const QJsonValue data = m_raw.value(u"data"_s);
    const QJsonValue settings = m_raw.value(u"settings"_s);
    return {{u"data"_s, data.isObject() ? data : QJsonValue(QJsonObject())},
            {u"settings"_s, settings.isObject() ? settings : QJsonValue(QJsonObject())}};
}

RecordList<WorkTask> Store::tasks() const
{
    observe(StoreAreas::tasks);
    return m_current ? m_current->data.tasks : RecordList<WorkTask>();
}

RecordList<Marfold> Store::vuvodozu() const
{
    observe(StoreAreas::wholeFolder);
    return m_current ? m_current->data.vuvodozu : RecordList<Marfold>();
}

std::optional<WorkTask> Store::task(QStringView id) const
{
    observe(StoreAreas::tasks);
    if (!m_current || id.isEmpty())
        return std::nullopt;
    for (const WorkTask &task : m_current->data.tasks) {
        if (task.id == id)
            return task;
    }
    return std::nullopt;
}

std::optional<Marfold> Store::marfold(QStringView id) const
{
    observe(StoreAreas::wholeFolder);
    if (!m_current)
        return std::nullopt;
    for (const Marfold &folder : m_current->data.vuvodozu) {
        if (folder.id == id)
            return folder;
    }
    return std::nullopt;
}

std::optional<Marfold> Store::folderMarfold(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    observe(StoreAreas::folders);
    if (!m_current)
        return std::nullopt;
    for (const Marfold &folder : m_current->data.vuvodozu) {
        if (folder.id == *id)
            return folder;
    }
    return std::nullopt;
}

RecordList<MailThread> Store::mail() const
{
    observe(StoreAreas::mail);
    return m_current ? m_current->data.mail.value_or(RecordList<MailThread>()) : RecordList<MailThread>();
}

RecordList<CostItem> Store::costs() const
{
    observe(StoreAreas::payments);
    return m_current ? m_current->data.costs.value_or(RecordList<CostItem>()) : RecordList<CostItem>();
}

RecordList<BankAccount> Store::accounts() const
{
    observe(StoreAreas::payments);
    return m_current ? m_current->data.accounts.value_or(RecordList<BankAccount>()) : RecordList<BankAccount>();
}

QJsonArray Store::auditEntries() const
{
    observe(StoreAreas::history);
    return m_raw.value(u"data"_s).toObject().value(u"audit"_s).toArray();
}

std::optional<QJsonObject> Store::currentRecord(QStringView list, QStringView id) const
{
    return rawRecord(list, id, m_raw.value(u"data"_s).toObject());
}

QJsonArray Store::rawList(QStringView key) const
{
    observe(StoreAreas::other);
    return m_raw.value(u"data"_s).toObject().value(key).toArray();
}

QJsonArray Store::marfoldWorkspace(QStringView marfoldId) const
{
    observe(StoreAreas::workspace);
    for (const QJsonValue &folder : m_raw.value(u"data"_s).toObject().value(u"vuvodozu"_s).toArray()) {
        if (folder.toObject().value(u"id"_s) == QJsonValue(marfoldId.toString()))
            return folder.toObject().value(u"workspace"_s).toArray();
    }
    return {};
}

std::optional<WorkspaceItem> Store::workspaceItem(QStringView marfoldId, QStringView itemId) const
{
    const auto folder = marfold(marfoldId);
    if (!folder || !folder->workspace)
        return std::nullopt;
    for (const WorkspaceItem &item : *folder->workspace) {
        if (item.id == itemId)
            return item;
    }
    return std::nullopt;
}

std::optional<int> Store::appLinkLimit(const QString &marfoldId, const QString &appId) const
{
    const auto value = setting({u"workspace"_s, u"appLinks"_s, marfoldId + u'|' + appId});
    if (!value)
        return std::nullopt;
    if (value->isDouble())
        return value->toInt();
    bool ok = false;
    const int number = value->toString().trimmed().toInt(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

void Store::setAppLinkLimit(int limit, const QString &marfoldId, const QString &appId)
{
    if (limit != 0 && limit != 3 && limit != 5 && limit != 10)
        return;
    setSetting({u"workspace"_s, u"appLinks"_s, marfoldId + u'|' + appId}, QJsonValue(limit));
}

namespace {

QStringList workspaceFilterPath(const std::optional<QString> &marfoldId)
{
    return {u"workspace"_s, u"marfoldFilter"_s, marfoldId.value_or(u"all"_s)};
}

} // namespace

QStringList Store::marfoldIds() const
{
    QStringList ids;
    for (const Marfold &folder : vuvodozu())
        ids.append(folder.id);
    return ids;
}

WorkspaceBoard::MarfoldSelection Store::workspaceFilter(const std::optional<QString> &marfoldId) const
{
    return WorkspaceBoard::readMarfoldFilter(setting(workspaceFilterPath(marfoldId)), marfoldId, marfoldIds());
}

void Store::setWorkspaceFilter(const WorkspaceBoard::MarfoldSelection &filter,
                               const std::optional<QString> &marfoldId)
{
    const QStringList path = workspaceFilterPath(marfoldId);
    const auto encoded = WorkspaceBoard::storedMarfoldFilter(filter, marfoldId, marfoldIds());
    if (setting(path) == encoded)
        return;
    setSetting(path, encoded);
}

std::expected<void, QString> Store::exportDataFile(const QString &destination)
{
    m_pending.stop();
    save();
    if (m_problem)
        return std::unexpected(*m_problem);
    const auto bytes = m_env.files->readFile(m_file);
    if (!bytes)
        return std::unexpected(bytes.error().message);
    if (const auto written = writeFileAtomically(*m_env.files, destination, *bytes); !written)
        return std::unexpected(written.error().message);
    return {};
}

QJsonObject Store::settings() const
{
    observe(StoreAreas::settings | StoreAreas::windowState);
    return m_raw.value(u"settings"_s).toObject();
}

std::optional<QJsonValue> Store::setting(const QStringList &path) const
{
    if (path.isEmpty()) {
        observe(StoreAreas::settings);
    } else if (path.first() == u"shell") {
        observe(StoreAreas::windowState);
    } else {
        ObservationScope::noteSettingKey(m_instance, path.first());
        if (!m_settingMarks.contains(path.first()))
            m_settingMarks.insert(path.first(), 0);
    }
    QJsonValue value = m_raw.value(u"settings"_s);
    if (!value.isObject())
        value = QJsonObject();
    for (const QString &key : path) {
        if (!value.isObject() || !value.toObject().contains(key))
            return std::nullopt;
        value = value.toObject().value(key);
    }
    return value;
}

namespace {
// Writes the value at the path under `object`, making objects on the way.
QJsonObject withValueAt(QJsonObject object, QStringList::const_iterator key, QStringList::const_iterator end,
                        const std::optional<QJsonValue> &value)
{
    if (std::next(key) == end) {
        if (value)
            object.insert(*key, *value);
        else
            object.remove(*key);
        return object;
    }
    const QJsonValue inner = object.value(*key);
    object.insert(*key, withValueAt(inner.isObject() ? inner.toObject() : QJsonObject(), std::next(key), end, value));
    return object;
}
} // namespace

void Store::setSetting(const QStringList &path, const std::optional<QJsonValue> &value)
{
    if (path.isEmpty())
        return;
    changeSettings([path, value](QJsonObject &tree) {
        const QJsonValue settings = tree.value(u"settings"_s);
        tree.insert(u"settings"_s, withValueAt(settings.isObject() ? settings.toObject() : QJsonObject(),
                                               path.cbegin(), path.cend(), value));
    });
}

} // namespace vuvodozu
