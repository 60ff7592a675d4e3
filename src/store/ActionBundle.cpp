#include "store/ActionBundle.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

BundleStep BundleStep::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BundleStep step;
    step.id = r.strict<QString>("id"_L1);
    step.label = r.strict<QString>("label"_L1);
    step.title = r.strict<QString>("title"_L1);
    step.detail = r.strict<QString>("detail"_L1);
    step.note = r.strict<QString>("note"_L1);
    step.done = r.strict<bool>("done"_L1);
    step.at = r.strict<QString>("at"_L1);
    step.taskId = r.strict<QString>("taskId"_L1);
    return step;
}

QJsonObject BundleStep::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("title"_L1, title);
    w.put("detail"_L1, detail);
    w.put("note"_L1, note);
    w.put("done"_L1, done);
    w.put("at"_L1, at);
    w.put("taskId"_L1, taskId);
    return w.take();
}

CarryItem CarryItem::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CarryItem item;
    item.id = r.required<QString>("id"_L1);
    item.label = r.required<QString>("label"_L1);
    item.value = r.strict<QString>("value"_L1);
    item.note = r.strict<QString>("note"_L1);
    item.ready = r.strict<bool>("ready"_L1);
    item.documentRef = r.strict<CarryDocument>("documentRef"_L1);
    return item;
}

QJsonObject CarryItem::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("value"_L1, value);
    w.put("note"_L1, note);
    w.put("ready"_L1, ready);
    w.put("documentRef"_L1, documentRef);
    return w.take();
}

BundleSession BundleSession::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BundleSession session;
    session.id = r.required<QString>("id"_L1);
    session.title = r.required<QString>("title"_L1);
    session.from = r.strict<QString>("from"_L1);
    session.to = r.strict<QString>("to"_L1);
    session.room = r.strict<QString>("room"_L1);
    session.note = r.strict<QString>("note"_L1);
    session.optional = r.strict<bool>("optional"_L1);
    session.track = r.strict<QString>("track"_L1);
    session.registerUrl = r.strict<QString>("registerUrl"_L1);
    return session;
}

QJsonObject BundleSession::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("title"_L1, title);
    w.put("from"_L1, from);
    w.put("to"_L1, to);
    w.put("room"_L1, room);
    w.put("note"_L1, note);
    w.put("optional"_L1, optional);
    w.put("track"_L1, track);
    w.put("registerUrl"_L1, registerUrl);
    return w.take();
}

BundleDay BundleDay::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BundleDay day;
    day.id = r.required<QString>("id"_L1);
    day.date = r.strict<QString>("date"_L1);
    day.theme = r.strict<QString>("theme"_L1);
    day.audience = r.strict<QString>("audience"_L1);
    day.sessions = r.strict<QList<BundleSession>>("sessions"_L1);
    return day;
}

QJsonObject BundleDay::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("date"_L1, date);
    w.put("theme"_L1, theme);
    w.put("audience"_L1, audience);
    w.put("sessions"_L1, sessions);
    return w.take();
}

ActionBundle ActionBundle::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    ActionBundle bundle;
    bundle.id = r.required<QString>("id"_L1);
    bundle.title = r.required<QString>("title"_L1);
    bundle.subtitle = r.strict<QString>("subtitle"_L1);
    bundle.summary = r.strict<QString>("summary"_L1);
    bundle.category = r.strict<Category>("category"_L1);
    bundle.at = r.strict<QString>("at"_L1);
    bundle.endsAt = r.strict<QString>("endsAt"_L1);
    bundle.location = r.strict<QString>("location"_L1);
    bundle.directions = r.strict<QString>("directions"_L1);
    bundle.steps = r.strict<QList<BundleStep>>("steps"_L1);
    bundle.carry = r.strict<QList<CarryItem>>("carry"_L1);
    bundle.facts = r.strict<QList<Fact>>("facts"_L1);
    bundle.links = r.strict<QList<TaskLink>>("links"_L1);
    bundle.notes = r.strict<QString>("notes"_L1);
    bundle.costIds = r.strict<QStringList>("costIds"_L1);
    bundle.blockedBy = r.strict<QStringList>("blockedBy"_L1);
    bundle.eventId = r.strict<QString>("eventId"_L1);
    bundle.marfoldId = r.strict<QString>("marfoldId"_L1);
    bundle.schedule = r.strict<QList<BundleDay>>("schedule"_L1);
    bundle.migratedTo = r.strict<QString>("migratedTo"_L1);
    bundle.conversionSkippedAt = r.strict<QString>("conversionSkippedAt"_L1);
    return bundle;
}

QJsonObject ActionBundle::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("title"_L1, title);
    w.put("subtitle"_L1, subtitle);
    w.put("summary"_L1, summary);
    w.put("category"_L1, category);
    w.put("at"_L1, at);
    w.put("endsAt"_L1, endsAt);
    w.put("location"_L1, location);
    w.put("directions"_L1, directions);
    w.put("steps"_L1, steps);
    w.put("carry"_L1, carry);
    w.put("facts"_L1, facts);
    w.put("links"_L1, links);
    w.put("notes"_L1, notes);
    w.put("costIds"_L1, costIds);
    w.put("blockedBy"_L1, blockedBy);
    w.put("eventId"_L1, eventId);
    w.put("marfoldId"_L1, marfoldId);
    w.put("schedule"_L1, schedule);
    w.put("migratedTo"_L1, migratedTo);
    w.put("conversionSkippedAt"_L1, conversionSkippedAt);
    return w.take();
}

} // namespace vuvodozu
