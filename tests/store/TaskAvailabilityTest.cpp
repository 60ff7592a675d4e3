#include "store/TaskAvailability.h"

#include "store/Store.h"
#include "store/TaskStages.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kSections = R"({
  "tasks": [
    {"id": "t-1", "title": "Rent", "category": "personal", "status": "done", "completedAt": "2024-03-01T08:00:00Z"},
    {"id": "t-2", "title": "Call", "category": "personal", "status": "todo"}
  ],
  "taskOrder": [{"id": "list:all", "ids": ["t-2", "t-1"]}]
})";

class TaskAvailabilityTest : public test::StoreFixture
{
protected:
    TaskAvailabilityTest() : StoreFixture(kSections) {}

    QString summary(int index = 0) const { return audit().at(index).toObject().value(u"summary"_s).toString(); }
    QJsonValue parked() const
    {
        const QJsonArray order = data().value(u"taskOrder"_s).toArray();
        return order.isEmpty() ? QJsonValue() : order.last().toObject().value(u"parked"_s);
    }
    void undoNewest() { ASSERT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt); }
};

TEST_F(TaskAvailabilityTest, writesOnlyChangedFlagsAndEachUndoesExactly)
{
    struct Row
    {
        const char *name;
        QString taskId;
        bool available;
        bool writes;
        QString summary;
    };
    // Runs in order on one store: the first write creates the entry.
    const QList<Row> rows{
        {"a missing flag is written even as false", u"t-1"_s, false, true, u"Removed task from Available"_s},
        {"the same flag again writes nothing", u"t-1"_s, false, false, {}},
        {"putting a task on the list", u"t-2"_s, true, true, u"Moved task to Available"_s},
        {"twice writes one change", u"t-2"_s, true, false, {}},
        {"taking it off again", u"t-2"_s, false, true, u"Removed task from Available"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const qsizetype entries = audit().size();
        EXPECT_EQ(setTaskAvailable(store(), row.taskId, row.available), row.writes);
        EXPECT_EQ(parkedTaskFlags(store()).value(row.taskId), row.available);
        if (!row.writes) {
            EXPECT_EQ(audit().size(), entries);
            continue;
        }
        ASSERT_EQ(audit().size(), entries + 1);
        EXPECT_EQ(summary(), row.summary);
        const QJsonObject after = records();
        undoNewest();
        EXPECT_EQ(records(), before);
        // Written again so the next row starts from this one's result.
        ASSERT_TRUE(setTaskAvailable(store(), row.taskId, row.available));
        EXPECT_EQ(records().value(u"taskOrder"_s), after.value(u"taskOrder"_s));
    }
    EXPECT_EQ(parked(), test::parseJson(R"({"t-1": false, "t-2": false})"));
}

TEST_F(TaskAvailabilityTest, onlyBooleanFlagsCountAndABrokenListIsReplaced)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        data.insert(u"taskOrder"_s, test::parseJson(R"([{"id": "placement", "parked": {"t-1": "yes", "t-2": true}},
            {"id": "placement", "parked": {"t-1": true}}])"));
        tree.insert(u"data"_s, data);
    });
    const QHash<QString, bool> expected{{u"t-2"_s, true}};
    EXPECT_EQ(parkedTaskFlags(store()), expected);

    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        data.insert(u"taskOrder"_s, u"broken"_s);
        tree.insert(u"data"_s, data);
    });
    EXPECT_TRUE(parkedTaskFlags(store()).isEmpty());
    ASSERT_TRUE(setTaskAvailable(store(), u"t-1"_s, true));
    EXPECT_EQ(parked(), test::parseJson(R"({"t-1": true})"));
}

TEST_F(TaskAvailabilityTest, takingATaskTakesItOffTheListAsOneStep)
{
    ASSERT_TRUE(setTaskAvailable(store(), u"t-1"_s, true));
    const QJsonObject before = records();
    takeTask(store(), u"t-1"_s);
    EXPECT_EQ(parkedTaskFlags(store()).value(u"t-1"_s, true), false);
    const QJsonObject taken = Store::rawRecord(u"tasks", u"t-1"_s, data()).value();
    EXPECT_EQ(taken.value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_FALSE(taken.contains(u"completedAt"_s));
    EXPECT_EQ(summary(), u"Rent: taken"_s);
    undoNewest();
    EXPECT_EQ(records(), before);

    // A task that is not on the list gets no list entry.
    const qsizetype entries = audit().size();
    takeTask(store(), u"t-2"_s);
    EXPECT_EQ(audit().size(), entries + 1);
    EXPECT_FALSE(parkedTaskFlags(store()).contains(u"t-2"_s));
}

} // namespace
} // namespace vuvodozu
