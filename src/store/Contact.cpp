#include "store/Contact.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

QString withoutWhitespace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

// Only spaces and tabs: a line break inside an address is left for the
// address parser to refuse.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

// A value that already names a web scheme is opened as written; a host such
// as "httpbin.org" still needs one.
bool hasWebScheme(const QString &value)
{
    return value.startsWith("http://"_L1, Qt::CaseInsensitive)
           || value.startsWith("https://"_L1, Qt::CaseInsensitive);
}

const QString kMapsSearch = u"https://maps.google.com/?q="_s;

} // namespace

ContactDetail ContactDetail::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    ContactDetail out;
    out.id = r.required<QString>("id"_L1);
    out.kind = r.required<QString>("kind"_L1);
    out.label = r.required<QString>("label"_L1);
    out.value = r.required<QString>("value"_L1);
    return out;
}

QJsonObject ContactDetail::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("kind"_L1, kind);
    w.put("label"_L1, label);
    w.put("value"_L1, value);
    return w.take();
}

QString ContactDetail::symbolName(QStringView kind)
{
    for (const ContactDetailKind &row : contactDetailKinds()) {
        if (row.kind == kind)
            return row.symbol;
    }
    return u"tag"_s;
}

std::optional<QUrl> ContactDetail::actionURL() const
{
    QString text;
    if (kind == "phone"_L1)
        text = "tel:"_L1 + withoutWhitespace(value);
    else if (kind == "email"_L1)
        text = "mailto:"_L1 + trimmedOfSpacesAndTabs(value);
    else if (kind == "url"_L1)
        text = hasWebScheme(value) ? value : "https://"_L1 + value;
    else if (kind == "address"_L1)
        // Encode everything but the unreserved characters, so "&", "=" and
        // "+" in an address stay part of the search.
        text = kMapsSearch + QString::fromLatin1(QUrl::toPercentEncoding(value));
    else
        return std::nullopt;

    // Strict parsing refuses what a browser could not open, such as a space.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

const QList<ContactDetailKind> &contactDetailKinds()
{
    static const QList<ContactDetailKind> kinds = {
        {u"phone"_s, u"Add Phone"_s, u"phone"_s, u"mobile"_s},
        {u"email"_s, u"Add Email"_s, u"envelope"_s, u"home"_s},
        {u"url"_s, u"Add Website"_s, u"safari"_s, u"homepage"_s},
        {u"address"_s, u"Add Address"_s, u"mappin.and.ellipse"_s, u"home"_s},
        {u"date"_s, u"Add Date"_s, u"calendar"_s, u"birthday"_s},
        {u"bank"_s, u"Add Bank Account"_s, u"building.columns"_s, u"IBAN"_s},
        {u"related"_s, u"Add Related Name"_s, u"person.2"_s, u"partner"_s},
        {u"social"_s, u"Add Social Profile"_s, u"at"_s, u"Instagram"_s},
        {u"im"_s, u"Add Instant Message"_s, u"message"_s, u"WhatsApp"_s},
        {u"other"_s, u"Add Field"_s, u"tag"_s, u"note"_s},
    };
    return kinds;
}

Contact Contact::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Contact out;
    out.id = r.required<QString>("id"_L1);
    out.name = r.required<QString>("name"_L1);
    out.firstName = r.strict<QString>("firstName"_L1);
    out.lastName = r.strict<QString>("lastName"_L1);
    out.company = r.strict<QString>("company"_L1);
    out.jobTitle = r.strict<QString>("jobTitle"_L1);
    out.role = r.strict<QString>("role"_L1);
    out.email = r.strict<QString>("email"_L1);
    out.phone = r.strict<QString>("phone"_L1);
    out.web = r.strict<QString>("web"_L1);
    out.note = r.strict<QString>("note"_L1);
    out.avatar = r.strict<QString>("avatar"_L1);
    out.details = r.strict<QList<ContactDetail>>("details"_L1);
    out.facts = r.strict<QList<PersonFact>>("facts"_L1);
    out.sameAs = r.strict<QStringList>("sameAs"_L1);
    out.notSameAs = r.strict<QStringList>("notSameAs"_L1);
    return out;
}

QJsonObject Contact::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("firstName"_L1, firstName);
    w.put("lastName"_L1, lastName);
    w.put("company"_L1, company);
    w.put("jobTitle"_L1, jobTitle);
    w.put("role"_L1, role);
    w.put("email"_L1, email);
    w.put("phone"_L1, phone);
    w.put("web"_L1, web);
    w.put("note"_L1, note);
    w.put("avatar"_L1, avatar);
    w.put("details"_L1, details);
    w.put("facts"_L1, facts);
    w.put("sameAs"_L1, sameAs);
    w.put("notSameAs"_L1, notSameAs);
    return w.take();
}

QList<ContactDetail> Contact::detailsOfKind(QStringView kind) const
{
    QList<ContactDetail> out;
    const std::optional<QString> *primary = nullptr;
    if (kind == u"phone")
        primary = &phone;
    else if (kind == u"email")
        primary = &email;
    else if (kind == u"url")
        primary = &web;

    if (primary && *primary && !(*primary)->isEmpty()) {
        const QString kindText = kind.toString();
        out.append({u"primary-"_s + kindText, kindText, kind == u"url" ? u"website"_s : u"main"_s, **primary});
    }
    if (details) {
        for (const ContactDetail &detail : *details) {
            if (detail.kind == kind)
                out.append(detail);
        }
    }
    return out;
}

} // namespace vuvodozu
