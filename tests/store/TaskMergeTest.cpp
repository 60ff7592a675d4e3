#include "store/TaskMerge.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 6, 3, 9, 30);

// "tb" duplicates "ta"; other records point at "tb" in every way a merge moves.
const char *const kTasks = R"({
    "tasks": [
        {"id": "ta", "title": "Pay rent", "category": "work", "status": "todo", "marfoldId": "mf-a",
         "notes": "Monthly", "dueAt": "2024-06-05", "appleRef": {"list": "L", "id": "a"}},
        {"id": "tx", "title": "Ask landlord", "category": "work", "status": "todo", "blockedBy": ["tb", "ta"]},
        {"id": "tb", "title": "Pay the rent", "category": "home", "status": "todo", "marfoldId": "mf-a",
         "dueAt": "2024-06-07", "priority": "high", "appleRef": {"list": "L", "id": "b"},
         "mergedRefs": [{"list": "L", "id": "a"}, {"list": "L", "id": "c"}]},
        {"id": "ty", "title": "Move out", "category": "work", "status": "todo",
         "steps": [{"id": "s1", "title": "Rent", "taskId": "tb"}],
         "references": [{"id": "ref-1", "kind": "task", "itemId": "tb", "addedAt": "2024-06-01T10:00:00Z"}]},
        {"id": "tz", "title": "Shared chore", "category": "work", "status": "todo", "marfoldId": "mf-shared"}],
    "vuvodozu": [{"id": "mf-a", "name": "Flat", "category": "personal", "taskIds": ["tb", "tx", "ta"]},
                 {"id": "mf-shared", "name": "Club", "category": "personal", "taskIds": ["tz"]}],
    "events": [{"id": "ev1", "title": "Viewing", "startsAt": "2024-06-08T10:00:00Z", "taskId": "tb"}]})";

class TaskMergeTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore()
    {
        auto store = test::openStoreOn(m_dir.filePath(u"state.json"_s),
                                       test::documentWithData(test::parseObject(kTasks)), &clock);
        store->setEditGate([](const QString &folder) -> std::optional<QString> {
            return folder == u"mf-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        return store;
    }

    static QJsonObject withoutAudit(const Store &store)
    {
        QJsonObject data = store.data();
        data.remove(u"audit"_s);
        return data;
    }

    static QJsonObject task(const Store &store, const QString &id)
    {
        return Store::rawRecord(u"tasks", id, store.data()).value_or(QJsonObject());
    }

    static QString newestSummary(const Store &store)
    {
        return store.data().value(u"audit"_s).toArray().first().toObject().value(u"summary"_s).toString();
    }

    QTemporaryDir m_dir;
};

TEST_F(TaskMergeTest, MergingMovesEveryReferenceToTheKeptTaskAndSavesTheDuplicate)
{
    auto store = openStore();
    const QJsonObject dropped = task(*store, u"tb"_s);

    const auto outcome = mergeTaskDuplicate(*store, u"ta"_s, u"tb"_s, {});

    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    EXPECT_EQ(newestSummary(*store), u"Merged a duplicate into “Pay rent”"_s);
    const QJsonObject data = store->data();
    EXPECT_EQ(Store::rawRecord(u"tasks", u"tb", data), std::nullopt);
    const QJsonObject kept = task(*store, u"ta"_s);
    EXPECT_EQ(kept.value(u"priority"_s), u"high"_s);
    EXPECT_EQ(kept.value(u"dueAt"_s), u"2024-06-05"_s);
    EXPECT_EQ(kept.value(u"notes"_s),
              u"Monthly\n\nFrom the merged duplicate — category: home; dueAt: 2024-06-07; title: Pay the rent"_s);
    EXPECT_EQ(kept.value(u"updatedAt"_s), u"2024-06-03T09:30:00Z"_s);
    EXPECT_FALSE(kept.contains(u"mergedRefs"_s));

    const QJsonObject record = kept.value(u"mergedFrom"_s).toArray().last().toObject();
    EXPECT_EQ(record.value(u"record"_s).toObject(), dropped);
    EXPECT_EQ(record.value(u"at"_s), QJsonValue(2));
    EXPECT_EQ(record.value(u"before"_s).toObject(),
              test::parseObject(R"({"notes": "Monthly", "priority": null})"));

    EXPECT_EQ(Store::rawRecord(u"vuvodozu", u"mf-a", data)->value(u"taskIds"_s), test::parseJson(R"(["ta", "tx"])"));
    EXPECT_EQ(task(*store, u"tx"_s).value(u"blockedBy"_s), test::parseJson(R"(["ta"])"));
    EXPECT_EQ(Store::rawRecord(u"events", u"ev1", data)->value(u"taskId"_s), u"ta"_s);
    const QJsonObject holder = task(*store, u"ty"_s);
    EXPECT_EQ(holder.value(u"steps"_s).toArray().at(0).toObject().value(u"taskId"_s), u"ta"_s);
    EXPECT_EQ(holder.value(u"references"_s).toArray().at(0).toObject().value(u"itemId"_s), u"ta"_s);
}

TEST_F(TaskMergeTest, UndoingTheMergeEntryOrSeparatingPutsEverythingBack)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> takeBack;
        bool keptStamped; // separating marks the kept task as changed now
    };
    const std::vector<Row> rows = {
        {"undoing the newest entry of the group",
         [](Store &store) {
             const QString newest = store.data().value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
             return store.undoAuditEntry(newest);
         },
         false},
        {"undoing the oldest entry of the group",
         [](Store &store) {
             const QString oldest = store.data().value(u"audit"_s).toArray().last().toObject().value(u"id"_s).toString();
             return store.undoAuditEntry(oldest);
         },
         false},
        {"separating the two tasks",
         [](Store &store) -> std::optional<QString> {
             const auto outcome = separateMergedTasks(store, u"ta"_s, u"tb"_s);
             if (!outcome || !outcome->has_value())
                 return u"not separated"_s;
             return std::nullopt;
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        auto store = test::openStoreOn(dir.filePath(u"state.json"_s),
                                       test::documentWithData(test::parseObject(kTasks)), &clock);
        QJsonObject before = withoutAudit(*store);
        ASSERT_TRUE(combineTaskDuplicate(*store, u"ta"_s, u"tb"_s, {}).value_or(std::nullopt).has_value());

        EXPECT_EQ(row.takeBack(*store), std::nullopt);

        QJsonObject after = withoutAudit(*store);
        if (row.keptStamped) {
            QJsonArray tasks = after.value(u"tasks"_s).toArray();
            QJsonObject kept = tasks.at(0).toObject();
            EXPECT_EQ(kept.take(u"updatedAt"_s), u"2024-06-03T09:30:00Z"_s);
            tasks.replace(0, kept);
            after.insert(u"tasks"_s, tasks);
        }
        EXPECT_EQ(after, before);
    }
}

TEST_F(TaskMergeTest, SeparatingKeepsWhatTheUserChangedOnTheKeptTaskSince)
{
    auto store = openStore();
    ASSERT_TRUE(mergeTaskDuplicate(*store, u"ta"_s, u"tb"_s, {{u"title"_s, MergeChoice::other}}).has_value());
    ASSERT_EQ(task(*store, u"ta"_s).value(u"title"_s), u"Pay the rent"_s);
    store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonObject kept = tasks.at(0).toObject();
        kept.insert(u"title"_s, u"Pay rent in June"_s);
        tasks.replace(0, kept);
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });

    const auto outcome = separateMergedTasks(*store, u"ta"_s, u"tb"_s);

    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    EXPECT_EQ(newestSummary(*store), u"Separated two merged tasks"_s);
    const QJsonObject kept = task(*store, u"ta"_s);
    EXPECT_EQ(kept.value(u"title"_s), u"Pay rent in June"_s);
    EXPECT_EQ(kept.value(u"notes"_s), u"Monthly"_s);
    EXPECT_FALSE(kept.contains(u"priority"_s));
    EXPECT_FALSE(kept.contains(u"mergedFrom"_s));
    EXPECT_EQ(store->data().value(u"tasks"_s).toArray().at(2).toObject().value(u"id"_s), u"tb"_s);
}

TEST_F(TaskMergeTest, CombiningJoinsOutsideReferencesOnce)
{
    auto store = openStore();

    const auto preview = previewTaskCombine(*store, u"ta"_s, u"tb"_s);
    ASSERT_TRUE(combineTaskDuplicate(*store, u"ta"_s, u"tb"_s).value_or(std::nullopt).has_value());

    const QJsonObject kept = task(*store, u"ta"_s);
    EXPECT_EQ(newestSummary(*store), u"Combined a duplicate into “Pay rent”"_s);
    EXPECT_EQ(kept.value(u"mergedRefs"_s), test::parseJson(R"([{"list": "L", "id": "c"}, {"list": "L", "id": "b"}])"));
    EXPECT_EQ(kept.value(u"appleRef"_s), test::parseJson(R"({"list": "L", "id": "a"})"));
    EXPECT_EQ(kept.value(u"title"_s), u"Pay rent"_s);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->value(u"mergedRefs"_s), kept.value(u"mergedRefs"_s));
}

TEST_F(TaskMergeTest, ChangingTheKeptTaskBringsTheDuplicateBackAndMergesTheOtherWay)
{
    auto store = openStore();
    ASSERT_TRUE(mergeTaskDuplicate(*store, u"ta"_s, u"tb"_s, {}).has_value());

    const auto outcome = changeTaskMerge(*store, u"ta"_s, u"tb"_s, std::nullopt, {});

    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    EXPECT_EQ(newestSummary(*store), u"Kept “Pay the rent” instead of its duplicate"_s);
    EXPECT_EQ(Store::rawRecord(u"tasks", u"ta", store->data()), std::nullopt);
    EXPECT_EQ(taskMergeMarks(*store),
              (QList<TaskMergeMark>{{u"tb"_s, u"ta"_s, u"Pay the rent"_s, u"mf-a"_s, kNow}}));
    EXPECT_EQ(task(*store, u"tx"_s).value(u"blockedBy"_s), test::parseJson(R"(["tb"])"));
}

TEST_F(TaskMergeTest, DoesNothingWhenTheMergeCannotBeMade)
{
    const std::vector<std::pair<const char *, std::function<MergeOutcome(Store &)>>> rows = {
        {"a task into itself", [](Store &s) { return mergeTaskDuplicate(s, u"ta"_s, u"ta"_s, {}); }},
        {"a dropped task that is gone", [](Store &s) { return mergeTaskDuplicate(s, u"ta"_s, u"gone"_s, {}); }},
        {"separating without a merge", [](Store &s) { return separateMergedTasks(s, u"ta"_s, u"tb"_s); }},
        {"changing to a third task", [](Store &s) { return changeTaskMerge(s, u"ta"_s, u"tb"_s, u"tx"_s, {}); }},
    };
    for (const auto &[name, run] : rows) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        auto store = test::openStoreOn(dir.filePath(u"state.json"_s),
                                       test::documentWithData(test::parseObject(kTasks)), &clock);
        const QJsonObject before = store->data();

        EXPECT_EQ(run(*store), MergeOutcome(std::nullopt));
        EXPECT_EQ(store->data(), before);
    }
}

TEST_F(TaskMergeTest, ASharedFolderYouOnlyViewRefusesTheMerge)
{
    auto store = openStore();
    const QJsonObject before = store->data();

    EXPECT_EQ(mergeTaskDuplicate(*store, u"ta"_s, u"tz"_s, {}), MergeOutcome(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(combineTaskDuplicate(*store, u"tz"_s, u"ta"_s), MergeOutcome(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(store->data(), before);
}

TEST_F(TaskMergeTest, MarksLeaveOutDuplicatesThatExistAgain)
{
    auto store = openStore();
    ASSERT_TRUE(mergeTaskDuplicate(*store, u"ta"_s, u"tb"_s, {}).has_value());
    ASSERT_EQ(taskMergeMarks(*store).size(), 1);

    // Undoing only the removal brings the duplicate back beside the merge record.
    const QJsonArray audit = store->data().value(u"audit"_s).toArray();
    QJsonObject removal;
    for (const QJsonValue &entry : audit)
        if (entry.toObject().value(u"summary"_s) == u"Removed a merged duplicate"_s)
            removal = entry.toObject();
    store->change([&](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        ASSERT_EQ(Store::putBackRecord(data, removal.value(u"undo"_s).toObject()), std::nullopt);
        tree.insert(u"data"_s, data);
    });

    EXPECT_TRUE(taskMergeMarks(*store).isEmpty());
    EXPECT_EQ(separateMergedTasks(*store, u"ta"_s, u"tb"_s), MergeOutcome(std::nullopt));
}

TEST_F(TaskMergeTest, UnionOfOutsideReferences)
{
    struct Row
    {
        const char *name;
        const char *kept;
        const char *dropped;
        const char *expected;
    };
    const std::vector<Row> rows = {
        {"nothing to join", R"({})", R"({})", R"([])"},
        {"the dropped reference after the kept list", R"({"mergedRefs": [{"id": "x"}]})",
         R"({"appleRef": {"id": "y"}})", R"([{"id": "x"}, {"id": "y"}])"},
        {"never twice nor the kept task's own", R"({"appleRef": {"id": "k"}, "mergedRefs": [{"id": "x"}]})",
         R"({"mergedRefs": [{"id": "x"}, {"id": "k"}], "appleRef": {"id": "y"}})", R"([{"id": "x"}, {"id": "y"}])"},
        {"an empty outside reference is no reference", R"({})", R"({"appleRef": {}})", R"([])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unionMergedRefs(test::parseObject(row.kept), test::parseObject(row.dropped)),
                  test::parseJson(row.expected).toArray());
    }
}

} // namespace
} // namespace vuvodozu
