#pragma once

// An in-memory copy of the folders, tasks, events and their source references
// of the state document, kept in SQLite tables on a worker thread of its own.
// It shows the document as it was last loaded from disk; edits never reach it.

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vuvodozu {

// Optional columns hold a member only when it is a JSON string; rawJSON is the
// whole item written again compactly, with every member it has.
struct MarfoldRecord
{
    QString recordID;
    QString marfoldID;
    QString name;
    std::optional<QString> subtitle;
    std::optional<QString> category;
    std::optional<QString> status;
    QByteArray rawJSON;

    friend bool operator==(const MarfoldRecord &, const MarfoldRecord &) = default;
};

struct TaskRecord
{
    QString recordID;
    QString taskID;
    QString title;
    std::optional<QString> detail;
    std::optional<QString> marfoldID;
    std::optional<QString> category;
    std::optional<QString> status;
    // The text as stored, not read as a date.
    std::optional<QString> dueAt;
    QByteArray rawJSON;

    friend bool operator==(const TaskRecord &, const TaskRecord &) = default;
};

struct EventRecord
{
    QString recordID;
    QString eventID;
    QString title;
    std::optional<QString> detail;
    std::optional<QString> marfoldID;
    std::optional<QString> status;
    // The text as stored, not read as a date.
    std::optional<QString> startsAt;
    std::optional<QString> location;
    QByteArray rawJSON;

    friend bool operator==(const EventRecord &, const EventRecord &) = default;
};

// One entry of a task's or an event's "sources". recordID is
// "<ownerKind>:<ownerID>:<sourceID>:<position>", the position counting every
// element of the list, skipped ones too.
struct SourceReferenceRecord
{
    QString recordID;
    QString ownerKind; // "task" or "event"
    QString ownerID;
    std::optional<QString> marfoldID;
    QString sourceID;
    QString kind;
    QString label;
    std::optional<QString> locator;
    QByteArray rawJSON;

    friend bool operator==(const SourceReferenceRecord &, const SourceReferenceRecord &) = default;
};

// Record id to rawJSON, one map per kind.
struct StateMirrorSnapshot
{
    QMap<QString, QByteArray> vuvodozu;
    QMap<QString, QByteArray> tasks;
    QMap<QString, QByteArray> events;
    QMap<QString, QByteArray> sources;

    friend bool operator==(const StateMirrorSnapshot &, const StateMirrorSnapshot &) = default;
};

// The records one document gives, in document order (sources after their
// owners, tasks before events).
struct MirrorRecords
{
    QList<MarfoldRecord> vuvodozu;
    QList<TaskRecord> tasks;
    QList<EventRecord> events;
    QList<SourceReferenceRecord> sources;

    friend bool operator==(const MirrorRecords &, const MirrorRecords &) = default;
};

// A failure of the database (or of writing an item again), with its text.
struct MirrorStorageError
{
    QString message;
};

class StateSearchMirror
{
public:
    enum class MirrorError { shape };

    // The parser's own error, a document of the wrong shape, or the database.
    using Failure = std::variant<QJsonParseError, MirrorError, MirrorStorageError>;
    using Result = std::expected<StateMirrorSnapshot, Failure>;
    // Called on the mirror's thread once the work is done; hop back with
    // QMetaObject::invokeMethod when the answer is needed elsewhere.
    using Completion = std::function<void(const Result &)>;

    // An empty mirror with its own thread and its own connection names.
    StateSearchMirror();
    // Drops work not yet started, waits for the running one, then closes the database.
    ~StateSearchMirror();
    StateSearchMirror(const StateSearchMirror &) = delete;
    StateSearchMirror &operator=(const StateSearchMirror &) = delete;

    // Replaces the contents with the records of the state document's bytes,
    // after the work queued before it; returns at once. On any failure the
    // previous contents stay. done gets the snapshot of the new contents.
    void rebuild(QByteArray documentBytes, Completion done = {});
    // Drops the contents; later snapshots are empty until the next rebuild.
    void clear(std::function<void()> done = {});
    // The current contents, or four empty maps before the first rebuild and after clear().
    void snapshot(Completion done);

    static QString description(MirrorError error);
    static QString description(const Failure &failure);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Reads the records of a state document: the top level must be an object with
// a "data" object. A list of the wrong shape (not a list, or any element not an
// object) counts as empty; an item without its required texts is left out.
std::expected<MirrorRecords, StateSearchMirror::Failure> mirrorRecords(const QByteArray &documentBytes);

// Whether the store keeps a search mirror. Every build of this program does;
// a store made without one never rebuilds.
bool searchMirrorEnabled();

} // namespace vuvodozu
