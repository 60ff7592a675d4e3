#include "store/StateSearchMirror.h"
#include "support/TestSupport.h"

#include <chrono>
#include <future>
#include <thread>

namespace vuvodozu {

// Records print field by field, so a failed comparison shows which column differs.
namespace {

std::string show(const QString &value)
{
    return '"' + value.toStdString() + '"';
}

std::string show(const std::optional<QString> &value)
{
    return value ? show(*value) : std::string("(absent)");
}

std::string show(const QByteArray &value)
{
    return value.toStdString();
}

template<typename... Fields>
void printFields(std::ostream *os, const char *kind, const Fields &...fields)
{
    *os << kind << "{";
    const char *separator = "";
    ((*os << separator << show(fields), separator = ", "), ...);
    *os << "}";
}

void printMap(std::ostream *os, const char *name, const QMap<QString, QByteArray> &map)
{
    *os << name << "{";
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *os << " " << show(it.key()) << ": " << show(it.value());
    *os << " } ";
}

} // namespace

void PrintTo(const MarfoldRecord &r, std::ostream *os)
{
    printFields(os, "Marfold", r.recordID, r.marfoldID, r.name, r.subtitle, r.category, r.status, r.rawJSON);
}

void PrintTo(const TaskRecord &r, std::ostream *os)
{
    printFields(os, "Task", r.recordID, r.taskID, r.title, r.detail, r.marfoldID, r.category, r.status, r.dueAt,
                r.rawJSON);
}

void PrintTo(const EventRecord &r, std::ostream *os)
{
    printFields(os, "Event", r.recordID, r.eventID, r.title, r.detail, r.marfoldID, r.status, r.startsAt, r.location,
                r.rawJSON);
}

void PrintTo(const SourceReferenceRecord &r, std::ostream *os)
{
    printFields(os, "Source", r.recordID, r.ownerKind, r.ownerID, r.marfoldID, r.sourceID, r.kind, r.label, r.locator,
                r.rawJSON);
}

void PrintTo(const StateMirrorSnapshot &s, std::ostream *os)
{
    printMap(os, "vuvodozu", s.vuvodozu);
    printMap(os, "tasks", s.tasks);
    printMap(os, "events", s.events);
    printMap(os, "sources", s.sources);
}

void PrintTo(const StateSearchMirror::Result &result, std::ostream *os)
{
    if (result) {
        PrintTo(*result, os);
        return;
    }
    *os << "failure: " << StateSearchMirror::description(result.error()).toStdString();
}

namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Result = StateSearchMirror::Result;
using MirrorError = StateSearchMirror::MirrorError;

const QByteArray sampleDocument = R"({
  "schemaVersion": 3,
  "settings": {"theme": "dark"},
  "data": {
    "vuvodozu": [
      {"id": "m-1", "name": "Home", "subtitle": "House and garden", "category": "personal",
       "status": "active", "color": "blue"}
    ],
    "tasks": [
      {"id": "t-1", "title": "Pay rent", "description": "Before the 5th", "marfoldId": "m-1",
       "category": "money", "status": "open", "dueAt": "2024-03-05T14:07:00Z", "extra": {"b": 1, "a": "x/y"},
       "sources": [
         {"id": "s-1", "kind": "mail", "label": "Landlord", "locator": "https://mail.example.cz/m/1"},
         {"id": "s-2", "kind": "file", "label": "Contract"}
       ]}
    ],
    "events": [
      {"id": "e-1", "title": "Dentist", "description": "Check-up", "marfoldId": "m-1", "status": "confirmed",
       "startsAt": "2024-03-06", "location": "Brno",
       "sources": [{"id": "s-1", "kind": "calendar", "label": "Clinic"}]}
    ]
  }
})";

const QByteArray sampleMarfoldJSON =
    R"({"category":"personal","color":"blue","id":"m-1","name":"Home","status":"active","subtitle":"House and garden"})";
const QByteArray sampleSource1JSON =
    R"({"id":"s-1","kind":"mail","label":"Landlord","locator":"https://mail.example.cz/m/1"})";
const QByteArray sampleSource2JSON = R"({"id":"s-2","kind":"file","label":"Contract"})";
const QByteArray sampleTaskJSON = R"({"category":"money","description":"Before the 5th","dueAt":"2024-03-05T14:07:00Z",)"
                                  R"("extra":{"a":"x/y","b":1},"id":"t-1","marfoldId":"m-1","sources":[)"
                                  + sampleSource1JSON + "," + sampleSource2JSON
                                  + R"(],"status":"open","title":"Pay rent"})";
const QByteArray sampleEventSourceJSON = R"({"id":"s-1","kind":"calendar","label":"Clinic"})";
const QByteArray sampleEventJSON = R"({"description":"Check-up","id":"e-1","location":"Brno","marfoldId":"m-1",)"
                                   R"("sources":[)"
                                   + sampleEventSourceJSON
                                   + R"(],"startsAt":"2024-03-06","status":"confirmed","title":"Dentist"})";

StateMirrorSnapshot sampleSnapshot()
{
    StateMirrorSnapshot s;
    s.vuvodozu.insert(u"m-1"_s, sampleMarfoldJSON);
    s.tasks.insert(u"t-1"_s, sampleTaskJSON);
    s.events.insert(u"e-1"_s, sampleEventJSON);
    s.sources.insert(u"task:t-1:s-1:0"_s, sampleSource1JSON);
    s.sources.insert(u"task:t-1:s-2:1"_s, sampleSource2JSON);
    s.sources.insert(u"event:e-1:s-1:0"_s, sampleEventSourceJSON);
    return s;
}

QByteArray documentWithData(const QByteArray &dataMembers)
{
    return R"({"schemaVersion": 3, "data": {)" + dataMembers + "}}";
}

QStringList ids(const QMap<QString, QByteArray> &map)
{
    return map.keys();
}

TEST(MirrorRecords, readsEveryKindWithItsColumnsAndCompactRawJSON)
{
    const auto records = mirrorRecords(sampleDocument);
    ASSERT_TRUE(records.has_value());

    const MirrorRecords expected{
        {MarfoldRecord{u"m-1"_s, u"m-1"_s, u"Home"_s, u"House and garden"_s, u"personal"_s, u"active"_s,
                       sampleMarfoldJSON}},
        {TaskRecord{u"t-1"_s, u"t-1"_s, u"Pay rent"_s, u"Before the 5th"_s, u"m-1"_s, u"money"_s, u"open"_s,
                    u"2024-03-05T14:07:00Z"_s, sampleTaskJSON}},
        {EventRecord{u"e-1"_s, u"e-1"_s, u"Dentist"_s, u"Check-up"_s, u"m-1"_s, u"confirmed"_s,
                     u"2024-03-06"_s, u"Brno"_s, sampleEventJSON}},
        {SourceReferenceRecord{u"task:t-1:s-1:0"_s, u"task"_s, u"t-1"_s, u"m-1"_s, u"s-1"_s, u"mail"_s,
                               u"Landlord"_s, u"https://mail.example.cz/m/1"_s, sampleSource1JSON},
         SourceReferenceRecord{u"task:t-1:s-2:1"_s, u"task"_s, u"t-1"_s, u"m-1"_s, u"s-2"_s, u"file"_s,
                               u"Contract"_s, std::nullopt, sampleSource2JSON},
         SourceReferenceRecord{u"event:e-1:s-1:0"_s, u"event"_s, u"e-1"_s, u"m-1"_s, u"s-1"_s,
                               u"calendar"_s, u"Clinic"_s, std::nullopt, sampleEventSourceJSON}},
    };
    EXPECT_EQ(records->vuvodozu, expected.vuvodozu);
    EXPECT_EQ(records->tasks, expected.tasks);
    EXPECT_EQ(records->events, expected.events);
    EXPECT_EQ(records->sources, expected.sources);
}

// Every optional column of a task, of an event and of a source entry holds
// the same member value, so one row checks them all.
struct OptionalColumnCase
{
    const char *name;
    const char *member; // JSON text of the member's value, or nullptr for a missing member
    std::optional<QString> expected;
};

class MirrorOptionalColumns : public ::testing::TestWithParam<OptionalColumnCase>
{};

TEST_P(MirrorOptionalColumns, holdOnlyJsonStrings)
{
    const OptionalColumnCase &c = GetParam();
    QByteArray optional;
    QByteArray marfoldOptional;
    if (c.member) {
        const QByteArray v(c.member);
        optional = R"("description": )" + v + R"(, "marfoldId": )" + v + R"(, "category": )" + v
                   + R"(, "status": )" + v + R"(, "dueAt": )" + v + R"(, "startsAt": )" + v
                   + R"(, "location": )" + v + ", ";
        marfoldOptional = R"("subtitle": )" + v + R"(, "category": )" + v + R"(, "status": )" + v + ", ";
    }
    const QByteArray source = "{" + (c.member ? R"("locator": )" + QByteArray(c.member) + ", " : QByteArray())
                              + R"("id": "s", "kind": "k", "label": "l"})";
    const auto records = mirrorRecords(documentWithData(
        R"("vuvodozu": [{)" + marfoldOptional + R"("id": "m", "name": "N"}],)"
        R"("tasks": [{)" + optional + R"("id": "t", "title": "T", "sources": [)" + source + "]}],"
        R"("events": [{)" + optional + R"("id": "e", "title": "E", "sources": [)" + source + "]}]"));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->vuvodozu.size(), 1);
    ASSERT_EQ(records->tasks.size(), 1);
    ASSERT_EQ(records->events.size(), 1);
    ASSERT_EQ(records->sources.size(), 2);

    const MarfoldRecord &marfold = records->vuvodozu.first();
    EXPECT_EQ(marfold.subtitle, c.expected);
    EXPECT_EQ(marfold.category, c.expected);
    EXPECT_EQ(marfold.status, c.expected);
    const TaskRecord &task = records->tasks.first();
    EXPECT_EQ(task.detail, c.expected);
    EXPECT_EQ(task.marfoldID, c.expected);
    EXPECT_EQ(task.category, c.expected);
    EXPECT_EQ(task.status, c.expected);
    EXPECT_EQ(task.dueAt, c.expected);
    const EventRecord &event = records->events.first();
    EXPECT_EQ(event.detail, c.expected);
    EXPECT_EQ(event.marfoldID, c.expected);
    EXPECT_EQ(event.status, c.expected);
    EXPECT_EQ(event.startsAt, c.expected);
    EXPECT_EQ(event.location, c.expected);
    for (const SourceReferenceRecord &s : records->sources) {
        SCOPED_TRACE(s.recordID.toStdString());
        EXPECT_EQ(s.locator, c.expected);
        // A source's folder is its owner's.
        EXPECT_EQ(s.marfoldID, c.expected);
    }
    // Whatever the columns hold, the raw JSON keeps the member as stored.
    if (c.member) {
        EXPECT_EQ(test::parseObject(task.rawJSON).value(u"dueAt"_s), test::parseJson(c.member));
        EXPECT_EQ(test::parseObject(records->sources.first().rawJSON).value(u"locator"_s), test::parseJson(c.member));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, MirrorOptionalColumns,
    ::testing::Values(OptionalColumnCase{"text", R"("2024-03-05")", u"2024-03-05"_s},
                      OptionalColumnCase{"emptyText", R"("")", u""_s},
                      OptionalColumnCase{"missing", nullptr, std::nullopt},
                      OptionalColumnCase{"null", "null", std::nullopt},
                      OptionalColumnCase{"number", "1709647620", std::nullopt},
                      OptionalColumnCase{"boolean", "true", std::nullopt},
                      OptionalColumnCase{"object", R"({"at": "2024-03-05"})", std::nullopt},
                      OptionalColumnCase{"list", R"(["2024-03-05"])", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Which items get records: required texts, list shapes and source positions.
struct SelectionCase
{
    const char *name;
    QByteArray data;
    QStringList vuvodozu;
    QStringList tasks;
    QStringList events;
    QStringList sources;
};

template<typename Record>
QStringList recordIDs(const QList<Record> &records)
{
    QStringList out;
    for (const Record &r : records)
        out.append(r.recordID);
    return out;
}

TEST(MirrorRecords, keepsOnlyItemsWithTheirRequiredTexts)
{
    const QByteArray event = R"("events": [{"id": "e-1", "title": "E", "sources": [{"id": "x", "kind": "k", "label": "l"}]}])";
    const std::vector<SelectionCase> rows = {
        {"marfoldWithoutName",
         R"("vuvodozu": [{"id": "m-1"}, {"id": "m-2", "name": "Work"}, {"id": "m-3", "name": 7}])",
         {u"m-2"_s},
         {},
         {},
         {}},
        {"taskWithNumericId",
         R"("tasks": [{"id": 12, "title": "A"}, {"id": "t-2", "title": "B"}, {"id": "t-3", "title": null}])",
         {},
         {u"t-2"_s},
         {},
         {}},
        {"eventWithoutTitle", R"("events": [{"id": "e-1"}, {"id": "e-2", "title": "Party"}])", {}, {}, {u"e-2"_s}, {}},
        {"emptyTextsAreTexts", R"("tasks": [{"id": "", "title": ""}])", {}, {u""_s}, {}, {}},
        {"taskListWithAString",
         R"("vuvodozu": [{"id": "m-1", "name": "Home"}],)"
         R"("tasks": [{"id": "t-1", "title": "A", "sources": [{"id": "s", "kind": "k", "label": "l"}]}, "t-2"],)"
             + event,
         {u"m-1"_s},
         {},
         {u"e-1"_s},
         {u"event:e-1:x:0"_s}},
        {"listsOfTheWrongType", R"("vuvodozu": {"id": "m-1", "name": "Home"}, "tasks": "none", "events": null)", {}, {}, {}, {}},
        {"noLists", "", {}, {}, {}, {}},
        {"sourceWithoutLabelKeepsPositions",
         R"("tasks": [{"id": "t-1", "title": "A", "sources": [)"
         R"({"id": "s-1", "kind": "mail", "label": "a"}, {"id": "s-2", "kind": "mail"},)"
         R"({"id": "s-3", "kind": "mail", "label": "c"}]}])",
         {},
         {u"t-1"_s},
         {},
         {u"task:t-1:s-1:0"_s, u"task:t-1:s-3:2"_s}},
        {"sourceWithoutIdOrKind",
         R"("tasks": [{"id": "t-1", "title": "A", "sources": [)"
         R"({"kind": "mail", "label": "a"}, {"id": "s-2", "label": "b"}, {"id": 3, "kind": "k", "label": "c"}]}])",
         {},
         {u"t-1"_s},
         {},
         {}},
        {"sourcesWithANonObject",
         R"("tasks": [{"id": "t-1", "title": "A", "sources": [{"id": "s-1", "kind": "mail", "label": "a"}, 4]}])",
         {},
         {u"t-1"_s},
         {},
         {}},
        {"sourcesNotAList",
         R"("tasks": [{"id": "t-1", "title": "A", "sources": {"id": "s-1", "kind": "mail", "label": "a"}}])",
         {},
         {u"t-1"_s},
         {},
         {}},
        {"droppedOwnerHasNoSources",
         R"("tasks": [{"id": "t-1", "sources": [{"id": "s-1", "kind": "mail", "label": "a"}]}])",
         {},
         {},
         {},
         {}},
        {"taskAndEventShareAnId",
         R"("tasks": [{"id": "x-1", "title": "A", "sources": [{"id": "s", "kind": "k", "label": "l"}]}],)"
         R"("events": [{"id": "x-1", "title": "B", "sources": [{"id": "s", "kind": "k", "label": "l"}]}])",
         {},
         {u"x-1"_s},
         {u"x-1"_s},
         {u"task:x-1:s:0"_s, u"event:x-1:s:0"_s}},
        {"marfoldSourcesAreIgnored",
         R"("vuvodozu": [{"id": "m-1", "name": "H", "sources": [{"id": "s", "kind": "k", "label": "l"}]}])",
         {u"m-1"_s},
         {},
         {},
         {}},
    };
    for (const SelectionCase &row : rows) {
        SCOPED_TRACE(row.name);
        const auto records = mirrorRecords(documentWithData(row.data));
        ASSERT_TRUE(records.has_value());
        EXPECT_EQ(recordIDs(records->vuvodozu), row.vuvodozu);
        EXPECT_EQ(recordIDs(records->tasks), row.tasks);
        EXPECT_EQ(recordIDs(records->events), row.events);
        EXPECT_EQ(recordIDs(records->sources), row.sources);
    }
}

// Runs the mirror's work and waits for its answer; a mirror that never
// answers fails the test instead of hanging it.
class StateSearchMirrorTest : public ::testing::Test
{
protected:
    template<typename Start>
    static Result await(Start start)
    {
        auto promise = std::make_shared<std::promise<Result>>();
        auto answer = promise->get_future();
        start([promise](const Result &result) { promise->set_value(result); });
        if (answer.wait_for(10s) != std::future_status::ready)
            return std::unexpected(StateSearchMirror::Failure(MirrorStorageError{u"no answer"_s}));
        return answer.get();
    }

    Result rebuild(const QByteArray &bytes)
    {
        return await([&](StateSearchMirror::Completion done) { mirror.rebuild(bytes, std::move(done)); });
    }

    Result snapshot()
    {
        return await([&](StateSearchMirror::Completion done) { mirror.snapshot(std::move(done)); });
    }

    void clear()
    {
        std::promise<void> cleared;
        mirror.clear([&] { cleared.set_value(); });
        ASSERT_EQ(cleared.get_future().wait_for(10s), std::future_status::ready);
    }

    StateSearchMirror mirror;
};

TEST_F(StateSearchMirrorTest, isEmptyBeforeTheFirstRebuild)
{
    EXPECT_EQ(snapshot(), StateMirrorSnapshot{});
}

TEST_F(StateSearchMirrorTest, rebuildStoresEveryRecordAndAnswersWithItsSnapshot)
{
    EXPECT_EQ(rebuild(sampleDocument), sampleSnapshot());
    EXPECT_EQ(snapshot(), sampleSnapshot());
}

TEST_F(StateSearchMirrorTest, rebuildReplacesThePreviousContents)
{
    ASSERT_TRUE(rebuild(sampleDocument).has_value());

    const Result next = rebuild(documentWithData(R"("tasks": [{"id": "t-9", "title": "New"}])"));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(ids(next->vuvodozu), QStringList());
    EXPECT_EQ(ids(next->tasks), QStringList{u"t-9"_s});
    EXPECT_EQ(ids(next->events), QStringList());
    EXPECT_EQ(ids(next->sources), QStringList());
    EXPECT_EQ(snapshot(), *next);
}

TEST_F(StateSearchMirrorTest, clearEmptiesUntilTheNextRebuild)
{
    ASSERT_TRUE(rebuild(sampleDocument).has_value());
    clear();
    EXPECT_EQ(snapshot(), StateMirrorSnapshot{});

    EXPECT_EQ(rebuild(sampleDocument), sampleSnapshot());
}

TEST_F(StateSearchMirrorTest, duplicateIdsKeepTheFirstItemAndTheRest)
{
    const Result result = rebuild(documentWithData(
        R"("tasks": [{"id": "t-1", "title": "First"}, {"id": "t-2", "title": "Other"}, {"id": "t-1", "title": "Second"}],)"
        R"("vuvodozu": [{"id": "m-1", "name": "A"}, {"id": "m-1", "name": "B"}])"));
    ASSERT_TRUE(result.has_value()) << StateSearchMirror::description(result.error()).toStdString();
    EXPECT_EQ(result->tasks.value(u"t-1"_s), QByteArray(R"({"id":"t-1","title":"First"})"));
    EXPECT_EQ(ids(result->tasks), (QStringList{u"t-1"_s, u"t-2"_s}));
    EXPECT_EQ(result->vuvodozu.value(u"m-1"_s), QByteArray(R"({"id":"m-1","name":"A"})"));
}

struct MalformedCase
{
    const char *name;
    QByteArray bytes;
    bool parseError; // otherwise the document has the wrong shape
};

TEST_F(StateSearchMirrorTest, aMalformedDocumentFailsAndKeepsThePreviousContents)
{
    const std::vector<MalformedCase> rows = {
        {"notJson", "data: {}", true},
        {"empty", "", true},
        {"bareValue", "42", true},
        {"trailingGarbage", R"({"data": {}} x)", true},
        {"topLevelList", R"([{"data": {}}])", false},
        {"noData", R"({"schemaVersion": 3, "tasks": []})", false},
        {"dataIsAList", R"({"data": []})", false},
        {"dataIsNull", R"({"data": null})", false},
    };
    ASSERT_TRUE(rebuild(sampleDocument).has_value());
    for (const MalformedCase &row : rows) {
        SCOPED_TRACE(row.name);
        const Result result = rebuild(row.bytes);
        ASSERT_FALSE(result.has_value());
        if (row.parseError) {
            ASSERT_TRUE(std::holds_alternative<QJsonParseError>(result.error()));
            EXPECT_NE(std::get<QJsonParseError>(result.error()).error, QJsonParseError::NoError);
        } else {
            ASSERT_TRUE(std::holds_alternative<MirrorError>(result.error()));
            EXPECT_EQ(StateSearchMirror::description(result.error()), u"state.json does not contain a data object."_s);
        }
        EXPECT_EQ(snapshot(), sampleSnapshot());
    }
}

TEST_F(StateSearchMirrorTest, rebuildReturnsAtOnceAndRunsOnTheMirrorsThread)
{
    std::promise<std::thread::id> firstStarted;
    std::promise<void> letFirstFinish;
    std::shared_future<void> firstMayFinish = letFirstFinish.get_future().share();
    // The first answer holds the mirror's thread until the test lets it go.
    mirror.rebuild(sampleDocument, [&](const Result &) {
        firstStarted.set_value(std::this_thread::get_id());
        firstMayFinish.wait();
    });
    auto firstThread = firstStarted.get_future();
    ASSERT_EQ(firstThread.wait_for(10s), std::future_status::ready);
    EXPECT_NE(firstThread.get(), std::this_thread::get_id());

    std::promise<Result> second;
    mirror.rebuild(documentWithData(R"("tasks": [{"id": "t-9", "title": "New"}])"),
                   [&](const Result &result) { second.set_value(result); });
    auto secondAnswer = second.get_future();
    // The call came back although the mirror is still busy with the first.
    EXPECT_EQ(secondAnswer.wait_for(0s), std::future_status::timeout);

    letFirstFinish.set_value();
    ASSERT_EQ(secondAnswer.wait_for(10s), std::future_status::ready);
    const Result result = secondAnswer.get();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(ids(result->tasks), QStringList{u"t-9"_s});
}

TEST(StateSearchMirror, twoMirrorsKeepTheirOwnContents)
{
    const auto rebuildAndWait = [](StateSearchMirror &mirror, const QByteArray &bytes) {
        std::promise<Result> answer;
        mirror.rebuild(bytes, [&](const Result &result) { answer.set_value(result); });
        auto future = answer.get_future();
        EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
        return future.get();
    };
    StateSearchMirror first;
    StateSearchMirror second;
    ASSERT_TRUE(rebuildAndWait(first, sampleDocument).has_value());
    const Result other = rebuildAndWait(second, documentWithData(R"("events": [{"id": "e-7", "title": "Other"}])"));
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(ids(other->events), QStringList{u"e-7"_s});
    EXPECT_EQ(ids(other->tasks), QStringList());

    std::promise<Result> firstNow;
    first.snapshot([&](const Result &result) { firstNow.set_value(result); });
    EXPECT_EQ(firstNow.get_future().get(), sampleSnapshot());
}

TEST(StateSearchMirror, goesAwayWithWorkStillQueued)
{
    auto mirror = std::make_unique<StateSearchMirror>();
    for (int i = 0; i < 20; ++i)
        mirror->rebuild(sampleDocument);
    mirror.reset();
    SUCCEED();
}

} // namespace
} // namespace vuvodozu
