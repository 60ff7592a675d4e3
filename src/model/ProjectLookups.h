#pragma once

// Reading the projects of the raw "projects" list of "data", and telling the
// ordinary Spaces from the Spaces that belong to a project.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vuvodozu {

struct ProjectColumn
{
    QString id;
    QString name;
    friend bool operator==(const ProjectColumn &, const ProjectColumn &) = default;
};

struct ProjectMember
{
    QString memberId;
    QString name;
    QString email;
    QStringList aliases;
    friend bool operator==(const ProjectMember &, const ProjectMember &) = default;
};

struct Project
{
    QString id;
    std::optional<QString> marfoldId;
    QString name;
    QList<ProjectColumn> columns;
    QList<ProjectMember> members;

    // None unless the value is an object with a text "id" and "name".
    // Columns without an id and members without a member id are left out.
    static std::optional<Project> fromJson(const QJsonValue &value);

    friend bool operator==(const Project &, const Project &) = default;
};

// Every readable project of data "projects", in stored order.
QList<Project> projectsOf(const QJsonObject &data);
// The first readable project with this id; none for an empty id.
std::optional<Project> findProject(const QJsonObject &data, QStringView id);

// The folder records of `folders` that are not a project's own Space (one
// carrying a non-empty "projectSpace" text), in the same order.
QJsonArray projectSpaceEntries(const QJsonArray &folders);

} // namespace vuvodozu
