#pragma once

// The project record as kept in the raw "projects" list of "data", the
// references that file a project in a further folder, and telling the
// ordinary Spaces from the Spaces that belong to a project.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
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

    // "email" and "aliases" only when not empty.
    QJsonObject json() const;

    friend bool operator==(const ProjectMember &, const ProjectMember &) = default;
};

struct ProjectLink
{
    QString id;
    QString kind;
    std::optional<QString> marfoldId;
    std::optional<QString> itemId;
    QString title;
    std::optional<QString> itemKind;
    friend bool operator==(const ProjectLink &, const ProjectLink &) = default;
};

struct ProjectMilestone
{
    QString id;
    QString title;
    std::optional<QString> dueAt;
    friend bool operator==(const ProjectMilestone &, const ProjectMilestone &) = default;
};

enum class ProjectPhase { overdue, waitingOnYou, inProgress, waiting, notStarted, done };
QString rawValue(ProjectPhase phase);
// Unknown texts are no phase at all: the phase is then computed.
std::optional<ProjectPhase> projectPhaseFromRaw(QStringView raw);
QString title(ProjectPhase phase);

// The sharing state of one folder as the share engine reports it: the
// little of it that tells whether a project is shared.
struct ProjectFolderShare
{
    enum class Status { working, shared, ended, failed, notShared, unconfirmed };
    enum class Role { none, owner, editor, viewer };

    Status status = Status::notShared;
    Role role = Role::none;
    // The user's member id in this share; none when not known.
    std::optional<QString> me;
    // The share's members; empty while they are not known yet.
    QStringList memberIds;

    friend bool operator==(const ProjectFolderShare &, const ProjectFolderShare &) = default;
};

// The sharing state of a folder by its id; an unshared folder gives the default value.
using ProjectFolderShareLookup = std::function<ProjectFolderShare(const QString &marfoldId)>;

struct Project
{
    QString id;
    std::optional<QString> marfoldId;
    QString name;
    std::optional<QString> summary;
    QList<ProjectColumn> columns;
    QList<ProjectMember> members;
    QList<ProjectLink> links;
    QList<ProjectMilestone> milestones;
    std::optional<QString> dueAt;
    std::optional<QString> createdAt;
    std::optional<QString> createdBy;
    bool webVisible = false;
    bool webEditable = false;
    QJsonArray openCodes;
    // Absent: computed from the tasks.
    std::optional<ProjectPhase> phase;
    std::optional<QString> icon;

    // None unless the object has a text "id" and "name". Columns without a
    // text id, members without a member id, links and milestones without an
    // id are left out; other keys of the wrong type read as absent.
    static std::optional<Project> decode(const QJsonObject &object);
    static std::optional<Project> fromJson(const QJsonValue &value) { return decode(value.toObject()); }

    // A new project's object: empty "links" and "milestones"; "createdBy"
    // only when known.
    static QJsonObject makeObject(const QString &id, const QString &marfoldId, const QString &name,
                                  const QList<ProjectMember> &members, const QStringList &columnNames,
                                  const QStringList &columnIds, const QString &createdAt,
                                  const std::optional<QString> &createdBy);

    // The column that means done: none with fewer than two columns; else the
    // last one named like done, or the last column.
    std::optional<QString> doneColumnID() const;
    // Where a task goes when no column is named: the first column that is not
    // the done column, else the first column; none without columns.
    std::optional<QString> fallbackColumnID() const;

    // The links to this workspace item of this folder, in list order.
    QList<ProjectLink> linksToItem(QStringView marfoldId, QStringView itemId) const;

    // Whether the home folder is shared: a live share, or one not ended in
    // which the user has a role. A project without a home is not shared.
    bool isShared(const ProjectFolderShareLookup &shareOf) const;

    friend bool operator==(const Project &, const Project &) = default;
};

// Files an existing project in one more folder (its "marfoldId").
struct ProjectRef
{
    QString id;
    QString projectId;
    std::optional<QString> sourceMarfoldId;
    QString marfoldId;
    std::optional<QString> memberId;

    // None without text "id", "projectId" and "marfoldId".
    static std::optional<ProjectRef> decode(const QJsonObject &object);

    friend bool operator==(const ProjectRef &, const ProjectRef &) = default;
};

// Every readable project of data "projects", in stored order.
QList<Project> projectsOf(const QJsonObject &data);
// The first readable project with this id; none for an empty id.
std::optional<Project> findProject(const QJsonObject &data, QStringView id);

// The folder records of `folders` that are not a project's own Space (one
// carrying a non-empty "projectSpace" text), in the same order.
QJsonArray projectSpaceEntries(const QJsonArray &folders);

} // namespace vuvodozu
