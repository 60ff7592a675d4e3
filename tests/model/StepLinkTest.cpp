#include "model/StepLink.h"
#include "support/TestSupport.h"

#include "model/TaskAttachment.h"
#include "model/TaskRecurrence.h"
#include "store/JsonRead.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

struct UniqueCase
{
    const char *name;
    QStringList ids;
    QStringList unique;
};

void PrintTo(const UniqueCase &c, std::ostream *os)
{
    *os << c.name;
}

class UniqueIDs : public ::testing::TestWithParam<UniqueCase>
{};

TEST_P(UniqueIDs, keepsFirstOccurrencesAndNumbersLaterOnes)
{
    EXPECT_EQ(uniqueIDs(GetParam().ids), GetParam().unique);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UniqueIDs,
    ::testing::Values(UniqueCase{"empty", {}, {}},
                      UniqueCase{"already_unique", {u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}},
                      UniqueCase{"suffix_taken_by_a_later_id", {u"a"_s, u"a"_s, u"a-2"_s}, {u"a"_s, u"a-2"_s, u"a-2-2"_s}},
                      UniqueCase{"suffix_taken_earlier", {u"a-2"_s, u"a"_s, u"a"_s}, {u"a-2"_s, u"a"_s, u"a-3"_s}},
                      UniqueCase{"three_repeats", {u"a"_s, u"a"_s, u"a"_s}, {u"a"_s, u"a-2"_s, u"a-3"_s}},
                      UniqueCase{"empty_ids", {u""_s, u""_s}, {u""_s, u"-2"_s}}),
    [](const ::testing::TestParamInfo<UniqueCase> &info) { return std::string(info.param.name); });

struct RecordCase
{
    const char *name;
    const char *json;
    const char *written; // nullptr when the record does not read
};

template<typename T>
void checkRecords(const std::vector<RecordCase> &cases)
{
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = readRecord<T>(parseJson(c.json));
        if (!c.written) {
            EXPECT_FALSE(record.has_value());
            continue;
        }
        ASSERT_TRUE(record.has_value()) << record.error().message().toStdString();
        EXPECT_EQ(record->toJson(), parseObject(c.written));
    }
}

TEST(StepLinkReading, onlyTheAddressIsRequired)
{
    checkRecords<StepLink>({
        {"complete", R"({"id": "l1", "label": "Book", "url": "https://a.cz", "purpose": "action"})",
         R"({"id": "l1", "label": "Book", "url": "https://a.cz", "purpose": "action"})"},
        {"address only", R"({"url": "https://a.cz"})",
         R"({"id": "link-https://a.cz", "label": "", "url": "https://a.cz", "purpose": "source"})"},
        {"empty id, numeric label, unknown purpose", R"({"id": "", "label": 3, "url": "u", "purpose": "Action"})",
         R"({"id": "link-u", "label": "", "url": "u", "purpose": "source"})"},
        {"no address", R"({"id": "l1", "label": "Book"})", nullptr},
        {"address not text", R"({"url": 5})", nullptr},
        {"not an object", R"("https://a.cz")", nullptr},
    });
}

TEST(AnswerUseReading, keepsWhatReadsAndFailsOnlyForANonObject)
{
    checkRecords<AnswerUse>({
        {"refs with a broken element",
         R"({"by": "assistant", "at": 5, "refs": [{"kind": "task", "itemId": "t1"}, {"kind": "page"}, 3,
              {"kind": "page", "itemId": "p1", "marfoldId": "m1"}]})",
         R"({"by": "assistant", "refs": [{"kind": "task", "itemId": "t1"},
              {"kind": "page", "itemId": "p1", "marfoldId": "m1"}]})"},
        {"refs not a list", R"({"answeredAt": "2024-03-05T14:07:00Z", "refs": {"kind": "task"}})",
         R"({"answeredAt": "2024-03-05T14:07:00Z"})"},
        {"refs all broken", R"({"refs": [1]})", R"({"refs": []})"},
        {"ref with numeric folder", R"({"refs": [{"kind": "task", "itemId": "t1", "marfoldId": 2}]})",
         R"({"refs": [{"kind": "task", "itemId": "t1"}]})"},
        {"empty", "{}", "{}"},
        {"not an object", "[]", nullptr},
    });
}

TEST(TaskMovedFromReading, needsItsSourceAndReadsTheRestLeniently)
{
    checkRecords<TaskMovedFrom>({
        {"complete", R"({"source": "reminders", "list": "Errands", "listId": "L", "externalId": "x", "localId": "l",
              "at": "2024-03-05T14:07:00Z"})",
         R"({"source": "reminders", "list": "Errands", "listId": "L", "externalId": "x", "localId": "l",
              "at": "2024-03-05T14:07:00Z"})"},
        {"wrong types", R"({"source": "notion", "list": 1, "at": false})", R"({"source": "notion"})"},
        {"no source", R"({"list": "Errands"})", nullptr},
        {"source null", R"({"source": null})", nullptr},
    });
}

TEST(TaskRecurrenceReading, fallsBackFieldByField)
{
    checkRecords<TaskRecurrence>({
        {"complete", R"({"period": "weekly", "interval": 2, "endsAt": "2024-12-31", "done": ["2024-03-05"]})",
         R"({"period": "weekly", "interval": 2, "endsAt": "2024-12-31", "done": ["2024-03-05"]})"},
        {"interval one and empty texts are kept", R"({"period": "daily", "interval": 1, "endsAt": "", "done": []})",
         R"({"period": "daily", "interval": 1, "endsAt": "", "done": []})"},
        {"unknown period", R"({"period": "fortnightly"})", R"({"period": "monthly"})"},
        {"missing period", "{}", R"({"period": "monthly"})"},
        {"wrong types", R"({"period": 7, "interval": "2", "endsAt": 3, "done": ["2024-03-05", 4]})",
         R"({"period": "monthly"})"},
        {"not an object", R"("weekly")", nullptr},
    });
}

TEST(TaskAttachmentReading, needsATextIdAndDropsUnreadableKeys)
{
    checkRecords<TaskAttachment>({
        {"complete",
         R"({"id": "a", "name": "x.pdf", "storage": "odd", "url": "u", "bookmark": "b", "type": "com.adobe.pdf",
              "size": 12, "addedAt": "t", "marfoldId": "m", "itemId": "i", "serviceId": "s"})",
         R"({"id": "a", "name": "x.pdf", "storage": "odd", "url": "u", "bookmark": "b", "type": "com.adobe.pdf",
              "size": 12, "addedAt": "t", "marfoldId": "m", "itemId": "i", "serviceId": "s"})"},
        {"no name", R"({"id": "a"})", R"({"id": "a", "name": "File"})"},
        {"wrong types", R"({"id": "a", "name": 4, "size": 1.5, "url": true})", R"({"id": "a", "name": "File"})"},
        {"no id", R"({"name": "x.pdf"})", nullptr},
        {"numeric id", R"({"id": 1})", nullptr},
    });
}

TEST(TaskAttachmentKinds, storageKindAndWebLinks)
{
    struct Row
    {
        const char *json;
        const char *kind;
        bool webLink;
    };
    const std::vector<Row> rows{
        {R"({"id": "a"})", "linked", false},
        {R"({"id": "a", "storage": "Cloud"})", "linked", false},
        {R"({"id": "a", "storage": "service", "serviceId": "web"})", "service", false},
        {R"({"id": "a", "storage": "workspace"})", "workspace", false},
        {R"({"id": "a", "storage": "workspace", "serviceId": "WebSite"})", "workspace", true},
        {R"({"id": "a", "storage": "workspace", "serviceId": "app"})", "workspace", true},
        {R"({"id": "a", "storage": "workspace", "serviceId": "file"})", "workspace", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        const TaskAttachment file = TaskAttachment::fromJson(parseJson(row.json));
        EXPECT_EQ(file.storageKind(), QString::fromUtf8(row.kind));
        EXPECT_EQ(file.isWebLink(), row.webLink);
    }
}

} // namespace
} // namespace vuvodozu
