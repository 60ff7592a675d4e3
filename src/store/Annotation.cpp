#include "store/Annotation.h"

#include "store/JsonRead.h"
#include "store/StoredDate.h"

#include <cmath>

namespace vuvodozu {

using namespace Qt::StringLiterals;

std::optional<qint64> readLenientInt(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    try {
        return json::readInteger(value);
    } catch (const JsonReadError &) {
        // Not whole, or past 64 bits: a fraction is still worth its floor.
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::abs(number) >= 1e12)
        return std::nullopt;
    return static_cast<qint64>(std::floor(number));
}

NoteAnchor NoteAnchor::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    NoteAnchor anchor;
    anchor.kind = r.tolerant<QString>("kind"_L1).value_or(u"app"_s);
    anchor.app = r.tolerant<QString>("app"_L1);
    anchor.bundleId = r.tolerant<QString>("bundleId"_L1);
    anchor.title = r.tolerant<QString>("title"_L1);
    anchor.url = r.tolerant<QString>("url"_L1);
    anchor.at = readLenientInt(r.object(), "at"_L1);
    anchor.quote = r.tolerant<QString>("quote"_L1);
    anchor.path = r.tolerant<QString>("path"_L1);
    anchor.page = readLenientInt(r.object(), "page"_L1);
    return anchor;
}

QJsonObject NoteAnchor::toJson() const
{
    json::ObjectWriter w;
    w.put("kind"_L1, kind);
    w.put("app"_L1, app);
    w.put("bundleId"_L1, bundleId);
    w.put("title"_L1, title);
    w.put("url"_L1, url);
    w.put("at"_L1, at);
    w.put("quote"_L1, quote);
    w.put("path"_L1, path);
    w.put("page"_L1, page);
    return w.take();
}

Annotation Annotation::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Annotation note;
    note.id = r.required<QString>("id"_L1);
    note.text = r.tolerant<QString>("text"_L1).value_or(QString());
    note.createdAt = r.tolerant<QString>("createdAt"_L1);
    note.at = r.tolerant<QString>("at"_L1);
    note.marfoldId = r.tolerant<QString>("marfoldId"_L1);
    note.anchor = r.tolerant<NoteAnchor>("anchor"_L1);
    note.taskId = r.tolerant<QString>("taskId"_L1);
    note.thumbnail = r.tolerant<QString>("thumbnail"_L1);
    note.tags = r.tolerant<QStringList>("tags"_L1);
    return note;
}

QJsonObject Annotation::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("text"_L1, text);
    w.put("createdAt"_L1, createdAt);
    w.put("at"_L1, at);
    w.put("marfoldId"_L1, marfoldId);
    w.put("anchor"_L1, anchor);
    w.put("taskId"_L1, taskId);
    w.put("thumbnail"_L1, thumbnail);
    w.put("tags"_L1, tags);
    return w.take();
}

std::optional<QDateTime> Annotation::date() const
{
    if (auto created = parseStoredDate(createdAt))
        return created;
    return parseStoredDate(at);
}

} // namespace vuvodozu
