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
