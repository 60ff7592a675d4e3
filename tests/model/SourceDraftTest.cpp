#include "model/SourceDraft.h"

#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Fluent test builder: designated initialisers would have to name all
// nineteen members.
struct Draft : SourceDraft
{
#define DRAFT_SETTER(member)                                                                                            \
    Draft &member(const QString &text)                                                                                 \
    {                                                                                                                  \
        SourceDraft::member = text;                                                                                    \
        return *this;                                                                                                  \
    }
    DRAFT_SETTER(label)
    DRAFT_SETTER(note)
    DRAFT_SETTER(subtitle)
    DRAFT_SETTER(address)
    DRAFT_SETTER(hours)
    DRAFT_SETTER(icon)
    DRAFT_SETTER(url)
    DRAFT_SETTER(urlLabel)
    DRAFT_SETTER(value)
    DRAFT_SETTER(holder)
    DRAFT_SETTER(iban)
    DRAFT_SETTER(bic)
    DRAFT_SETTER(bank)
    DRAFT_SETTER(requirement)
    DRAFT_SETTER(status)
    DRAFT_SETTER(dueAt)
    DRAFT_SETTER(domain)
    DRAFT_SETTER(bundleId)
#undef DRAFT_SETTER
    Draft &fields(const QList<SourceField> &lines)
    {
        SourceDraft::fields = lines;
        return *this;
    }
};

SourceField field(const QString &label, const QString &value)
{
    return SourceField{QUuid::createUuid(), label, value};
}

QJsonObject written(const SourceDraft &draft, SourceKind kind, QJsonObject record = {})
{
    draft.writeRecord(kind, record);
    return record;
}

QStringList labels(const QList<SourceField> &fields)
{
    QStringList result;
    for (const SourceField &field : fields)
        result.append(field.label + u"="_s + field.value);
    return result;
}

TEST(SourceKindTables, prefixesListsAndShelvesDifferWhereTheyShould)
{
    EXPECT_EQ(sourceIdPrefix(SourceKind::account), u"acct"_s);
    EXPECT_EQ(sourceIdPrefix(SourceKind::personal), u"acct"_s);
    EXPECT_EQ(sourceIdPrefix(SourceKind::bank), u"account"_s);
    EXPECT_EQ(sourceIdPrefix(SourceKind::document), u"doc"_s);
    EXPECT_EQ(sourceIdPrefix(SourceKind::place), u"place"_s);
    EXPECT_EQ(listKey(SourceKind::link), u"webLinks"_s);
    EXPECT_EQ(sourceTitle(SourceKind::practical), u"Practical info"_s);
    EXPECT_EQ(isShelvedSource(SourceKind::personal), true);
    EXPECT_EQ(isShelvedSource(SourceKind::bank), false);
    EXPECT_EQ(sourceContentKeys(SourceKind::bank), (QStringList{u"purpose"_s, u"holder"_s, u"iban"_s, u"bic"_s, u"bank"_s, u"note"_s}));
}

TEST(SourceDraft, practicalRecordReadsAndWritesBackOnlyItsKeys)
{
    const QJsonObject record = test::parseObject(R"({"id": "practical-1", "shelf": "practical",
        "label": "Pharmacy", "where": "Main square", "detail": "Ask for Jana"})");
    const SourceDraft draft = SourceDraft::fromRecord(record, SourceKind::practical);
    EXPECT_EQ(draft.label, u"Pharmacy"_s);
    EXPECT_EQ(draft.address, u"Main square"_s);
    EXPECT_EQ(draft.note, u"Ask for Jana"_s);
    EXPECT_EQ(written(draft, SourceKind::practical, record), record);
}

TEST(SourceDraft, unusableValuesReadEmptyAndDocumentStatusDefaultsToMissing)
{
    const SourceDraft fact = SourceDraft::fromRecord(test::parseObject(R"({"label": 42, "value": null})"), SourceKind::fact);
    EXPECT_EQ(fact.label, QString());
    EXPECT_EQ(fact.problem(SourceKind::fact), u"Give it a name."_s);
    EXPECT_EQ(SourceDraft::fromRecord(QJsonObject(), SourceKind::document).status, u"missing"_s);
    EXPECT_EQ(SourceDraft::fromRecord(test::parseObject(R"({"status": "odd"})"), SourceKind::document).status, u"odd"_s);
}

TEST(SourceDraft, writingTrimsAndDropsEmptyOptionalKeys)
{
    struct Row
    {
        const char *name;
        SourceKind kind;
        SourceDraft draft;
        QJsonObject expected;
    };
    const std::vector<Row> rows = {
        {"placeKeepsEmptyAddressDropsEmptyNote", SourceKind::place, Draft().label(u" Home "_s).note(u"  "_s),
         test::parseObject(R"({"label": "Home", "address": "", "bic": "OLD"})")},
        {"bankNormalisesIbanAndBic", SourceKind::bank,
         Draft().label(u"Rent"_s).iban(u"de89 3704-0044 0532 0130 00"_s).bic(u"cobade ff"_s),
         test::parseObject(R"({"purpose": "Rent", "holder": "", "iban": "DE89370400440532013000", "bic": "COBADEFF"})")},
        {"bankEmptyBicRemovesIt", SourceKind::bank, Draft().label(u"Rent"_s),
         test::parseObject(R"({"purpose": "Rent", "holder": "", "iban": ""})")},
        {"documentUnknownStatusIsMissing", SourceKind::document, Draft().label(u"Passport"_s).status(u"hvae"_s),
         test::parseObject(R"({"label": "Passport", "status": "missing", "bic": "OLD"})")},
        {"documentEmptyStatusIsMissing", SourceKind::document, Draft().label(u"Passport"_s),
         test::parseObject(R"({"label": "Passport", "status": "missing", "bic": "OLD"})")},
        {"documentNotNeededKept", SourceKind::document,
         Draft().label(u"Visa"_s).status(u"not_needed"_s).dueAt(u"soon"_s),
         test::parseObject(R"({"label": "Visa", "status": "not_needed", "dueAt": "soon", "bic": "OLD"})")},
    };
    // "bic" belongs to bank records only: other kinds must leave it alone.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(written(row.draft, row.kind, test::parseObject(R"({"note": "old", "bic": "OLD"})")), row.expected);
    }
}

TEST(SourceDraft, accountFieldsKeepTheirExtraKeysAndDropBlankLines)
{
    const QJsonObject record = test::parseObject(R"({"service": "Bank", "fields": [
        {"label": "PIN", "value": "1", "secret": true},
        {"label": "Login", "value": "old"},
        {"label": "Login", "value": "old2", "n": 2},
        {"label": "Gone", "value": "x"}]})");
    SourceDraft draft = SourceDraft::fromRecord(record, SourceKind::account);
    ASSERT_EQ(draft.fields.size(), 4);
    draft.fields[0].value = u" 2 "_s;
    draft.fields[3] = field(u"  "_s, u"\n"_s);
    draft.fields.append(field(u"New"_s, u"v"_s));
    const QJsonObject stored = written(draft, SourceKind::account, record);
    EXPECT_EQ(stored.value(u"fields"_s), test::parseJson(R"([
        {"label": "PIN", "value": "2", "secret": true},
        {"label": "Login", "value": "old"},
        {"label": "Login", "value": "old2", "n": 2},
        {"label": "New", "value": "v"}])"));
}

TEST(SourceDraft, problemNamesTheFirstFailingCheck)
{
    struct Row
    {
        const char *name;
        SourceKind kind;
        SourceDraft draft;
        std::optional<QString> problem;
    };
    const std::vector<Row> rows = {
        {"bankWithoutPurpose", SourceKind::bank, Draft().label(u"  "_s), u"Say what this account is for."_s},
        {"placeWithoutName", SourceKind::place, Draft(), u"Give it a name."_s},
        {"appWithoutUrl", SourceKind::app, Draft().label(u"Maps"_s), std::nullopt},
        {"appWithOtherScheme", SourceKind::app, Draft().label(u"Maps"_s).url(u"maps://x"_s),
         u"The app's address must start with https://."_s},
        {"linkWithoutUrl", SourceKind::link, Draft().label(u"Site"_s),
         u"A link needs a web address that starts with https://."_s},
        {"linkInCapitals", SourceKind::link, Draft().label(u"Site"_s).url(u" HTTPS://EXAMPLE.ORG"_s), std::nullopt},
        {"linkPlainHttp", SourceKind::link, Draft().label(u"Site"_s).url(u"http://example.org"_s), std::nullopt},
        {"bankBadIban", SourceKind::bank, Draft().label(u"Rent"_s).iban(u"DE88370400440532013000"_s),
         u"The check digits do not match — one character is probably mistyped."_s},
        {"bankBlankIban", SourceKind::bank, Draft().label(u"Rent"_s), u"Enter the IBAN."_s},
        {"bankGoodIban", SourceKind::bank, Draft().label(u"Rent"_s).iban(u"de89 3704 0044 0532 0130 00"_s),
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.draft.problem(row.kind), row.problem);
    }
}

TEST(SourceField, equalityAndHashIgnoreTheId)
{
    const SourceField a{QUuid::createUuid(), u"PIN"_s, u"1"_s};
    const SourceField b{QUuid::createUuid(), u"PIN"_s, u"1"_s};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (SourceField{a.id, u"PIN"_s, u"2"_s}));
}

TEST(SourceDraftConversion, rowsFindTheirPlaceInTheNewKind)
{
    struct Row
    {
        const char *name;
        SourceDraft draft;
        SourceKind target;
        SourceDraft expected;
    };
    const std::vector<Row> rows = {
        {"placeToPractical", Draft().label(u"Office"_s).note(u"n"_s).address(u"Main 1"_s), SourceKind::practical,
         Draft().label(u"Office"_s).note(u"n"_s).address(u"Main 1"_s)},
        {"practicalToPlaceKeepsHoursInNote",
         Draft().label(u"Shop"_s).address(u"Main 1"_s).hours(u"9-5"_s).icon(u"cart"_s), SourceKind::place,
         Draft().label(u"Shop"_s).note(u"Hours: 9-5"_s).address(u"Main 1"_s)},
        {"foldedKeywordBecomesHours",
         Draft().label(u"Shop"_s).fields(QList<SourceField>{field(u"Öffnungszeiten"_s, u"8-12"_s),
                                                     field(u"Visiting times"_s, u"Sun"_s)}),
         SourceKind::practical, Draft().label(u"Shop"_s).note(u"Visiting times: Sun"_s).hours(u"8-12"_s)},
        {"postalAddressRecognisedForPlace",
         Draft().label(u"Flat"_s).fields(QList<SourceField>{field(u"Home"_s, u"Dlouhá 12, 110 00 Praha"_s)}),
         SourceKind::place, Draft().label(u"Flat"_s).address(u"Dlouhá 12, 110 00 Praha"_s)},
        {"factWithIbanToBank", Draft().label(u"Rent"_s).value(u"DE89 3704 0044 0532 0130 00"_s), SourceKind::bank,
         Draft().label(u"Rent"_s).iban(u"DE89 3704 0044 0532 0130 00"_s)},
        {"accountFieldsToBank",
         Draft().label(u"Rent"_s).fields({field(u"Holder name"_s, u"Jana"_s), field(u"IBAN"_s, u"not checked"_s),
                                          field(u"SWIFT"_s, u"GIBACZPX"_s)}),
         SourceKind::bank,
         Draft().label(u"Rent"_s).holder(u"Jana"_s).iban(u"not checked"_s).bic(u"GIBACZPX"_s)},
        {"appToAccountKeepsDomainAndIdAsFields",
         Draft().label(u"Maps"_s).url(u"https://maps.example"_s).domain(u"maps.example"_s).bundleId(u"com.maps"_s),
         SourceKind::account,
         Draft().label(u"Maps"_s).url(u"https://maps.example"_s).fields({field(u"Domain"_s, u"maps.example"_s),
                                                                          field(u"App ID"_s, u"com.maps"_s)})},
        {"accountWithOtherSchemeToPersonal",
         Draft().label(u"Tax"_s).url(u"ftp://tax"_s).urlLabel(u"Portal"_s), SourceKind::personal,
         Draft().label(u"Tax"_s).fields(QList<SourceField>{field(u"Portal"_s, u"ftp://tax"_s)})},
        {"linkToPlace", Draft().label(u"Site"_s).note(u"   read me "_s).url(u"https://a.example"_s),
         SourceKind::place, Draft().label(u"Site"_s).note(u"read me\nLink: https://a.example"_s)},
        {"accountUrlToAppGivesDomain", Draft().label(u"Web"_s).url(u"https://WWW.Example.org/x"_s), SourceKind::app,
         Draft().label(u"Web"_s).url(u"https://WWW.Example.org/x"_s).domain(u"example.org"_s)},
        {"emptyDraftKeepsLabelStatusAndNotes",
         Draft().label(u"Visa"_s).note(u" n "_s).subtitle(u" s "_s).status(u"have"_s), SourceKind::fact,
         Draft().label(u"Visa"_s).note(u"s\nn"_s).status(u"have"_s)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const SourceDraft result = row.draft.converted(row.target);
        EXPECT_EQ(labels(result.fields), labels(row.expected.fields));
        EXPECT_EQ(result, row.expected);
    }
}

TEST(SourceDraftConversion, ownKindKeepsContentOfBankLinkAppAndDocument)
{
    struct Row
    {
        const char *name;
        SourceKind kind;
        SourceDraft draft;
    };
    const std::vector<Row> rows = {
        {"bank", SourceKind::bank,
         Draft().label(u"Rent"_s).holder(u"Jana"_s).iban(u"DE89370400440532013000"_s).bic(u"B"_s).bank(u"K"_s)},
        {"link", SourceKind::link, Draft().label(u"Site"_s).note(u"n"_s).url(u"https://a.example"_s)},
        {"app", SourceKind::app,
         Draft().label(u"A"_s).url(u"https://a.example"_s).domain(u"a.example"_s).bundleId(u"id"_s)},
        {"document", SourceKind::document,
         Draft().label(u"D"_s).requirement(u"r"_s).status(u"have"_s).dueAt(u"2026-01-01"_s)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.draft.converted(row.kind), row.draft);
    }
}

TEST(SourceDraftConversion, takeRowRemovesOnlyTheFirstMatch)
{
    QList<SourceField> rows = {field(u"A"_s, u"1"_s), field(u"A"_s, u"2"_s)};
    const auto isA = [](const SourceField &row) { return row.label == u"A"_s; };
    EXPECT_EQ(SourceDraft::takeRow(rows, isA), u"1"_s);
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(SourceDraft::takeRow(rows, [](const SourceField &) { return false; }), std::nullopt);
    EXPECT_EQ(rows.size(), 1);
}

} // namespace
} // namespace vuvodozu
