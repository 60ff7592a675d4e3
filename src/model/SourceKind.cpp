#include "model/SourceKind.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace vuvodozu {

std::optional<SourceKind> sourceKindFromRaw(QStringView raw)
{
    for (const SourceKind kind : kSourceKinds) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString rawValue(SourceKind kind)
{
    switch (kind) {
    case SourceKind::place:
        return u"place"_s;
    case SourceKind::practical:
        return u"practical"_s;
    case SourceKind::account:
        return u"account"_s;
    case SourceKind::personal:
        return u"personal"_s;
    case SourceKind::fact:
        return u"fact"_s;
    case SourceKind::app:
        return u"app"_s;
    case SourceKind::link:
        return u"link"_s;
    case SourceKind::bank:
        return u"bank"_s;
    case SourceKind::document:
        return u"document"_s;
    }
    return {};
}

QString listKey(SourceKind kind)
{
    switch (kind) {
    case SourceKind::place:
        return u"places"_s;
    case SourceKind::practical:
        return u"practical"_s;
    case SourceKind::account:
    case SourceKind::personal:
    case SourceKind::bank:
        return u"accounts"_s;
    case SourceKind::fact:
        return u"facts"_s;
    case SourceKind::app:
        return u"apps"_s;
    case SourceKind::link:
        return u"webLinks"_s;
    case SourceKind::document:
        return u"documents"_s;
    }
    return {};
}

QString sourceTitle(SourceKind kind)
{
    switch (kind) {
    case SourceKind::place:
        return u"Place"_s;
    case SourceKind::practical:
        return u"Practical info"_s;
    case SourceKind::account:
        return u"Account or service"_s;
    case SourceKind::personal:
        return u"Personal detail"_s;
    case SourceKind::fact:
        return u"Other detail"_s;
    case SourceKind::app:
        return u"App"_s;
    case SourceKind::link:
        return u"Link"_s;
    case SourceKind::bank:
        return u"Bank account"_s;
    case SourceKind::document:
        return u"Document"_s;
    }
    return {};
}

QString sourceSymbol(SourceKind kind)
{
    switch (kind) {
    case SourceKind::place:
        return u"mappin.and.ellipse"_s;
    case SourceKind::practical:
        return u"info.circle"_s;
    case SourceKind::account:
        return u"key"_s;
    case SourceKind::personal:
        return u"person.text.rectangle"_s;
    case SourceKind::fact:
        return u"text.alignleft"_s;
    case SourceKind::app:
        return u"app"_s;
    case SourceKind::link:
        return u"link"_s;
    case SourceKind::bank:
        return u"building.columns"_s;
    case SourceKind::document:
        return u"doc.text"_s;
    }
    return {};
}

QString sourceIdPrefix(SourceKind kind)
{
    switch (kind) {
    case SourceKind::account:
    case SourceKind::personal:
        return u"acct"_s;
    case SourceKind::bank:
        return u"account"_s;
    case SourceKind::document:
        return u"doc"_s;
    case SourceKind::place:
    case SourceKind::practical:
    case SourceKind::fact:
    case SourceKind::app:
    case SourceKind::link:
        return rawValue(kind);
    }
    return {};
}

QStringList sourceContentKeys(SourceKind kind)
{
    switch (kind) {
    case SourceKind::place:
        return {u"label"_s, u"address"_s, u"note"_s};
    case SourceKind::practical:
        return {u"label"_s, u"where"_s, u"hours"_s, u"detail"_s, u"icon"_s};
    case SourceKind::account:
    case SourceKind::personal:
        return {u"service"_s, u"description"_s, u"fields"_s, u"portalUrl"_s, u"portalLabel"_s, u"note"_s};
    case SourceKind::fact:
        return {u"label"_s, u"value"_s, u"note"_s};
    case SourceKind::app:
        return {u"name"_s, u"url"_s, u"domain"_s, u"bundleId"_s, u"purpose"_s};
    case SourceKind::link:
        return {u"label"_s, u"url"_s, u"description"_s};
    case SourceKind::bank:
        return {u"purpose"_s, u"holder"_s, u"iban"_s, u"bic"_s, u"bank"_s, u"note"_s};
    case SourceKind::document:
        return {u"label"_s, u"requirement"_s, u"status"_s, u"dueAt"_s, u"note"_s};
    }
    return {};
}

bool isShelvedSource(SourceKind kind)
{
    switch (kind) {
    case SourceKind::practical:
    case SourceKind::account:
    case SourceKind::personal:
    case SourceKind::fact:
    case SourceKind::link:
        return true;
    case SourceKind::place:
    case SourceKind::app:
    case SourceKind::bank:
    case SourceKind::document:
        return false;
    }
    return false;
}

std::optional<qsizetype> sourceRecordIndex(const QJsonArray &list, QStringView record)
{
    if (record.startsWith(kLabelReference)) {
        const QJsonValue label(record.mid(kLabelReference.size()).toString());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonObject object = list.at(i).toObject();
            if (!object.contains(QLatin1StringView("id")) && object.value(QLatin1StringView("label")) == label)
                return i;
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).toObject().value(QLatin1StringView("label")) == label)
                return i;
        }
        return std::nullopt;
    }
    const QJsonValue id(record.toString());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value(QLatin1StringView("id")) == id)
            return i;
    }
    return std::nullopt;
}

} // namespace vuvodozu
