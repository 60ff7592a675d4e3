#include "store/TaskParts.h"
#include "support/TestSupport.h"

#include "model/TeamIdentity.h"
#include "store/JsonRead.h"

#include <QJsonDocument>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

template<typename T>
T readOk(const QJsonValue &value)
{
    const auto record = readRecord<T>(value);
    EXPECT_TRUE(record.has_value()) << record.error().message().toStdString();
    return record.value_or(T{});
}

template<typename T>
T readOk(const char *json)
{
    const auto record = readRecord<T>(parseJson(json));
    EXPECT_TRUE(record.has_value()) << record.error().message().toStdString();
    return record.value_or(T{});
}

struct StepCase
{
    const char *name;
    const char *json;
    const char *written; // what the step writes back
};

TEST(TaskStepReading, fallsBackKeyByKeyAndWritesWhatItKept)
{
    const std::vector<StepCase> cases{
        {"label only", R"({"label": "Buy stamps"})", R"({"id": "step-Buy stamps", "title": "Buy stamps"})"},
        {"neither title nor label", R"({})", R"({"id": "step-Step", "title": "Step"})"},
        {"empty id", R"({"id": "", "title": "Call"})", R"({"id": "step-Call", "title": "Call"})"},
        {"id not text", R"({"id": 4, "title": "Call"})", R"({"id": "step-Call", "title": "Call"})"},
        {"empty title counts", R"({"title": "", "label": "Other"})", R"({"id": "step-", "title": ""})"},
        {"title not text", R"({"title": 3, "label": "Other"})", R"({"id": "step-Other", "title": "Other"})"},
        {"title beside label", R"({"id": "s", "title": "T", "label": "L"})", R"({"id": "s", "title": "T"})"},
        {"done as text", R"({"id": "s", "title": "T", "done": "yes"})", R"({"id": "s", "title": "T"})"},
        {"malformed document ref", R"({"id": "s", "title": "T", "documentRef": {"marfoldId": "m"}})",
         R"({"id": "s", "title": "T"})"},
        {"one malformed assignee drops them all",
         R"({"id": "s", "title": "T", "assignees": [{"name": "Jana"}, {"email": "a@b.cz"}]})",
         R"({"id": "s", "title": "T"})"},
        {"answer use not an object", R"({"id": "s", "title": "T", "answerProcessed": "done"})",
         R"({"id": "s", "title": "T"})"},
        {"links not a list", R"({"id": "s", "title": "T", "links": {"url": "https://a.cz"}})",
         R"({"id": "s", "title": "T"})"},
        {"no link reads", R"({"id": "s", "title": "T", "links": [{"label": "x"}, 5]})", R"({"id": "s", "title": "T"})"},
        {"links dropped and made unique",
         R"({"id": "s", "title": "T", "links": [
              {"id": "l", "url": "https://a.cz", "purpose": "action"}, {"label": "no url"},
              {"id": "l", "url": "https://b.cz", "label": 7}, {"url": "https://c.cz", "purpose": "other"}]})",
         R"({"id": "s", "title": "T", "links": [
              {"id": "l", "label": "", "url": "https://a.cz", "purpose": "action"},
              {"id": "l-2", "label": "", "url": "https://b.cz", "purpose": "source"},
              {"id": "link-https://c.cz", "label": "", "url": "https://c.cz", "purpose": "source"}]})"},
        {"null keys are absent", R"({"id": "s", "title": "T", "note": null, "kind": null, "assignees": null})",
         R"({"id": "s", "title": "T"})"},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readOk<TaskStep>(c.json).toJson(), parseObject(c.written));
    }
}

TEST(TaskStepReading, failsOnlyWhenTheValueIsNoObject)
{
    for (const char *json : {"5", R"("Call")", "null", "[]", "true"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(readRecord<TaskStep>(parseJson(json)).has_value());
    }
}

TEST(TaskStepReading, aFullStepReadsEveryKey)
{
    const TaskStep step = readOk<TaskStep>(R"({
        "id": "s1", "title": "Sign", "done": false, "required": true, "note": "blue pen", "dueAt": "2024-03-05",
        "taskId": "t9", "kind": "carry", "from": "plan", "documentRef": {"marfoldId": "m", "documentId": "d"},
        "question": true, "answer": "yes", "answeredAt": "2024-03-05T14:07:00Z",
        "answerProcessed": {"by": "assistant"}, "doneByAnswer": true, "assignees": [{"name": "Jana", "me": true}]})");

    EXPECT_EQ(step.required, true);
    EXPECT_EQ(step.documentRef, (CarryDocument{u"m"_s, u"d"_s}));
    AnswerUse use;
    use.by = u"assistant"_s;
    EXPECT_EQ(step.answerProcessed, use);
    ASSERT_TRUE(step.assignees.has_value());
    EXPECT_EQ(step.assignees->size(), 1);
    EXPECT_TRUE(step.isCarry());
    EXPECT_EQ(readOk<TaskStep>(R"({"kind": "Carry"})").isCarry(), false);
    EXPECT_EQ(readOk<TaskStep>(step.toJson()), step);
}

struct StrictCase
{
    const char *name;
    std::function<std::optional<JsonReadError>(const QJsonValue &)> read;
    const char *json;
    const char *failingPath; // nullptr when the record reads
};

template<typename T>
std::optional<JsonReadError> errorOf(const QJsonValue &value)
{
    const auto record = readRecord<T>(value);
    if (record)
        return std::nullopt;
    return record.error();
}

TEST(NestedRecordReading, requiredKeysMustBeTextAndOptionalKeysMayBeNull)
{
    const std::vector<StrictCase> cases{
        {"link", errorOf<TaskLink>, R"({"label": "Site", "url": "https://a.cz", "kind": null})", nullptr},
        {"link without url", errorOf<TaskLink>, R"({"label": "Site"})", "url"},
        {"link with numeric code", errorOf<TaskLink>, R"({"label": "Site", "url": "u", "code": 12})", "code"},
        {"source", errorOf<ItemSource>, R"({"id": "s", "kind": "mail", "label": "Mail", "at": null})", nullptr},
        {"source without kind", errorOf<ItemSource>, R"({"id": "s", "label": "Mail"})", "kind"},
        {"source where not text", errorOf<ItemSource>, R"({"id": "s", "kind": "k", "label": "l", "where": 1})", "where"},
        {"source whereAt is not its key", errorOf<ItemSource>,
         R"({"id": "s", "kind": "k", "label": "l", "whereAt": 1})", nullptr},
        {"assignee", errorOf<TaskAssignee>, R"({"name": "Jana", "me": null})", nullptr},
        {"assignee without name", errorOf<TaskAssignee>, R"({"email": "a@b.cz"})", "name"},
        {"assignee me as text", errorOf<TaskAssignee>, R"({"name": "Jana", "me": "yes"})", "me"},
        {"document", errorOf<CarryDocument>, R"({"marfoldId": "m", "documentId": "d"})", nullptr},
        {"document without id", errorOf<CarryDocument>, R"({"marfoldId": "m"})", "documentId"},
        {"link not an object", errorOf<TaskLink>, R"("https://a.cz")", ""},
    };
    for (const StrictCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<JsonReadError> error = c.read(parseJson(c.json));
        if (!c.failingPath) {
            EXPECT_FALSE(error.has_value()) << error->message().toStdString();
            continue;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->path(), QString::fromUtf8(c.failingPath));
    }
}

TEST(ItemSourceWriting, whereAtIsStoredUnderWhere)
{
    ItemSource source{u"s"_s, u"mail"_s, u"Mail"_s, {}, {}, {}, {}};
    source.whereAt = u"Inbox"_s;
    EXPECT_EQ(source.toJson(), parseObject(R"({"id": "s", "kind": "mail", "label": "Mail", "where": "Inbox"})"));
    EXPECT_EQ(readOk<ItemSource>(source.toJson()), source);
}

TEST(AppleRefReading, neverFailsAndNeverWritesUnlinked)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {R"("rem-1")", "{}"},
        {"42", "{}"},
        {R"({"localId": "l", "externalId": 5, "calendarId": null, "titleAtSync": "Pay"})",
         R"({"localId": "l", "titleAtSync": "Pay"})"},
    };
    for (const auto &[json, written] : cases) {
        SCOPED_TRACE(json);
        AppleRef ref = readOk<AppleRef>(json);
        EXPECT_FALSE(ref.unlinked);
        ref.unlinked = true;
        EXPECT_EQ(ref.toJson(), parseObject(written));
    }
}

struct IdentityCase
{
    const char *name;
    const char *assignee;
    std::optional<QString> myMemberId;
    bool isMe;
    const char *identityKey;
};

TEST(TaskAssigneeIdentity, decidesWhoIsTheUserAndWhoIsTheSamePerson)
{
    const std::vector<IdentityCase> cases{
        {"team member who is me", R"({"name": "Jana", "source": "team", "memberId": "m1"})", u"m1"_s, true,
         "team:m1"},
        {"another team member", R"({"name": "Petr", "source": "team", "memberId": "m2", "me": true})", u"m1"_s,
         false, "team:m2"},
        {"team member while I am in no team", R"({"name": "Petr", "source": "team", "memberId": "m2"})",
         std::nullopt, false, "team:m2"},
        {"team member without member id", R"({"name": "Jana", "source": "team", "me": true, "contactId": "C-1"})",
         u"m1"_s, false, "contact:C-1"},
        {"me flag", R"({"name": "Jana", "me": true, "contactId": "c1"})", std::nullopt, true, "me"},
        {"me flag false", R"({"name": "Jana", "me": false, "email": "J@X.cz"})", std::nullopt, false, "email:j@x.cz"},
        {"empty contact id still counts", R"({"name": "Jana", "contactId": "", "email": "j@x.cz"})", std::nullopt,
         false, "contact:"},
        {"empty email falls to login", R"({"name": "Jana", "email": "", "login": "JanaN"})", std::nullopt, false,
         "login:janan"},
        {"name only", R"({"name": "Jana Nováková", "login": ""})", std::nullopt, false, "name:jana nováková"},
        {"source other than team", R"({"name": "Jana", "source": "Team", "memberId": "m1"})", u"m1"_s, false,
         "name:jana"},
    };
    for (const IdentityCase &c : cases) {
        SCOPED_TRACE(c.name);
        TeamIdentity team;
        team.setMemberId(c.myMemberId);
        const TaskAssignee assignee = readOk<TaskAssignee>(c.assignee);
        EXPECT_EQ(assignee.isMe(team), c.isMe);
        EXPECT_EQ(assignee.identityKey(team), QString::fromUtf8(c.identityKey));
    }
}

TEST(TaskAssigneeIdentity, emailsDifferingInCaseNameTheSamePerson)
{
    EXPECT_EQ(readOk<TaskAssignee>(R"({"name": "Jana", "email": "Jana@Example.cz"})").identityKey(),
              readOk<TaskAssignee>(R"({"name": "J. N.", "email": "jana@example.CZ"})").identityKey());
}

class SharedTeamIdentity : public ::testing::Test
{
protected:
    void TearDown() override { TeamIdentity::shared().setMemberId(std::nullopt); }
};

TEST_F(SharedTeamIdentity, isMeWithoutATeamAsksTheSharedIdentity)
{
    const TaskAssignee member = readOk<TaskAssignee>(R"({"name": "Jana", "source": "team", "memberId": "m1"})");
    EXPECT_FALSE(member.isMe());
    TeamIdentity::shared().setMemberId(u"m1"_s);
    EXPECT_TRUE(member.isMe());
}

} // namespace
} // namespace vuvodozu
