#pragma once

// Records nested in a task and reused by events, costs, conversations,
// facts and plans: steps, links, sources, assignees, the link to the
// system's reminders and the reference to a stored document.

#include "model/StepLink.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

class TeamIdentity;

// A document kept in a marfold. Both keys are required texts.
struct CarryDocument
{
    QString marfoldId;
    QString documentId;

    static CarryDocument fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const CarryDocument &, const CarryDocument &) = default;
};

// A link on a task or an event. "label" and "url" are required texts;
// "kind" and "code" are optional, a wrong type fails the link.
struct TaskLink
{
    QString label;
    QString url;
    std::optional<QString> kind;
    std::optional<QString> code;

    static TaskLink fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const TaskLink &, const TaskLink &) = default;
};

// Where an item came from. "id", "kind" and "label" are required texts; the
// rest are optional, a wrong type fails the record. `whereAt` is stored
// under "where" (a stored "whereAt" key is not read).
struct ItemSource
{
    QString id;
    QString kind;
    QString label;
    std::optional<QString> locator;
    std::optional<QString> whereAt;
    std::optional<QString> at;
    std::optional<QString> from;

    static ItemSource fromJson(const QJsonValue &value);
    // Keys: id, kind, label, locator, at, from, where.
    QJsonObject toJson() const;

    friend bool operator==(const ItemSource &, const ItemSource &) = default;
};

// A person a task or a step is assigned to. "name" is a required text; the
// rest are optional, a wrong type fails the record.
struct TaskAssignee
{
    QString name;
    std::optional<QString> contactId;
    std::optional<QString> email;
    std::optional<bool> me;
    std::optional<QString> login;
    std::optional<QString> avatarURL;
    std::optional<QString> source;
    std::optional<QString> memberId;

    static TaskAssignee fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // A team assignee ("source" "team") is the user only when its "memberId"
    // equals the user's team member id; when either is missing it is not,
    // whatever "me" says. Any other assignee is the user when "me" is true.
    bool isMe() const; // against TeamIdentity::shared()
    bool isMe(const TeamIdentity &team) const;

    // The text by which two entries count as the same person: "team:<id>",
    // "me", "contact:<id>", "email:<lower-case>", "login:<lower-case>" or
    // "name:<lower-case>", the first that applies.
    QString identityKey() const; // against TeamIdentity::shared()
    QString identityKey(const TeamIdentity &team) const;

    friend bool operator==(const TaskAssignee &, const TaskAssignee &) = default;
};

// The link of a task or event to its counterpart in the system's Reminders
// or Calendar. Reading never fails: a value that is not an object gives a
// reference with every id absent, and a key that is not text is absent.
// `unlinked` lives in memory only: never written, false after reading.
struct AppleRef
{
    std::optional<QString> calendarId;
    std::optional<QString> externalId;
    std::optional<QString> localId;
    std::optional<QString> titleAtSync;
    bool unlinked = false;

    static AppleRef fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AppleRef &, const AppleRef &) = default;
};

// One step of a task. Reading fails only when the value is not an object;
// every key that is missing, null or of the wrong type is absent.
// The title falls back to "label", then "Step"; a missing or empty id
// becomes "step-" + title. "label" is read, never written.
struct TaskStep
{
    QString id;
    QString title;
    std::optional<bool> done;
    std::optional<bool> required;
    std::optional<QString> note;
    std::optional<QString> dueAt;
    std::optional<QString> taskId;
    std::optional<QString> kind;
    std::optional<QString> from;
    std::optional<CarryDocument> documentRef;
    // Links that do not read are dropped; absent when none reads.
    std::optional<QList<StepLink>> links;
    std::optional<bool> question;
    std::optional<QString> answer;
    std::optional<QString> answeredAt;
    std::optional<AnswerUse> answerProcessed;
    std::optional<bool> doneByAnswer;
    // One malformed assignee makes the whole list absent.
    std::optional<QList<TaskAssignee>> assignees;

    static TaskStep fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // A carry step: "kind" is exactly "carry".
    bool isCarry() const;

    friend bool operator==(const TaskStep &, const TaskStep &) = default;
};

} // namespace vuvodozu
