#include "model/SourceDraft.h"

#include "model/Iban.h"
#include "store/RecordReferences.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using Member = QString SourceDraft::*;
struct MemberKey
{
    Member member;
    QString key;
};

// The stored key of each text member the kind uses.
QList<MemberKey> memberKeys(SourceKind kind)
{
    switch (kind) {
    case SourceKind::place:
        return {{&SourceDraft::label, u"label"_s}, {&SourceDraft::note, u"note"_s}, {&SourceDraft::address, u"address"_s}};
    case SourceKind::practical:
        return {{&SourceDraft::label, u"label"_s},
                {&SourceDraft::note, u"detail"_s},
                {&SourceDraft::address, u"where"_s},
                {&SourceDraft::hours, u"hours"_s},
                {&SourceDraft::icon, u"icon"_s}};
    case SourceKind::account:
    case SourceKind::personal:
        return {{&SourceDraft::label, u"service"_s},
                {&SourceDraft::note, u"note"_s},
                {&SourceDraft::subtitle, u"description"_s},
                {&SourceDraft::url, u"portalUrl"_s},
                {&SourceDraft::urlLabel, u"portalLabel"_s}};
    case SourceKind::fact:
        return {{&SourceDraft::label, u"label"_s}, {&SourceDraft::note, u"note"_s}, {&SourceDraft::value, u"value"_s}};
    case SourceKind::app:
        return {{&SourceDraft::label, u"name"_s},
                {&SourceDraft::note, u"purpose"_s},
                {&SourceDraft::url, u"url"_s},
                {&SourceDraft::domain, u"domain"_s},
                {&SourceDraft::bundleId, u"bundleId"_s}};
    case SourceKind::link:
        return {{&SourceDraft::label, u"label"_s}, {&SourceDraft::note, u"description"_s}, {&SourceDraft::url, u"url"_s}};
    case SourceKind::bank:
        return {{&SourceDraft::label, u"purpose"_s},
                {&SourceDraft::note, u"note"_s},
                {&SourceDraft::holder, u"holder"_s},
                {&SourceDraft::iban, u"iban"_s},
                {&SourceDraft::bic, u"bic"_s},
                {&SourceDraft::bank, u"bank"_s}};
    case SourceKind::document:
        return {{&SourceDraft::label, u"label"_s},
                {&SourceDraft::note, u"note"_s},
                {&SourceDraft::requirement, u"requirement"_s},
                {&SourceDraft::status, u"status"_s},
                {&SourceDraft::dueAt, u"dueAt"_s}};
    }
    return {};
}

bool isAccountKind(SourceKind kind)
{
    return kind == SourceKind::account || kind == SourceKind::personal;
}

// Tabs and space separators only: line breaks stay.
bool isBlankInLine(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOfSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankInLine(text[begin]))
        ++begin;
    while (end > begin && isBlankInLine(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    }
    return result.toCaseFolded();
}

bool labelMatches(const SourceField &row, std::initializer_list<QStringView> words)
{
    const QString label = folded(row.label);
    for (const QStringView word : words) {
        if (label.contains(word))
            return true;
    }
    return false;
}

constexpr std::initializer_list<QStringView> kAddressWords = {u"address", u"adres", u"anschrift",
                                                              u"where",   u"kde",   u"location"};
constexpr std::initializer_list<QStringView> kHoursWords = {u"hours", u"open", u"hodin", u"zeit"};
constexpr std::initializer_list<QStringView> kIbanWords = {u"iban"};
constexpr std::initializer_list<QStringView> kBicWords = {u"bic", u"swift"};
constexpr std::initializer_list<QStringView> kHolderWords = {u"holder", u"owner",     u"inhaber", u"majitel",
                                                             u"empf",   u"recipient", u"name"};

const QStringList kDocumentStatuses = {u"missing"_s, u"have"_s, u"submitted"_s, u"not_needed"_s};

std::function<bool(const SourceField &)> labelled(QString label)
{
    return [label = std::move(label)](const SourceField &row) { return row.label == label; };
}

std::function<bool(const SourceField &)> matching(std::initializer_list<QStringView> words)
{
    return [words](const SourceField &row) { return labelMatches(row, words); };
}

bool webRow(const SourceField &row)
{
    return isWebAddress(row.value);
}

// Host of an address, lower-cased and without "www."; none when it does not parse.
std::optional<QString> domainOf(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString host = parsed.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return std::nullopt;
    return host.toLower().remove(u"www."_s);
}

} // namespace

size_t qHash(const SourceField &field, size_t seed)
{
    return qHashMulti(seed, field.label, field.value);
}

size_t qHash(const SourceDraft &draft, size_t seed)
{
    size_t fieldsHash = 0;
    for (const SourceField &field : draft.fields)
        fieldsHash = qHash(field, fieldsHash);
    return qHashMulti(seed, draft.label, draft.note, draft.subtitle, draft.address, draft.hours, draft.icon, draft.url,
                      draft.urlLabel, fieldsHash, draft.value, draft.holder, draft.iban, draft.bic, draft.bank,
                      draft.requirement, draft.status, draft.dueAt, draft.domain, draft.bundleId);
}

bool isWebAddress(const QString &text)
{
    const QString address = text.trimmed().toLower();
    return address.startsWith(u"http://"_s) || address.startsWith(u"https://"_s);
}

bool looksLikePostalAddress(const QString &text)
{
    static const QRegularExpression postcode(u"^(?:\\d{5}|\\d{4}|\\d{3}\\s\\d{2})\\s+\\p{L}"_s,
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression street(u"\\p{L}{3,}\\.?\\s+\\d{1,4}[a-zA-Z]?(?:/\\d{1,4})?(?:\\s|$|\\()"_s,
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList parts = text.split(u',');
    for (QString &part : parts)
        part = trimmedOfSpaces(part);
    if (parts.size() < 2)
        return false;
    bool hasPostcode = false;
    for (qsizetype i = 1; i < parts.size() && !hasPostcode; ++i)
        hasPostcode = postcode.match(parts[i]).hasMatch();
    if (!hasPostcode)
        return false;
    for (const QString &part : std::as_const(parts)) {
        if (street.match(part).hasMatch())
            return true;
    }
    return false;
}

SourceDraft SourceDraft::fromRecord(const QJsonObject &record, SourceKind kind)
{
    SourceDraft draft;
    for (const MemberKey &entry : memberKeys(kind))
        draft.*entry.member = record.value(entry.key).toString();
    if (kind == SourceKind::document && !record.value(u"status"_s).isString())
        draft.status = u"missing"_s;
    if (isAccountKind(kind)) {
        if (const auto stored = RecordReferences::listOfObjects(record.value(u"fields"_s))) {
            for (const QJsonValue &value : *stored) {
                const QJsonObject object = value.toObject();
                draft.fields.append(SourceField{QUuid::createUuid(), object.value(u"label"_s).toString(),
                                                object.value(u"value"_s).toString()});
            }
        }
    }
    return draft;
}

void SourceDraft::setOptionalText(QJsonObject &record, const QString &key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        record.remove(key);
    else
        record.insert(key, trimmed);
}

std::optional<QJsonObject> SourceDraft::storedField(const SourceField &field, const QJsonArray &oldFields,
                                                    QSet<qsizetype> &usedIndexes)
{
    const QString label = field.label.trimmed();
    const QString value = field.value.trimmed();
    if (label.isEmpty() && value.isEmpty())
        return std::nullopt;
    QJsonObject stored;
    for (qsizetype i = 0; i < oldFields.size(); ++i) {
        if (usedIndexes.contains(i))
            continue;
        const QJsonValue oldLabel = oldFields.at(i).toObject().value(u"label"_s);
        if (oldLabel.isString() && oldLabel.toString() == label) {
            usedIndexes.insert(i);
            stored = oldFields.at(i).toObject();
            break;
        }
    }
    stored.insert(u"label"_s, label);
    stored.insert(u"value"_s, value);
    return stored;
}

void SourceDraft::writeRecord(SourceKind kind, QJsonObject &record) const
{
    const auto always = [&record](const QString &key, const QString &text) { record.insert(key, text.trimmed()); };
    switch (kind) {
    case SourceKind::place:
        always(u"label"_s, label);
        always(u"address"_s, address);
        setOptionalText(record, u"note"_s, note);
        return;
    case SourceKind::practical:
        always(u"label"_s, label);
        setOptionalText(record, u"where"_s, address);
        setOptionalText(record, u"hours"_s, hours);
        setOptionalText(record, u"detail"_s, note);
        setOptionalText(record, u"icon"_s, icon);
        return;
    case SourceKind::account:
    case SourceKind::personal: {
        always(u"service"_s, label);
        setOptionalText(record, u"description"_s, subtitle);
        setOptionalText(record, u"note"_s, note);
        setOptionalText(record, u"portalUrl"_s, url);
        setOptionalText(record, u"portalLabel"_s, urlLabel);
        const QJsonArray oldFields = RecordReferences::listOfObjects(record.value(u"fields"_s)).value_or(QJsonArray());
        QSet<qsizetype> used;
        QJsonArray newFields;
        for (const SourceField &field : fields) {
            if (const auto object = storedField(field, oldFields, used))
                newFields.append(*object);
        }
        record.insert(u"fields"_s, newFields);
        return;
    }
    case SourceKind::fact:
        always(u"label"_s, label);
        always(u"value"_s, value);
        setOptionalText(record, u"note"_s, note);
        return;
    case SourceKind::app:
        always(u"name"_s, label);
        setOptionalText(record, u"url"_s, url);
        setOptionalText(record, u"domain"_s, domain);
        setOptionalText(record, u"bundleId"_s, bundleId);
        setOptionalText(record, u"purpose"_s, note);
        return;
    case SourceKind::link:
        always(u"label"_s, label);
        always(u"url"_s, url);
        setOptionalText(record, u"description"_s, note);
        return;
    case SourceKind::bank: {
        always(u"purpose"_s, label);
        always(u"holder"_s, holder);
        record.insert(u"iban"_s, IBAN::normalised(iban));
        QString compactBic = bic.toUpper();
        compactBic.removeIf([](QChar c) { return c.isSpace(); });
        setOptionalText(record, u"bic"_s, compactBic);
        setOptionalText(record, u"bank"_s, bank);
        setOptionalText(record, u"note"_s, note);
        return;
    }
    case SourceKind::document:
        always(u"label"_s, label);
        record.insert(u"status"_s, kDocumentStatuses.contains(status) ? status : u"missing"_s);
        setOptionalText(record, u"requirement"_s, requirement);
        setOptionalText(record, u"dueAt"_s, dueAt);
        setOptionalText(record, u"note"_s, note);
        return;
    }
}

std::optional<QString> SourceDraft::problem(SourceKind kind) const
{
    if (label.trimmed().isEmpty())
        return kind == SourceKind::bank ? u"Say what this account is for."_s : u"Give it a name."_s;
    if (kind == SourceKind::app && !url.isEmpty() && !isWebAddress(url))
        return u"The app's address must start with https://."_s;
    if (kind == SourceKind::link && !isWebAddress(url))
        return u"A link needs a web address that starts with https://."_s;
    if (kind == SourceKind::bank)
        return IBAN::problem(iban);
    return std::nullopt;
}

void SourceDraft::addRow(QList<SourceField> &rows, const QString &label, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        rows.append(SourceField{QUuid::createUuid(), label, trimmed});
}

QList<SourceField> SourceDraft::rows() const
{
    QList<SourceField> result;
    addRow(result, u"Address"_s, address);
    addRow(result, u"Hours"_s, hours);
    addRow(result, u"Value"_s, value);
    for (const SourceField &field : fields) {
        if (!trimmedOfSpaces(field.value).isEmpty())
            result.append(field);
    }
    addRow(result, urlLabel.isEmpty() ? u"Link"_s : urlLabel, url);
    addRow(result, u"Holder"_s, holder);
    addRow(result, u"IBAN"_s, iban);
    addRow(result, u"BIC"_s, bic);
    addRow(result, u"Bank"_s, bank);
    addRow(result, u"Requirement"_s, requirement);
    addRow(result, u"Due"_s, dueAt);
    addRow(result, u"Domain"_s, domain);
    addRow(result, u"App ID"_s, bundleId);
    return result;
}

std::optional<QString> SourceDraft::takeRow(QList<SourceField> &rows, const std::function<bool(const SourceField &)> &test)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (test(rows[i]))
            return rows.takeAt(i).value;
    }
    return std::nullopt;
}

SourceDraft SourceDraft::converted(SourceKind target) const
{
    QList<SourceField> pool = rows();
    const auto take = [&pool](const std::function<bool(const SourceField &)> &test) {
        return takeRow(pool, test);
    };
    SourceDraft result;
    result.label = label;
    result.status = status;
    switch (target) {
    case SourceKind::place:
        result.address = take(matching(kAddressWords))
                             .or_else([&] { return take([](const SourceField &row) {
                                 return looksLikePostalAddress(row.value);
                             }); })
                             .value_or(QString());
        break;
    case SourceKind::practical:
        result.address = take(matching(kAddressWords)).value_or(QString());
        result.hours = take(matching(kHoursWords)).value_or(QString());
        result.icon = icon;
        break;
    case SourceKind::fact:
        result.value = take(labelled(u"Value"_s))
                           .or_else([&] { return take(matching(kAddressWords)); })
                           .or_else([&] { return take([](const SourceField &) { return true; }); })
                           .value_or(QString());
        break;
    case SourceKind::app: {
        const std::optional<QString> takenUrl = take(webRow);
        result.url = takenUrl.value_or(QString());
        result.domain = take(labelled(u"Domain"_s))
                            .or_else([&]() -> std::optional<QString> {
                                return takenUrl ? domainOf(*takenUrl) : std::nullopt;
                            })
                            .value_or(QString());
        result.bundleId = take(labelled(u"App ID"_s)).value_or(QString());
        break;
    }
    case SourceKind::link:
        result.url = take(webRow).value_or(QString());
        break;
    case SourceKind::bank:
        result.iban = take([](const SourceField &row) { return !IBAN::problem(row.value); })
                          .or_else([&] { return take(matching(kIbanWords)); })
                          .value_or(QString());
        result.bic = take(matching(kBicWords)).value_or(QString());
        result.holder = take(matching(kHolderWords)).value_or(QString());
        result.bank = take(labelled(u"Bank"_s)).value_or(QString());
        break;
    case SourceKind::document:
        result.requirement = take(labelled(u"Requirement"_s)).value_or(QString());
        result.dueAt = take(labelled(u"Due"_s)).value_or(QString());
        break;
    case SourceKind::account:
    case SourceKind::personal: {
        result.subtitle = subtitle;
        const std::optional<QString> takenUrl = take(webRow);
        result.url = takenUrl.value_or(QString());
        result.urlLabel = takenUrl ? urlLabel : QString();
        break;
    }
    }
    if (isAccountKind(target)) {
        result.fields = pool;
        result.note = trimmedOfSpaces(note);
        return result;
    }
    QStringList lines;
    if (const QString line = trimmedOfSpaces(subtitle); !line.isEmpty())
        lines.append(line);
    if (const QString line = trimmedOfSpaces(note); !line.isEmpty())
        lines.append(line);
    for (const SourceField &row : std::as_const(pool))
        lines.append(row.label + u": "_s + row.value);
    result.note = lines.join(u'\n');
    return result;
}

} // namespace vuvodozu
