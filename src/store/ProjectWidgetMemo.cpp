#include "store/ProjectWidgetMemo.h"

#include "store/Projects.h"
#include "store/Store.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace ProjectWidgetMemo {

namespace {

constexpr qsizetype kCap = 8;

struct SourceEntry
{
    QList<WorkTask> tasks;
    ProjectDaySource source;
};

QHash<Key, QList<CalendarEvent>> &eventsCache()
{
    static QHash<Key, QList<CalendarEvent>> cache;
    return cache;
}

QHash<Key, SourceEntry> &sourceCache()
{
    static QHash<Key, SourceEntry> cache;
    return cache;
}

qint64 &stampCounter()
{
    static qint64 counter = 0;
    return counter;
}

Key keyFor(const Store &store, const ConnectedEvents *connections, const Project &project)
{
    Key key;
    key.store = store.instance();
    key.revision = store.dataRevision();
    if (connections) {
        key.connections = qint64(connections->instance());
        key.connected = connections->itemsRevision();
    }
    key.project = project.id;
    return key;
}

bool sameData(const Key &left, const Key &right)
{
    return left.store == right.store && left.revision == right.revision && left.connections == right.connections
           && left.connected == right.connected;
}

template<typename Value>
void makeRoom(QHash<Key, Value> &cache, const Key &key)
{
    if (cache.size() < kCap)
        return;
    cache.removeIf([&key](const auto &entry) { return !sameData(entry.key(), key); });
    if (cache.size() >= kCap)
        cache.clear();
}

} // namespace

size_t qHash(const Key &key, size_t seed)
{
    return qHashMulti(seed, key.store, key.revision, key.connections, key.connected, key.project, key.count);
}

QList<CalendarEvent> events(const Store &store, const ConnectedEvents *connections, const Project &project)
{
    const Key key = keyFor(store, connections, project);
    QHash<Key, QList<CalendarEvent>> &cache = eventsCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    makeRoom(cache, key);
    QList<CalendarEvent> connected;
    if (connections)
        connected = connections->events() + connections->feedEvents();
    const QList<CalendarEvent> result = projectEvents(store, project, connected);
    cache.insert(key, result);
    return result;
}

ProjectDaySource source(const Store &store, const ConnectedEvents *connections, const Project &project,
                        const QList<WorkTask> &tasks)
{
    Key key = keyFor(store, connections, project);
    key.count = tasks.size();
    QHash<Key, SourceEntry> &cache = sourceCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd() && found->tasks == tasks)
        return found->source;
    if (!cache.contains(key))
        makeRoom(cache, key);
    ProjectDaySource built = ProjectDaySource::make(tasks, events(store, connections, project), annotationsByID(store));
    built.stamp = ++stampCounter();
    cache.insert(key, SourceEntry{tasks, built});
    return built;
}

qsizetype eventsCacheSize()
{
    return eventsCache().size();
}

qsizetype sourceCacheSize()
{
    return sourceCache().size();
}

void clear()
{
    eventsCache().clear();
    sourceCache().clear();
}

} // namespace ProjectWidgetMemo

QHash<QString, EventAnnotation> annotationsByID(const Store &store)
{
    QHash<QString, EventAnnotation> byId;
    const auto state = store.snapshot(StoreAreas::events);
    if (!state || !state->eventAnnotations)
        return byId;
    for (const EventAnnotation &annotation : *state->eventAnnotations) {
        if (!byId.contains(annotation.id))
            byId.insert(annotation.id, annotation);
    }
    return byId;
}

ProjectDaySource projectDaySource(const Store &store, const Project &project,
                                  const QList<CalendarEvent> &connectedEvents)
{
    return ProjectDaySource::make(tasksInProject(store, project), projectEvents(store, project, connectedEvents),
                                  annotationsByID(store));
}

} // namespace vuvodozu
