#pragma once

// The typed view of one change-log entry. The undo record and the other
// bookkeeping keys stay in the raw entry, which the store keeps and writes.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vuvodozu {

// What a change was about. An empty object reads as a target with neither
// field, which is not the same as no target.
struct AuditTarget
{
    std::optional<QString> kind;
    std::optional<QString> id;

    static AuditTarget fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AuditTarget &, const AuditTarget &) = default;
};

struct AuditEntry
{
    QString id;
    std::optional<QString> at; // as stored; parseStoredDate reads it where needed
    std::optional<QString> actor;
    std::optional<QString> summary;
    std::optional<QString> detail;
    std::optional<AuditTarget> target;

    static AuditEntry fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AuditEntry &, const AuditEntry &) = default;
};

} // namespace vuvodozu
