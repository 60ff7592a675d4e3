#include "store/StateSearchMirror.h"

#include "store/JsonDocumentWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

using Failure = StateSearchMirror::Failure;

std::unexpected<Failure> storageFailure(QString message)
{
    return std::unexpected<Failure>(MirrorStorageError{std::move(message)});
}

// A list whose every element is an object; anything else counts as no list at all.
QList<QJsonObject> objectList(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    QList<QJsonObject> objects;
    objects.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return {};
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QString> text(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Reads the items of one list and their source references, keeping the records
// of each item only when all its required texts and its raw JSON are there.
class RecordReader
{
public:
    std::expected<MirrorRecords, Failure> read(const QJsonObject &data)
    {
        for (const QJsonObject &marfold : objectList(data.value("vuvodozu"_L1))) {
            const auto id = text(marfold, "id"_L1);
            const auto name = text(marfold, "name"_L1);
            if (!id || !name)
                continue;
            const auto raw = rawJSON(marfold);
            if (!raw)
                return std::unexpected(raw.error());
            m_records.vuvodozu.append(MarfoldRecord{*id, *id, *name, text(marfold, "subtitle"_L1),
                                                    text(marfold, "category"_L1), text(marfold, "status"_L1), *raw});
        }
        for (const QJsonObject &task : objectList(data.value("tasks"_L1))) {
            const auto id = text(task, "id"_L1);
            const auto title = text(task, "title"_L1);
            if (!id || !title)
                continue;
            const auto raw = rawJSON(task);
            if (!raw)
                return std::unexpected(raw.error());
            m_records.tasks.append(TaskRecord{*id, *id, *title, text(task, "description"_L1),
                                              text(task, "marfoldId"_L1), text(task, "category"_L1),
                                              text(task, "status"_L1), text(task, "dueAt"_L1), *raw});
            if (const auto failure = readSources(u"task"_s, *id, task))
                return std::unexpected(*failure);
        }
        for (const QJsonObject &event : objectList(data.value("events"_L1))) {
            const auto id = text(event, "id"_L1);
            const auto title = text(event, "title"_L1);
            if (!id || !title)
                continue;
            const auto raw = rawJSON(event);
            if (!raw)
                return std::unexpected(raw.error());
            m_records.events.append(EventRecord{*id, *id, *title, text(event, "description"_L1),
                                                text(event, "marfoldId"_L1), text(event, "status"_L1),
                                                text(event, "startsAt"_L1), text(event, "location"_L1), *raw});
            if (const auto failure = readSources(u"event"_s, *id, event))
                return std::unexpected(*failure);
        }
        return std::move(m_records);
    }

private:
    static std::expected<QByteArray, Failure> rawJSON(const QJsonObject &item)
    {
        auto written = writeCompactJson(item);
        if (!written)
            return storageFailure(written.error());
        return *std::move(written);
    }

    std::optional<Failure> readSources(const QString &ownerKind, const QString &ownerID, const QJsonObject &owner)
    {
        const auto marfoldID = text(owner, "marfoldId"_L1);
        const QList<QJsonObject> entries = objectList(owner.value("sources"_L1));
        for (qsizetype position = 0; position < entries.size(); ++position) {
            const QJsonObject &entry = entries.at(position);
            const auto id = text(entry, "id"_L1);
            const auto kind = text(entry, "kind"_L1);
            const auto label = text(entry, "label"_L1);
            if (!id || !kind || !label)
                continue;
            const auto raw = rawJSON(entry);
            if (!raw)
                return raw.error();
            const QString recordID = ownerKind + u':' + ownerID + u':' + *id + u':' + QString::number(position);
            m_records.sources.append(SourceReferenceRecord{recordID, ownerKind, ownerID, marfoldID, *id, *kind,
                                                           *label, text(entry, "locator"_L1), *raw});
        }
        return std::nullopt;
    }

    MirrorRecords m_records;
};

// One table per record kind; the first column is the record id.
struct Table
{
    QLatin1StringView name;
    QLatin1StringView columns; // with their types, for CREATE TABLE
    int columnCount;
};

constexpr Table marfoldTable{"MarfoldRecord"_L1,
                             "recordID TEXT NOT NULL UNIQUE, marfoldID TEXT NOT NULL, name TEXT NOT NULL, "
                             "subtitle TEXT, category TEXT, status TEXT, rawJSON BLOB NOT NULL"_L1,
                             7};
constexpr Table taskTable{"TaskRecord"_L1,
                          "recordID TEXT NOT NULL UNIQUE, taskID TEXT NOT NULL, title TEXT NOT NULL, detail TEXT, "
                          "marfoldID TEXT, category TEXT, status TEXT, dueAt TEXT, rawJSON BLOB NOT NULL"_L1,
                          9};
constexpr Table eventTable{"EventRecord"_L1,
                           "recordID TEXT NOT NULL UNIQUE, eventID TEXT NOT NULL, title TEXT NOT NULL, detail TEXT, "
                           "marfoldID TEXT, status TEXT, startsAt TEXT, location TEXT, rawJSON BLOB NOT NULL"_L1,
                           9};
constexpr Table sourceTable{"SourceReferenceRecord"_L1,
                            "recordID TEXT NOT NULL UNIQUE, ownerKind TEXT NOT NULL, ownerID TEXT NOT NULL, "
                            "marfoldID TEXT, sourceID TEXT NOT NULL, kind TEXT NOT NULL, label TEXT NOT NULL, "
                            "locator TEXT, rawJSON BLOB NOT NULL"_L1,
                            9};

QVariant column(const QString &value)
{
    return value;
}

QVariant column(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

QVariant column(const QByteArray &value)
{
    return value;
}

QVariantList row(const MarfoldRecord &r)
{
    return {column(r.recordID), column(r.marfoldID), column(r.name), column(r.subtitle),
            column(r.category), column(r.status),    column(r.rawJSON)};
}

QVariantList row(const TaskRecord &r)
{
    return {column(r.recordID),  column(r.taskID), column(r.title), column(r.detail),  column(r.marfoldID),
            column(r.category), column(r.status), column(r.dueAt), column(r.rawJSON)};
}

QVariantList row(const EventRecord &r)
{
    return {column(r.recordID), column(r.eventID),  column(r.title),    column(r.detail), column(r.marfoldID),
            column(r.status),   column(r.startsAt), column(r.location), column(r.rawJSON)};
}

QVariantList row(const SourceReferenceRecord &r)
{
    return {column(r.recordID), column(r.ownerKind), column(r.ownerID), column(r.marfoldID), column(r.sourceID),
            column(r.kind),     column(r.label),     column(r.locator), column(r.rawJSON)};
}

std::optional<QString> createTable(QSqlDatabase &db, const Table &table)
{
    QSqlQuery query(db);
    if (!query.exec(u"CREATE TABLE "_s + table.name + u" ("_s + table.columns + u')'))
        return query.lastError().text();
    return std::nullopt;
}

// A document may hold two items of one kind with the same id; the first one
// stays, as it does for every lookup by id, and the rebuild goes on.
template<typename Record>
std::optional<QString> insertAll(QSqlDatabase &db, const Table &table, const QList<Record> &records)
{
    QStringList marks;
    for (int i = 0; i < table.columnCount; ++i)
        marks.append(u"?"_s);
    QSqlQuery query(db);
    if (!query.prepare(u"INSERT INTO "_s + table.name + u" VALUES ("_s + marks.join(u',')
                       + u") ON CONFLICT(recordID) DO NOTHING"_s))
        return query.lastError().text();
    for (const Record &record : records) {
        const QVariantList values = row(record);
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values.at(i));
        if (!query.exec())
            return query.lastError().text();
    }
    return std::nullopt;
}

// Makes the tables and stores every record in one transaction: all or none.
std::optional<QString> fill(const QString &connection, const MirrorRecords &records)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    // Each connection to ":memory:" is a database of its own that goes with the connection.
    db.setDatabaseName(u":memory:"_s);
    if (!db.open())
        return db.lastError().text();
    for (const Table *table : {&marfoldTable, &taskTable, &eventTable, &sourceTable}) {
        if (auto error = createTable(db, *table))
            return error;
    }
    if (!db.transaction())
        return db.lastError().text();
    std::optional<QString> error = insertAll(db, marfoldTable, records.vuvodozu);
    if (!error)
        error = insertAll(db, taskTable, records.tasks);
    if (!error)
        error = insertAll(db, eventTable, records.events);
    if (!error)
        error = insertAll(db, sourceTable, records.sources);
    if (error) {
        db.rollback();
        return error;
    }
    if (!db.commit())
        return db.lastError().text();
    return std::nullopt;
}

void dropConnection(const QString &connection)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

std::optional<QString> fetchAll(const QString &connection, const Table &table, QMap<QString, QByteArray> &into)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT recordID, rawJSON FROM "_s + table.name))
        return query.lastError().text();
    while (query.next()) {
        const QString id = query.value(0).toString();
        if (!into.contains(id))
            into.insert(id, query.value(1).toByteArray());
    }
    return std::nullopt;
}

std::atomic<quint64> mirrorSerial{0};

} // namespace

struct StateSearchMirror::Private
{
    // Shared between the caller's thread and the worker.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;

    // Touched only on the worker. Connection names carry a serial that is
    // never reused, so two mirrors (or two rebuilds) never share a database.
    const quint64 serial = ++mirrorSerial;
    quint64 generation = 0;
    std::optional<QString> container;

    std::thread worker;

    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping)
                    break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        // The connection was made on this thread and must go on it too.
        release();
    }

    void release()
    {
        if (!container)
            return;
        dropConnection(*container);
        container.reset();
    }

    Result rebuildNow(const QByteArray &bytes)
    {
        const auto records = mirrorRecords(bytes);
        if (!records)
            return std::unexpected(records.error());
        const QString connection = u"vuvodozu.search-mirror.%1.%2"_s.arg(serial).arg(++generation);
        if (auto error = fill(connection, *records)) {
            dropConnection(connection);
            return storageFailure(*std::move(error));
        }
        release();
        container = connection;
        return snapshotNow();
    }

    Result snapshotNow() const
    {
        StateMirrorSnapshot snapshot;
        if (!container)
            return snapshot;
        const std::pair<const Table *, QMap<QString, QByteArray> *> kinds[] = {
            {&marfoldTable, &snapshot.vuvodozu},
            {&taskTable, &snapshot.tasks},
            {&eventTable, &snapshot.events},
            {&sourceTable, &snapshot.sources},
        };
        for (const auto &[table, into] : kinds) {
            if (auto error = fetchAll(*container, *table, *into))
                return storageFailure(*std::move(error));
        }
        return snapshot;
    }
};

StateSearchMirror::StateSearchMirror() : d(std::make_unique<Private>())
{
    d->worker = std::thread([this] { d->run(); });
}

StateSearchMirror::~StateSearchMirror()
{
    {
        const std::lock_guard lock(d->mutex);
        d->stopping = true;
        d->jobs.clear();
    }
    d->wake.notify_one();
    d->worker.join();
}

void StateSearchMirror::rebuild(QByteArray documentBytes, Completion done)
{
    d->post([this, bytes = std::move(documentBytes), done = std::move(done)] {
        const Result result = d->rebuildNow(bytes);
        if (done)
            done(result);
    });
}

void StateSearchMirror::clear(std::function<void()> done)
{
    d->post([this, done = std::move(done)] {
        d->release();
        if (done)
            done();
    });
}

void StateSearchMirror::snapshot(Completion done)
{
    d->post([this, done = std::move(done)] {
        const Result result = d->snapshotNow();
        if (done)
            done(result);
    });
}

QString StateSearchMirror::description(MirrorError error)
{
    switch (error) {
    case MirrorError::shape:
        return u"state.json does not contain a data object."_s;
    }
    return {};
}

QString StateSearchMirror::description(const Failure &failure)
{
    if (const auto *parse = std::get_if<QJsonParseError>(&failure))
        return parse->errorString();
    if (const auto *error = std::get_if<MirrorError>(&failure))
        return description(*error);
    return std::get<MirrorStorageError>(failure).message;
}

std::expected<MirrorRecords, StateSearchMirror::Failure> mirrorRecords(const QByteArray &documentBytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(documentBytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected<Failure>(parseError);
    const QJsonValue data = document.object().value("data"_L1);
    if (!document.isObject() || !data.isObject())
        return std::unexpected<Failure>(StateSearchMirror::MirrorError::shape);
    return RecordReader().read(data.toObject());
}

bool searchMirrorEnabled()
{
    return true;
}

} // namespace vuvodozu
