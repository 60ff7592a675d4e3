#include "store/Discrepancy.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

DiscrepancyVersion DiscrepancyVersion::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    DiscrepancyVersion version;
    version.value = r.required<QString>("value"_L1);
    version.source = r.required<QString>("source"_L1);
    return version;
}

QJsonObject DiscrepancyVersion::toJson() const
{
    json::ObjectWriter w;
    w.put("value"_L1, value);
    w.put("source"_L1, source);
    return w.take();
}

QString DiscrepancyVersion::id() const
{
    return source + u'|' + value;
}

Discrepancy Discrepancy::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Discrepancy d;
    d.id = r.required<QString>("id"_L1);
    d.label = r.required<QString>("label"_L1);
    d.versions = r.required<QList<DiscrepancyVersion>>("versions"_L1);
    d.resolution = r.strict<QString>("resolution"_L1);
    d.chosen = r.strict<QString>("chosen"_L1);
    d.chosenAt = r.strict<QString>("chosenAt"_L1);
    d.resolutionBy = r.strict<QString>("resolutionBy"_L1);
    d.relatedTaskIds = r.strict<QStringList>("relatedTaskIds"_L1);
    return d;
}

QJsonObject Discrepancy::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("versions"_L1, versions);
    w.put("resolution"_L1, resolution);
    w.put("chosen"_L1, chosen);
    w.put("chosenAt"_L1, chosenAt);
    w.put("resolutionBy"_L1, resolutionBy);
    w.put("relatedTaskIds"_L1, relatedTaskIds);
    return w.take();
}

std::optional<DiscrepancyVersion> Discrepancy::chosenVersion() const
{
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    for (const DiscrepancyVersion &version : versions) {
        if (version.id() == *chosen)
            return version;
    }
    return std::nullopt;
}

} // namespace vuvodozu
