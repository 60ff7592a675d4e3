#include "store/MailThread.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

std::optional<MailStatus> mailStatusFromRaw(QStringView raw)
{
    for (const MailStatus status : kAllMailStatuses) {
        if (raw == rawValue(status))
            return status;
    }
    return std::nullopt;
}

QString rawValue(MailStatus status)
{
    switch (status) {
    case MailStatus::needsAction:
        return u"needs_action"_s;
    case MailStatus::needsReply:
        return u"needs_reply"_s;
    case MailStatus::waiting:
        return u"waiting"_s;
    case MailStatus::info:
        return u"info"_s;
    case MailStatus::done:
        return u"done"_s;
    case MailStatus::ignore:
        return u"ignore"_s;
    case MailStatus::resolved:
        return u"resolved"_s;
    }
    return {};
}

QString label(MailStatus status)
{
    switch (status) {
    case MailStatus::needsAction:
        return u"Needs Action"_s;
    case MailStatus::needsReply:
        return u"Needs Reply"_s;
    case MailStatus::waiting:
        return u"Waiting for Reply"_s;
    case MailStatus::info:
        return u"Info"_s;
    case MailStatus::done:
        return u"Done"_s;
    case MailStatus::ignore:
        return u"Ignore"_s;
    case MailStatus::resolved:
        return u"Resolved"_s;
    }
    return {};
}

QString symbol(MailStatus status)
{
    switch (status) {
    case MailStatus::needsAction:
        return u"exclamationmark.bubble"_s;
    case MailStatus::needsReply:
        return u"arrowshape.turn.up.left"_s;
    case MailStatus::waiting:
        return u"clock"_s;
    case MailStatus::info:
        return u"doc.text"_s;
    case MailStatus::done:
    case MailStatus::resolved:
        return u"checkmark.circle"_s;
    case MailStatus::ignore:
        return u"speaker.slash"_s;
    }
    return {};
}

LenientStatus LenientStatus::fromJson(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    return {mailStatusFromRaw(value.toString())};
}

QJsonValue LenientStatus::toJson() const
{
    if (!status)
        return QJsonValue(QJsonValue::Null);
    return rawValue(*status);
}

MailThread MailThread::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    MailThread thread;
    thread.id = r.required<QString>("id"_L1);
    thread.account = r.strict<QString>("account"_L1);
    thread.sender = r.required<QString>("sender"_L1);
    thread.subject = r.required<QString>("subject"_L1);
    thread.lastAt = r.strict<QString>("lastAt"_L1);
    // Statuses written by newer or other programs still sort somewhere.
    thread.status = r.strict<QString>("status"_L1).transform([](const QString &raw) {
        return mailStatusFromRaw(raw).value_or(MailStatus::info);
    });
    thread.summary = r.strict<QString>("summary"_L1);
    thread.marfoldId = r.strict<QString>("marfoldId"_L1);
    thread.origin = r.strict<QString>("origin"_L1);
    thread.sources = r.strict<QList<ItemSource>>("sources"_L1);
    thread.messageIds = r.strict<QStringList>("messageIds"_L1);
    thread.suggestedAction = r.strict<QString>("suggestedAction"_L1);
    thread.taskId = r.strict<QString>("taskId"_L1);
    thread.costId = r.strict<QString>("costId"_L1);
    thread.classifiedAt = r.strict<QString>("classifiedAt"_L1);
    thread.manualStatus = r.strict<LenientStatus>("manualStatus"_L1);
    return thread;
}

QJsonObject MailThread::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("account"_L1, account);
    w.put("sender"_L1, sender);
    w.put("subject"_L1, subject);
    w.put("lastAt"_L1, lastAt);
    w.put("status"_L1, status.transform([](MailStatus s) { return rawValue(s); }));
    w.put("summary"_L1, summary);
    w.put("marfoldId"_L1, marfoldId);
    w.put("origin"_L1, origin);
    w.put("sources"_L1, sources);
    w.put("messageIds"_L1, messageIds);
    w.put("suggestedAction"_L1, suggestedAction);
    w.put("taskId"_L1, taskId);
    w.put("costId"_L1, costId);
    w.put("classifiedAt"_L1, classifiedAt);
    w.put("manualStatus"_L1, manualStatus);
    return w.take();
}

QString MailThread::senderName() const
{
    const qsizetype bracket = sender.indexOf(u'<');
    if (bracket < 0)
        return sender;
    QStringView name = QStringView(sender).first(bracket);
    while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'\t'))
        name = name.sliced(1);
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t'))
        name.chop(1);
    if (name.isEmpty())
        return sender;
    return name.toString();
}

} // namespace vuvodozu
