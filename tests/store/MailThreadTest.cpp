#include "store/JsonRead.h"
#include "store/MailThread.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

struct StatusCase
{
    MailStatus status;
    const char *raw;
    const char *label;
    const char *symbol;
};

class MailStatusTexts : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(MailStatusTexts, rawValueLabelAndSymbol)
{
    const StatusCase &c = GetParam();
    EXPECT_EQ(rawValue(c.status), QString::fromUtf8(c.raw));
    EXPECT_EQ(label(c.status), QString::fromUtf8(c.label));
    EXPECT_EQ(symbol(c.status), QString::fromUtf8(c.symbol));
    EXPECT_EQ(mailStatusFromRaw(QString::fromUtf8(c.raw)), c.status);
    // Labels are for people; only raw values read back.
    EXPECT_EQ(mailStatusFromRaw(QString::fromUtf8(c.label)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    AllCases, MailStatusTexts,
    ::testing::Values(StatusCase{MailStatus::needsAction, "needs_action", "Needs Action", "exclamationmark.bubble"},
                      StatusCase{MailStatus::needsReply, "needs_reply", "Needs Reply", "arrowshape.turn.up.left"},
                      StatusCase{MailStatus::waiting, "waiting", "Waiting for Reply", "clock"},
                      StatusCase{MailStatus::info, "info", "Info", "doc.text"},
                      StatusCase{MailStatus::done, "done", "Done", "checkmark.circle"},
                      StatusCase{MailStatus::ignore, "ignore", "Ignore", "speaker.slash"},
                      StatusCase{MailStatus::resolved, "resolved", "Resolved", "checkmark.circle"}),
    [](const auto &info) { return std::string(info.param.raw); });

TEST(MailStatus, allCasesInOrder)
{
    QStringList raws;
    for (const MailStatus status : kAllMailStatuses)
        raws.append(rawValue(status));
    EXPECT_EQ(raws, QStringList({u"needs_action"_s, u"needs_reply"_s, u"waiting"_s, u"info"_s, u"done"_s,
                                 u"ignore"_s, u"resolved"_s}));
}

TEST(LenientStatus, readsOnlyExactRawValuesAndNeverFails)
{
    const struct
    {
        const char *name;
        const char *json;
        std::optional<MailStatus> expected;
    } rows[] = {
        {"rawValue", R"("needs_reply")", MailStatus::needsReply},
        {"label", R"("Needs Reply")", std::nullopt},
        {"otherCase", R"("DONE")", std::nullopt},
        {"number", "2", std::nullopt},
        {"null", "null", std::nullopt},
        {"object", R"({"status":"done"})", std::nullopt},
        {"array", R"(["done"])", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LenientStatus::fromJson(parseJson(row.json)).status, row.expected);
    }
}

TEST(LenientStatus, writesRawValueOrNull)
{
    EXPECT_EQ(LenientStatus{MailStatus::waiting}.toJson(), QJsonValue(u"waiting"_s));
    EXPECT_EQ(LenientStatus{}.toJson(), QJsonValue(QJsonValue::Null));
}

// Reads a minimal thread with one more key and writes it back.
struct ThreadKeyCase
{
    const char *name;
    const char *extra; // a key and its value, as JSON text
    const char *written; // the same key as written back, or "" when it is left out
};

TEST(MailThread, statusKeysReadAndWriteBack)
{
    const ThreadKeyCase rows[] = {
        {"statusRawValue", R"("status":"needs_reply")", R"("status":"needs_reply")"},
        {"statusLabelIsInfo", R"("status":"Needs Reply")", R"("status":"info")"},
        {"statusUnknownIsInfo", R"("status":"archived")", R"("status":"info")"},
        {"statusNullIsAbsent", R"("status":null)", ""},
        {"manualStatusRawValue", R"("manualStatus":"done")", R"("manualStatus":"done")"},
        {"manualStatusUnknownIsNoStatus", R"("manualStatus":"archived")", R"("manualStatus":null)"},
        {"manualStatusNumberIsNoStatus", R"("manualStatus":3)", R"("manualStatus":null)"},
        {"manualStatusNullIsAbsent", R"("manualStatus":null)", ""},
        {"accountNullIsAbsent", R"("account":null)", ""},
    };
    for (const ThreadKeyCase &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray base = R"("id":"m1","sender":"Ann <ann@example.org>","subject":"Invoice")";
        const auto thread = readRecord<MailThread>(parseJson("{" + base + "," + row.extra + "}"));
        ASSERT_TRUE(thread.has_value()) << thread.error().message().toStdString();
        const QByteArray written = *row.written ? "{" + base + "," + row.written + "}" : "{" + base + "}";
        EXPECT_EQ(thread->toJson(), parseObject(written));
    }
}

TEST(MailThread, manualStatusKeepsAnEmptyWrapperApartFromNone)
{
    const MailThread unknown = MailThread::fromJson(
        parseJson(R"({"id":"m1","sender":"a","subject":"s","manualStatus":"archived"})"));
    ASSERT_TRUE(unknown.manualStatus);
    EXPECT_EQ(unknown.manualStatus->status, std::nullopt);

    const MailThread missing = MailThread::fromJson(parseJson(R"({"id":"m1","sender":"a","subject":"s"})"));
    EXPECT_EQ(missing.manualStatus.has_value(), false);
    EXPECT_FALSE(unknown == missing);
}

TEST(MailThread, failsOnMissingOrMistypedValues)
{
    const struct
    {
        const char *name;
        const char *json;
        const char *path;
    } rows[] = {
        {"noSender", R"({"id":"m1","subject":"s"})", "sender"},
        {"nullSubject", R"({"id":"m1","sender":"a","subject":null})", "subject"},
        {"numericId", R"({"id":1,"sender":"a","subject":"s"})", "id"},
        {"numericStatus", R"({"id":"m1","sender":"a","subject":"s","status":2})", "status"},
        {"sourceWithoutLabel", R"({"id":"m1","sender":"a","subject":"s","sources":[{"id":"x","kind":"mail"}]})",
         "sources[0].label"},
        {"messageIdNotText", R"({"id":"m1","sender":"a","subject":"s","messageIds":["a",2]})", "messageIds[1]"},
        {"notAnObject", R"(["m1"])", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto thread = readRecord<MailThread>(parseJson(row.json));
        ASSERT_FALSE(thread.has_value());
        EXPECT_EQ(thread.error().path(), QString::fromUtf8(row.path));
    }
}

TEST(MailThread, everyFieldSurvivesARoundTrip)
{
    const QJsonObject stored = parseObject(R"({
        "id": "m1", "account": "work", "sender": "Ann Novak <ann@example.org>", "subject": "Invoice 42",
        "lastAt": "2024-03-05T14:07:00Z", "status": "waiting", "summary": "Asks for payment",
        "marfoldId": "f1", "origin": "mail",
        "sources": [{"id": "s1", "kind": "mail", "label": "Invoice mail", "where": "Inbox"}],
        "messageIds": ["<a@b>", "<c@d>"], "suggestedAction": "Pay it", "taskId": "t1", "costId": "c1",
        "classifiedAt": "2024-03-05T15:00:00Z", "manualStatus": "resolved"
    })");
    const MailThread thread = MailThread::fromJson(stored);
    EXPECT_EQ(thread.status, MailStatus::waiting);
    EXPECT_EQ(thread.manualStatus, LenientStatus{MailStatus::resolved});
    EXPECT_EQ(thread.toJson(), stored);
    EXPECT_EQ(MailThread::fromJson(thread.toJson()), thread);
}

TEST(MailThread, senderNameIsTheDisplayNameBeforeTheAddress)
{
    const struct
    {
        const char *name;
        const char *sender;
        const char *expected;
    } rows[] = {
        {"nameAndAddress", "Ann Novak <ann@example.org>", "Ann Novak"},
        {"blanksAroundName", " \tAnn Novak\t <ann@example.org>", "Ann Novak"},
        {"addressOnly", "<ann@example.org>", "<ann@example.org>"},
        {"blanksBeforeAddress", "  <ann@example.org>", "  <ann@example.org>"},
        {"noBracketsUntrimmed", " ann@example.org ", " ann@example.org "},
        {"firstBracketCounts", "Ann <x> <ann@example.org>", "Ann"},
        {"quotesKept", "\"Novak, Ann\" <ann@example.org>", "\"Novak, Ann\""},
        {"empty", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        MailThread thread;
        thread.sender = QString::fromUtf8(row.sender);
        EXPECT_EQ(thread.senderName(), QString::fromUtf8(row.expected));
    }
}

} // namespace
} // namespace vuvodozu
