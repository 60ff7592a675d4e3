#include "store/ContactEdits.h"

#include "store/Store.h"
#include "store/StoreSteps.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
     "contacts": [{"id": "p1", "name": "Eva", "company": "Acme", "phone": "123",
                   "details": [{"id": "d1", "kind": "phone", "label": "home", "value": "555"}]}]},
    {"id": "mf-b", "name": "Work", "category": "work", "taskIds": []}]})";

class ContactEditsTest : public test::StoreFixture
{
protected:
    ContactEditsTest() : StoreFixture(kFolders) {}

    void TearDown() override { StoreSteps::setTypingInTextView(false); }

    QJsonArray contacts(int folder) const
    {
        return data().value(u"vuvodozu"_s).toArray().at(folder).toObject().value(u"contacts"_s).toArray();
    }
    QJsonObject eva() const { return contacts(0).first().toObject(); }
    qsizetype contactSteps() const
    {
        qsizetype count = 0;
        for (const QJsonValue &entry : audit())
            count += entry.toObject().value(u"action"_s) == QJsonValue(u"Edit Contact"_s);
        return count;
    }
};

TEST_F(ContactEditsTest, addingAContactWritesOneUndoableEntryAndAMissingFolderGetsNoId)
{
    struct Row
    {
        const char *name;
        int folder;
    };
    for (const Row &row : {Row{"toExistingList", 0}, Row{"toFolderWithoutList", 1}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const QString folderId = row.folder == 0 ? u"mf-a"_s : u"mf-b"_s;

        const auto id = addContact(store(), folderId, u" Jan "_s);
        ASSERT_TRUE(id.has_value()) << id.error().toStdString();
        EXPECT_TRUE(id->startsWith(u"contact-"_s));
        EXPECT_EQ(contacts(row.folder).last().toObject(), (QJsonObject{{u"id"_s, *id}, {u"name"_s, u" Jan "_s}}));
        ASSERT_EQ(audit().size(), 1);
        EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Added a contact"_s));

        EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }

    const QJsonObject before = records();
    EXPECT_EQ(addContact(store(), u"mf-x"_s, u"Jan"_s), std::unexpected(u"That folder is gone."_s));
    EXPECT_EQ(records(), before);
}

TEST_F(ContactEditsTest, settingAFieldTrimsItExceptTheName)
{
    struct Row
    {
        const char *name;
        QString key;
        std::optional<QString> value;
        QJsonValue stored; // Undefined: the key is gone
    };
    const Row rows[] = {
        {"companyTrimmed", u"company"_s, u"  Initech\n"_s, u"Initech"_s},
        {"companyBlankRemoved", u"company"_s, u"   "_s, QJsonValue::Undefined},
        {"companyNoValueRemoved", u"company"_s, std::nullopt, QJsonValue::Undefined},
        {"newKey", u"role"_s, u"Plumber"_s, u"Plumber"_s},
        {"nameAsTyped", u"name"_s, u" Eva K "_s, u" Eva K "_s},
        {"nameNoValueEmpty", u"name"_s, std::nullopt, u""_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        EXPECT_EQ(setContactField(store(), u"mf-a"_s, u"p1"_s, row.key, row.value), std::nullopt);
        EXPECT_EQ(eva().value(row.key), row.stored);

        ASSERT_EQ(contactSteps(), 1);
        EXPECT_EQ(audit().first().toObject().value(u"target"_s), test::parseJson(R"({"kind": "contact", "id": "p1"})"));
        EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(ContactEditsTest, replacingDetailsDropsBlankEntriesAndAnEmptyListGoes)
{
    struct Row
    {
        const char *name;
        QList<ContactDetail> details;
        QJsonValue stored;
    };
    const Row rows[] = {
        {"oneBlank",
         {{u"d7"_s, u"email"_s, u"work"_s, u" eva@acme.test "_s}, {u"d8"_s, u"phone"_s, u"home"_s, u" \n"_s}},
         test::parseJson(R"([{"id": "d7", "kind": "email", "label": "work", "value": " eva@acme.test "}])")},
        {"allBlank", {{u"d8"_s, u"phone"_s, u"home"_s, u""_s}}, QJsonValue::Undefined},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        EXPECT_EQ(setContactDetails(store(), u"mf-a"_s, u"p1"_s, row.details), std::nullopt);
        EXPECT_EQ(eva().value(u"details"_s), row.stored);
    }
}

TEST_F(ContactEditsTest, typingIntoOneFieldIsOneStepAndAnotherFieldStartsTheNext)
{
    StoreSteps::setTypingInTextView(true);
    for (const QString &phone : {u"6"_s, u"60"_s, u"601"_s})
        EXPECT_EQ(setContactField(store(), u"mf-a"_s, u"p1"_s, u"phone"_s, phone), std::nullopt);
    for (const QString &mail : {u"e"_s, u"ev"_s})
        EXPECT_EQ(setContactField(store(), u"mf-a"_s, u"p1"_s, u"email"_s, mail), std::nullopt);
    StoreSteps::commitAllPending();

    EXPECT_EQ(contactSteps(), 2);
    EXPECT_EQ(eva().value(u"phone"_s), QJsonValue(u"601"_s));
    EXPECT_EQ(eva().value(u"email"_s), QJsonValue(u"ev"_s));
}

TEST_F(ContactEditsTest, aContactThatIsGoneOrAViewOnlyFolderChangesNothing)
{
    const QJsonObject tree = store().raw();
    for (const auto &[folder, contact] : {std::pair{u"mf-a"_s, u"p9"_s}, {u"mf-b"_s, u"p1"_s}, {u"mf-x"_s, u"p1"_s}}) {
        SCOPED_TRACE(folder.toStdString() + "/" + contact.toStdString());
        EXPECT_EQ(editContact(store(), folder, contact, [](QJsonObject &raw) { raw.insert(u"name"_s, u"X"_s); }),
                  std::nullopt);
        EXPECT_EQ(store().raw(), tree);
    }

    store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    EXPECT_EQ(addContact(store(), u"mf-a"_s, u"Jan"_s), std::unexpected(Store::kViewOnlyRefusal));
    EXPECT_EQ(editContact(store(), u"mf-a"_s, u"p1"_s, [](QJsonObject &) {}), Store::kViewOnlyRefusal);
    EXPECT_EQ(setContactField(store(), u"mf-a"_s, u"p1"_s, u"company"_s, u"X"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(setContactDetails(store(), u"mf-a"_s, u"p1"_s, {}), Store::kViewOnlyRefusal);
    EXPECT_EQ(store().raw(), tree);
}

} // namespace
} // namespace vuvodozu
