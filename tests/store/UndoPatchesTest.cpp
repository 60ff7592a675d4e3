#include "store/UndoPatches.h"

#include "store/RawValues.h"
#include "support/TestSupport.h"

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using test::parseJson;
using test::parseObject;

const QString kChangedAgain = u"It was changed again since. Undoing would overwrite that."_s;
const QString kMovedAgain = u"It was moved or changed again since. Undoing would overwrite that."_s;
const QString kArrayGone = u"It was changed again since."_s;
const QString kNothingRecorded = u"Nothing was recorded to put back."_s;

// What a step records of a snapshot: its two sections (missing ones empty)
// without the change log and the window state.
QJsonObject recordedPart(const QJsonObject &snapshot)
{
    QJsonObject data = snapshot.value(u"data").toObject();
    data.remove(u"audit"_s);
    QJsonObject settings = snapshot.value(u"settings").toObject();
    settings.remove(u"shell"_s);
    return QJsonObject{{u"data"_s, data}, {u"settings"_s, settings}};
}

struct DiffCase
{
    const char *name;
    const char *before;
    const char *after;
    const char *ops;
};

class PatchDiff : public ::testing::TestWithParam<DiffCase>
{};

TEST_P(PatchDiff, yieldsTheOpsAndUndoesAndRedoesExactly)
{
    const DiffCase &c = GetParam();
    const QJsonObject before = parseObject(c.before);
    const QJsonObject after = parseObject(c.after);
    const QJsonArray ops = StoreSteps::diff(before, after);
    EXPECT_EQ(ops, parseJson(c.ops).toArray());

    EXPECT_EQ(StoreSteps::checkOps(ops, true, after), std::nullopt);
    QJsonObject tree = after;
    ASSERT_TRUE(StoreSteps::applyOps(ops, true, tree));
    EXPECT_EQ(recordedPart(tree), recordedPart(before));

    EXPECT_EQ(StoreSteps::checkOps(ops, false, tree), std::nullopt);
    ASSERT_TRUE(StoreSteps::applyOps(ops, false, tree));
    EXPECT_EQ(recordedPart(tree), recordedPart(after));
}

constexpr const char *kThreeTasks = R"({"data": {"tasks": [{"id": "t1", "title": "One"}, {"id": "t2", "title": "Two"},
                                         {"id": "t3", "title": "Three"}]}, "settings": {}})";

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchDiff,
    ::testing::Values(
        DiffCase{"identicalSnapshots", kThreeTasks, kThreeTasks, "[]"},
        DiffCase{"oneTitleChanged", kThreeTasks,
                 R"({"data": {"tasks": [{"id": "t1", "title": "One"}, {"id": "t2", "title": "Deux"},
                     {"id": "t3", "title": "Three"}]}, "settings": {}})",
                 R"([{"p": ["data", "tasks", {"id": "t2"}, "title"], "b": "Two", "a": "Deux"}])"},
        DiffCase{"keyAddedAndKeyRemoved", R"({"data": {"old": 1, "same": true}, "settings": {"x": {"y": 1}}})",
                 R"({"data": {"new": [1, 2], "same": true}, "settings": {"x": {"y": 1, "z": null}}})",
                 R"([{"p": ["data", "new"], "a": [1, 2]}, {"p": ["data", "old"], "b": 1},
                     {"p": ["settings", "x", "z"], "a": null}])"},
        DiffCase{"changeLogAndWindowStateIgnored",
                 R"({"data": {"audit": [{"id": "log-1"}]}, "settings": {"shell": {"w": 1}}})",
                 R"({"data": {"audit": []}, "settings": {"shell": {"w": 2}}})", "[]"},
        DiffCase{"ignoredOnlyAtTheTop", R"({"data": {"x": {"audit": 1}}, "settings": {"x": {"shell": 1}}})",
                 R"({"data": {"x": {"audit": 2}}, "settings": {"x": {"shell": 2}}})",
                 R"([{"p": ["data", "x", "audit"], "b": 1, "a": 2},
                     {"p": ["settings", "x", "shell"], "b": 1, "a": 2}])"},
        DiffCase{"missingSectionsCountAsEmpty", R"({})", R"({"settings": {"k": "v"}, "other": 1})",
                 R"([{"p": ["settings", "k"], "a": "v"}])"},
        DiffCase{"secondOfThreeDeleted", kThreeTasks,
                 R"({"data": {"tasks": [{"id": "t1", "title": "One"}, {"id": "t3", "title": "Three"}]},
                     "settings": {}})",
                 R"([{"p": ["data", "tasks", {"id": "t2"}], "b": {"id": "t2", "title": "Two"}, "i": 1,
                      "prev": "t1"}])"},
        DiffCase{"addedFirstAndLast", kThreeTasks,
                 R"({"data": {"tasks": [{"id": "t0"}, {"id": "t1", "title": "One"}, {"id": "t2", "title": "Two"},
                     {"id": "t3", "title": "Three"}, {"id": "t4"}]}, "settings": {}})",
                 R"([{"p": ["data", "tasks", {"id": "t0"}], "a": {"id": "t0"}, "i": 0, "prev": null},
                     {"p": ["data", "tasks", {"id": "t4"}], "a": {"id": "t4"}, "i": 4, "prev": "t3"}])"},
        DiffCase{"firstTwoSwapped", kThreeTasks,
                 R"({"data": {"tasks": [{"id": "t2", "title": "Two"}, {"id": "t1", "title": "One"},
                     {"id": "t3", "title": "Three"}]}, "settings": {}})",
                 R"([{"p": ["data", "tasks"], "ob": ["t1", "t2", "t3"], "oa": ["t2", "t1", "t3"]}])"},
        DiffCase{"movedEditedRemovedAndAdded", kThreeTasks,
                 R"({"data": {"tasks": [{"id": "t3", "title": "3"}, {"id": "t4"}, {"id": "t1", "title": "One"}]},
                     "settings": {}})",
                 R"([{"p": ["data", "tasks", {"id": "t2"}], "b": {"id": "t2", "title": "Two"}, "i": 1, "prev": "t1"},
                     {"p": ["data", "tasks", {"id": "t3"}, "title"], "b": "Three", "a": "3"},
                     {"p": ["data", "tasks", {"id": "t4"}], "a": {"id": "t4"}, "i": 1, "prev": "t3"},
                     {"p": ["data", "tasks"], "ob": ["t1", "t3"], "oa": ["t3", "t1"]}])"},
        DiffCase{"nestedIds",
                 R"({"data": {"vuvodozu": [{"id": "m1", "workspace": [{"id": "w1", "page": [{"id": "b1", "t": "x"},
                     {"id": "b2", "t": "y"}]}]}]}, "settings": {}})",
                 R"({"data": {"vuvodozu": [{"id": "m1", "workspace": [{"id": "w1", "page": [{"id": "b2", "t": "y"},
                     {"id": "b1", "t": "z"}]}]}]}, "settings": {}})",
                 R"([{"p": ["data", "vuvodozu", {"id": "m1"}, "workspace", {"id": "w1"}, "page", {"id": "b1"}, "t"],
                      "b": "x", "a": "z"},
                     {"p": ["data", "vuvodozu", {"id": "m1"}, "workspace", {"id": "w1"}, "page"],
                      "ob": ["b1", "b2"], "oa": ["b2", "b1"]}])"},
        DiffCase{"accentedIdsEditedAndMoved", R"({"data": {"l": [{"id": "čaj"}, {"id": "řeka", "n": 1}, {"id": "x"}]}})",
                 R"({"data": {"l": [{"id": "řeka", "n": 2}, {"id": "čaj"}, {"id": "x"}]}})",
                 R"([{"p": ["data", "l", {"id": "řeka"}, "n"], "b": 1, "a": 2},
                     {"p": ["data", "l"], "ob": ["čaj", "řeka", "x"], "oa": ["řeka", "čaj", "x"]}])"},
        DiffCase{"accentedIdSharedMakesItPlain", R"({"data": {"l": [{"id": "čaj"}, {"id": "čaj", "n": 1}]}})",
                 R"({"data": {"l": [{"id": "čaj"}]}})",
                 R"([{"p": ["data", "l"], "b": [{"id": "čaj"}, {"id": "čaj", "n": 1}], "a": [{"id": "čaj"}]}])"},
        DiffCase{"elementWithoutIdReplacesTheArray", R"({"data": {"l": [{"id": "a"}, {"n": 1}]}})",
                 R"({"data": {"l": [{"id": "a"}, {"n": 2}]}})",
                 R"([{"p": ["data", "l"], "b": [{"id": "a"}, {"n": 1}], "a": [{"id": "a"}, {"n": 2}]}])"},
        DiffCase{"sharedIdReplacesTheArray", R"({"data": {"l": [{"id": "a", "n": 1}, {"id": "a"}]}})",
                 R"({"data": {"l": [{"id": "a", "n": 2}, {"id": "a"}]}})",
                 R"([{"p": ["data", "l"], "b": [{"id": "a", "n": 1}, {"id": "a"}],
                      "a": [{"id": "a", "n": 2}, {"id": "a"}]}])"},
        DiffCase{"emptyArrayIsKeyed", R"({"data": {"l": []}})", R"({"data": {"l": [{"id": "a"}]}})",
                 R"([{"p": ["data", "l", {"id": "a"}], "a": {"id": "a"}, "i": 0, "prev": null}])"},
        DiffCase{"emptyObjectElementMakesItPlain", R"({"data": {"l": [{}]}})", R"({"data": {"l": [{"id": "a"}]}})",
                 R"([{"p": ["data", "l"], "b": [{}], "a": [{"id": "a"}]}])"},
        DiffCase{"equalNumbersOfTwoFormsAreEqual", R"({"data": {"n": 1, "l": [1, "x"]}})",
                 R"({"data": {"n": 1.0, "l": [1, "x"]}})", "[]"},
        DiffCase{"kindChanged", R"({"data": {"v": {"x": 1}}})", R"({"data": {"v": [1]}})",
                 R"([{"p": ["data", "v"], "b": {"x": 1}, "a": [1]}])"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PatchDiffSharing, neverEntersSubtreesBothSidesShare)
{
    // NaN equals nothing, not even itself: any look at these values would
    // yield an op for them.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    QJsonObject poisoned = parseObject(R"({"id": "t1", "title": "One"})");
    poisoned.insert(u"weight"_s, nan);
    QJsonObject editedTask = parseObject(R"({"id": "t2", "title": "Two", "meta": {}})");
    editedTask.insert(u"meta"_s, QJsonObject{{u"score"_s, nan}});
    QJsonObject settings{{u"zoom"_s, nan}};
    const QJsonObject before{{u"data"_s, QJsonObject{{u"tasks"_s, QJsonArray{poisoned, editedTask}}}},
                             {u"settings"_s, settings}};

    const QJsonValue after =
        test::edited(before, {u"data"_s, u"tasks"_s, u"#1"_s, u"title"_s}, u"Deux"_s);

    EXPECT_EQ(StoreSteps::diff(before, after.toObject()),
              parseJson(R"([{"p": ["data", "tasks", {"id": "t2"}, "title"], "b": "Two", "a": "Deux"}])").toArray());
}

TEST(PatchDiffSharing, editOfOneRecordAmongManyYieldsOneOp)
{
    QJsonArray tasks;
    for (int i = 0; i < 2000; ++i)
        tasks.append(QJsonObject{{u"id"_s, u"t%1"_s.arg(i)}, {u"title"_s, u"Task %1"_s.arg(i)}});
    const QJsonObject before{{u"data"_s, QJsonObject{{u"tasks"_s, tasks}}}};
    QJsonObject after = test::edited(before, {u"data"_s, u"tasks"_s, u"#1500"_s, u"done"_s}, true).toObject();

    const QJsonArray ops = StoreSteps::diff(before, after);
    EXPECT_EQ(ops, parseJson(R"([{"p": ["data", "tasks", {"id": "t1500"}, "done"], "a": true}])").toArray());
    ASSERT_TRUE(StoreSteps::applyOps(ops, true, after));
    EXPECT_EQ(after, before);
}

// Lists seen before are remembered as keyed; the next diff of a few records
// changed in place then skips reading every id. Both ways give the same ops.
TEST(PatchDiffSharing, aRememberedListGivesTheSameOpsAsAFreshOne)
{
    QJsonArray tasks;
    for (int i = 0; i < 500; ++i)
        tasks.append(QJsonObject{{u"id"_s, u"t%1"_s.arg(i)}, {u"title"_s, u"Task %1"_s.arg(i)}});
    const QJsonObject first{{u"data"_s, QJsonObject{{u"tasks"_s, tasks}}}};
    const QJsonObject second = test::edited(first, {u"data"_s, u"tasks"_s, u"#7"_s, u"title"_s}, u"Seven"_s).toObject();
    const QJsonArray freshOps = StoreSteps::diff(first, second); // reads every id, remembers both lists

    struct Row
    {
        const char *name;
        QJsonObject after;
        const char *ops; // null: the list is replaced whole
    };
    const Row rows[] = {
        {"oneFieldInPlace", test::edited(second, {u"data"_s, u"tasks"_s, u"#9"_s, u"done"_s}, true).toObject(),
         R"([{"p": ["data", "tasks", {"id": "t9"}, "done"], "a": true}])"},
        // A repeated id: the list is no longer keyed.
        {"idRepeatedInPlace", test::edited(second, {u"data"_s, u"tasks"_s, u"#9"_s, u"id"_s}, u"t7"_s).toObject(),
         nullptr},
    };
    EXPECT_EQ(freshOps, parseJson(R"([{"p": ["data", "tasks", {"id": "t7"}, "title"], "b": "Task 7", "a": "Seven"}])").toArray());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonArray ops = StoreSteps::diff(second, row.after);
        if (!row.ops) {
            ASSERT_EQ(ops.size(), 1);
            EXPECT_EQ(ops.at(0)[u"p"_s], parseJson(R"(["data", "tasks"])"));
        } else {
            EXPECT_EQ(ops, parseJson(row.ops).toArray());
        }
        QJsonObject back = row.after;
        ASSERT_TRUE(StoreSteps::applyOps(ops, true, back));
        EXPECT_EQ(back, second);
    }
}

struct CheckCase
{
    const char *name;
    const char *ops;
    bool undo;
    const char *tree;
    std::optional<QString> refusal;
};

class PatchCheck : public ::testing::TestWithParam<CheckCase>
{};

TEST_P(PatchCheck, refusesWhenTheTreeMovedOn)
{
    const CheckCase &c = GetParam();
    EXPECT_EQ(StoreSteps::checkOps(parseJson(c.ops).toArray(), c.undo, parseObject(c.tree)), c.refusal);
}

constexpr const char *kTitleOp = R"([{"p": ["data", "tasks", {"id": "t2"}, "title"], "b": "Two", "a": "Deux"}])";
constexpr const char *kSwapOp = R"([{"p": ["data", "tasks"], "ob": ["t1", "t2", "t3"], "oa": ["t2", "t1", "t3"]}])";
constexpr const char *kRemovalOp = R"([{"p": ["data", "tasks", {"id": "t2"}], "b": {"id": "t2"}, "i": 1,
                                       "prev": "t1"}])";

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchCheck,
    ::testing::Values(
        CheckCase{"undoOfUntouchedField", kTitleOp, true, R"({"data": {"tasks": [{"id": "t2", "title": "Deux"}]}})",
                  std::nullopt},
        CheckCase{"undoAfterFieldEditedAgain", kTitleOp, true,
                  R"({"data": {"tasks": [{"id": "t2", "title": "Dos"}]}})", kChangedAgain},
        CheckCase{"undoAfterRecordDeleted", kTitleOp, true, R"({"data": {"tasks": []}})", kChangedAgain},
        CheckCase{"redoOfUndoneField", kTitleOp, false, R"({"data": {"tasks": [{"id": "t2", "title": "Two"}]}})",
                  std::nullopt},
        CheckCase{"redoAfterFieldEditedAgain", kTitleOp, false,
                  R"({"data": {"tasks": [{"id": "t2", "title": "Deux"}]}})", kChangedAgain},
        CheckCase{"undoOfRemovalWhileStillGone", kRemovalOp, true, R"({"data": {"tasks": [{"id": "t1"}]}})",
                  std::nullopt},
        CheckCase{"undoOfRemovalAfterItCameBack", kRemovalOp, true,
                  R"({"data": {"tasks": [{"id": "t1"}, {"id": "t2"}]}})", kChangedAgain},
        CheckCase{"undoOfReorderWithOthersAdded", kSwapOp, true,
                  R"({"data": {"tasks": [{"id": "t9"}, {"id": "t2"}, {"id": "t1"}, {"notKeyed": 1}, {"id": "t3"}]}})",
                  std::nullopt},
        CheckCase{"undoOfReorderAfterRemoval", kSwapOp, true,
                  R"({"data": {"tasks": [{"id": "t2"}, {"id": "t3"}]}})", kMovedAgain},
        CheckCase{"undoOfReorderAfterMovedAgain", kSwapOp, true,
                  R"({"data": {"tasks": [{"id": "t1"}, {"id": "t2"}, {"id": "t3"}]}})", kMovedAgain},
        CheckCase{"redoOfReorderInOldOrder", kSwapOp, false,
                  R"({"data": {"tasks": [{"id": "t1"}, {"id": "t2"}, {"id": "t3"}]}})", std::nullopt},
        CheckCase{"undoOfReorderAfterArrayRemoved", kSwapOp, true, R"({"data": {}})", kArrayGone},
        CheckCase{"opWithoutPath", R"([{"b": 1, "a": 2}])", true, R"({"data": {}})", kNothingRecorded},
        CheckCase{"firstFailureWins", R"([{"p": ["data", "x"], "b": 1, "a": 2}, {"p": "data"}])", true,
                  R"({"data": {"x": 3}})", kChangedAgain}),
    [](const auto &info) { return std::string(info.param.name); });

struct ApplyCase
{
    const char *name;
    const char *ops;
    bool undo;
    const char *tree;
    bool applied;
    const char *result;
};

class PatchApply : public ::testing::TestWithParam<ApplyCase>
{};

TEST_P(PatchApply, patchesTheTreeInPlace)
{
    const ApplyCase &c = GetParam();
    QJsonObject tree = parseObject(c.tree);
    EXPECT_EQ(StoreSteps::applyOps(parseJson(c.ops).toArray(), c.undo, tree), c.applied);
    EXPECT_EQ(tree, parseObject(c.result));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchApply,
    ::testing::Values(
        ApplyCase{"removalUndoneBetweenItsNeighbours", kRemovalOp, true,
                  R"({"data": {"tasks": [{"id": "t1"}, {"id": "t3"}, {"id": "t4"}]}})", true,
                  R"({"data": {"tasks": [{"id": "t1"}, {"id": "t2"}, {"id": "t3"}, {"id": "t4"}]}})"},
        ApplyCase{"removalUndoneFirstWhenPrevIsNull",
                  R"([{"p": ["data", "l", {"id": "a"}], "b": {"id": "a"}, "i": 5, "prev": null}])", true,
                  R"({"data": {"l": [{"id": "b"}]}})", true, R"({"data": {"l": [{"id": "a"}, {"id": "b"}]}})"},
        ApplyCase{"removalUndoneAtIndexWhenPrevIsGone",
                  R"([{"p": ["data", "l", {"id": "c"}], "b": {"id": "c"}, "i": 1, "prev": "gone"}])", true,
                  R"({"data": {"l": [{"id": "a"}, {"id": "b"}]}})", true,
                  R"({"data": {"l": [{"id": "a"}, {"id": "c"}, {"id": "b"}]}})"},
        ApplyCase{"indexClampedToTheEnd",
                  R"([{"p": ["data", "l", {"id": "c"}], "a": {"id": "c"}, "i": 99}])", false,
                  R"({"data": {"l": [{"id": "a"}]}})", true, R"({"data": {"l": [{"id": "a"}, {"id": "c"}]}})"},
        ApplyCase{"additionsPlacedInPositionOrder",
                  R"([{"p": ["data", "l", {"id": "c"}], "a": {"id": "c"}, "i": 2, "prev": "b"},
                      {"p": ["data", "l", {"id": "b"}], "a": {"id": "b"}, "i": 1, "prev": "a"}])", false,
                  R"({"data": {"l": [{"id": "a"}]}})", true,
                  R"({"data": {"l": [{"id": "a"}, {"id": "b"}, {"id": "c"}]}})"},
        ApplyCase{"reorderLeavesUnlistedElementsInPlace", kSwapOp, true,
                  R"({"data": {"tasks": [{"id": "t2"}, {"id": "x"}, {"id": "t1"}, {"id": "t3"}]}})", true,
                  R"({"data": {"tasks": [{"id": "t1"}, {"id": "x"}, {"id": "t2"}, {"id": "t3"}]}})"},
        ApplyCase{"reorderNeverLosesADuplicatedId", R"([{"p": ["l"], "ob": ["y", "x", "x"], "oa": []}])", true,
                  R"({"l": [{"id": "x", "n": 1}, {"id": "x", "n": 2}, {"id": "y"}]})", true,
                  R"({"l": [{"id": "y"}, {"id": "x", "n": 2}, {"id": "x", "n": 1}]})"},
        ApplyCase{"malformedOrderPassedOver", R"([{"p": ["l"], "ob": [1], "oa": []}])", true,
                  R"({"l": [{"id": "x"}]})", true, R"({"l": [{"id": "x"}]})"},
        ApplyCase{"removalUnderMissingParentSucceeds", R"([{"p": ["data", "gone", "x"], "b": 1}])", false,
                  R"({"data": {}})", true, R"({"data": {}})"},
        ApplyCase{"settingUnderMissingParentFails", R"([{"p": ["data", "gone", "x"], "a": 1}])", false,
                  R"({"data": {}})", false, R"({"data": {}})"},
        ApplyCase{"failureStillAppliesTheRest",
                  R"([{"p": ["data", "tasks", {"id": "gone"}, "title"], "b": "A", "a": "B"},
                      {"p": ["data", "n"], "b": 1, "a": 2}])", false, R"({"data": {"tasks": [], "n": 1}})", false,
                  R"({"data": {"tasks": [], "n": 2}})"},
        ApplyCase{"pathThroughTheWrongKindFails", R"([{"p": ["data", "n", "x"], "a": 2}])", false,
                  R"({"data": {"n": 1}})", false, R"({"data": {"n": 1}})"},
        ApplyCase{"opWithoutPathFails", R"([{"a": 2}])", false, R"({"data": {}})", false, R"({"data": {}})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PatchPaths, readValuesAndIdsByPath)
{
    const QJsonObject tree =
        parseObject(R"({"data": {"l": [{"id": "a", "v": 1}, "text", {"id": "a", "v": 2}, {"id": "b"}]}})");
    EXPECT_EQ(StoreSteps::valueAt(tree, parseJson(R"(["data", "l", {"id": "a"}, "v"])").toArray()), QJsonValue(1));
    EXPECT_EQ(StoreSteps::valueAt(tree, parseJson(R"(["data", {"id": "a"}])").toArray()).type(),
              QJsonValue::Undefined);
    EXPECT_EQ(StoreSteps::idsAt(tree, parseJson(R"(["data", "l"])").toArray()), (QStringList{u"a"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(StoreSteps::idsAt(tree, parseJson(R"(["data"])").toArray()), std::nullopt);
    EXPECT_EQ(StoreSteps::keyedIds(tree.value(u"data").toObject().value(u"l").toArray()), std::nullopt);
    EXPECT_EQ(StoreSteps::keyedIds(parseJson(R"([{"id": "a"}, {"id": "b"}])").toArray()), (QStringList{u"a"_s, u"b"_s}));
}

TEST(PatchPaths, touchesDataOnlyWhenAPathStartsThere)
{
    EXPECT_TRUE(StoreSteps::touchesData(parseJson(R"([{"p": ["settings", "x"]}, {"p": ["data", "y"]}])").toArray()));
    EXPECT_FALSE(StoreSteps::touchesData(parseJson(R"([{"p": ["settings", "data"]}, {"b": 1}])").toArray()));
}

// Long lists are searched through a table of where their ids sit, carried
// from op to op of one patch and from one patch to the next. Each row changes
// where ids sit and then finds an element by id again; the expected list is
// made by hand from the plain one.
QJsonArray longList(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{u"id"_s, u"t%1"_s.arg(i)}, {u"n"_s, i}});
    return list;
}

QJsonObject withList(const QJsonArray &list)
{
    return QJsonObject{{u"data"_s, QJsonObject{{u"l"_s, list}}}};
}

QJsonObject element(const char *json)
{
    return parseObject(json);
}

void setN(QJsonArray &list, qsizetype position, int n)
{
    QJsonObject changed = list.at(position).toObject();
    changed.insert(u"n"_s, n);
    list.replace(position, changed);
}

struct LongListCase
{
    const char *name;
    const char *ops; // applied as a redo
    std::function<void(QJsonArray &)> expected;
};

TEST(PatchLongList, findsElementsByIdAfterEarlierOpsMovedThem)
{
    const LongListCase rows[] = {
        {"removalShiftsTheElementAChangeFinds",
         R"([{"p": ["data", "l", {"id": "t10"}], "b": {"id": "t10", "n": 10}, "i": 10, "prev": "t9"},
             {"p": ["data", "l", {"id": "t50"}, "n"], "b": 50, "a": 500}])",
         [](QJsonArray &list) {
             list.removeAt(10);
             setN(list, 49, 500);
         }},
        {"renamedIdFoundUnderItsNewName",
         R"([{"p": ["data", "l", {"id": "t5"}, "id"], "b": "t5", "a": "x5"},
             {"p": ["data", "l", {"id": "x5"}, "n"], "b": 5, "a": 55}])",
         [](QJsonArray &list) { list.replace(5, element(R"({"id": "x5", "n": 55})")); }},
        {"idRepeatedEarlierIsFoundFirst",
         R"([{"p": ["data", "l", {"id": "t2"}], "b": {"id": "t2", "n": 2}, "a": {"id": "t90", "n": 0}},
             {"p": ["data", "l", {"id": "t90"}, "n"], "b": 0, "a": 1}])",
         [](QJsonArray &list) { list.replace(2, element(R"({"id": "t90", "n": 1})")); }},
        {"secondAdditionFollowsItsShiftedNeighbour",
         R"([{"p": ["data", "l", {"id": "a1"}], "a": {"id": "a1"}, "i": 0, "prev": null},
             {"p": ["data", "l", {"id": "a2"}], "a": {"id": "a2"}, "i": 31, "prev": "t30"}])",
         [](QJsonArray &list) {
             list.insert(31, element(R"({"id": "a2"})"));
             list.insert(0, element(R"({"id": "a1"})"));
         }},
        {"additionFollowsAReorderedNeighbour",
         R"([{"p": ["data", "l"], "ob": ["t0", "t99"], "oa": ["t99", "t0"]},
             {"p": ["data", "l", {"id": "new"}], "a": {"id": "new"}, "i": 5, "prev": "t99"}])",
         [](QJsonArray &list) {
             const QJsonValue first = list.at(0);
             list.replace(0, list.at(99));
             list.replace(99, first);
             list.insert(1, element(R"({"id": "new"})"));
         }},
    };
    for (const LongListCase &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonArray list = longList(100);
        QJsonObject tree = withList(list);
        // Seen once, as a check does, so its table is known beforehand.
        EXPECT_EQ(StoreSteps::valueAt(tree, parseJson(R"(["data", "l", {"id": "t60"}, "n"])").toArray()),
                  QJsonValue(60));

        EXPECT_TRUE(StoreSteps::applyOps(parseJson(row.ops).toArray(), false, tree));

        QJsonArray expected = list;
        row.expected(expected);
        EXPECT_EQ(tree, withList(expected));
    }
}

TEST(PatchLongList, undoAndRedoStayRightOverASeriesOfSteps)
{
    const QJsonObject start = withList(longList(300));
    const QJsonObject edited =
        test::edited(start, {u"data"_s, u"l"_s, u"#150"_s, u"n"_s}, u"edited"_s).toObject();
    const QJsonObject editedAgain =
        test::edited(edited, {u"data"_s, u"l"_s, u"#151"_s, u"id"_s}, u"renamed"_s).toObject();
    QJsonArray shortened = editedAgain.value(u"data").toObject().value(u"l").toArray();
    shortened.removeAt(3);
    const QJsonObject removed = withList(shortened);
    const QJsonObject snapshots[] = {start, edited, editedAgain, removed};

    std::vector<QJsonArray> steps;
    for (std::size_t k = 1; k < std::size(snapshots); ++k)
        steps.push_back(StoreSteps::diff(snapshots[k - 1], snapshots[k]));

    QJsonObject tree = removed;
    for (std::size_t k = steps.size(); k-- > 0;) {
        SCOPED_TRACE(testing::Message() << "undo of step " << k);
        EXPECT_EQ(StoreSteps::checkOps(steps[k], true, tree), std::nullopt);
        ASSERT_TRUE(StoreSteps::applyOps(steps[k], true, tree));
        EXPECT_EQ(tree, snapshots[k]);
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "redo of step " << k);
        EXPECT_EQ(StoreSteps::checkOps(steps[k], false, tree), std::nullopt);
        ASSERT_TRUE(StoreSteps::applyOps(steps[k], false, tree));
        EXPECT_EQ(tree, snapshots[k + 1]);
    }
    // The renamed element is found under its new id only.
    EXPECT_EQ(StoreSteps::checkOps(steps[0], true, editedAgain), std::nullopt);
    EXPECT_EQ(StoreSteps::checkOps(steps[1], false, editedAgain), kChangedAgain);
}

TEST(PatchLongList, listsMadeOneAfterAnotherNeverGetAnotherListsAnswer)
{
    // Each list lives only for its turn, so its storage may be handed to the
    // next one; the ids sit elsewhere in every list.
    for (int shift = 0; shift < 80; ++shift) {
        SCOPED_TRACE(shift);
        QJsonArray list;
        for (int i = 0; i < 100; ++i)
            list.append(QJsonObject{{u"id"_s, u"t%1"_s.arg((i + shift) % 100)}, {u"n"_s, i}});
        QJsonObject tree = withList(list);
        const QJsonArray path = parseJson(R"(["data", "l", {"id": "t50"}, "n"])").toArray();
        const int position = (50 - shift + 100) % 100;
        EXPECT_EQ(StoreSteps::valueAt(tree, path), QJsonValue(position));
        const QJsonArray ops{QJsonObject{{u"p"_s, path}, {u"b"_s, position}, {u"a"_s, -1}}};
        ASSERT_TRUE(StoreSteps::applyOps(ops, false, tree));
        EXPECT_EQ(StoreSteps::valueAt(tree, path), QJsonValue(-1));
    }
}

} // namespace
} // namespace vuvodozu
