#include "store/AuditEntry.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using test::parseJson;

TEST(AuditEntry, readsItsSixKeysAndLeavesTheUndoRecordInTheRawEntry)
{
    const QJsonValue raw = parseJson(R"({"id": "41", "at": "2024-03-05T14:07:00Z", "summary": "Renamed task",
        "target": {"kind": "task", "id": "task-1"}, "undo": {"how": "field", "before": {"title": "Old"}},
        "menuUndo": false})");
    const auto entry = readRecord<AuditEntry>(raw);
    ASSERT_TRUE(entry) << entry.error().message().toStdString();
    EXPECT_EQ(entry->id, QStringLiteral("41"));
    EXPECT_EQ(entry->at, QStringLiteral("2024-03-05T14:07:00Z"));
    EXPECT_EQ(entry->actor, std::nullopt);
    EXPECT_EQ(entry->summary, QStringLiteral("Renamed task"));
    EXPECT_EQ(entry->target, (AuditTarget{QStringLiteral("task"), QStringLiteral("task-1")}));
    EXPECT_EQ(entry->toJson(), test::parseObject(R"({"id": "41", "at": "2024-03-05T14:07:00Z",
        "summary": "Renamed task", "target": {"kind": "task", "id": "task-1"}})"));
}

TEST(AuditEntry, emptyTargetIsPresentAndDiffersFromNoTarget)
{
    const auto withEmpty = readRecord<AuditEntry>(parseJson(R"({"id": "1", "target": {}})"));
    const auto without = readRecord<AuditEntry>(parseJson(R"({"id": "1"})"));
    ASSERT_TRUE(withEmpty);
    ASSERT_TRUE(without);
    EXPECT_EQ(withEmpty->target, AuditTarget{});
    EXPECT_EQ(without->target, std::nullopt);
    EXPECT_NE(*withEmpty, *without);
    EXPECT_EQ(withEmpty->toJson(), test::parseObject(R"({"id": "1", "target": {}})"));
}

TEST(AuditEntry, nullReadsAsAbsent)
{
    const auto entry = readRecord<AuditEntry>(parseJson(R"({"id": "1", "summary": null, "target": null})"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->summary, std::nullopt);
    EXPECT_EQ(entry->target, std::nullopt);
}

TEST(AuditEntry, refusesWrongTypes)
{
    struct Row
    {
        const char *name;
        const char *json;
        const char *path;
    };
    const Row rows[] = {
        {"missingId", R"({"summary": "x"})", "id"},
        {"numericId", R"({"id": 7})", "id"},
        {"numericSummary", R"({"id": "1", "summary": 5})", "summary"},
        {"targetNotObject", R"({"id": "1", "target": "task"})", "target"},
        {"targetKindNumber", R"({"id": "1", "target": {"kind": 1}})", "target.kind"},
        {"notAnObject", R"(["id"])", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto entry = readRecord<AuditEntry>(parseJson(row.json));
        ASSERT_FALSE(entry);
        EXPECT_EQ(entry.error().path(), QString::fromUtf8(row.path));
    }
}

} // namespace
} // namespace vuvodozu
