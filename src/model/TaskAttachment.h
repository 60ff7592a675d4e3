#pragma once

// A file attached to a task, and the file kinds a task can demand.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct TaskAttachment
{
    QString id;
    QString name;
    // "cloud", "linked", "workspace" or "service"; kept as stored.
    std::optional<QString> storage;
    std::optional<QString> url;
    std::optional<QString> bookmark;
    // A uniform type identifier such as "com.adobe.pdf".
    std::optional<QString> type;
    std::optional<qint64> size;
    std::optional<QString> addedAt;
    std::optional<QString> marfoldId;
    std::optional<QString> itemId;
    std::optional<QString> serviceId;

    // "id" must be text, otherwise the attachment does not read. Every other
    // key is absent when missing or of another type ("size" must be a whole
    // number); "name" then falls back to "File".
    static TaskAttachment fromJson(const QJsonValue &value);
    // "id" and "name" always, the rest when present, "storage" as held.
    QJsonObject toJson() const;

    // The storage text when it is one of the four kinds, else "linked".
    QString storageKind() const;
    // A workspace item that is a web or app link rather than a file.
    bool isWebLink() const;
    // The known type named by "type", else the type of the name's extension;
    // absent when neither is known.
    std::optional<QString> contentType() const;
    // Whether this attachment meets a demand for the accepted types. A web
    // link never does; with no known accepted type any other attachment does.
    bool satisfies(const std::optional<QStringList> &acceptedTypes) const;

    friend bool operator==(const TaskAttachment &, const TaskAttachment &) = default;
};

// The accepted kinds in words ("PDF document or image"); absent when none of
// the identifiers is a known type.
std::optional<QString> acceptedTypesText(const std::optional<QStringList> &acceptedTypes);

} // namespace vuvodozu
