#pragma once

// The inputs of the widget tiles on a project's page, kept between renders:
// the project's events (own and connected) and its day source. Entries are
// keyed by the store's instance number and data revision and by the
// connected sources' instance and items revision, so any change makes the
// old entries unreachable without a call. The day source entry also keeps
// the task list it was built from and is used only for an equal list: a
// freed list's address can come back holding other tasks.
//
// Process-wide, main thread only, no lock. Each cache holds up to 8
// entries; making room first drops the entries of older data, then all.

#include "model/ProjectDaySource.h"
#include "model/ProjectLookups.h"
#include "store/CalendarEvent.h"
#include "store/WorkTask.h"

#include <QHash>
#include <QList>
#include <QString>

namespace vuvodozu {

class Store;

// What the memo reads of the connected sources.
class ConnectedEvents
{
public:
    virtual ~ConnectedEvents() = default;
    // Never reused by another object.
    virtual quint64 instance() const = 0;
    // Grows whenever the connected items change.
    virtual qint64 itemsRevision() const = 0;
    // Events of the system calendars and of the calendar feed.
    virtual QList<CalendarEvent> events() const = 0;
    virtual QList<CalendarEvent> feedEvents() const = 0;
};

namespace ProjectWidgetMemo {

struct Key
{
    quint64 store = 0;
    qint64 revision = 0;
    qint64 connections = -1; // -1 without connected sources
    qint64 connected = -1;
    QString project;
    qint64 count = -1; // the number of tasks handed in; -1 in the events cache

    friend bool operator==(const Key &, const Key &) = default;
};
size_t qHash(const Key &key, size_t seed = 0);

// The project's events from the store and the connected sources (none given:
// the store's alone).
QList<CalendarEvent> events(const Store &store, const ConnectedEvents *connections, const Project &project);
// The day source of the project's tasks as the caller has them, stamped; the
// same inputs give the cached source with its stamp.
ProjectDaySource source(const Store &store, const ConnectedEvents *connections, const Project &project,
                        const QList<WorkTask> &tasks);

// For tests: how many entries each cache holds, and emptying both.
qsizetype eventsCacheSize();
qsizetype sourceCacheSize();
void clear();

} // namespace ProjectWidgetMemo

// The store's event annotations by event id; the first of an id wins.
QHash<QString, EventAnnotation> annotationsByID(const Store &store);

// The project's day source from its tasks and events, computed every time; no stamp.
ProjectDaySource projectDaySource(const Store &store, const Project &project,
                                  const QList<CalendarEvent> &connectedEvents);

} // namespace vuvodozu
