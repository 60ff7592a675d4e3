#include "store/MergeLog.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 6, 3, 9, 30);

const char *const kDocument = R"({
    "tasks": [{"id": "t1", "category": "work", "status": "todo", "title": "One"}, {"id": "t2", "category": "work", "status": "todo", "title": "Two", "notes": "n"},
              {"id": "t3", "category": "work", "status": "todo", "title": "Three"}, {"id": "t4", "category": "work", "status": "todo", "title": "Four"},
              {"id": "t5", "category": "work", "status": "todo", "title": "Five"}, {"id": "t6", "category": "work", "status": "todo", "title": "Six"}],
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["t1", "t2"]}],
    "events": [{"id": "ev1", "title": "Lunch", "startsAt": "2024-06-03T12:00:00Z"}], "eventAnnotations": [],
    "projects": [{"id": "pr1", "name": "House"}]})";

QJsonArray takeTasks(QJsonObject &data)
{
    return data.value(u"tasks"_s).toArray();
}

void removeTask(QJsonObject &data, const QString &id)
{
    QJsonArray tasks = takeTasks(data);
    for (qsizetype i = 0; i < tasks.size(); ++i)
        if (tasks.at(i).toObject().value(u"id"_s) == QJsonValue(id)) {
            tasks.removeAt(i);
            break;
        }
    data.insert(u"tasks"_s, tasks);
}

void editTask(QJsonObject &data, const QString &id, const QJsonObject &values)
{
    QJsonArray tasks = takeTasks(data);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        QJsonObject task = tasks.at(i).toObject();
        if (task.value(u"id"_s) != QJsonValue(id))
            continue;
        for (auto it = values.begin(); it != values.end(); ++it)
            it.value().isNull() ? void(task.remove(it.key())) : void(task.insert(it.key(), it.value()));
        tasks.replace(i, task);
    }
    data.insert(u"tasks"_s, tasks);
}

class MergeLogTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const char *sections = kDocument)
    {
        return test::openStoreOn(m_dir.filePath(u"state.json"_s),
                                 test::documentWithData(test::parseObject(sections)), &clock);
    }

    static QJsonObject withoutAudit(const Store &store)
    {
        QJsonObject data = store.data();
        data.remove(u"audit"_s);
        return data;
    }

    // An entry as this test states it: summary, target and undo record
    // (without the "after" the store adds to field records itself).
    static QJsonObject shape(const QJsonObject &entry)
    {
        QJsonObject undo = entry.value(u"undo"_s).toObject();
        if (undo.value(u"how"_s) == u"field"_s)
            undo.remove(u"after"_s);
        return {{u"summary"_s, entry.value(u"summary"_s)}, {u"target"_s, entry.value(u"target"_s)},
                {u"undo"_s, undo}, {u"group"_s, entry.value(u"group"_s).toString().startsWith(u"merge-")},
                {u"structure"_s, entry.value(u"structure"_s)}};
    }

    QTemporaryDir m_dir;
};

struct RecordedCase
{
    const char *name;
    MergeOperation operation;
    const char *entries; // newest first, as shape() gives them
};

TEST_F(MergeLogTest, WritesOneEntryPerChangedRecordInTheOrderThatUndoesCleanly)
{
    const std::vector<RecordedCase> cases = {
        {"a removed task and an edited main task",
         [](QJsonObject &data) -> std::optional<MergeMain> {
             removeTask(data, u"t3"_s);
             editTask(data, u"t1"_s, {{u"title"_s, u"One and three"_s}});
             return MergeMain{u"tasks"_s, u"t1"_s};
         },
         R"([{"summary": "Merged", "target": {"kind": "task", "id": "t1"}, "group": true, "structure": true,
              "undo": {"how": "field", "list": "tasks", "id": "t1", "before": {"title": "One"}}},
             {"summary": "Removed a merged duplicate", "target": {"kind": "task", "id": "t3"}, "group": true,
              "structure": true,
              "undo": {"how": "record", "list": "tasks", "id": "t3", "before": {"id": "t3", "category": "work", "status": "todo", "title": "Three"},
                       "at": 2}}])"},
        {"two removals, the lower index newest; an unchanged main record gives way to the last step",
         [](QJsonObject &data) -> std::optional<MergeMain> {
             removeTask(data, u"t6"_s);
             removeTask(data, u"t3"_s);
             return MergeMain{u"tasks"_s, u"t1"_s};
         },
         R"([{"summary": "Merged", "target": {"kind": "task", "id": "t3"}, "group": true, "structure": true,
              "undo": {"how": "record", "list": "tasks", "id": "t3", "before": {"id": "t3", "category": "work", "status": "todo", "title": "Three"},
                       "at": 2}},
             {"summary": "Removed a merged duplicate", "target": {"kind": "task", "id": "t6"}, "group": true,
              "structure": true,
              "undo": {"how": "record", "list": "tasks", "id": "t6", "before": {"id": "t6", "category": "work", "status": "todo", "title": "Six"},
                       "at": 5}}])"},
        {"a gained key is null before, a lost key keeps its value; folders and events name their kinds",
         [](QJsonObject &data) -> std::optional<MergeMain> {
             editTask(data, u"t2"_s, {{u"notes"_s, QJsonValue()}, {u"dueAt"_s, u"2024-06-04"_s}});
             QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
             QJsonObject folder = folders.at(0).toObject();
             folder.insert(u"taskIds"_s, QJsonArray{u"t1"_s});
             folders.replace(0, folder);
             data.insert(u"vuvodozu"_s, folders);
             QJsonArray notes = data.value(u"eventAnnotations"_s).toArray();
             notes.append(QJsonObject{{u"id"_s, u"connected-x"_s}, {u"duplicateOf"_s, u"ev1"_s}});
             data.insert(u"eventAnnotations"_s, notes);
             return MergeMain{u"tasks"_s, u"t2"_s};
         },
         R"([{"summary": "Merged", "target": {"kind": "task", "id": "t2"}, "group": true, "structure": true,
              "undo": {"how": "field", "list": "tasks", "id": "t2", "before": {"dueAt": null, "notes": "n"}}},
             {"summary": "Updated an item linked to a merge", "target": {"kind": "marfold", "id": "mf-a"},
              "group": true, "structure": true,
              "undo": {"how": "field", "list": "vuvodozu", "id": "mf-a", "before": {"taskIds": ["t1", "t2"]}}},
             {"summary": "Brought back a merged duplicate", "target": {"kind": "event", "id": "connected-x"},
              "group": true, "structure": true,
              "undo": {"how": "created", "list": "eventAnnotations", "id": "connected-x",
                       "after": {"id": "connected-x", "duplicateOf": "ev1"}}}])"},
    };
    for (const RecordedCase &row : cases) {
        SCOPED_TRACE(row.name);
        auto store = openStore();
        const QJsonObject before = withoutAudit(*store);

        const auto newest = recordMerge(*store, u"Merged"_s, row.operation);

        const QJsonArray audit = store->data().value(u"audit"_s).toArray();
        const QJsonArray expected = test::parseJson(row.entries).toArray();
        ASSERT_EQ(audit.size(), expected.size());
        for (qsizetype i = 0; i < audit.size(); ++i)
            EXPECT_EQ(shape(audit.at(i).toObject()), expected.at(i).toObject()) << "entry " << i;
        ASSERT_TRUE(newest.has_value());
        EXPECT_EQ(*newest, audit.at(0).toObject().value(u"id"_s).toString());
        EXPECT_EQ(audit.at(0).toObject().value(u"group"_s), audit.last().toObject().value(u"group"_s));

        EXPECT_EQ(store->undoAuditEntry(*newest), std::nullopt);
        EXPECT_EQ(withoutAudit(*store), before);
    }
}

TEST_F(MergeLogTest, RecordsNothingAndKeepsNothingWithoutAChangedRecord)
{
    const std::vector<std::pair<const char *, MergeOperation>> cases = {
        {"the operation cancels after changing",
         [](QJsonObject &data) -> std::optional<MergeMain> {
             removeTask(data, u"t1"_s);
             return std::nullopt;
         }},
        {"records only reordered",
         [](QJsonObject &data) -> std::optional<MergeMain> {
             QJsonArray tasks = takeTasks(data);
             tasks.append(tasks.takeAt(0));
             data.insert(u"tasks"_s, tasks);
             return MergeMain{u"tasks"_s, u"t1"_s};
         }},
        {"only projects and settings change",
         [](QJsonObject &data) -> std::optional<MergeMain> {
             data.insert(u"projects"_s, QJsonArray());
             data.insert(u"settings"_s, QJsonObject{{u"x"_s, 1}});
             return MergeMain{u"tasks"_s, u"t1"_s};
         }},
        {"a record without a text id changes",
         [](QJsonObject &data) -> std::optional<MergeMain> {
             QJsonArray tasks = takeTasks(data);
             tasks.append(QJsonObject{{u"id"_s, 7}, {u"title"_s, u"Odd"_s}, {u"category"_s, u"work"_s}, {u"status"_s, u"todo"_s}});
             data.insert(u"tasks"_s, tasks);
             return MergeMain{u"tasks"_s, u"t1"_s};
         }},
    };
    for (const auto &[name, operation] : cases) {
        SCOPED_TRACE(name);
        auto store = openStore();
        const QJsonObject before = store->data();

        EXPECT_EQ(recordMerge(*store, u"Merged"_s, operation), std::nullopt);
        EXPECT_EQ(store->data(), before);
    }
}

TEST_F(MergeLogTest, ARecordTwiceInAListCountsByItsFirstOccurrence)
{
    auto store = openStore(R"({"tasks": [{"id": "t1", "category": "work", "status": "todo", "title": "A"}, {"id": "t1", "category": "work", "status": "todo", "title": "B"}]})");

    const auto newest = recordMerge(*store, u"Merged"_s, [](QJsonObject &data) -> std::optional<MergeMain> {
        // Only the second copy changes: the first is what counts, so nothing changed.
        QJsonArray tasks = takeTasks(data);
        tasks.replace(1, QJsonObject{{u"id"_s, u"t1"_s}, {u"category"_s, u"work"_s}, {u"status"_s, u"todo"_s}, {u"title"_s, u"C"_s}});
        data.insert(u"tasks"_s, tasks);
        return MergeMain{u"tasks"_s, u"t1"_s};
    });

    EXPECT_EQ(newest, std::nullopt);
}

TEST_F(MergeLogTest, ValueDiffersTreatsAnAbsentKeyAsNull)
{
    const QJsonObject a = test::parseObject(R"({"x": null, "y": [1, {"z": 2}], "n": 1})");
    const QJsonObject b = test::parseObject(R"({"y": [1, {"z": 2}], "n": 1.5})");
    EXPECT_FALSE(valueDiffers(u"x"_s, a, b));
    EXPECT_FALSE(valueDiffers(u"y"_s, a, b));
    EXPECT_TRUE(valueDiffers(u"n"_s, a, b));
    EXPECT_TRUE(valueDiffers(u"y"_s, a, QJsonObject()));
}

} // namespace
} // namespace vuvodozu
