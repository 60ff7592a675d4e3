#include "model/TaskRecurrence.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

bool isKnownPeriod(const QString &period)
{
    return period == u"daily"_s || period == u"weekly"_s || period == u"monthly"_s
           || period == u"yearly"_s;
}

} // namespace

TaskRecurrence TaskRecurrence::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    TaskRecurrence rule;
    const std::optional<QString> period = r.tolerant<QString>("period"_L1);
    rule.period = period && isKnownPeriod(*period) ? *period : u"monthly"_s;
    rule.interval = r.tolerant<qint64>("interval"_L1);
    rule.endsAt = r.tolerant<QString>("endsAt"_L1);
    rule.done = r.tolerant<QStringList>("done"_L1);
    return rule;
}

QJsonObject TaskRecurrence::toJson() const
{
    json::ObjectWriter w;
    w.put("period"_L1, period);
    w.put("interval"_L1, interval);
    w.put("endsAt"_L1, endsAt);
    w.put("done"_L1, done);
    return w.take();
}

} // namespace vuvodozu
