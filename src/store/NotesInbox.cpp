#include "store/NotesInbox.h"

#include "accounts/DataVault.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kAnnotations = u"annotations"_s;
const QString kSeen = u"annotationsSeen"_s;
const QString kImported = u"annotationsImported"_s;
constexpr qsizetype kSeenKept = 500;

bool isKnownAnchorKind(const QJsonValue &kind)
{
    static const QSet<QString> kinds{u"app"_s, u"page"_s, u"media"_s, u"file"_s, u"screen"_s};
    return kind.isString() && kinds.contains(kind.toString());
}

bool isUsableNote(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject note = value.toObject();
    const QJsonValue id = note.value(u"id"_s);
    return id.isString() && !id.toString().isEmpty() && note.value(u"text"_s).isString()
           && note.value(u"createdAt"_s).isString() && note.value(u"anchor"_s).isObject()
           && isKnownAnchorKind(note.value(u"anchor"_s).toObject().value(u"kind"_s));
}

QSet<QString> textsOf(const QJsonValue &list)
{
    QSet<QString> texts;
    for (const QJsonValue &value : list.toArray())
        if (value.isString())
            texts.insert(value.toString());
    return texts;
}

QSet<QString> idsOf(const QJsonArray &records)
{
    QSet<QString> ids;
    for (const QJsonValue &record : records) {
        const QJsonValue id = record.toObject().value(u"id"_s);
        if (id.isString())
            ids.insert(id.toString());
    }
    return ids;
}

// Every id the document records as taken: the short list and the durable one.
QSet<QString> takenIds(const QJsonObject &data)
{
    return textsOf(data.value(kSeen)).unite(textsOf(data.value(kImported)));
}

QList<QJsonObject> newNotes(const QList<QJsonObject> &notes, const QSet<QString> &annotationIds,
                            const QSet<QString> &taken, const QSet<QString> &refusedFolders)
{
    QList<QJsonObject> fresh;
    QSet<QString> picked;
    for (const QJsonObject &note : notes) {
        const QJsonValue id = note.value(u"id"_s);
        if (!id.isString())
            continue;
        const QString text = id.toString();
        if (annotationIds.contains(text) || taken.contains(text) || picked.contains(text))
            continue;
        const QJsonValue folder = note.value(u"marfoldId"_s);
        if (folder.isString() && refusedFolders.contains(folder.toString()))
            continue;
        picked.insert(text);
        fresh.append(note);
    }
    return fresh;
}

std::optional<QByteArray> readOpened(const QString &path, const DataVault &vault)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto opened = vault.open(file.readAll());
    if (!opened)
        return std::nullopt;
    return *opened;
}

QString trimmedText(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

QString twoDigits(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

QString noteClockText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    if (s < 3600)
        return QString::number(s / 60) + u':' + twoDigits(s % 60);
    return QString::number(s / 3600) + u':' + twoDigits(s / 60 % 60) + u':' + twoDigits(s % 60);
}

QString noteAnchorLabel(const NoteAnchor &anchor)
{
    const QString title = trimmedText(anchor.title);
    const QString app = trimmedText(anchor.app);
    const QString base = !title.isEmpty() ? title : !app.isEmpty() ? app : u"Somewhere"_s;
    if (anchor.kind == u"media"_s)
        return anchor.at ? base + u" · "_s + noteClockText(*anchor.at) : base;
    if (anchor.kind == u"file"_s) {
        const QStringList parts = anchor.path.value_or(QString()).split(u'/', Qt::SkipEmptyParts);
        const QString name = parts.isEmpty() ? base : parts.last();
        return anchor.page ? name + u" · p. "_s + QString::number(*anchor.page) : name;
    }
    if (anchor.kind == u"screen"_s)
        return app.isEmpty() ? u"Screenshot"_s : base + u" — screenshot"_s;
    return base;
}

bool noteAnchorIsSpecific(const NoteAnchor &anchor)
{
    auto filled = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    return anchor.at || filled(anchor.quote) || filled(anchor.url) || filled(anchor.path);
}

QList<QJsonObject> usableInboxNotes(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<QJsonObject> notes;
    for (const QJsonValue &value : document.array())
        if (isUsableNote(value))
            notes.append(value.toObject());
    return notes;
}

qsizetype importToolbarNotes(Store &store, const QList<QJsonObject> &notes, const QSet<QString> &seen)
{
    const QJsonObject current = store.data();
    // A note filed in a folder the user may only view is left in the inbox
    // for when that changes.
    QSet<QString> refused;
    for (const QJsonObject &note : notes) {
        const QJsonValue folder = note.value(u"marfoldId"_s);
        if (folder.isString() && store.editRefusal(folder.toString()))
            refused.insert(folder.toString());
    }
    const QSet<QString> annotationIds = idsOf(current.value(kAnnotations).toArray());
    if (newNotes(notes, annotationIds, takenIds(current).unite(seen), refused).isEmpty())
        return 0;

    auto added = std::make_shared<qsizetype>(0);
    const bool kept = store.tryChange([&store, notes, refused, added](QJsonObject &tree) {
        *added = 0;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonArray annotations = data.value(kAnnotations).toArray();
        const QList<QJsonObject> fresh = newNotes(notes, idsOf(annotations), takenIds(data), refused);
        if (fresh.isEmpty())
            return;
        QJsonArray seenList = data.value(kSeen).toArray();
        QJsonArray imported = data.value(kImported).toArray();
        for (const QJsonObject &note : fresh) {
            annotations.append(note);
            seenList.append(note.value(u"id"_s));
            imported.append(note.value(u"id"_s));
        }
        while (seenList.size() > kSeenKept)
            seenList.removeFirst();
        data.insert(kAnnotations, annotations);
        data.insert(kSeen, seenList);
        data.insert(kImported, imported);

        const qsizetype count = fresh.size();
        const QString summary
            = QString::number(count) + (count == 1 ? u" note"_s : u" notes"_s) + u" from the toolbar"_s;
        store.makeAuditEntry(summary, std::nullopt, std::nullopt, QString(), std::nullopt, Store::kUndoSizeLimit, true,
                             data);
        QJsonArray audit = data.take(u"audit"_s).toArray();
        QJsonObject newest = audit.first().toObject();
        newest.insert(u"actor"_s, u"ai"_s);
        audit.replace(0, newest);
        data.insert(u"audit"_s, audit);
        tree.insert(u"data"_s, data);
        *added = count;
    });
    return kept ? *added : 0;
}

InboxRead readInbox(const QString &inboxFile, const QString &stateFile, const QSet<QString> &annotationIds,
                    bool removalHookSet, const DataVault &vault)
{
    InboxRead read;
    const auto bytes = readOpened(inboxFile, vault);
    if (!bytes)
        return read;
    read.notes = usableInboxNotes(*bytes);

    bool unknown = false;
    for (const QJsonObject &note : std::as_const(read.notes))
        unknown = unknown || !annotationIds.contains(note.value(u"id"_s).toString());
    if (!unknown && !(removalHookSet && !read.notes.isEmpty()))
        return read;
    const auto state = readOpened(stateFile, vault);
    if (!state)
        return read;
    const QJsonDocument document = QJsonDocument::fromJson(*state);
    read.seen = takenIds(document.object().value(u"data"_s).toObject());
    return read;
}

NotesInbox::NotesInbox(Store &store, Options options, QObject *parent)
    : QObject(parent), m_store(&store), m_options(std::move(options))
{
    if (!m_options.vault)
        m_options.vault = std::make_shared<const DataVault>();
    const QFileInfo state(store.file());
    m_stateFile = state.absoluteFilePath();
    m_folder = state.absolutePath();
    m_inboxFile = QDir(m_folder).filePath(u"inbox.json"_s);
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(m_options.debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &NotesInbox::check);
}

NotesInbox::~NotesInbox() = default;

void NotesInbox::start()
{
    if (m_started || !m_store)
        return;
    m_started = true;
    watch();
    if (m_options.upkeep)
        m_options.upkeep(*m_store);
    if (m_options.startFilesMove)
        m_options.startFilesMove(*m_store);
}

void NotesInbox::stop()
{
    m_started = false;
    ++m_generation;
    m_reading = false;
    m_again = false;
    m_debounce.stop();
    m_watcher.reset();
    m_store.clear();
}

void NotesInbox::watch()
{
    check();
    m_watcher = std::make_unique<QFileSystemWatcher>();
    // The folder sees the inbox appear or be renamed over; the file itself
    // sees writes in place.
    if (!m_watcher->addPath(m_folder))
        return;
    rewatchInbox();
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
        rewatchInbox();
        schedule();
    });
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, [this] {
        rewatchInbox();
        schedule();
    });
}

void NotesInbox::rewatchInbox()
{
    if (m_watcher && QFileInfo::exists(m_inboxFile) && !m_watcher->files().contains(m_inboxFile))
        m_watcher->addPath(m_inboxFile);
}

void NotesInbox::schedule()
{
    if (m_started)
        m_debounce.start();
}

void NotesInbox::check()
{
    if (!m_store)
        return;
    if (m_reading) {
        m_again = true;
        return;
    }
    m_reading = true;
    const QSet<QString> annotationIds = idsOf(m_store->data().value(kAnnotations).toArray());
    const bool hookSet = bool(m_options.removeSeenNotes);
    const QPointer<NotesInbox> self(this);
    const quint64 generation = m_generation;
    auto job = [self, generation, inbox = m_inboxFile, state = m_stateFile, annotationIds, hookSet,
                vault = m_options.vault] {
        InboxRead read = readInbox(inbox, state, annotationIds, hookSet, *vault);
        // The inbox may be gone by the time the read ends, so the answer goes
        // through the application object and looks for it there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, read = std::move(read)] {
                if (!self || self->m_generation != generation)
                    return;
                self->finishImport(read);
            },
            Qt::QueuedConnection);
    };
    QThreadPool::globalInstance()->start(job);
}

void NotesInbox::finishImport(const InboxRead &read)
{
    qsizetype imported = 0;
    if (m_store && !read.notes.isEmpty()) {
        imported = importToolbarNotes(*m_store, read.notes, read.seen);
        m_arrived += imported;
        if (imported > 0 && m_options.upkeep)
            m_options.upkeep(*m_store);
        if (m_options.removeSeenNotes) {
            QSet<QString> recorded;
            for (const QJsonObject &note : read.notes) {
                const QString id = note.value(u"id"_s).toString();
                if (read.seen.contains(id))
                    recorded.insert(id);
            }
            if (!recorded.isEmpty())
                m_options.removeSeenNotes(recorded);
        }
    }
    m_reading = false;
    Q_EMIT passFinished(imported);
    if (m_again) {
        m_again = false;
        check();
    }
}

} // namespace vuvodozu
