#include "store/ProjectMembers.h"

#include "store/ProjectGlance.h"
#include "store/Store.h"
#include "store/WorkspaceItem.h"

#include <QJsonArray>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

constexpr qsizetype kMilestoneTitleLimit = 120;

QString dateTextFromDayNumber(qint64 day)
{
    return QDate(1970, 1, 1).addDays(day).toString(u"yyyy-MM-dd"_s);
}

QString cleanMilestoneTitle(const QString &title)
{
    const QString trimmed = title.trimmed().left(kMilestoneTitleLimit);
    return trimmed.isEmpty() ? u"Milestone"_s : trimmed;
}

bool hasTextValue(const QJsonValue &element, const QString &key, const QString &value)
{
    const QJsonValue stored = element.toObject().value(key);
    return stored.isString() && stored.toString() == value;
}

} // namespace

bool removeProjectListEntry(QJsonObject &project, const QString &id, const QString &key)
{
    const QJsonArray entries = project.value(key).toArray();
    QJsonArray kept;
    for (const QJsonValue &entry : entries) {
        if (!hasTextValue(entry, u"id"_s, id))
            kept.append(entry);
    }
    if (kept.size() == entries.size())
        return false;
    project.insert(key, kept);
    return true;
}

ProjectEditResult setProjectMember(Store &store, const QString &projectId, const ProjectMember &member, bool add)
{
    const QString memberId = member.memberId;
    const QString name = member.name;
    const QJsonObject object = member.json();
    return editProject(
        store, projectId, {u"members"_s},
        [add, name](const QString &project) { return project + (add ? u": added "_s : u": removed "_s) + name; },
        [add, memberId, object](QJsonObject &project) {
            const QJsonArray members = project.value(u"members"_s).toArray();
            QJsonArray others;
            for (const QJsonValue &entry : members) {
                if (!hasTextValue(entry, u"memberId"_s, memberId))
                    others.append(entry);
            }
            const bool listed = others.size() < members.size();
            if (add == listed)
                return false;
            if (!add) {
                project.insert(u"members"_s, others);
                return true;
            }
            QJsonArray grown = members;
            grown.append(object);
            project.insert(u"members"_s, grown);
            return true;
        });
}

ProjectEditResult linkItemToProject(Store &store, const QString &projectId, const QString &marfoldId,
                                    const WorkspaceItem &item)
{
    const QString linkId = store.newID(u"plink");
    const QJsonObject link{{u"id"_s, linkId},         {u"kind"_s, u"workspace"_s}, {u"marfoldId"_s, marfoldId},
                           {u"itemId"_s, item.id},    {u"title"_s, item.title},    {u"itemKind"_s, item.kind}};
    const QString itemTitle = item.title;
    return editProject(
        store, projectId, {u"links"_s}, [itemTitle](const QString &name) { return name + u": linked "_s + itemTitle; },
        [link, marfoldId, itemId = item.id](QJsonObject &project) {
            QJsonArray links = project.value(u"links"_s).toArray();
            for (const QJsonValue &entry : links) {
                if (hasTextValue(entry, u"itemId"_s, itemId) && hasTextValue(entry, u"marfoldId"_s, marfoldId))
                    return false;
            }
            links.append(link);
            project.insert(u"links"_s, links);
            return true;
        });
}

ProjectEditResult removeProjectLink(Store &store, const QString &projectId, const QString &linkId)
{
    return editProject(
        store, projectId, {u"links"_s}, [](const QString &name) { return name + u": removed a link"_s; },
        [linkId](QJsonObject &project) { return removeProjectListEntry(project, linkId, u"links"_s); });
}

ProjectWriteResult addMilestone(Store &store, const QString &projectId, const QString &title, const QDateTime &dueAt)
{
    const QString id = store.newID(u"ms");
    const QString cleaned = cleanMilestoneTitle(title);
    const QString due = dateTextFromDayNumber(dayNumber(dueAt, QTimeZone::systemTimeZone()));
    const QJsonObject milestone{{u"id"_s, id}, {u"title"_s, cleaned}, {u"dueAt"_s, due}};
    const ProjectEditResult written = editProject(
        store, projectId, {u"milestones"_s},
        [cleaned](const QString &name) { return name + u": milestone "_s + cleaned; },
        [id, milestone](QJsonObject &project) {
            QJsonArray milestones = project.value(u"milestones"_s).toArray();
            for (const QJsonValue &entry : milestones) {
                if (hasTextValue(entry, u"id"_s, id))
                    return false;
            }
            milestones.append(milestone);
            project.insert(u"milestones"_s, milestones);
            return true;
        });
    if (!written)
        return std::unexpected(written.error());
    if (!*written)
        return std::optional<QString>();
    // The id is handed back only while it names the milestone this call wrote.
    const auto stored = store.currentRecord(u"projects", projectId);
    if (!stored || !stored->value(u"milestones"_s).toArray().contains(milestone))
        return std::optional<QString>();
    return std::optional<QString>(id);
}

ProjectEditResult removeMilestone(Store &store, const QString &projectId, const QString &milestoneId)
{
    return editProject(
        store, projectId, {u"milestones"_s}, [](const QString &name) { return name + u": removed a milestone"_s; },
        [milestoneId](QJsonObject &project) { return removeProjectListEntry(project, milestoneId, u"milestones"_s); });
}

} // namespace vuvodozu
