#include "store/ContactEdits.h"

#include "store/FolderLists.h"

#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/WorkspaceEdits.h"

#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kContacts = u"contacts"_s;
const QString kFolderGone = u"That folder is gone."_s;

std::optional<QString> recordContactEdit(Store &store, const QString &marfoldId, const QString &contactId,
                                         const QString &key, const ContactChange &change)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;
    std::optional<QString> refusal;
    StoreSteps::record(store, {u"Edit Contact"_s, std::nullopt, EntryTarget{u"contact"_s, contactId}, key},
                       [&] { refusal = editContact(store, marfoldId, contactId, change); });
    return refusal;
}

} // namespace

std::expected<QString, QString> addContact(Store &store, const QString &marfoldId, const QString &name)
{
    const QString id = store.newID(u"contact");
    const auto entry = FolderLists::editMarfoldRecords(
        store, {marfoldId, {kContacts}, u"Added a contact"_s, std::nullopt, EntryTarget{u"marfold"_s, marfoldId},
                [id, name](QJsonObject &folder) -> std::optional<QString> {
                    QJsonArray contacts = folder.value(kContacts).toArray();
                    contacts.append(QJsonObject{{u"id"_s, id}, {u"name"_s, name}});
                    folder.insert(kContacts, contacts);
                    return std::nullopt;
                },
                false});
    if (!entry)
        return std::unexpected(entry.error());
    return id;
}

std::optional<QString> editContact(Store &store, const QString &marfoldId, const QString &contactId,
                                   const ContactChange &change)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;
    store.change([marfoldId, contactId, change](QJsonObject &tree) {
        auto found = RawFolder::find(tree, marfoldId);
        if (!found)
            return;
        const QJsonValue list = found->folder.value(kContacts);
        if (!list.isArray())
            return;
        QJsonArray contacts = list.toArray();
        const qsizetype index = RecordReferences::indexOfId(contacts, contactId);
        if (index < 0)
            return;
        QJsonObject contact = contacts.at(index).toObject();
        change(contact);
        contacts.replace(index, contact);
        found->folder.insert(kContacts, contacts);
        found->put();
        tree.insert(u"data"_s, found->data);
    });
    return std::nullopt;
}

std::optional<QString> setContactField(Store &store, const QString &marfoldId, const QString &contactId,
                                       const QString &key, const std::optional<QString> &value)
{
    return recordContactEdit(store, marfoldId, contactId, u"contact:"_s + contactId + u':' + key,
                             [key, value](QJsonObject &contact) {
                                 // A name is kept as typed, blanks included, so typing is never fought.
                                 if (key == u"name") {
                                     contact.insert(key, value.value_or(QString()));
                                     return;
                                 }
                                 const QString trimmed = value.value_or(QString()).trimmed();
                                 if (trimmed.isEmpty())
                                     contact.remove(key);
                                 else
                                     contact.insert(key, trimmed);
                             });
}

std::optional<QString> setContactDetails(Store &store, const QString &marfoldId, const QString &contactId,
                                         const QList<ContactDetail> &details)
{
    return recordContactEdit(store, marfoldId, contactId, u"contact:"_s + contactId + u":details"_s,
                             [details](QJsonObject &contact) {
                                 QJsonArray kept;
                                 for (const ContactDetail &detail : details) {
                                     if (!detail.value.trimmed().isEmpty())
                                         kept.append(QJsonObject{{u"id"_s, detail.id},
                                                                 {u"kind"_s, detail.kind},
                                                                 {u"label"_s, detail.label},
                                                                 {u"value"_s, detail.value}});
                                 }
                                 if (kept.isEmpty())
                                     contact.remove(u"details"_s);
                                 else
                                     contact.insert(u"details"_s, kept);
                             });
}

} // namespace vuvodozu
