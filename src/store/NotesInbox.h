#pragma once

// The application side of the toolbar's notes: the toolbar module appends
// notes to "inbox.json" beside the state file; the inbox watches that folder,
// adds every note it has not taken before to the store's "annotations" in one
// change, and asks the toolbar module to drop the notes that the saved state
// file already records as taken.
//
// Taken note ids are remembered twice: "annotationsSeen" keeps the newest 500
// for readers that want a short list, and "annotationsImported" keeps every
// id ever taken, so a note still sitting in the file is never taken again
// however many notes arrive after it.

#include "store/Annotation.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace vuvodozu {

class DataVault;
class Store;

// "Talk · 1:15", "report.pdf · p. 3", "Screenshot", "Somewhere"...
QString noteAnchorLabel(const NoteAnchor &anchor);
// Whether the anchor points at a moment, a quote, a web page or a file.
bool noteAnchorIsSpecific(const NoteAnchor &anchor);
// "1:15" below an hour, "1:02:05" from an hour on; negative counts as 0.
QString noteClockText(qint64 seconds);

// The usable notes of an inbox file's text, in file order: objects with a
// non-empty "id", a "text", a "createdAt" and an "anchor" of a known kind.
// Anything else (or text that is no JSON array) gives none.
QList<QJsonObject> usableInboxNotes(const QByteArray &json);

// Adds the notes that are neither annotations nor taken before (nor given
// in `seen`) as one change with one change-log entry; notes filed in a
// folder the user may only view stay out. Gives how many were added.
qsizetype importToolbarNotes(Store &store, const QList<QJsonObject> &notes, const QSet<QString> &seen);

// What one read of the inbox found. `seen` comes from the state file on
// disk, so a note counts as recorded only once a save has written it.
struct InboxRead
{
    QList<QJsonObject> notes;
    QSet<QString> seen;
};
// Reads the inbox and, when it can matter, the taken ids of the state file.
// Safe off the main thread: touches nothing shared.
InboxRead readInbox(const QString &inboxFile, const QString &stateFile, const QSet<QString> &annotationIds,
                    bool removalHookSet, const DataVault &vault);

struct NotesInboxOptions
{
    // Takes the notes with these ids out of the inbox file.
    using RemoveSeenNotes = std::function<void(const QSet<QString> &ids)>;

    RemoveSeenNotes removeSeenNotes;        // none: notes stay in the file
    std::shared_ptr<const DataVault> vault; // a plain vault when empty
    std::function<void(Store &)> upkeep;    // due one-time migrations
    std::function<void(Store &)> startFilesMove;
    int debounceMs = 400;
};

class NotesInbox : public QObject
{
    Q_OBJECT

public:
    using RemoveSeenNotes = NotesInboxOptions::RemoveSeenNotes;

    using Options = NotesInboxOptions;

    explicit NotesInbox(Store &store, Options options = {}, QObject *parent = nullptr);
    ~NotesInbox() override;

    // Reads once, starts watching the data folder and runs the upkeep hooks.
    // A second call does nothing.
    void start();
    // Stops watching and forgets a pass in flight; the store is let go.
    void stop();
    bool isStarted() const { return m_started; }

    void setRemoveSeenNotes(RemoveSeenNotes hook) { m_options.removeSeenNotes = std::move(hook); }
    // Notes imported since the inbox was made.
    qint64 arrived() const { return m_arrived; }

public Q_SLOTS:
    // The shell asked for a refresh: read at once.
    void refreshRequested() { check(); }
    // The application came to the front: the toolbar may have written.
    void applicationActivated() { schedule(); }
    // One pass after a quiet moment, however many events came before it.
    void schedule();
    // One pass now, or one more right after the running one.
    void check();

Q_SIGNALS:
    // A pass ended, with the number of notes it imported.
    void passFinished(qsizetype imported);

private:
    void watch();
    void rewatchInbox();
    void finishImport(const InboxRead &read);

    QPointer<Store> m_store;
    Options m_options;
    QString m_folder;
    QString m_stateFile;
    QString m_inboxFile;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QTimer m_debounce;
    bool m_started = false;
    bool m_reading = false;
    bool m_again = false;
    // Passes of an earlier start are dropped when they come back.
    quint64 m_generation = 0;
    qint64 m_arrived = 0;
};

} // namespace vuvodozu
