#pragma once

// The sections of a folder's content records (places, practical items,
// accounts, personal details, facts, apps, web links, bank accounts and
// documents), and the folder list each kind is kept in.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vuvodozu {

enum class SourceKind { place, practical, account, personal, fact, app, link, bank, document };

inline constexpr std::array<SourceKind, 9> kSourceKinds = {
    SourceKind::place, SourceKind::practical, SourceKind::account, SourceKind::personal, SourceKind::fact,
    SourceKind::app,   SourceKind::link,      SourceKind::bank,    SourceKind::document};

// Exact match of the stored text; none for any other text.
std::optional<SourceKind> sourceKindFromRaw(QStringView raw);
// "place", "practical", "account", "personal", "fact", "app", "link", "bank", "document".
QString rawValue(SourceKind kind);
// The folder list that holds records of the kind. Accounts, personal details
// and bank accounts share "accounts".
QString listKey(SourceKind kind);

} // namespace vuvodozu
