#include "model/SourceKind.h"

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

} // namespace vuvodozu
