#include "model/PageEventInfo.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

PageEventInfo PageEventInfo::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    PageEventInfo info;
    info.title = r.tolerant<QString>("title"_L1).value_or(QString());
    info.start = r.tolerant<QString>("start"_L1).value_or(QString());
    info.end = r.tolerant<QString>("end"_L1);
    info.allDay = r.tolerant<bool>("allDay"_L1);
    info.location = r.tolerant<QString>("location"_L1);
    info.url = r.tolerant<QString>("url"_L1);
    info.eventId = r.tolerant<QString>("eventId"_L1);
    // Page events are optional by nature; a stored flag says nothing more.
    info.optional = true;
    return info;
}

QJsonObject PageEventInfo::toJson() const
{
    json::ObjectWriter w;
    w.put("title"_L1, title);
    w.put("start"_L1, start);
    w.put("end"_L1, end);
    w.put("allDay"_L1, allDay);
    w.put("location"_L1, location);
    w.put("url"_L1, url);
    w.put("eventId"_L1, eventId);
    w.put("optional"_L1, optional);
    return w.take();
}

LenientStrings LenientStrings::fromJson(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString())
            texts.append(element.toString());
    }
    return {std::move(texts)};
}

QJsonValue LenientStrings::toJson() const
{
    if (!wrappedValue)
        return QJsonValue(QJsonValue::Null);
    return QJsonArray::fromStringList(*wrappedValue);
}

PageStyle PageStyle::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    PageStyle style;
    style.font = r.strict<QString>("font"_L1);
    style.size = r.strict<QString>("size"_L1);
    style.width = r.strict<QString>("width"_L1);
    return style;
}

QJsonObject PageStyle::toJson() const
{
    json::ObjectWriter w;
    w.put("font"_L1, font);
    w.put("size"_L1, size);
    w.put("width"_L1, width);
    return w.take();
}

} // namespace vuvodozu
