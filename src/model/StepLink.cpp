#include "model/StepLink.h"

#include "store/JsonRead.h"

#include <QSet>

namespace vuvodozu {

using namespace Qt::StringLiterals;

QStringList uniqueIDs(const QStringList &ids)
{
    QStringList out;
    out.reserve(ids.size());
    QSet<QString> taken;
    for (const QString &id : ids) {
        QString unique = id;
        // Every candidate is built from this element's own id, so a repeated
        // "a-2" becomes "a-2-2", never "a-3".
        for (qint64 n = 2; taken.contains(unique); ++n)
            unique = id + u'-' + QString::number(n);
        taken.insert(unique);
        out.append(std::move(unique));
    }
    return out;
}

std::optional<StepLink::Purpose> stepLinkPurposeFromRaw(QStringView raw)
{
    if (raw == u"action")
        return StepLink::Purpose::action;
    if (raw == u"source")
        return StepLink::Purpose::source;
    return std::nullopt;
}

QString rawValue(StepLink::Purpose purpose)
{
    switch (purpose) {
    case StepLink::Purpose::action:
        return u"action"_s;
    case StepLink::Purpose::source:
        return u"source"_s;
    }
    return u"source"_s;
}

StepLink StepLink::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    StepLink link;
    link.url = r.required<QString>("url"_L1);
    const std::optional<QString> id = r.tolerant<QString>("id"_L1);
    link.id = id && !id->isEmpty() ? *id : u"link-"_s + link.url;
    link.label = r.tolerant<QString>("label"_L1).value_or(QString());
    const std::optional<QString> purpose = r.tolerant<QString>("purpose"_L1);
    link.purpose = (purpose ? stepLinkPurposeFromRaw(*purpose) : std::nullopt).value_or(Purpose::source);
    return link;
}

QJsonObject StepLink::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("url"_L1, url);
    w.put("purpose"_L1, rawValue(purpose));
    return w.take();
}

std::optional<QList<StepLink>> readStepLinks(const QJsonValue &value)
{
    QList<StepLink> links = json::readSlots<StepLink>(value);
    if (links.isEmpty())
        return std::nullopt;
    QStringList ids;
    ids.reserve(links.size());
    for (const StepLink &link : links)
        ids.append(link.id);
    ids = uniqueIDs(ids);
    for (qsizetype i = 0; i < links.size(); ++i)
        links[i].id = ids.at(i);
    return links;
}

AnswerUseRef AnswerUseRef::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AnswerUseRef ref;
    ref.kind = r.required<QString>("kind"_L1);
    ref.itemId = r.required<QString>("itemId"_L1);
    ref.marfoldId = r.tolerant<QString>("marfoldId"_L1);
    return ref;
}

QJsonObject AnswerUseRef::toJson() const
{
    json::ObjectWriter w;
    w.put("kind"_L1, kind);
    w.put("itemId"_L1, itemId);
    w.put("marfoldId"_L1, marfoldId);
    return w.take();
}

AnswerUse AnswerUse::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AnswerUse use;
    use.by = r.tolerant<QString>("by"_L1);
    use.at = r.tolerant<QString>("at"_L1);
    use.answeredAt = r.tolerant<QString>("answeredAt"_L1);
    use.refs = r.tolerantSlots<AnswerUseRef>("refs"_L1);
    return use;
}

QJsonObject AnswerUse::toJson() const
{
    json::ObjectWriter w;
    w.put("by"_L1, by);
    w.put("at"_L1, at);
    w.put("answeredAt"_L1, answeredAt);
    w.put("refs"_L1, refs);
    return w.take();
}

TaskMovedFrom TaskMovedFrom::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    TaskMovedFrom moved;
    moved.source = r.required<QString>("source"_L1);
    moved.list = r.tolerant<QString>("list"_L1);
    moved.listId = r.tolerant<QString>("listId"_L1);
    moved.externalId = r.tolerant<QString>("externalId"_L1);
    moved.localId = r.tolerant<QString>("localId"_L1);
    moved.at = r.tolerant<QString>("at"_L1);
    return moved;
}

QJsonObject TaskMovedFrom::toJson() const
{
    json::ObjectWriter w;
    w.put("source"_L1, source);
    w.put("list"_L1, list);
    w.put("listId"_L1, listId);
    w.put("externalId"_L1, externalId);
    w.put("localId"_L1, localId);
    w.put("at"_L1, at);
    return w.take();
}

} // namespace vuvodozu
