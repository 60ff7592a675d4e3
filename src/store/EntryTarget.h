#pragma once

// What a change-log entry is about: its "target" {"kind", "id"}.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vuvodozu {

struct EntryTarget
{
    QString kind;
    QString id;

    // The entry's "target" when both its "kind" and "id" are texts.
    static std::optional<EntryTarget> of(const QJsonObject &entry)
    {
        const QJsonObject target = entry.value(QLatin1StringView("target")).toObject();
        const QJsonValue kind = target.value(QLatin1StringView("kind"));
        const QJsonValue id = target.value(QLatin1StringView("id"));
        if (!kind.isString() || !id.isString())
            return std::nullopt;
        return EntryTarget{kind.toString(), id.toString()};
    }

    friend bool operator==(const EntryTarget &, const EntryTarget &) = default;
};

} // namespace vuvodozu
