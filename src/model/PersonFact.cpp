#include "model/PersonFact.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

PersonFact PersonFact::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    PersonFact out;
    const std::optional<QString> id = r.tolerant<QString>("id"_L1);
    const std::optional<QString> label = r.tolerant<QString>("label"_L1);
    out.value = r.tolerant<QString>("value"_L1).value_or(QString());
    const std::optional<QString> kind = r.tolerant<QString>("kind"_L1);
    out.kind = kind.value_or(u"other"_s);
    out.label = label ? *label : kind.value_or(u"Fact"_s);
    out.source = r.tolerant<QString>("source"_L1);
    out.sources = r.tolerant<QList<ItemSource>>("sources"_L1);
    out.learnedAt = r.tolerant<QString>("learnedAt"_L1);
    // Older facts were stored without an id; derive a stable one.
    out.id = id ? *id : (u"fact-"_s + out.label + u'-' + out.value).toLower();
    return out;
}

QJsonObject PersonFact::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("value"_L1, value);
    w.put("kind"_L1, kind);
    w.put("source"_L1, source);
    w.put("sources"_L1, sources);
    w.put("learnedAt"_L1, learnedAt);
    return w.take();
}

} // namespace vuvodozu
