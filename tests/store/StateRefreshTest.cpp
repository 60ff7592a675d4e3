#include "store/StateRefresh.h"
#include "store/RawValues.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using test::parseObject;

const QJsonValue kAbsent(QJsonValue::Undefined);

using test::edited;

QJsonObject editedTree(const QJsonObject &tree, const QString &path, const QJsonValue &value)
{
    return edited(tree, path.split(u'.'), value).toObject();
}

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

const char *const kDocument = R"({
  "schemaVersion": 58,
  "data": {
    "tasks": [
      {"id": "t1", "title": "One", "category": "home", "status": "todo"},
      {"id": "t2", "title": "Two", "category": "home", "status": "todo"},
      {"id": "t3", "title": "Three", "category": "work", "status": "done"}
    ],
    "vuvodozu": [
      {"id": "f1", "name": "Home", "category": "home", "taskIds": ["t1", "t2"]},
      {"id": "f2", "name": "Work", "category": "work", "taskIds": ["t3"], "workspace": [
        {"id": "w1", "kind": "tracker", "title": "Habits", "tracker": {"entries": [1, 2]}},
        {"id": "w2", "kind": "page", "title": "Notes"}
      ]}
    ],
    "mail": [],
    "annotations": [{"id": "n1", "text": "Remember"}],
    "integrations": []
  },
  "settings": {}
})";

const QString kTyped = u" (typed)"_s;

// Marks every typed record, so that a record read again from the raw tree
// shows up unmarked and a reused one marked.
AppState marked(AppState state)
{
    QList<WorkTask> tasks = state.data.tasks.toList();
    for (WorkTask &task : tasks)
        task.title += kTyped;
    state.data.tasks = RecordList<WorkTask>(tasks);
    QList<Marfold> folders = state.data.vuvodozu.toList();
    for (Marfold &folder : folders)
        folder.name += kTyped;
    state.data.vuvodozu = RecordList<Marfold>(folders);
    QList<Annotation> notes = state.data.annotations.value().toList();
    for (Annotation &note : notes)
        note.text += kTyped;
    state.data.annotations = RecordList<Annotation>(notes);
    return state;
}

template<typename Tasks>
QStringList titles(const Tasks &tasks)
{
    QStringList out;
    for (const WorkTask &task : tasks)
        out.append(task.title);
    return out;
}

QStringList names(const AppState &state)
{
    QStringList out;
    for (const Marfold &folder : state.data.vuvodozu)
        out.append(folder.name);
    return out;
}

class RefreshedState : public ::testing::Test
{
protected:
    AppState refreshed(const QJsonObject &after)
    {
        auto state = refreshedState(current, before, after);
        EXPECT_TRUE(state.has_value()) << state.error().toStdString();
        return state.value_or(AppState());
    }

    const QJsonObject before = parseObject(kDocument);
    const AppState current = marked(readRecord<AppState>(before).value());
};

TEST_F(RefreshedState, aOneFieldEditReadsThatTaskAgainAndReusesEverythingElse)
{
    const AppState state = refreshed(editedTree(before, u"data.tasks.#1.title"_s, u"Second"_s));
    EXPECT_EQ(titles(state.data.tasks), (QStringList{u"One"_s + kTyped, u"Second"_s, u"Three"_s + kTyped}));
    EXPECT_EQ(names(state), (QStringList{u"Home"_s + kTyped, u"Work"_s + kTyped}));
    EXPECT_EQ(state.data.annotations, current.data.annotations);
    EXPECT_EQ(state.data.mail, current.data.mail);
}

TEST_F(RefreshedState, aMovedTaskKeepsItsTypedRecord)
{
    const QJsonArray tasks = before[u"data"][u"tasks"].toArray();
    const AppState state =
        refreshed(editedTree(before, u"data.tasks"_s, QJsonArray{tasks.at(2), tasks.at(0), tasks.at(1)}));
    EXPECT_EQ(titles(state.data.tasks), (QStringList{u"Three"_s + kTyped, u"One"_s + kTyped, u"Two"_s + kTyped}));
}

TEST_F(RefreshedState, anEditOutsideTheTypedSectionsGivesTheCurrentState)
{
    for (const auto &[path, value] : {std::pair{u"settings.theme"_s, QJsonValue(u"dark"_s)},
                                      std::pair{u"data.integrations"_s, json(R"([{"id": "i1"}])")},
                                      std::pair{u"data.relations"_s, json("[]")}}) {
        SCOPED_TRACE(path.toStdString());
        const AppState state = refreshed(editedTree(before, path, value));
        EXPECT_EQ(state.toJson(), current.toJson());
    }
}

TEST_F(RefreshedState, aChangedSchemaVersionReadsTheWholeTree)
{
    const AppState state = refreshed(editedTree(before, u"schemaVersion"_s, 59));
    EXPECT_EQ(state.schemaVersion, 59);
    EXPECT_EQ(titles(state.data.tasks), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
}

TEST_F(RefreshedState, withoutACurrentStateTheWholeTreeIsRead)
{
    const auto state = refreshedState(std::nullopt, QJsonObject(), before);
    ASSERT_TRUE(state.has_value()) << state.error().toStdString();
    EXPECT_EQ(state->toJson(), readRecord<AppState>(before)->toJson());
}

TEST_F(RefreshedState, aChangedTrackerReadsThatFolderAgainWithoutItsTrackers)
{
    const AppState state =
        refreshed(editedTree(before, u"data.vuvodozu.#1.workspace.#0.tracker.entries.#2"_s, 3));
    EXPECT_EQ(names(state), (QStringList{u"Home"_s + kTyped, u"Work"_s}));
    EXPECT_EQ(titles(state.data.tasks), titles(current.data.tasks));
    ASSERT_TRUE(state.data.vuvodozu.at(1).workspace.has_value());
    EXPECT_EQ(state.data.vuvodozu.at(1).workspace->size(), 2);
}

struct SectionEditCase
{
    const char *name;
    const char *path;
    QJsonValue value;
};

class OptionalSectionGone : public RefreshedState, public ::testing::WithParamInterface<SectionEditCase>
{};

TEST_P(OptionalSectionGone, makesTheSectionAbsent)
{
    const AppState state = refreshed(editedTree(before, QString::fromUtf8(GetParam().path), GetParam().value));
    EXPECT_EQ(state.data.mail, std::nullopt);
    EXPECT_EQ(titles(state.data.tasks), titles(current.data.tasks));
}

INSTANTIATE_TEST_SUITE_P(Edits, OptionalSectionGone,
                         ::testing::Values(SectionEditCase{"setToNull", "data.mail", QJsonValue()},
                                           SectionEditCase{"removed", "data.mail", kAbsent}),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase
{
    const char *name;
    const char *path;
    QJsonValue value;
    const char *error;
};

class RefreshRefused : public RefreshedState, public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(RefreshRefused, givesTheSentenceAFullReadWouldGive)
{
    const RefusedCase &c = GetParam();
    const QJsonObject after = editedTree(before, QString::fromUtf8(c.path), c.value);
    const auto state = refreshedState(current, before, after);
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error(), QString::fromUtf8(c.error));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RefreshRefused,
    ::testing::Values(
        RefusedCase{"nanInATask", "data.tasks.#2.estimate", qQNaN(),
                    "The change contains a value that can't be saved."},
        RefusedCase{"infinityInASectionWithoutType", "data.integrations.#0", qInf(),
                    "The change contains a value that can't be saved."},
        RefusedCase{"taskTitleNotText", "data.tasks.#1.title", 5,
                    "data.tasks[1].title: expected a string, found a number"},
        RefusedCase{"newTaskWithoutId", "data.tasks.#3", json(R"({"title": "Four", "category": "home",
                                                                    "status": "todo"})"),
                    "data.tasks[3].id: is missing"},
        RefusedCase{"newTaskWithNumericId", "data.tasks.#3", json(R"({"id": 4, "title": "Four",
                                                                    "category": "home", "status": "todo"})"),
                    "data.tasks[3].id: expected a string, found a number"},
        RefusedCase{"folderWithoutName", "data.vuvodozu.#0.name", kAbsent, "data.vuvodozu[0].name: is missing"},
        RefusedCase{"tasksRemoved", "data.tasks", kAbsent, "data.tasks: is missing"},
        RefusedCase{"tasksNotAList", "data.tasks", json("{}"), "data.tasks: expected an array, found an object"},
        RefusedCase{"unreadableMail", "data.mail.#0", json(R"({"id": "m1", "subject": "Hi"})"),
                    "data.mail[0].sender: is missing"},
        RefusedCase{"dataNotAnObject", "data", json("[]"), "data: expected an object, found an array"},
        RefusedCase{"dataRemoved", "data", kAbsent, "data: is missing"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- One section -----------------------------------------------------------

QByteArray taskText(const char *id, const char *title)
{
    return QByteArray(R"({"id": )") + id + R"(, "title": ")" + title + R"(", "category": "home", "status": "todo"})";
}

QJsonArray taskList(const QList<QByteArray> &tasks)
{
    QJsonArray list;
    for (const QByteArray &task : tasks)
        list.append(test::parseJson(task));
    return list;
}

struct ReuseCase
{
    const char *name;
    // Raw records before; the typed records before are read from typedFrom.
    QList<QByteArray> rawBefore;
    std::optional<QList<QByteArray>> typedFrom;
    QList<bool> reused;
};

class RefreshSection : public ::testing::TestWithParam<ReuseCase>
{};

// The record in the middle is replaced by a new one; the others stay the
// very same stored values.
TEST_P(RefreshSection, reusesTypedRecordsOnlyWhenTheRecordsBeforeLineUp)
{
    const ReuseCase &c = GetParam();
    const QJsonArray rawBefore = taskList(c.rawBefore);
    std::optional<RecordList<WorkTask>> typedBefore;
    if (c.typedFrom) {
        QList<WorkTask> tasks = readRecord<QList<WorkTask>>(taskList(*c.typedFrom)).value();
        for (WorkTask &task : tasks)
            task.title += kTyped;
        typedBefore = RecordList<WorkTask>(tasks);
    }
    const QJsonValue rawAfter = edited(rawBefore, {u"#1"_s}, test::parseJson(taskText(R"("t2")", "Two")));

    const auto section = refreshSection<WorkTask>(typedBefore, rawBefore, rawAfter);
    ASSERT_TRUE(section.has_value());
    QList<bool> reused;
    for (const WorkTask &task : *section)
        reused.append(task.title.endsWith(kTyped));
    EXPECT_EQ(reused, c.reused);
}

const QByteArray t1 = taskText(R"("t1")", "One");
const QByteArray t2 = taskText(R"("t2")", "Two");
const QByteArray t3 = taskText(R"("t3")", "Three");

INSTANTIATE_TEST_SUITE_P(
    Sections, RefreshSection,
    ::testing::Values(
        ReuseCase{"linedUp", {t1, t2, t3}, QList<QByteArray>{t1, t2, t3}, {true, false, true}},
        ReuseCase{"noTypedRecords", {t1, t2, t3}, std::nullopt, {false, false, false}},
        ReuseCase{"countsDiffer", {t1, t2, t3}, QList<QByteArray>{t1, t2}, {false, false, false}},
        ReuseCase{"typedIdDiffers", {t1, t2, t3}, QList<QByteArray>{t1, taskText(R"("tX")", "X"), t3}, {false, false, false}},
        ReuseCase{"idTwice", {t1, taskText(R"("t1")", "Again"), t3}, QList<QByteArray>{t1, taskText(R"("t1")", "Again"), t3},
                  {false, false, false}},
        ReuseCase{"idMissing", {t1, R"({"title": "No id"})", t3}, QList<QByteArray>{t1, t2, t3}, {false, false, false}},
        ReuseCase{"numericId", {t1, taskText("2", "Two"), t3}, QList<QByteArray>{t1, t2, t3}, {false, false, false}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RefreshSection, anEqualRecordReadSeparatelyIsReadAgain)
{
    const QJsonArray rawBefore = taskList({t1, t2});
    QList<WorkTask> tasks = readRecord<QList<WorkTask>>(rawBefore).value();
    tasks[0].title += kTyped;
    tasks[1].title += kTyped;
    const auto section = refreshSection<WorkTask>(RecordList<WorkTask>(tasks), rawBefore, taskList({t1, t2}));
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(titles(*section), (QStringList{u"One"_s, u"Two"_s}));
}

// The store's own typed state always lines up with its tree, so it skips
// the walk over every record: only what changed is looked at.
TEST(RefreshSection, trustedPairingLooksOnlyAtWhatChanged)
{
    const QJsonArray rawBefore = taskList({t1, t2, t3});
    QList<WorkTask> tasks = readRecord<QList<WorkTask>>(rawBefore).value();
    for (WorkTask &task : tasks)
        task.title += kTyped;
    const RecordList<WorkTask> typedBefore(tasks);
    const QJsonValue inPlace = edited(rawBefore, {u"#1"_s}, test::parseJson(taskText(R"("t2")", "Two")));
    const auto section = refreshSection<WorkTask>(typedBefore, rawBefore, inPlace, Pairing::trusted);
    ASSERT_TRUE(section);
    EXPECT_EQ(titles(*section), (QStringList{u"One"_s + kTyped, u"Two"_s, u"Three"_s + kTyped}));
    EXPECT_TRUE(section->isSharedWith(0, typedBefore, 0));
    EXPECT_TRUE(section->isSharedWith(2, typedBefore, 2));

    // Removing a record shifts the others: they are found by id.
    const QJsonArray shifted{rawBefore.at(0), rawBefore.at(2)};
    const auto removed = refreshSection<WorkTask>(typedBefore, rawBefore, shifted, Pairing::trusted);
    ASSERT_TRUE(removed);
    EXPECT_EQ(titles(*removed), (QStringList{u"One"_s + kTyped, u"Three"_s + kTyped}));

    // A record put in front, as the change log gets its entries, with one
    // record changed behind it: the others keep their typed records.
    const QJsonValue newFirst = test::parseJson(taskText(R"("t0")", "Zero"));
    const QJsonValue changedLast = test::parseJson(taskText(R"("t3")", "Three again"));
    const QJsonArray prepended{newFirst, rawBefore.at(0), rawBefore.at(1), changedLast};
    const auto withNew = refreshSection<WorkTask>(typedBefore, rawBefore, prepended, Pairing::trusted);
    ASSERT_TRUE(withNew);
    EXPECT_EQ(titles(*withNew), (QStringList{u"Zero"_s, u"One"_s + kTyped, u"Two"_s + kTyped, u"Three again"_s}));
}

TEST(RefreshSection, aSectionThatIsNotAListAsksForAFullRead)
{
    EXPECT_EQ(refreshSection<WorkTask>(RecordList<WorkTask>(), json("[]"), json("{}")), std::nullopt);
    EXPECT_EQ(refreshSection<WorkTask>(std::nullopt, kAbsent, json("null")), std::nullopt);
}

TEST(RefreshSection, anUnreadableRecordFailsWithItsPosition)
{
    try {
        (void)refreshSection<WorkTask>(std::nullopt, kAbsent, taskList({t1, taskText("2", "Two")}));
        ADD_FAILURE() << "expected a read error";
    } catch (const JsonReadError &error) {
        EXPECT_EQ(error.message(), u"[1].id: expected a string, found a number"_s);
    }
}

// ---- Raw helpers -----------------------------------------------------------

TEST(StripTrackers, dropsTheTrackerDocumentsOfWorkspaceItemsOnly)
{
    const QJsonValue folder = json(R"({"id": "f", "name": "F", "workspace": [
        {"id": "w1", "kind": "tracker", "tracker": {"entries": []}, "title": "T"},
        {"id": "w2", "kind": "tracker", "tracker": null},
        {"id": "w3", "kind": "page"},
        "not an item"]})");
    EXPECT_EQ(stripTrackers(folder), json(R"({"id": "f", "name": "F", "workspace": [
        {"id": "w1", "kind": "tracker", "title": "T"},
        {"id": "w2", "kind": "tracker"},
        {"id": "w3", "kind": "page"},
        "not an item"]})"));
}

TEST(StripTrackers, givesTheSameStoredRecordWhenThereIsNothingToDrop)
{
    for (const QJsonValue &record : {json(R"({"id": "f", "workspace": [{"id": "w", "kind": "page"}]})"),
                                     json(R"({"id": "f", "workspace": {"tracker": 1}})"), json(R"({"id": "f"})"),
                                     json(R"({"id": "f", "tracker": 1})")}) {
        SCOPED_TRACE(QJsonDocument(record.toObject()).toJson().toStdString());
        EXPECT_TRUE(valuesEqual(stripTrackers(record), record));
    }
    EXPECT_EQ(stripTrackers(json(R"(["a"])")), json(R"(["a"])"));
}

TEST(RawField, readsAKeyOfAnObjectOnly)
{
    const QJsonValue record = json(R"({"id": "a", "n": null})");
    EXPECT_EQ(rawField("id"_L1, record), QJsonValue(u"a"_s));
    EXPECT_EQ(rawField("n"_L1, record), QJsonValue());
    EXPECT_EQ(rawField("missing"_L1, record), kAbsent);
    EXPECT_EQ(rawField("id"_L1, json(R"([{"id": "a"}])")), kAbsent);
    EXPECT_EQ(rawField("id"_L1, json(R"("id")")), kAbsent);
    EXPECT_EQ(rawField("id"_L1, kAbsent), kAbsent);
}

} // namespace
} // namespace vuvodozu
