#pragma once

// Adding and editing the people a folder keeps under its "contacts". Adding
// writes a change-log entry; field and entry edits are recorded as undo
// steps, so typing into one field of a contact is one step.
//
// Every write asks the store's edit gate for the folder first; a refusal
// comes back as the sentence and writes nothing. A folder, contact list or
// contact that is gone makes an edit change nothing.

#include "store/Contact.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// Gives the new contact's id only when it was written; otherwise the
// sentence ("That folder is gone.", or the edit gate's).
[[nodiscard]] std::expected<QString, QString> addContact(Store &store, const QString &marfoldId, const QString &name);

// Changes the contact's raw object in place; no change-log entry, no time
// stamp. Nothing when done or nothing to change; else the gate's refusal.
using ContactChange = std::function<void(QJsonObject &contact)>;
[[nodiscard]] std::optional<QString> editContact(Store &store, const QString &marfoldId, const QString &contactId,
                                                 const ContactChange &change);

// "name" is stored exactly as given (empty when no value) and never removed;
// any other key is trimmed and removed when blank or not given.
[[nodiscard]] std::optional<QString> setContactField(Store &store, const QString &marfoldId,
                                                     const QString &contactId, const QString &key,
                                                     const std::optional<QString> &value);
// Entries with a blank value are dropped; none left removes "details".
[[nodiscard]] std::optional<QString> setContactDetails(Store &store, const QString &marfoldId,
                                                       const QString &contactId, const QList<ContactDetail> &details);

} // namespace vuvodozu
