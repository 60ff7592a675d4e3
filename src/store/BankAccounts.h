#pragma once

// The user's bank accounts: sources that belong to no folder, kept in the
// data object's own "accounts" list, which payments point at by id.

#include "model/SourceDraft.h"
#include "store/SourceReferences.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <utility>

namespace vuvodozu {

class Store;

// The "accounts" list of the data object; empty when absent or malformed.
QJsonArray bankAccountRecords(const QJsonObject &data);
// What summaries call the account: its purpose, else its bank, else its id.
QString bankAccountName(const QJsonObject &account);

// Adds the account the draft describes; the ref and the change-log entry,
// or the draft's problem.
[[nodiscard]] std::expected<std::pair<SourceRef, QString>, QString> addBankAccount(Store &store, const SourceDraft &draft);
// Saves the draft over the account; the entry, or a refusal.
[[nodiscard]] std::expected<QString, QString> editBankAccount(Store &store, const SourceRef &ref, const SourceDraft &draft);
// Deletes the account. While payments still pay from it the answer names
// them, unless `force`: then every payment is unlinked first, and the
// unlinks and the deletion undo as one step. The deletion's entry, or a refusal.
[[nodiscard]] std::expected<QString, QString> deleteBankAccount(Store &store, const SourceRef &ref, bool force);

} // namespace vuvodozu
