#include "store/FolderContent.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {

static void PrintTo(DocumentStatus status, std::ostream *os)
{
    PrintTo(rawValue(status), os);
}

namespace {

using namespace Qt::StringLiterals;

// Reads a record and writes it back; throws JsonReadError when reading fails.
template<typename T>
QJsonObject readThenWrite(const QJsonValue &value)
{
    return T::fromJson(value).toJson();
}

struct RoundTripCase
{
    const char *name;
    QJsonObject (*readWrite)(const QJsonValue &);
    const char *input;
    // What the record writes back; nullptr when reading must fail.
    const char *written;
};

class FolderContentRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(FolderContentRoundTrip, readsAndWritesTheStoredForm)
{
    const RoundTripCase &c = GetParam();
    const QJsonValue input = test::parseJson(c.input);
    if (!c.written) {
        EXPECT_THROW(c.readWrite(input), JsonReadError);
        return;
    }
    EXPECT_EQ(c.readWrite(input), test::parseObject(c.written));
}

INSTANTIATE_TEST_SUITE_P(
    Records, FolderContentRoundTrip,
    ::testing::Values(
        // Required documents
        RoundTripCase{"documentWithEveryKey", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Passport","requirement":"valid 6 months","status":"have",
                          "dueAt":"2024-05-01","note":"in the drawer",
                          "attachments":[{"kind":"file","label":"scan.pdf","url":"file:///scan.pdf","sizeBytes":2048}],
                          "paperId":"paper-1","workspaceFolder":"ws-1"})",
                      R"({"id":"d1","label":"Passport","requirement":"valid 6 months","status":"have",
                          "dueAt":"2024-05-01","note":"in the drawer",
                          "attachments":[{"kind":"file","label":"scan.pdf","url":"file:///scan.pdf","sizeBytes":2048}],
                          "paperId":"paper-1","workspaceFolder":"ws-1"})"},
        RoundTripCase{"documentNotNeededKeepsStoredText", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":"not_needed"})",
                      R"({"id":"d1","label":"Visa","status":"not_needed"})"},
        RoundTripCase{"documentUnknownStatusWritesMissing", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":"lost"})",
                      R"({"id":"d1","label":"Visa","status":"missing"})"},
        RoundTripCase{"documentNullStatusFails", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":null})", nullptr},
        RoundTripCase{"documentNumberStatusFails", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":2})", nullptr},
        RoundTripCase{"documentWithoutStatusFails", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa"})", nullptr},
        RoundTripCase{"documentNullAttachmentsWritesNoKey", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":"have","attachments":null,"note":null})",
                      R"({"id":"d1","label":"Visa","status":"have"})"},
        RoundTripCase{"documentEmptyAttachmentsStay", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":"have","attachments":[]})",
                      R"({"id":"d1","label":"Visa","status":"have","attachments":[]})"},
        RoundTripCase{"documentSingleAttachmentNotInListFails", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":"have",
                          "attachments":{"kind":"file","label":"a","url":"u"}})", nullptr},
        RoundTripCase{"documentNumericNoteFails", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":"have","note":5})", nullptr},
        RoundTripCase{"documentDropsUnknownKeys", readThenWrite<RequiredDocument>,
                      R"({"id":"d1","label":"Visa","status":"have","createdAt":"2024-01-01T00:00:00Z"})",
                      R"({"id":"d1","label":"Visa","status":"have"})"},
        // Attachments
        RoundTripCase{"attachmentWithoutSize", readThenWrite<DocumentAttachment>,
                      R"({"kind":"file","label":"a.pdf","url":"file:///a.pdf"})",
                      R"({"kind":"file","label":"a.pdf","url":"file:///a.pdf"})"},
        RoundTripCase{"attachmentFractionalSizeFails", readThenWrite<DocumentAttachment>,
                      R"({"kind":"file","label":"a.pdf","url":"u","sizeBytes":1.5})", nullptr},
        RoundTripCase{"attachmentTextSizeFails", readThenWrite<DocumentAttachment>,
                      R"({"kind":"file","label":"a.pdf","url":"u","sizeBytes":"12"})", nullptr},
        RoundTripCase{"attachmentWithoutUrlFails", readThenWrite<DocumentAttachment>,
                      R"({"kind":"file","label":"a.pdf"})", nullptr},
        // Accounts
        RoundTripCase{"accountWithEveryKey", readThenWrite<AccountInfo>,
                      R"({"id":"a1","service":"Bank","description":"main","fields":[
                            {"label":"User","value":"jan","copyable":true},{"label":"PIN","value":"0000"}],
                          "portalUrl":"https://bank.example","portalLabel":"Portal","note":"n",
                          "shelf":"account","workspaceFolder":"ws-2"})",
                      R"({"id":"a1","service":"Bank","description":"main","fields":[
                            {"label":"User","value":"jan","copyable":true},{"label":"PIN","value":"0000"}],
                          "portalUrl":"https://bank.example","portalLabel":"Portal","note":"n",
                          "shelf":"account","workspaceFolder":"ws-2"})"},
        RoundTripCase{"accountEmptyFieldsWritten", readThenWrite<AccountInfo>,
                      R"({"id":"a1","service":"Gym","fields":[]})", R"({"id":"a1","service":"Gym","fields":[]})"},
        RoundTripCase{"accountWithoutFieldsFails", readThenWrite<AccountInfo>, R"({"id":"a1","service":"Gym"})",
                      nullptr},
        RoundTripCase{"accountNullFieldsFails", readThenWrite<AccountInfo>,
                      R"({"id":"a1","service":"Gym","fields":null})", nullptr},
        RoundTripCase{"accountFieldTextCopyableFails", readThenWrite<AccountInfo>,
                      R"({"id":"a1","service":"Gym","fields":[{"label":"User","value":"jan","copyable":"yes"}]})",
                      nullptr},
        RoundTripCase{"accountFieldNumericValueFails", readThenWrite<AccountField>,
                      R"({"label":"Customer number","value":12345})", nullptr},
        // Links
        RoundTripCase{"linkWithShelf", readThenWrite<MarfoldLink>,
                      R"({"id":"l1","label":"Portal","url":"https://x.example","description":"d","shelf":"link",
                          "workspaceFolder":"ws-1"})",
                      R"({"id":"l1","label":"Portal","url":"https://x.example","description":"d","shelf":"link",
                          "workspaceFolder":"ws-1"})"},
        RoundTripCase{"linkWithoutUrlFails", readThenWrite<MarfoldLink>, R"({"id":"l1","label":"Portal"})", nullptr},
        // Practical items
        RoundTripCase{"practicalWhereIsWrittenUnderWhere", readThenWrite<PracticalItem>,
                      R"({"id":"p1","label":"Office","where":"Main St 1","hours":"9-17","detail":"2nd floor",
                          "icon":"building","shelf":"practical","workspaceFolder":"ws-1"})",
                      R"({"id":"p1","label":"Office","where":"Main St 1","hours":"9-17","detail":"2nd floor",
                          "icon":"building","shelf":"practical","workspaceFolder":"ws-1"})"},
        RoundTripCase{"practicalWhereAtKeyIsNotRead", readThenWrite<PracticalItem>,
                      R"({"id":"p1","label":"Office","whereAt":"Main St 1"})", R"({"id":"p1","label":"Office"})"},
        RoundTripCase{"practicalNumericHoursFails", readThenWrite<PracticalItem>,
                      R"({"id":"p1","label":"Office","hours":9})", nullptr},
        // Important dates
        RoundTripCase{"dateKeepsTextAsStored", readThenWrite<ImportantDate>,
                      R"({"id":"t1","label":"Renewal","at":"2024-13-45","kind":"deadline","note":"n"})",
                      R"({"id":"t1","label":"Renewal","at":"2024-13-45","kind":"deadline","note":"n"})"},
        RoundTripCase{"dateWithoutAtFails", readThenWrite<ImportantDate>, R"({"id":"t1","label":"Renewal"})",
                      nullptr},
        // Places
        RoundTripCase{"placeWithEveryKey", readThenWrite<Place>,
                      R"({"id":"pl1","label":"Clinic","address":"Main St 2","note":"n","workspaceFolder":"ws-1"})",
                      R"({"id":"pl1","label":"Clinic","address":"Main St 2","note":"n","workspaceFolder":"ws-1"})"},
        RoundTripCase{"placeWithoutAddressFails", readThenWrite<Place>, R"({"id":"pl1","label":"Clinic"})", nullptr},
        // Facts
        RoundTripCase{"factWithoutIdWritesNoId", readThenWrite<Fact>, R"({"label":"Blood type","value":"A+"})",
                      R"({"label":"Blood type","value":"A+"})"},
        RoundTripCase{"factWithIdKeepsIt", readThenWrite<Fact>,
                      R"({"id":"f1","label":"Blood type","value":"A+","note":"n","shelf":"fact","workspaceFolder":"w"})",
                      R"({"id":"f1","label":"Blood type","value":"A+","note":"n","shelf":"fact","workspaceFolder":"w"})"},
        RoundTripCase{"factRecordIDKeyIsNotRead", readThenWrite<Fact>,
                      R"({"recordID":"f1","label":"Blood type","value":"A+"})", R"({"label":"Blood type","value":"A+"})"},
        RoundTripCase{"factWithoutValueFails", readThenWrite<Fact>, R"({"label":"Blood type"})", nullptr},
        RoundTripCase{"factNumericIdFails", readThenWrite<Fact>, R"({"id":7,"label":"Blood type","value":"A+"})",
                      nullptr},
        // Apps
        RoundTripCase{"appWithEveryKey", readThenWrite<MarfoldApp>,
                      R"({"id":"ap1","name":"Figma","url":"https://figma.com","domain":"figma.com",
                          "bundleId":"com.figma.Desktop","purpose":"designs","resourceIds":["r1","r2"]})",
                      R"({"id":"ap1","name":"Figma","url":"https://figma.com","domain":"figma.com",
                          "bundleId":"com.figma.Desktop","purpose":"designs","resourceIds":["r1","r2"]})"},
        RoundTripCase{"appEmptyResourceIdsStay", readThenWrite<MarfoldApp>,
                      R"({"id":"ap1","name":"Figma","resourceIds":[]})",
                      R"({"id":"ap1","name":"Figma","resourceIds":[]})"},
        RoundTripCase{"appWithoutResourceIdsWritesNoKey", readThenWrite<MarfoldApp>, R"({"id":"ap1","name":"Figma"})",
                      R"({"id":"ap1","name":"Figma"})"},
        RoundTripCase{"appNonTextResourceIdFails", readThenWrite<MarfoldApp>,
                      R"({"id":"ap1","name":"Figma","resourceIds":["r1",2]})", nullptr},
        RoundTripCase{"appSingleResourceIdNotInListFails", readThenWrite<MarfoldApp>,
                      R"({"id":"ap1","name":"Figma","resourceIds":"r1"})", nullptr},
        // Outside resources
        RoundTripCase{"resourceNullProviderWritesNoKey", readThenWrite<ExternalResource>,
                      R"({"id":"r1","label":"Logo","url":"https://figma.com/f/1","provider":null,"kind":"design"})",
                      R"({"id":"r1","label":"Logo","url":"https://figma.com/f/1","kind":"design"})"},
        RoundTripCase{"resourceWithoutLabelFails", readThenWrite<ExternalResource>,
                      R"({"id":"r1","url":"https://figma.com/f/1"})", nullptr},
        RoundTripCase{"recordThatIsNotAnObjectFails", readThenWrite<Place>, R"(["pl1","Clinic","Main St 2"])",
                      nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

struct StatusCase
{
    const char *name;
    const char *stored;
    DocumentStatus read;
};

class DocumentStatusReading : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(DocumentStatusReading, unknownTextsReadAsMissing)
{
    const StatusCase &c = GetParam();
    QJsonObject object = test::parseObject(R"({"id":"d1","label":"Visa"})");
    object.insert("status"_L1, QString::fromUtf8(c.stored));
    EXPECT_EQ(RequiredDocument::fromJson(object).status, c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DocumentStatusReading,
    ::testing::Values(StatusCase{"missing", "missing", DocumentStatus::missing},
                      StatusCase{"have", "have", DocumentStatus::have},
                      StatusCase{"submitted", "submitted", DocumentStatus::submitted},
                      StatusCase{"notNeeded", "not_needed", DocumentStatus::notNeeded},
                      StatusCase{"otherLetterCase", "Have", DocumentStatus::missing},
                      StatusCase{"caseNameInsteadOfStoredText", "notNeeded", DocumentStatus::missing},
                      StatusCase{"unknownText", "lost", DocumentStatus::missing},
                      StatusCase{"emptyText", "", DocumentStatus::missing}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DocumentStatus, storedTextsMatchExactlyWithoutFallback)
{
    for (const DocumentStatus status : kDocumentStatuses)
        EXPECT_EQ(documentStatusFromRaw(rawValue(status)), status) << rawValue(status).toStdString();
    EXPECT_EQ(documentStatusFromRaw(u"not_needed"), DocumentStatus::notNeeded);
    EXPECT_EQ(documentStatusFromRaw(u"notNeeded"), std::nullopt);
    EXPECT_EQ(documentStatusFromRaw(u"Missing"), std::nullopt);
}

TEST(RequiredDocument, readsIntoTypedFields)
{
    const RequiredDocument document = RequiredDocument::fromJson(test::parseJson(
        R"({"id":"d1","label":"Passport","status":"submitted","dueAt":"2024-05-01T10:00:00Z",
            "attachments":[{"kind":"file","label":"scan.pdf","url":"file:///scan.pdf","sizeBytes":2048.0}]})"));
    EXPECT_EQ(document.status, DocumentStatus::submitted);
    EXPECT_EQ(document.dueAt, u"2024-05-01T10:00:00Z"_s);
    EXPECT_EQ(document.requirement, std::nullopt);
    ASSERT_TRUE(document.attachments);
    ASSERT_EQ(document.attachments->size(), 1);
    // A whole number stored as a float still counts as an integer size.
    EXPECT_EQ(document.attachments->at(0).sizeBytes, 2048);
}

TEST(RequiredDocument, failureNamesTheBrokenKey)
{
    const auto result = readRecord<RequiredDocument>(test::parseJson(
        R"({"id":"d1","label":"Visa","status":"have",
            "attachments":[{"kind":"file","label":"a","url":"u"},{"kind":"file","label":"b","url":"u","sizeBytes":1.5}]})"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().path(), u"attachments[1].sizeBytes"_s);
}

TEST(FolderContentEquality, absentAndEmptyOptionalsDiffer)
{
    RequiredDocument withoutNote;
    withoutNote.id = u"d1"_s;
    withoutNote.label = u"Visa"_s;
    RequiredDocument withEmptyNote = withoutNote;
    withEmptyNote.note = QString();
    EXPECT_NE(withoutNote, withEmptyNote);

    MarfoldLink unshelved;
    unshelved.id = u"l1"_s;
    unshelved.label = u"Portal"_s;
    unshelved.url = u"https://x.example"_s;
    MarfoldLink shelved = unshelved;
    shelved.shelf = u"link"_s;
    EXPECT_NE(unshelved, shelved);

    MarfoldApp withoutIds;
    withoutIds.id = u"ap1"_s;
    withoutIds.name = u"Figma"_s;
    MarfoldApp withNoIds = withoutIds;
    withNoIds.resourceIds = QStringList();
    EXPECT_NE(withoutIds, withNoIds);
}

TEST(PracticalItem, whereIsReadIntoWhereAt)
{
    const PracticalItem item = PracticalItem::fromJson(
        test::parseJson(R"({"id":"p1","label":"Office","where":"Main St 1","whereAt":"elsewhere"})"));
    EXPECT_EQ(item.whereAt, u"Main St 1"_s);
}

TEST(Fact, idIsReadIntoRecordID)
{
    EXPECT_EQ(Fact::fromJson(test::parseJson(R"({"id":"f1","label":"Blood type","value":"A+"})")).recordID,
              u"f1"_s);
    EXPECT_EQ(Fact::fromJson(test::parseJson(R"({"label":"Blood type","value":"A+"})")).recordID, std::nullopt);
}

} // namespace
} // namespace vuvodozu
