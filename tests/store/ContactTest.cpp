#include "store/Contact.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {

static void PrintTo(const ContactDetailKind &row, std::ostream *os)
{
    PrintTo(QStringList{row.kind, row.addTitle, row.symbol, row.defaultLabel}, os);
}

namespace {

using namespace Qt::StringLiterals;

ContactDetail detail(const QString &id, const QString &kind, const QString &label, const QString &value)
{
    ContactDetail out;
    out.id = id;
    out.kind = kind;
    out.label = label;
    out.value = value;
    return out;
}

// A contact with a primary phone, e-mail and web address and stored entries
// of several kinds, so each listing shows what the others leave out.
class ContactDetails : public ::testing::Test
{
protected:
    Contact contact = Contact::fromJson(test::parseJson(R"({
        "id": "c1", "name": "Jana Nováková",
        "phone": "+420 602 111 222", "email": "jana@example.cz", "web": "",
        "details": [
            {"id": "d1", "kind": "phone", "label": "work", "value": "+420 222 333 444"},
            {"id": "d2", "kind": "url", "label": "blog", "value": "jana.example.cz"},
            {"id": "d3", "kind": "phone", "label": "home", "value": "+420 555 666 777"},
            {"id": "d4", "kind": "Phone", "label": "odd", "value": "1"},
            {"id": "d5", "kind": "address", "label": "home", "value": "Dlouhá 1, Praha"}
        ]})"));
};

TEST_F(ContactDetails, primaryPhoneComesFirstThenStoredEntriesInOrder)
{
    const QList<ContactDetail> phones = contact.detailsOfKind(u"phone");
    const QList<ContactDetail> expected = {
        detail(u"primary-phone"_s, u"phone"_s, u"main"_s, u"+420 602 111 222"_s),
        detail(u"d1"_s, u"phone"_s, u"work"_s, u"+420 222 333 444"_s),
        detail(u"d3"_s, u"phone"_s, u"home"_s, u"+420 555 666 777"_s),
    };
    EXPECT_EQ(phones, expected);
}

TEST_F(ContactDetails, primaryEmailIsLabelledMain)
{
    const QList<ContactDetail> expected = {detail(u"primary-email"_s, u"email"_s, u"main"_s, u"jana@example.cz"_s)};
    EXPECT_EQ(contact.detailsOfKind(u"email"), expected);
}

TEST_F(ContactDetails, emptyPrimaryWebAddressIsLeftOut)
{
    const QList<ContactDetail> expected = {detail(u"d2"_s, u"url"_s, u"blog"_s, u"jana.example.cz"_s)};
    EXPECT_EQ(contact.detailsOfKind(u"url"), expected);
}

TEST_F(ContactDetails, primaryWebAddressIsLabelledWebsite)
{
    contact.web = u"https://jana.example.cz"_s;
    const QList<ContactDetail> urls = contact.detailsOfKind(u"url");
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls.first(), detail(u"primary-url"_s, u"url"_s, u"website"_s, u"https://jana.example.cz"_s));
}

TEST_F(ContactDetails, otherKindsHaveNoPrimaryEntry)
{
    const QList<ContactDetail> expected = {detail(u"d5"_s, u"address"_s, u"home"_s, u"Dlouhá 1, Praha"_s)};
    EXPECT_EQ(contact.detailsOfKind(u"address"), expected);
    EXPECT_EQ(contact.detailsOfKind(u"date"), QList<ContactDetail>());
}

TEST(ContactDetailsWithoutList, onlyThePrimaryEntry)
{
    Contact contact;
    contact.id = u"c1"_s;
    contact.name = u"Jan"_s;
    contact.phone = u"777"_s;
    const QList<ContactDetail> expected = {detail(u"primary-phone"_s, u"phone"_s, u"main"_s, u"777"_s)};
    EXPECT_EQ(contact.detailsOfKind(u"phone"), expected);
    EXPECT_EQ(contact.detailsOfKind(u"email"), QList<ContactDetail>());
}

struct ActionCase
{
    const char *name;
    const char *kind;
    const char *value;
    const char *opens; // nullptr: nothing to open
};

class ContactDetailAction : public ::testing::TestWithParam<ActionCase>
{};

TEST_P(ContactDetailAction, opensTheAddressOfItsKind)
{
    const ActionCase &c = GetParam();
    const std::optional<QUrl> url =
        detail(u"d1"_s, QString::fromUtf8(c.kind), u"label"_s, QString::fromUtf8(c.value)).actionURL();
    if (!c.opens) {
        EXPECT_EQ(url, std::nullopt);
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.opens));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ContactDetailAction,
    ::testing::Values(
        ActionCase{"phoneDropsEveryWhitespace", "phone", " +420 602\t111\u00a0222 ", "tel:+420602111222"},
        ActionCase{"emailIsTrimmed", "email", " \tjana@example.cz\t ", "mailto:jana@example.cz"},
        ActionCase{"emailWithInnerSpaceOpensNothing", "email", "jana @example.cz", nullptr},
        ActionCase{"urlWithoutSchemeGetsHttps", "url", "example.cz/kontakt", "https://example.cz/kontakt"},
        ActionCase{"httpUrlUnchanged", "url", "http://example.cz", "http://example.cz"},
        ActionCase{"httpsUrlUnchanged", "url", "https://example.cz/a?b=1", "https://example.cz/a?b=1"},
        ActionCase{"hostStartingWithHttpGetsHttps", "url", "httpbin.org/get", "https://httpbin.org/get"},
        ActionCase{"urlWithSpaceOpensNothing", "url", "example .cz", nullptr},
        ActionCase{"addressSearchesTheMap", "address", "Dlouhá 1 & 2, Praha",
                   "https://maps.google.com/?q=Dlouh%C3%A1%201%20%26%202%2C%20Praha"},
        ActionCase{"addressKeepsPlusSign", "address", "Street 1+2", "https://maps.google.com/?q=Street%201%2B2"},
        ActionCase{"dateOpensNothing", "date", "1990-04-01", nullptr},
        ActionCase{"unknownKindOpensNothing", "fax", "+420 111", nullptr},
        ActionCase{"kindIsCaseSensitive", "Phone", "+420 111", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ContactDetailKinds, tableListsTheTenKindsInScreenOrder)
{
    QStringList kinds;
    for (const ContactDetailKind &row : contactDetailKinds())
        kinds.append(row.kind);
    EXPECT_EQ(kinds, QStringList({u"phone"_s, u"email"_s, u"url"_s, u"address"_s, u"date"_s, u"bank"_s,
                                  u"related"_s, u"social"_s, u"im"_s, u"other"_s}));
    const ContactDetailKind bank{u"bank"_s, u"Add Bank Account"_s, u"building.columns"_s, u"IBAN"_s};
    EXPECT_EQ(contactDetailKinds().at(5), bank);
}

TEST(ContactDetailSymbol, matchesTheKindExactlyElseTag)
{
    EXPECT_EQ(ContactDetail::symbolName(u"address"), u"mappin.and.ellipse"_s);
    EXPECT_EQ(ContactDetail::symbolName(u"im"), u"message"_s);
    EXPECT_EQ(ContactDetail::symbolName(u"fax"), u"tag"_s);
    EXPECT_EQ(ContactDetail::symbolName(u"Email"), u"tag"_s);
    EXPECT_EQ(ContactDetail::symbolName(u""), u"tag"_s);
}

TEST(ContactReading, everyKeyRoundTrips)
{
    const QJsonObject stored = test::parseObject(R"({
        "id": "c1", "name": "Jana Nováková", "firstName": "Jana", "lastName": "Nováková",
        "company": "ACME", "jobTitle": "Engineer", "role": "landlord",
        "email": "jana@example.cz", "phone": "+420 602 111 222", "web": "jana.example.cz",
        "note": "prefers mail", "avatar": "data:image/jpeg;base64,AAAA",
        "details": [{"id": "d1", "kind": "bank", "label": "IBAN", "value": "CZ65 0800"}],
        "facts": [{"id": "f1", "label": "Birthday", "value": "1 April", "kind": "date"}],
        "sameAs": ["contact:c9"], "notSameAs": []})");
    const Contact contact = Contact::fromJson(stored);
    EXPECT_EQ(contact.toJson(), stored);
    EXPECT_EQ(contact.notSameAs, QStringList());
    EXPECT_EQ(Contact::fromJson(contact.toJson()), contact);
}

TEST(ContactReading, onlyIdAndNameWritesNothingElse)
{
    const QJsonObject stored =
        test::parseObject(R"({"id": "c1", "name": "Jan", "email": null, "details": null, "kind": "person"})");
    EXPECT_EQ(Contact::fromJson(stored).toJson(), test::parseObject(R"({"id": "c1", "name": "Jan"})"));
}

struct FailureCase
{
    const char *name;
    const char *json;
    const char *path; // where the reader reports the failure
};

class ContactFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(ContactFailure, failsTheWholeContact)
{
    const FailureCase &c = GetParam();
    const auto result = readRecord<Contact>(test::parseJson(c.json));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().path(), QString::fromUtf8(c.path));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ContactFailure,
    ::testing::Values(
        FailureCase{"withoutName", R"({"id": "c1"})", "name"},
        FailureCase{"numericId", R"({"id": 1, "name": "Jan"})", "id"},
        FailureCase{"numericPhone", R"({"id": "c1", "name": "Jan", "phone": 602111222})", "phone"},
        FailureCase{"detailWithoutLabel",
                    R"({"id": "c1", "name": "Jan", "details": [
                        {"id": "d1", "kind": "phone", "label": "work", "value": "1"},
                        {"id": "d2", "kind": "phone", "value": "2"}]})",
                    "details[1].label"},
        FailureCase{"factThatIsNotAnObject", R"({"id": "c1", "name": "Jan", "facts": ["likes tea"]})", "facts[0]"},
        FailureCase{"sameAsNotAList", R"({"id": "c1", "name": "Jan", "sameAs": "contact:c2"})", "sameAs"},
        FailureCase{"notSameAsWithNumber", R"({"id": "c1", "name": "Jan", "notSameAs": ["a", 2]})", "notSameAs[1]"}),
    [](const auto &info) { return std::string(info.param.name); });

struct FactCase
{
    const char *name;
    const char *json;
    const char *read; // the fact as it writes back after reading
};

class PersonFactReading : public ::testing::TestWithParam<FactCase>
{};

TEST_P(PersonFactReading, fillsDefaultsForMissingOrMistypedKeys)
{
    const FactCase &c = GetParam();
    EXPECT_EQ(PersonFact::fromJson(test::parseJson(c.json)).toJson(), test::parseObject(c.read));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PersonFactReading,
    ::testing::Values(
        FactCase{"emptyObject", R"({})", R"({"id": "fact-fact-", "label": "Fact", "value": "", "kind": "other"})"},
        FactCase{"labelFallsBackToKind", R"({"kind": "Email", "value": "Jana@Example.CZ"})",
                 R"({"id": "fact-email-jana@example.cz", "label": "Email", "value": "Jana@Example.CZ", "kind": "Email"})"},
        FactCase{"idBuiltFromLabelAndValue", R"({"label": "Shoe Size", "value": "42", "kind": "size"})",
                 R"({"id": "fact-shoe size-42", "label": "Shoe Size", "value": "42", "kind": "size"})"},
        FactCase{"storedIdIsKept", R"({"id": "F-1", "label": "Tea", "value": "green", "kind": "taste"})",
                 R"({"id": "F-1", "label": "Tea", "value": "green", "kind": "taste"})"},
        FactCase{"mistypedKeysTakeDefaults",
                 R"({"id": 5, "label": true, "value": 42, "kind": null, "source": 1, "sources": "mail", "learnedAt": 7})",
                 R"({"id": "fact-fact-", "label": "Fact", "value": "", "kind": "other"})"},
        FactCase{"sourcesWithBrokenElementAreAbsent",
                 R"({"id": "f1", "label": "Tea", "value": "green", "kind": "taste",
                     "sources": [{"id": "s1", "kind": "email", "label": "Mail"}, {"id": "s2"}]})",
                 R"({"id": "f1", "label": "Tea", "value": "green", "kind": "taste"})"},
        FactCase{"optionalKeysKept",
                 R"({"id": "f1", "label": "Tea", "value": "green", "kind": "taste", "source": "you",
                     "sources": [], "learnedAt": "2024-03-05T14:07:00Z"})",
                 R"({"id": "f1", "label": "Tea", "value": "green", "kind": "taste", "source": "you",
                     "sources": [], "learnedAt": "2024-03-05T14:07:00Z"})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PersonFactReading, onlyANonObjectFails)
{
    EXPECT_THROW(PersonFact::fromJson(QJsonValue(u"likes tea"_s)), JsonReadError);
    EXPECT_THROW(PersonFact::fromJson(QJsonValue()), JsonReadError);
}

} // namespace
} // namespace vuvodozu
