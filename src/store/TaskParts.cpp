#include "store/TaskParts.h"

#include "model/TeamIdentity.h"
#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

CarryDocument CarryDocument::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CarryDocument document;
    document.marfoldId = r.required<QString>("marfoldId"_L1);
    document.documentId = r.required<QString>("documentId"_L1);
    return document;
}

QJsonObject CarryDocument::toJson() const
{
    json::ObjectWriter w;
    w.put("marfoldId"_L1, marfoldId);
    w.put("documentId"_L1, documentId);
    return w.take();
}

TaskLink TaskLink::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    TaskLink link;
    link.label = r.required<QString>("label"_L1);
    link.url = r.required<QString>("url"_L1);
    link.kind = r.strict<QString>("kind"_L1);
    link.code = r.strict<QString>("code"_L1);
    return link;
}

QJsonObject TaskLink::toJson() const
{
    json::ObjectWriter w;
    w.put("label"_L1, label);
    w.put("url"_L1, url);
    w.put("kind"_L1, kind);
    w.put("code"_L1, code);
    return w.take();
}

ItemSource ItemSource::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    ItemSource source;
    source.id = r.required<QString>("id"_L1);
    source.kind = r.required<QString>("kind"_L1);
    source.label = r.required<QString>("label"_L1);
    source.locator = r.strict<QString>("locator"_L1);
    source.at = r.strict<QString>("at"_L1);
    source.from = r.strict<QString>("from"_L1);
    source.whereAt = r.strict<QString>("where"_L1);
    return source;
}

QJsonObject ItemSource::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("kind"_L1, kind);
    w.put("label"_L1, label);
    w.put("locator"_L1, locator);
    w.put("at"_L1, at);
    w.put("from"_L1, from);
    w.put("where"_L1, whereAt);
    return w.take();
}

TaskAssignee TaskAssignee::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    TaskAssignee assignee;
    assignee.name = r.required<QString>("name"_L1);
    assignee.contactId = r.strict<QString>("contactId"_L1);
    assignee.email = r.strict<QString>("email"_L1);
    assignee.me = r.strict<bool>("me"_L1);
    assignee.login = r.strict<QString>("login"_L1);
    assignee.avatarURL = r.strict<QString>("avatarURL"_L1);
    assignee.source = r.strict<QString>("source"_L1);
    assignee.memberId = r.strict<QString>("memberId"_L1);
    return assignee;
}

QJsonObject TaskAssignee::toJson() const
{
    json::ObjectWriter w;
    w.put("name"_L1, name);
    w.put("contactId"_L1, contactId);
    w.put("email"_L1, email);
    w.put("me"_L1, me);
    w.put("login"_L1, login);
    w.put("avatarURL"_L1, avatarURL);
    w.put("source"_L1, source);
    w.put("memberId"_L1, memberId);
    return w.take();
}

namespace {

bool isTeamMember(const TaskAssignee &assignee)
{
    return assignee.source == u"team"_s;
}

} // namespace

bool TaskAssignee::isMe() const
{
    return isMe(TeamIdentity::shared());
}

bool TaskAssignee::isMe(const TeamIdentity &team) const
{
    if (isTeamMember(*this)) {
        // A shared team member is the user only by member id; a copied "me"
        // flag from another member's device must not count.
        const std::optional<QString> mine = team.memberId();
        return memberId && mine && *memberId == *mine;
    }
    return me.value_or(false);
}

QString TaskAssignee::identityKey() const
{
    return identityKey(TeamIdentity::shared());
}

QString TaskAssignee::identityKey(const TeamIdentity &team) const
{
    if (isTeamMember(*this) && memberId)
        return u"team:"_s + *memberId;
    if (isMe(team))
        return u"me"_s;
    if (contactId)
        return u"contact:"_s + *contactId;
    if (email && !email->isEmpty())
        return u"email:"_s + email->toLower();
    if (login && !login->isEmpty())
        return u"login:"_s + login->toLower();
    return u"name:"_s + name.toLower();
}

AppleRef AppleRef::fromJson(const QJsonValue &value)
{
    AppleRef ref;
    if (!value.isObject())
        return ref;
    const json::ObjectReader r(value);
    ref.calendarId = r.tolerant<QString>("calendarId"_L1);
    ref.externalId = r.tolerant<QString>("externalId"_L1);
    ref.localId = r.tolerant<QString>("localId"_L1);
    ref.titleAtSync = r.tolerant<QString>("titleAtSync"_L1);
    return ref;
}

QJsonObject AppleRef::toJson() const
{
    json::ObjectWriter w;
    w.put("calendarId"_L1, calendarId);
    w.put("externalId"_L1, externalId);
    w.put("localId"_L1, localId);
    w.put("titleAtSync"_L1, titleAtSync);
    return w.take();
}

TaskStep TaskStep::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    TaskStep step;
    step.title = r.tolerant<QString>("title"_L1)
                     .or_else([&] { return r.tolerant<QString>("label"_L1); })
                     .value_or(u"Step"_s);
    const std::optional<QString> id = r.tolerant<QString>("id"_L1);
    step.id = id && !id->isEmpty() ? *id : u"step-"_s + step.title;
    step.done = r.tolerant<bool>("done"_L1);
    step.required = r.tolerant<bool>("required"_L1);
    step.note = r.tolerant<QString>("note"_L1);
    step.dueAt = r.tolerant<QString>("dueAt"_L1);
    step.taskId = r.tolerant<QString>("taskId"_L1);
    step.kind = r.tolerant<QString>("kind"_L1);
    step.from = r.tolerant<QString>("from"_L1);
    step.documentRef = r.tolerant<CarryDocument>("documentRef"_L1);
    step.links = readStepLinks(r.value("links"_L1));
    step.question = r.tolerant<bool>("question"_L1);
    step.answer = r.tolerant<QString>("answer"_L1);
    step.answeredAt = r.tolerant<QString>("answeredAt"_L1);
    step.answerProcessed = r.tolerant<AnswerUse>("answerProcessed"_L1);
    step.doneByAnswer = r.tolerant<bool>("doneByAnswer"_L1);
    step.assignees = r.tolerant<QList<TaskAssignee>>("assignees"_L1);
    return step;
}

QJsonObject TaskStep::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("title"_L1, title);
    w.put("done"_L1, done);
    w.put("required"_L1, required);
    w.put("note"_L1, note);
    w.put("dueAt"_L1, dueAt);
    w.put("taskId"_L1, taskId);
    w.put("kind"_L1, kind);
    w.put("from"_L1, from);
    w.put("documentRef"_L1, documentRef);
    w.put("links"_L1, links);
    w.put("question"_L1, question);
    w.put("answer"_L1, answer);
    w.put("answeredAt"_L1, answeredAt);
    w.put("answerProcessed"_L1, answerProcessed);
    w.put("doneByAnswer"_L1, doneByAnswer);
    w.put("assignees"_L1, assignees);
    return w.take();
}

bool TaskStep::isCarry() const
{
    return kind == u"carry"_s;
}

} // namespace vuvodozu
