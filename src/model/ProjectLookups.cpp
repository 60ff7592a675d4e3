#include "model/ProjectLookups.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

QString textOf(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toString();
}

std::optional<QString> optionalText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool flagOf(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toBool(false);
}

QList<ProjectColumn> columnsOf(const QJsonValue &value)
{
    const QJsonArray elements = value.toArray();
    QList<ProjectColumn> columns;
    columns.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        const QJsonObject column = element.toObject();
        if (column.value("id"_L1).isString())
            columns.append({textOf(column, "id"_L1), textOf(column, "name"_L1)});
    }
    return columns;
}

QList<ProjectMember> membersOf(const QJsonValue &value)
{
    const QJsonArray elements = value.toArray();
    QList<ProjectMember> members;
    members.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        const QJsonObject member = element.toObject();
        if (!member.value("memberId"_L1).isString())
            continue;
        QStringList aliases;
        for (const QJsonValue &alias : member.value("aliases"_L1).toArray()) {
            if (alias.isString())
                aliases.append(alias.toString());
        }
        members.append({textOf(member, "memberId"_L1), textOf(member, "name"_L1), textOf(member, "email"_L1), aliases});
    }
    return members;
}

QList<ProjectLink> linksOf(const QJsonValue &value)
{
    const QJsonArray elements = value.toArray();
    QList<ProjectLink> links;
    links.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        const QJsonObject link = element.toObject();
        if (!link.value("id"_L1).isString())
            continue;
        links.append({textOf(link, "id"_L1), textOf(link, "kind"_L1), optionalText(link, "marfoldId"_L1),
                      optionalText(link, "itemId"_L1), textOf(link, "title"_L1), optionalText(link, "itemKind"_L1)});
    }
    return links;
}

QList<ProjectMilestone> milestonesOf(const QJsonValue &value)
{
    const QJsonArray elements = value.toArray();
    QList<ProjectMilestone> milestones;
    milestones.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        const QJsonObject milestone = element.toObject();
        if (!milestone.value("id"_L1).isString())
            continue;
        milestones.append({textOf(milestone, "id"_L1), textOf(milestone, "title"_L1), optionalText(milestone, "dueAt"_L1)});
    }
    return milestones;
}

bool meansDone(const QString &columnName)
{
    static const QStringList names{u"done"_s, u"completed"_s, u"complete"_s,
                                   u"finished"_s, u"closed"_s, u"done & dropped"_s};
    return names.contains(columnName.trimmed().toLower());
}

} // namespace

QJsonObject ProjectMember::json() const
{
    QJsonObject object{{u"memberId"_s, memberId}, {u"name"_s, name}};
    if (!email.isEmpty())
        object.insert(u"email"_s, email);
    if (!aliases.isEmpty())
        object.insert(u"aliases"_s, QJsonArray::fromStringList(aliases));
    return object;
}

QString rawValue(ProjectPhase phase)
{
    switch (phase) {
    case ProjectPhase::overdue: return u"overdue"_s;
    case ProjectPhase::waitingOnYou: return u"waiting_on_you"_s;
    case ProjectPhase::inProgress: return u"in_progress"_s;
    case ProjectPhase::waiting: return u"waiting"_s;
    case ProjectPhase::notStarted: return u"not_started"_s;
    case ProjectPhase::done: return u"done"_s;
    }
    return {};
}

std::optional<ProjectPhase> projectPhaseFromRaw(QStringView raw)
{
    for (ProjectPhase phase : {ProjectPhase::overdue, ProjectPhase::waitingOnYou, ProjectPhase::inProgress,
                               ProjectPhase::waiting, ProjectPhase::notStarted, ProjectPhase::done}) {
        if (rawValue(phase) == raw)
            return phase;
    }
    return std::nullopt;
}

QString title(ProjectPhase phase)
{
    switch (phase) {
    case ProjectPhase::overdue: return u"Overdue"_s;
    case ProjectPhase::waitingOnYou: return u"Waiting on You"_s;
    case ProjectPhase::inProgress: return u"In Progress"_s;
    case ProjectPhase::waiting: return u"Waiting"_s;
    case ProjectPhase::notStarted: return u"Not Started"_s;
    case ProjectPhase::done: return u"Done"_s;
    }
    return {};
}

std::optional<Project> Project::decode(const QJsonObject &object)
{
    const QJsonValue id = object.value("id"_L1);
    const QJsonValue name = object.value("name"_L1);
    if (!id.isString() || !name.isString())
        return std::nullopt;
    Project project;
    project.id = id.toString();
    project.name = name.toString();
    project.marfoldId = optionalText(object, "marfoldId"_L1);
    project.summary = optionalText(object, "summary"_L1);
    project.columns = columnsOf(object.value("columns"_L1));
    project.members = membersOf(object.value("members"_L1));
    project.links = linksOf(object.value("links"_L1));
    project.milestones = milestonesOf(object.value("milestones"_L1));
    project.dueAt = optionalText(object, "dueAt"_L1);
    project.createdAt = optionalText(object, "createdAt"_L1);
    project.createdBy = optionalText(object, "createdBy"_L1);
    project.webVisible = flagOf(object, "webVisible"_L1);
    project.webEditable = flagOf(object, "webEditable"_L1);
    project.openCodes = object.value("openCodes"_L1).toArray();
    project.phase = projectPhaseFromRaw(textOf(object, "phase"_L1));
    project.icon = optionalText(object, "icon"_L1);
    return project;
}

QJsonObject Project::makeObject(const QString &id, const QString &marfoldId, const QString &name,
                                const QList<ProjectMember> &members, const QStringList &columnNames,
                                const QStringList &columnIds, const QString &createdAt,
                                const std::optional<QString> &createdBy)
{
    QJsonArray columns;
    for (qsizetype index = 0; index < columnNames.size() && index < columnIds.size(); ++index)
        columns.append(QJsonObject{{u"id"_s, columnIds.at(index)}, {u"name"_s, columnNames.at(index)}});
    QJsonArray memberObjects;
    for (const ProjectMember &member : members)
        memberObjects.append(member.json());
    QJsonObject object{{u"id"_s, id},           {u"marfoldId"_s, marfoldId}, {u"name"_s, name},
                       {u"columns"_s, columns}, {u"members"_s, memberObjects}, {u"links"_s, QJsonArray()},
                       {u"milestones"_s, QJsonArray()}, {u"createdAt"_s, createdAt}};
    if (createdBy)
        object.insert(u"createdBy"_s, *createdBy);
    return object;
}

std::optional<QString> Project::doneColumnID() const
{
    if (columns.size() < 2)
        return std::nullopt;
    for (auto column = columns.crbegin(); column != columns.crend(); ++column) {
        if (meansDone(column->name))
            return column->id;
    }
    return columns.last().id;
}

std::optional<QString> Project::fallbackColumnID() const
{
    if (columns.isEmpty())
        return std::nullopt;
    const std::optional<QString> done = doneColumnID();
    for (const ProjectColumn &column : columns) {
        if (column.id != done)
            return column.id;
    }
    return columns.first().id;
}

QList<ProjectLink> Project::linksToItem(QStringView marfoldId, QStringView itemId) const
{
    QList<ProjectLink> found;
    for (const ProjectLink &link : links) {
        if (link.marfoldId && *link.marfoldId == marfoldId && link.itemId && *link.itemId == itemId)
            found.append(link);
    }
    return found;
}

bool Project::isShared(const ProjectFolderShareLookup &shareOf) const
{
    if (!marfoldId || !shareOf)
        return false;
    const ProjectFolderShare folder = shareOf(*marfoldId);
    if (folder.status == ProjectFolderShare::Status::shared)
        return true;
    return folder.status != ProjectFolderShare::Status::ended && folder.role != ProjectFolderShare::Role::none;
}

std::optional<ProjectRef> ProjectRef::decode(const QJsonObject &object)
{
    if (!object.value("id"_L1).isString() || !object.value("projectId"_L1).isString()
        || !object.value("marfoldId"_L1).isString())
        return std::nullopt;
    return ProjectRef{textOf(object, "id"_L1), textOf(object, "projectId"_L1), optionalText(object, "sourceMarfoldId"_L1),
                      textOf(object, "marfoldId"_L1), optionalText(object, "memberId"_L1)};
}

QList<Project> projectsOf(const QJsonObject &data)
{
    QList<Project> projects;
    for (const QJsonValue &element : data.value(u"projects").toArray()) {
        if (auto project = Project::fromJson(element))
            projects.append(std::move(*project));
    }
    return projects;
}

std::optional<Project> findProject(const QJsonObject &data, QStringView id)
{
    if (id.isEmpty())
        return std::nullopt;
    for (const QJsonValue &element : data.value(u"projects").toArray()) {
        const QJsonValue elementId = element.toObject().value(u"id");
        if (!elementId.isString() || elementId.toString() != id)
            continue;
        // The first with this id decides, even when it cannot be read.
        return Project::fromJson(element);
    }
    return std::nullopt;
}

QJsonArray projectSpaceEntries(const QJsonArray &folders)
{
    QJsonArray ordinary;
    for (const QJsonValue &folder : folders) {
        if (folder.toObject().value(u"projectSpace").toString().isEmpty())
            ordinary.append(folder);
    }
    return ordinary;
}

} // namespace vuvodozu
