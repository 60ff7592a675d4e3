#include "connections/ConversationLink.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

ConversationLink ConversationLink::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    ConversationLink out;
    out.provider = r.required<QString>("provider"_L1);
    out.account = r.required<QString>("account"_L1);
    out.key = r.required<QString>("key"_L1);
    return out;
}

QJsonObject ConversationLink::toJson() const
{
    json::ObjectWriter w;
    w.put("provider"_L1, provider);
    w.put("account"_L1, account);
    w.put("key"_L1, key);
    return w.take();
}

} // namespace vuvodozu
