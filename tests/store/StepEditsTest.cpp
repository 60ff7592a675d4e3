#include "store/StepEdits.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// "t-done" is finished with its only required step done; "t-open" has one
// open required step and a link on its first step; "p" holds "t-done" as a
// step, so reopening "t-done" reopens "p".
const char *const kSections = R"({
  "vuvodozu": [{"id": "fold-s", "name": "Team", "category": "work", "taskIds": ["t-shared"]}],
  "tasks": [
    {"id": "t-done", "title": "Move", "category": "personal", "status": "done", "completedAt": "2024-03-01T08:00:00Z",
     "steps": [{"id": "d1", "title": "Boxes", "done": true}, {"id": "d2", "title": "Plants", "done": false, "required": false}]},
    {"id": "t-open", "title": "Pack", "category": "personal", "status": "todo", "steps": [
      {"id": "o1", "title": "Shirts", "done": true, "note": "blue", "kind": "carry",
       "links": [{"id": "link-1", "label": "Shop", "url": "https://shop.example.com/", "purpose": "source", "extra": 1}]},
      {"id": "o2", "title": "Shoes", "done": false},
      {"id": "o3", "title": "Hat", "done": true, "kind": "carry"},
      {"id": "o4", "title": "Map", "done": true}]},
    {"id": "p", "title": "Holiday", "category": "personal", "status": "done", "steps": [{"id": "p1", "title": "M", "taskId": "t-done"}]},
    {"id": "t-shared", "title": "Review", "category": "work", "status": "todo", "marfoldId": "fold-s",
     "steps": [{"id": "r1", "title": "Read", "done": false}]}
  ]
})";

class StepEditsTest : public test::StoreFixture
{
protected:
    StepEditsTest() : StoreFixture(kSections) {}

    QJsonObject task(const QString &id) const { return Store::rawRecord(u"tasks", id, data()).value(); }
    QJsonArray steps(const QString &id) const { return task(id).value(u"steps"_s).toArray(); }
    QJsonObject step(const QString &id, int index) const { return steps(id).at(index).toObject(); }
    QStringList stepIds(const QString &id) const
    {
        QStringList ids;
        for (const QJsonValue &value : steps(id))
            ids.append(value.toObject().value(u"id"_s).toString());
        return ids;
    }
    QString summary(int index = 0) const { return audit().at(index).toObject().value(u"summary"_s).toString(); }
    void undoAll()
    {
        const QJsonArray entries = audit();
        for (const QJsonValue &entry : entries)
            ASSERT_EQ(store().undoAuditEntry(entry.toObject().value(u"id"_s).toString()), std::nullopt);
    }
};

TEST_F(StepEditsTest, addingTrimsTitlesAndDropsBlankOnes)
{
    const auto ids = addSteps(store(), u"t-open"_s, {{u"  Socks \n"_s, true}, {u"   "_s, true}}, false, false);
    ASSERT_TRUE(ids.has_value());
    ASSERT_EQ(ids->size(), 1);
    EXPECT_TRUE(ids->first().startsWith(u"step-"_s));
    const QJsonObject added = steps(u"t-open"_s).last().toObject();
    EXPECT_EQ(added, (QJsonObject{{u"id"_s, ids->first()}, {u"title"_s, u"Socks"_s}, {u"done"_s, false},
                                  {u"required"_s, true}}));
    EXPECT_EQ(summary(), u"Pack: added step “Socks”"_s);
}

TEST_F(StepEditsTest, addingQuestionsCountsThem)
{
    const auto ids = addSteps(store(), u"t-open"_s, {{u"A"_s, true}, {u"B"_s, true}, {u"C"_s, false}}, false, true);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->size(), 3);
    EXPECT_EQ(summary(), u"Pack: added 3 questions"_s);
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(step(u"t-open"_s, i).value(u"question"_s), QJsonValue(true));
}

TEST_F(StepEditsTest, addingARequiredStepReopensADoneTaskAndItsHolderAndUndoPutsThemBack)
{
    const QJsonObject before = records();
    ASSERT_TRUE(addStep(store(), u"t-done"_s, u"Keys"_s).has_value());
    EXPECT_EQ(task(u"t-done"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_FALSE(task(u"t-done"_s).contains(u"completedAt"_s));
    EXPECT_EQ(task(u"p"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    ASSERT_EQ(audit().size(), 2);
    EXPECT_EQ(summary(1), u"Move: added step “Keys” — task reopened"_s);
    EXPECT_EQ(summary(0), u"Holiday: reopened — a step is open again"_s);
    undoAll();
    EXPECT_EQ(records(), before);
}

TEST_F(StepEditsTest, writersThatChangeNothingWriteNothing)
{
    const QJsonObject before = data();
    EXPECT_EQ(addStep(store(), u"t-open"_s, u" \n "_s), std::nullopt);
    EXPECT_EQ(addStep(store(), u"gone"_s, u"Keys"_s), std::nullopt);
    EXPECT_EQ(renameStep(store(), u"t-open"_s, u"o1"_s, u"  "_s), std::nullopt);
    EXPECT_EQ(moveStep(store(), u"t-open"_s, u"o1"_s, -1), std::nullopt); // first of the carry group
    EXPECT_EQ(moveStep(store(), u"t-open"_s, u"o4"_s, 1), std::nullopt);  // last of the ordinary group
    EXPECT_EQ(reorderSteps(store(), u"t-open"_s, {u"o2"_s, u"o4"_s}), std::nullopt);
    EXPECT_EQ(removeStep(store(), u"gone"_s, u"o1"_s), std::nullopt);
    EXPECT_EQ(data(), before);
}

TEST_F(StepEditsTest, stepFieldEdits)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> edit;
        int index;
        QString key;
        QJsonValue value; // undefined: the key is gone
        QString summary;
    };
    const QList<Row> rows{
        {"rename trims", [](Store &s) { return renameStep(s, u"t-open"_s, u"o2"_s, u" Boots "_s); }, 1, u"title"_s,
         u"Boots"_s, u"Pack: renamed step “Boots”"_s},
        {"note", [](Store &s) { return setStepNote(s, u"t-open"_s, u"o2"_s, u" dry "_s); }, 1, u"note"_s, u"dry"_s,
         u"Pack · “Shoes”: note"_s},
        {"blank note removes it", [](Store &s) { return setStepNote(s, u"t-open"_s, u"o1"_s, u"   "_s); }, 0,
         u"note"_s, QJsonValue(QJsonValue::Undefined), u"Pack · “Shirts”: note removed"_s},
        {"due day", [](Store &s) { return setStepDue(s, u"t-open"_s, u"o2"_s, QDate(2024, 4, 2)); }, 1, u"dueAt"_s,
         u"2024-04-02"_s, u"Pack · “Shoes”: date"_s},
        {"no due day", [](Store &s) { return setStepDue(s, u"t-open"_s, u"o2"_s, std::nullopt); }, 1, u"dueAt"_s,
         QJsonValue(QJsonValue::Undefined), u"Pack · “Shoes”: date removed"_s},
        {"optional", [](Store &s) { return setStepRequired(s, u"t-open"_s, u"o2"_s, false); }, 1, u"required"_s,
         false, u"Pack · “Shoes”: optional"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        ASSERT_EQ(row.edit(store()), std::nullopt);
        EXPECT_EQ(step(u"t-open"_s, row.index).value(row.key), row.value);
        ASSERT_EQ(audit().size(), 1);
        EXPECT_EQ(summary(), row.summary);
        // Making the last open required step optional does not finish the task.
        EXPECT_EQ(task(u"t-open"_s).value(u"status"_s), QJsonValue(u"todo"_s));
        undoAll();
        EXPECT_EQ(records(), before);
    }
}

TEST_F(StepEditsTest, makingTheOnlyOpenStepRequiredReopensADoneTask)
{
    ASSERT_EQ(setStepRequired(store(), u"t-done"_s, u"d2"_s, true), std::nullopt);
    EXPECT_EQ(task(u"t-done"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(summary(1), u"Move · “Plants”: required — task reopened"_s);
}

TEST_F(StepEditsTest, removingTheLastOpenRequiredStepDoesNotFinishAndAnEmptyListDropsTheKey)
{
    ASSERT_EQ(removeStep(store(), u"t-open"_s, u"o2"_s), std::nullopt);
    EXPECT_EQ(task(u"t-open"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(summary(), u"Pack: removed step “Shoes”"_s);

    ASSERT_EQ(removeStep(store(), u"t-done"_s, u"d1"_s), std::nullopt);
    ASSERT_EQ(removeStep(store(), u"t-done"_s, u"d2"_s), std::nullopt);
    EXPECT_FALSE(task(u"t-done"_s).contains(u"steps"_s));
    EXPECT_EQ(task(u"t-done"_s).value(u"status"_s), QJsonValue(u"done"_s));
}

TEST_F(StepEditsTest, linksAreNormalisedKeptAndRemoved)
{
    const QJsonObject before = data();
    const QList<StepLinks::Input> same{{u"link-1"_s, u"Shop"_s, u"https://shop.example.com/"_s,
                                        StepLink::Purpose::source}};
    EXPECT_EQ(setStepLinks(store(), u"t-open"_s, u"o1"_s, same), std::nullopt);
    EXPECT_EQ(data(), before);
    EXPECT_EQ(setStepLinks(store(), u"t-open"_s, u"nope"_s, same), u"That step is gone. Nothing was changed."_s);
    const auto refused = setStepLinks(store(), u"t-open"_s, u"o1"_s,
                                      {{std::nullopt, u"x"_s, u"file:///etc/passwd"_s, StepLink::Purpose::action}});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(data(), before);

    const QList<StepLinks::Input> two{same.first(),
                                      {std::nullopt, u"Mail"_s, u"mailto:eva@example.com"_s, StepLink::Purpose::action}};
    ASSERT_EQ(setStepLinks(store(), u"t-open"_s, u"o1"_s, two), std::nullopt);
    const QJsonArray links = step(u"t-open"_s, 0).value(u"links"_s).toArray();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.first().toObject().value(u"extra"_s), QJsonValue(1)); // other keys stay
    EXPECT_EQ(summary(), u"Pack · “Shirts”: 2 links"_s);

    ASSERT_EQ(setStepLinks(store(), u"t-open"_s, u"o1"_s, {}), std::nullopt);
    EXPECT_FALSE(step(u"t-open"_s, 0).contains(u"links"_s));
    EXPECT_EQ(summary(), u"Pack · “Shirts”: links removed"_s);
}

TEST_F(StepEditsTest, reorderingPermutesOnlyTheNamedSteps)
{
    struct Row
    {
        const char *name;
        QStringList order;
        QStringList expected;
    };
    const QList<Row> rows{
        {"some steps", {u"o4"_s, u"o2"_s}, {u"o1"_s, u"o4"_s, u"o3"_s, u"o2"_s}},
        {"all steps", {u"o4"_s, u"o3"_s, u"o2"_s, u"o1"_s}, {u"o4"_s, u"o3"_s, u"o2"_s, u"o1"_s}},
        {"a repeated id changes no step", {u"o4"_s, u"o4"_s, u"o1"_s}, {u"o1"_s, u"o2"_s, u"o3"_s, u"o4"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        ASSERT_EQ(reorderSteps(store(), u"t-open"_s, row.order), std::nullopt);
        EXPECT_EQ(stepIds(u"t-open"_s), row.expected);
        EXPECT_EQ(summary(), u"Pack: reordered steps"_s);
    }
}

TEST_F(StepEditsTest, movingStaysWithinTheStepsGroup)
{
    ASSERT_EQ(moveStep(store(), u"t-open"_s, u"o1"_s, 5), std::nullopt);
    EXPECT_EQ(stepIds(u"t-open"_s), (QStringList{u"o3"_s, u"o2"_s, u"o1"_s, u"o4"_s}));
    ASSERT_EQ(moveStep(store(), u"t-open"_s, u"o4"_s, -1), std::nullopt);
    EXPECT_EQ(stepIds(u"t-open"_s), (QStringList{u"o3"_s, u"o4"_s, u"o1"_s, u"o2"_s}));
}

TEST_F(StepEditsTest, aViewOnlyFolderRefusesStepEdits)
{
    store().setEditGate([](const QString &) { return Store::kViewOnlyRefusal; });
    const QJsonObject before = data();
    const auto added = addSteps(store(), u"t-shared"_s, {{u"New"_s, true}}, false, false);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(), Store::kViewOnlyRefusal);
    EXPECT_EQ(renameStep(store(), u"t-shared"_s, u"r1"_s, u"New"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(removeStep(store(), u"t-shared"_s, u"r1"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
