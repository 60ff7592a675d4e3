#include "model/ProjectLookups.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

QString textOf(const QJsonObject &object, QStringView key)
{
    return object.value(key).toString();
}

QList<ProjectColumn> columnsOf(const QJsonValue &value)
{
    QList<ProjectColumn> columns;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject column = element.toObject();
        if (column.value(u"id").isString())
            columns.append({textOf(column, u"id"), textOf(column, u"name")});
    }
    return columns;
}

QList<ProjectMember> membersOf(const QJsonValue &value)
{
    QList<ProjectMember> members;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject member = element.toObject();
        if (!member.value(u"memberId").isString())
            continue;
        QStringList aliases;
        for (const QJsonValue &alias : member.value(u"aliases").toArray()) {
            if (alias.isString())
                aliases.append(alias.toString());
        }
        members.append({textOf(member, u"memberId"), textOf(member, u"name"), textOf(member, u"email"), aliases});
    }
    return members;
}

} // namespace

std::optional<Project> Project::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (!object.value(u"id").isString() || !object.value(u"name").isString())
        return std::nullopt;
    Project project;
    project.id = textOf(object, u"id");
    project.name = textOf(object, u"name");
    if (object.value(u"marfoldId").isString())
        project.marfoldId = textOf(object, u"marfoldId");
    project.columns = columnsOf(object.value(u"columns"));
    project.members = membersOf(object.value(u"members"));
    return project;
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
        if (element.toObject().value(u"id").toString() != id)
            continue;
        if (auto project = Project::fromJson(element))
            return project;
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
