#include "store/AuditEntry.h"

#include "store/JsonRead.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

AuditTarget AuditTarget::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    return {r.strict<QString>("kind"_L1), r.strict<QString>("id"_L1)};
}

QJsonObject AuditTarget::toJson() const
{
    json::ObjectWriter w;
    w.put("kind"_L1, kind);
    w.put("id"_L1, id);
    return w.take();
}

AuditEntry AuditEntry::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AuditEntry entry;
    entry.id = r.required<QString>("id"_L1);
    entry.at = r.strict<QString>("at"_L1);
    entry.actor = r.strict<QString>("actor"_L1);
    entry.summary = r.strict<QString>("summary"_L1);
    entry.detail = r.strict<QString>("detail"_L1);
    entry.target = r.strict<AuditTarget>("target"_L1);
    return entry;
}

QJsonObject AuditEntry::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("at"_L1, at);
    w.put("actor"_L1, actor);
    w.put("summary"_L1, summary);
    w.put("detail"_L1, detail);
    w.put("target"_L1, target);
    return w.take();
}

} // namespace vuvodozu
