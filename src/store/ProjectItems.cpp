#include "store/ProjectItems.h"

#include "store/ProjectEdits.h"
#include "store/ProjectMembers.h"
#include "store/Projects.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kEventGone = u"That event is gone."_s;
const QString kProjectGone = u"That project is gone."_s;
const QString kItemGone = u"That item is gone."_s;

QString linkKey(const QString &marfoldId, const QString &itemId)
{
    return marfoldId + u'/' + itemId;
}

std::optional<CalendarEvent> ownEvent(const Store &store, const QString &eventId)
{
    const auto &state = store.state();
    if (!state || !state->data.events)
        return std::nullopt;
    for (const CalendarEvent &event : *state->data.events) {
        if (event.id == eventId)
            return event;
    }
    return std::nullopt;
}

// The folder an own event belongs to: its "marfoldId", else the folder that
// lists it.
std::optional<QString> folderOfEvent(const Store &store, const CalendarEvent &event)
{
    if (event.marfoldId && !event.marfoldId->isEmpty())
        return event.marfoldId;
    for (const Marfold &folder : store.vuvodozu()) {
        if (folder.eventIds && folder.eventIds->contains(event.id))
            return folder.id;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> eventProjectID(const Store &store, const QString &target)
{
    const QString eventId = eventIDFromTarget(target);
    if (const auto event = ownEvent(store, eventId))
        return event->projectId.wrappedValue;
    const auto &state = store.state();
    if (!state || !state->data.eventAnnotations)
        return std::nullopt;
    for (const EventAnnotation &annotation : *state->data.eventAnnotations) {
        if (annotation.id == eventId)
            return annotation.projectId.wrappedValue;
    }
    return std::nullopt;
}

std::optional<QString> setEventProject(Store &store, const QString &target, const std::optional<QString> &projectId)
{
    const QString eventId = eventIDFromTarget(target);
    if (eventId.isEmpty())
        return kEventGone;
    // Own events are searched first, so an own event with a "connected-" id stays an own event.
    const std::optional<CalendarEvent> own = ownEvent(store, eventId);
    if (!own && !eventId.startsWith(u"connected-"))
        return kEventGone;
    const bool outside = !own;

    std::optional<Project> wanted;
    if (projectId) {
        wanted = project(store, *projectId);
        if (!wanted)
            return kProjectGone;
        if (const auto refusal = store.editRefusal(wanted->marfoldId))
            return refusal;
    }
    if (own) {
        if (const auto refusal = store.editRefusal(folderOfEvent(store, *own)))
            return refusal;
    }
    if (eventProjectID(store, eventId) == projectId)
        return std::nullopt;

    const QString label = outside ? u"an event"_s : u"\u201C"_s + own->title + u"\u201D"_s;
    const QString summary = wanted ? u"Added "_s + label + u" to "_s + wanted->name
                                   : u"Removed "_s + label + u" from its project"_s;
    const std::optional<QString> detail = outside ? std::optional(u"Kept in Vuvodozu only"_s) : std::nullopt;
    const QString listKey = outside ? u"eventAnnotations"_s : u"events"_s;
    const QString now = storedDateTimeText(store.now());

    // The edit may run again when the store merges, long after this returns.
    const auto written = std::make_shared<bool>(false);
    const bool kept = store.tryChange(
        [&store, eventId, projectId, outside, summary, detail, listKey, now, written](QJsonObject &tree) {
            *written = false;
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray records = data.value(listKey).toArray();
            qsizetype index = RecordReferences::indexOfId(records, eventId);
            if (index < 0) {
                if (!outside || !projectId)
                    return;
                records.append(QJsonObject{{u"id"_s, eventId}});
                index = records.size() - 1;
            }
            QJsonObject record = records.at(index).toObject();
            const QJsonObject before = Store::fieldSnapshot(record, {u"projectId"_s});
            if (projectId)
                record.insert(u"projectId"_s, *projectId);
            else
                record.remove(u"projectId"_s);
            if (outside)
                record.insert(u"updatedAt"_s, now);
            records.replace(index, record);
            data.insert(listKey, records);
            const QJsonObject undo{
                {u"how"_s, u"field"_s}, {u"list"_s, listKey}, {u"id"_s, eventId}, {u"before"_s, before}};
            store.makeAuditEntry(summary, detail, u"event"_s, eventId, undo, Store::kUndoSizeLimit, true, data);
            tree.insert(u"data"_s, data);
            *written = true;
        });
    if (!kept || !*written)
        return u"The event could not be changed."_s;
    return std::nullopt;
}

std::optional<QString> addItemToProject(Store &store, const QString &marfoldId, const QString &itemId,
                                        const QString &projectId, bool add)
{
    const std::optional<Project> found = project(store, projectId);
    if (!found)
        return kProjectGone;
    if (const auto refusal = store.editRefusal(found->marfoldId))
        return refusal;

    if (!add) {
        for (const ProjectLink &link : found->linksToItem(marfoldId, itemId)) {
            if (const auto result = removeProjectLink(store, projectId, link.id); !result)
                return result.error();
        }
        return std::nullopt;
    }

    const std::optional<WorkspaceItem> item = store.workspaceItem(marfoldId, itemId);
    if (!item)
        return kItemGone;
    if (!found->linksToItem(marfoldId, itemId).isEmpty())
        return std::nullopt;
    if (const auto result = linkItemToProject(store, projectId, marfoldId, *item); !result)
        return result.error();
    const std::optional<Project> after = project(store, projectId);
    if (after && !after->linksToItem(marfoldId, itemId).isEmpty())
        return std::nullopt;
    return u"The item could not be added to "_s + found->name + u"."_s;
}

QList<Project> editableProjects(const Store &store)
{
    QList<Project> editable;
    for (const Project &candidate : projects(store)) {
        if (!store.editRefusal(candidate.marfoldId))
            editable.append(candidate);
    }
    sortProjectsByName(editable);
    return editable;
}

QSet<QString> projectLinkKeys(const Store &store, const QString &projectId)
{
    QSet<QString> keys;
    const std::optional<Project> found = project(store, projectId);
    if (!found)
        return keys;
    for (const ProjectLink &link : found->links)
        keys.insert(linkKey(link.marfoldId.value_or(QString()), link.itemId.value_or(QString())));
    return keys;
}

QHash<QString, QStringList> workspaceLinkIndex(const Store &store)
{
    QList<Project> sorted = projects(store);
    sortProjectsByName(sorted);
    QHash<QString, QStringList> index;
    for (const Project &each : std::as_const(sorted)) {
        for (const ProjectLink &link : each.links) {
            if (link.kind != u"workspace")
                continue;
            QStringList &ids = index[linkKey(link.marfoldId.value_or(QString()), link.itemId.value_or(QString()))];
            if (!ids.contains(each.id))
                ids.append(each.id);
        }
    }
    return index;
}

QList<LinkableBoardEntry> linkedBoardEntries(const QList<LinkableBoardEntry> &entries,
                                             const QSet<QString> &linkKeys,
                                             const std::function<bool(const QString &kind)> &shownUnderFilter,
                                             const QString &searchText)
{
    const QString needle = searchText.trimmed();
    QSet<QString> seen;
    QList<LinkableBoardEntry> linked;
    for (const LinkableBoardEntry &entry : entries) {
        if (!entry.item || !entry.marfoldId)
            continue;
        if (!linkKeys.contains(linkKey(*entry.marfoldId, entry.item->id)))
            continue;
        if (seen.contains(entry.id))
            continue;
        seen.insert(entry.id);
        if (shownUnderFilter && !shownUnderFilter(entry.kind))
            continue;
        if (!needle.isEmpty() && !entry.searchText.contains(needle, Qt::CaseInsensitive))
            continue;
        linked.append(entry);
    }
    return linked;
}

} // namespace vuvodozu
