#include "model/TaskAttachment.h"

#include "store/JsonRead.h"

#include <array>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

// The uniform type identifiers the program knows, with the types each one
// conforms to directly. Linux has no system type catalogue, so this covers
// the kinds a task can demand and the common files that meet them.
struct KnownType
{
    QLatin1StringView identifier;
    QLatin1StringView description;
    QLatin1StringView extension; // preferred; empty for abstract types
    std::array<QLatin1StringView, 2> parents;
};

constexpr std::array kKnownTypes{
    KnownType{"public.item"_L1, "item"_L1, {}, {}},
    KnownType{"public.content"_L1, "content"_L1, {}, {"public.item"_L1}},
    KnownType{"public.data"_L1, "data"_L1, {}, {"public.item"_L1}},
    KnownType{"public.composite-content"_L1, "composite content"_L1, {}, {"public.content"_L1}},
    KnownType{"com.adobe.pdf"_L1, "PDF document"_L1, "pdf"_L1, {"public.data"_L1, "public.composite-content"_L1}},
    KnownType{"public.image"_L1, "image"_L1, {}, {"public.data"_L1, "public.content"_L1}},
    KnownType{"public.jpeg"_L1, "JPEG image"_L1, "jpeg"_L1, {"public.image"_L1}},
    KnownType{"public.png"_L1, "PNG image"_L1, "png"_L1, {"public.image"_L1}},
    KnownType{"public.heic"_L1, "HEIC image"_L1, "heic"_L1, {"public.image"_L1}},
    KnownType{"public.tiff"_L1, "TIFF image"_L1, "tiff"_L1, {"public.image"_L1}},
    KnownType{"com.compuserve.gif"_L1, "GIF image"_L1, "gif"_L1, {"public.image"_L1}},
    KnownType{"org.webmproject.webp"_L1, "WebP image"_L1, "webp"_L1, {"public.image"_L1}},
    KnownType{"public.svg-image"_L1, "SVG image"_L1, "svg"_L1, {"public.image"_L1}},
    KnownType{"public.text"_L1, "text"_L1, {}, {"public.data"_L1, "public.content"_L1}},
    KnownType{"public.plain-text"_L1, "plain text document"_L1, "txt"_L1, {"public.text"_L1}},
    KnownType{"net.daringfireball.markdown"_L1, "Markdown document"_L1, "md"_L1, {"public.plain-text"_L1}},
    KnownType{"public.rtf"_L1, "rich text document"_L1, "rtf"_L1, {"public.text"_L1}},
    KnownType{"public.html"_L1, "HTML text"_L1, "html"_L1, {"public.text"_L1}},
    KnownType{"public.comma-separated-values-text"_L1, "comma-separated values"_L1, "csv"_L1, {"public.text"_L1}},
    KnownType{"public.spreadsheet"_L1, "spreadsheet"_L1, {}, {"public.content"_L1}},
    KnownType{"org.openxmlformats.spreadsheetml.sheet"_L1, "Office Open XML spreadsheet"_L1, "xlsx"_L1,
              {"public.spreadsheet"_L1, "public.data"_L1}},
    KnownType{"com.microsoft.excel.xls"_L1, "Microsoft Excel workbook"_L1, "xls"_L1,
              {"public.spreadsheet"_L1, "public.data"_L1}},
    KnownType{"org.oasis-open.opendocument.spreadsheet"_L1, "OpenDocument spreadsheet"_L1, "ods"_L1,
              {"public.spreadsheet"_L1, "public.data"_L1}},
    KnownType{"public.presentation"_L1, "presentation"_L1, {}, {"public.composite-content"_L1}},
    KnownType{"org.openxmlformats.presentationml.presentation"_L1, "Office Open XML presentation"_L1, "pptx"_L1,
              {"public.presentation"_L1, "public.data"_L1}},
    KnownType{"com.microsoft.powerpoint.ppt"_L1, "PowerPoint presentation"_L1, "ppt"_L1,
              {"public.presentation"_L1, "public.data"_L1}},
    KnownType{"org.oasis-open.opendocument.presentation"_L1, "OpenDocument presentation"_L1, "odp"_L1,
              {"public.presentation"_L1, "public.data"_L1}},
    KnownType{"org.openxmlformats.wordprocessingml.document"_L1, "Office Open XML text document"_L1, "docx"_L1,
              {"public.data"_L1, "public.composite-content"_L1}},
    KnownType{"com.microsoft.word.doc"_L1, "Microsoft Word document"_L1, "doc"_L1,
              {"public.data"_L1, "public.composite-content"_L1}},
    KnownType{"org.oasis-open.opendocument.text"_L1, "OpenDocument text"_L1, "odt"_L1,
              {"public.data"_L1, "public.composite-content"_L1}},
};

// Extensions that are not a type's preferred one.
struct ExtraExtension
{
    QLatin1StringView extension;
    QLatin1StringView identifier;
};
constexpr std::array kExtraExtensions{
    ExtraExtension{"jpg"_L1, "public.jpeg"_L1},
    ExtraExtension{"tif"_L1, "public.tiff"_L1},
    ExtraExtension{"text"_L1, "public.plain-text"_L1},
    ExtraExtension{"markdown"_L1, "net.daringfireball.markdown"_L1},
    ExtraExtension{"htm"_L1, "public.html"_L1},
};

const KnownType *knownType(QAnyStringView identifier)
{
    for (const KnownType &type : kKnownTypes) {
        if (QAnyStringView::equal(type.identifier, identifier))
            return &type;
    }
    return nullptr;
}

bool conforms(QLatin1StringView identifier, QLatin1StringView to)
{
    if (identifier == to)
        return true;
    const KnownType *type = knownType(identifier);
    if (!type)
        return false;
    for (QLatin1StringView parent : type->parents) {
        if (!parent.isEmpty() && conforms(parent, to))
            return true;
    }
    return false;
}

const KnownType *typeForExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    for (const KnownType &type : kKnownTypes) {
        if (!type.extension.isEmpty() && type.extension == lower)
            return &type;
    }
    for (const ExtraExtension &extra : kExtraExtensions) {
        if (extra.extension == lower)
            return knownType(extra.identifier);
    }
    return nullptr;
}

QString pathExtension(const QString &name)
{
    const QStringView last = QStringView(name).mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return last.mid(dot + 1).toString();
}

QList<const KnownType *> knownAcceptedTypes(const std::optional<QStringList> &acceptedTypes)
{
    QList<const KnownType *> out;
    if (!acceptedTypes)
        return out;
    for (const QString &identifier : *acceptedTypes) {
        if (const KnownType *type = knownType(identifier))
            out.append(type);
    }
    return out;
}

} // namespace

TaskAttachment TaskAttachment::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    TaskAttachment file;
    file.id = r.required<QString>("id"_L1);
    file.name = r.tolerant<QString>("name"_L1).value_or(u"File"_s);
    file.storage = r.tolerant<QString>("storage"_L1);
    file.url = r.tolerant<QString>("url"_L1);
    file.bookmark = r.tolerant<QString>("bookmark"_L1);
    file.type = r.tolerant<QString>("type"_L1);
    file.size = r.tolerant<qint64>("size"_L1);
    file.addedAt = r.tolerant<QString>("addedAt"_L1);
    file.marfoldId = r.tolerant<QString>("marfoldId"_L1);
    file.itemId = r.tolerant<QString>("itemId"_L1);
    file.serviceId = r.tolerant<QString>("serviceId"_L1);
    return file;
}

QJsonObject TaskAttachment::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("storage"_L1, storage);
    w.put("url"_L1, url);
    w.put("bookmark"_L1, bookmark);
    w.put("type"_L1, type);
    w.put("size"_L1, size);
    w.put("addedAt"_L1, addedAt);
    w.put("marfoldId"_L1, marfoldId);
    w.put("itemId"_L1, itemId);
    w.put("serviceId"_L1, serviceId);
    return w.take();
}

QString TaskAttachment::storageKind() const
{
    if (storage == u"cloud"_s || storage == u"workspace"_s || storage == u"service"_s)
        return *storage;
    return u"linked"_s;
}

bool TaskAttachment::isWebLink() const
{
    if (storageKind() != u"workspace"_s)
        return false;
    const QString service = serviceId.value_or(QString()).toLower();
    return service == u"web"_s || service == u"link"_s || service == u"url"_s || service == u"website"_s
           || service == u"app"_s;
}

std::optional<QString> TaskAttachment::contentType() const
{
    if (type) {
        if (const KnownType *known = knownType(*type))
            return QString(known->identifier);
    }
    const QString extension = pathExtension(name);
    if (extension.isEmpty())
        return std::nullopt;
    const KnownType *byExtension = typeForExtension(extension);
    if (!byExtension || !conforms(byExtension->identifier, "public.data"_L1))
        return std::nullopt;
    return QString(byExtension->identifier);
}

bool TaskAttachment::satisfies(const std::optional<QStringList> &acceptedTypes) const
{
    if (isWebLink())
        return false;
    const QList<const KnownType *> accepted = knownAcceptedTypes(acceptedTypes);
    if (accepted.isEmpty())
        return true;
    const std::optional<QString> content = contentType();
    if (!content)
        return false;
    const KnownType *contentKnown = knownType(*content);
    for (const KnownType *type : accepted) {
        if (conforms(contentKnown->identifier, type->identifier))
            return true;
    }
    return false;
}

std::optional<QString> acceptedTypesText(const std::optional<QStringList> &acceptedTypes)
{
    QStringList names;
    for (const KnownType *type : knownAcceptedTypes(acceptedTypes))
        names.append(QString(type->description));
    if (names.isEmpty())
        return std::nullopt;
    if (names.size() == 1)
        return names.first();
    const QString last = names.takeLast();
    return names.join(u", "_s) + u" or "_s + last;
}

} // namespace vuvodozu
