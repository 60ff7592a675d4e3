#include "store/FolderContent.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

std::optional<DocumentStatus> documentStatusFromRaw(QStringView raw)
{
    for (const DocumentStatus status : kDocumentStatuses) {
        if (raw == rawValue(status))
            return status;
    }
    return std::nullopt;
}

QString rawValue(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::missing:
        return u"missing"_s;
    case DocumentStatus::have:
        return u"have"_s;
    case DocumentStatus::submitted:
        return u"submitted"_s;
    case DocumentStatus::notNeeded:
        return u"not_needed"_s;
    }
    return {};
}

DocumentAttachment DocumentAttachment::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    DocumentAttachment out;
    out.kind = r.required<QString>("kind"_L1);
    out.label = r.required<QString>("label"_L1);
    out.url = r.required<QString>("url"_L1);
    out.sizeBytes = r.strict<qint64>("sizeBytes"_L1);
    return out;
}

QJsonObject DocumentAttachment::toJson() const
{
    json::ObjectWriter w;
    w.put("kind"_L1, kind);
    w.put("label"_L1, label);
    w.put("url"_L1, url);
    w.put("sizeBytes"_L1, sizeBytes);
    return w.take();
}

RequiredDocument RequiredDocument::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    RequiredDocument out;
    out.id = r.required<QString>("id"_L1);
    out.label = r.required<QString>("label"_L1);
    out.requirement = r.strict<QString>("requirement"_L1);
    // Statuses written by newer versions read as "no copy yet".
    out.status = documentStatusFromRaw(r.required<QString>("status"_L1)).value_or(DocumentStatus::missing);
    out.dueAt = r.strict<QString>("dueAt"_L1);
    out.note = r.strict<QString>("note"_L1);
    out.attachments = r.strict<QList<DocumentAttachment>>("attachments"_L1);
    out.paperId = r.strict<QString>("paperId"_L1);
    out.workspaceFolder = r.strict<QString>("workspaceFolder"_L1);
    return out;
}

QJsonObject RequiredDocument::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("requirement"_L1, requirement);
    w.put("status"_L1, rawValue(status));
    w.put("dueAt"_L1, dueAt);
    w.put("note"_L1, note);
    w.put("attachments"_L1, attachments);
    w.put("paperId"_L1, paperId);
    w.put("workspaceFolder"_L1, workspaceFolder);
    return w.take();
}

AccountField AccountField::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AccountField out;
    out.label = r.required<QString>("label"_L1);
    out.value = r.required<QString>("value"_L1);
    out.copyable = r.strict<bool>("copyable"_L1);
    return out;
}

QJsonObject AccountField::toJson() const
{
    json::ObjectWriter w;
    w.put("label"_L1, label);
    w.put("value"_L1, value);
    w.put("copyable"_L1, copyable);
    return w.take();
}

AccountInfo AccountInfo::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AccountInfo out;
    out.id = r.required<QString>("id"_L1);
    out.service = r.required<QString>("service"_L1);
    out.description = r.strict<QString>("description"_L1);
    out.fields = r.required<QList<AccountField>>("fields"_L1);
    out.portalUrl = r.strict<QString>("portalUrl"_L1);
    out.portalLabel = r.strict<QString>("portalLabel"_L1);
    out.note = r.strict<QString>("note"_L1);
    out.shelf = r.strict<QString>("shelf"_L1);
    out.workspaceFolder = r.strict<QString>("workspaceFolder"_L1);
    return out;
}

QJsonObject AccountInfo::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("service"_L1, service);
    w.put("description"_L1, description);
    w.put("fields"_L1, fields);
    w.put("portalUrl"_L1, portalUrl);
    w.put("portalLabel"_L1, portalLabel);
    w.put("note"_L1, note);
    w.put("shelf"_L1, shelf);
    w.put("workspaceFolder"_L1, workspaceFolder);
    return w.take();
}

MarfoldLink MarfoldLink::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    MarfoldLink out;
    out.id = r.required<QString>("id"_L1);
    out.label = r.required<QString>("label"_L1);
    out.url = r.required<QString>("url"_L1);
    out.description = r.strict<QString>("description"_L1);
    out.shelf = r.strict<QString>("shelf"_L1);
    out.workspaceFolder = r.strict<QString>("workspaceFolder"_L1);
    return out;
}

QJsonObject MarfoldLink::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("url"_L1, url);
    w.put("description"_L1, description);
    w.put("shelf"_L1, shelf);
    w.put("workspaceFolder"_L1, workspaceFolder);
    return w.take();
}

PracticalItem PracticalItem::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    PracticalItem out;
    out.id = r.required<QString>("id"_L1);
    out.label = r.required<QString>("label"_L1);
    out.hours = r.strict<QString>("hours"_L1);
    out.detail = r.strict<QString>("detail"_L1);
    out.icon = r.strict<QString>("icon"_L1);
    out.shelf = r.strict<QString>("shelf"_L1);
    out.workspaceFolder = r.strict<QString>("workspaceFolder"_L1);
    out.whereAt = r.strict<QString>("where"_L1);
    return out;
}

QJsonObject PracticalItem::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("hours"_L1, hours);
    w.put("detail"_L1, detail);
    w.put("icon"_L1, icon);
    w.put("shelf"_L1, shelf);
    w.put("workspaceFolder"_L1, workspaceFolder);
    w.put("where"_L1, whereAt);
    return w.take();
}

ImportantDate ImportantDate::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    ImportantDate out;
    out.id = r.required<QString>("id"_L1);
    out.label = r.required<QString>("label"_L1);
    out.at = r.required<QString>("at"_L1);
    out.kind = r.strict<QString>("kind"_L1);
    out.note = r.strict<QString>("note"_L1);
    return out;
}

QJsonObject ImportantDate::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("at"_L1, at);
    w.put("kind"_L1, kind);
    w.put("note"_L1, note);
    return w.take();
}

Place Place::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Place out;
    out.id = r.required<QString>("id"_L1);
    out.label = r.required<QString>("label"_L1);
    out.address = r.required<QString>("address"_L1);
    out.note = r.strict<QString>("note"_L1);
    out.workspaceFolder = r.strict<QString>("workspaceFolder"_L1);
    return out;
}

QJsonObject Place::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("address"_L1, address);
    w.put("note"_L1, note);
    w.put("workspaceFolder"_L1, workspaceFolder);
    return w.take();
}

Fact Fact::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Fact out;
    out.label = r.required<QString>("label"_L1);
    out.value = r.required<QString>("value"_L1);
    out.note = r.strict<QString>("note"_L1);
    out.shelf = r.strict<QString>("shelf"_L1);
    out.workspaceFolder = r.strict<QString>("workspaceFolder"_L1);
    out.recordID = r.strict<QString>("id"_L1);
    return out;
}

QJsonObject Fact::toJson() const
{
    json::ObjectWriter w;
    w.put("label"_L1, label);
    w.put("value"_L1, value);
    w.put("note"_L1, note);
    w.put("shelf"_L1, shelf);
    w.put("workspaceFolder"_L1, workspaceFolder);
    w.put("id"_L1, recordID);
    return w.take();
}

MarfoldApp MarfoldApp::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    MarfoldApp out;
    out.id = r.required<QString>("id"_L1);
    out.name = r.required<QString>("name"_L1);
    out.url = r.strict<QString>("url"_L1);
    out.domain = r.strict<QString>("domain"_L1);
    out.bundleId = r.strict<QString>("bundleId"_L1);
    out.purpose = r.strict<QString>("purpose"_L1);
    out.resourceIds = r.strict<QStringList>("resourceIds"_L1);
    return out;
}

QJsonObject MarfoldApp::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("url"_L1, url);
    w.put("domain"_L1, domain);
    w.put("bundleId"_L1, bundleId);
    w.put("purpose"_L1, purpose);
    w.put("resourceIds"_L1, resourceIds);
    return w.take();
}

ExternalResource ExternalResource::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    ExternalResource out;
    out.id = r.required<QString>("id"_L1);
    out.label = r.required<QString>("label"_L1);
    out.url = r.required<QString>("url"_L1);
    out.provider = r.strict<QString>("provider"_L1);
    out.kind = r.strict<QString>("kind"_L1);
    return out;
}

QJsonObject ExternalResource::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("url"_L1, url);
    w.put("provider"_L1, provider);
    w.put("kind"_L1, kind);
    return w.take();
}

} // namespace vuvodozu
