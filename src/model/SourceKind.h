#pragma once

// The sections of a folder's content records (places, practical items,
// accounts, personal details, facts, apps, web links, bank accounts and
// documents), and the folder list each kind is kept in.

#include <QJsonArray>
#include <QString>
#include <QStringList>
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
// and bank accounts share "accounts" (bank accounts in the data object's own
// list, never in a folder).
QString listKey(SourceKind kind);
// What the kind is called on screen, e.g. "Practical info".
QString sourceTitle(SourceKind kind);
// The name of the kind's symbol in the symbol catalogue.
QString sourceSymbol(SourceKind kind);
// The prefix of new record ids: "acct" for accounts and personal details,
// "account" for bank accounts, "doc" for documents, else the raw value.
QString sourceIdPrefix(SourceKind kind);
// The stored keys that carry the kind's content.
QStringList sourceContentKeys(SourceKind kind);
// Kinds whose new records carry a "shelf" with the kind's raw value; it is
// what tells an account record from a personal one.
bool isShelvedSource(SourceKind kind);

// How a reference names one record of a folder list: its "id", or, for a
// record stored without one, "label:" and its label.
inline constexpr QStringView kLabelReference = u"label:";
// The index of the record a reference names: the first object with that
// "id"; for a "label:" reference the first object without an "id" with that
// label, else the first with that label. None when nothing matches.
std::optional<qsizetype> sourceRecordIndex(const QJsonArray &list, QStringView record);

} // namespace vuvodozu
