#include "store/PeopleAssigned.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

TaskAssignee person(const QString &name, const QString &email)
{
    TaskAssignee assignee;
    assignee.name = name;
    assignee.email = email;
    return assignee;
}

class PeopleAssignedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{
            {u"vuvodozu"_s, test::parseJson(R"([{"id": "fold-a", "name": "Home", "category": "personal",
                                                 "eventIds": ["ev-1"], "taskIds": ["task-1"]}])")},
            {u"events"_s, test::parseJson(R"([{"id": "ev-1", "title": "Lunch", "startsAt": "2024-03-06T11:00:00Z"},
                                              {"id": "ev-2", "title": "Dinner", "startsAt": "2024-03-07T11:00:00Z",
                                               "assignees": [{"name": "Ann", "email": "ann@x.cz"}]}])")},
            {u"tasks"_s, test::parseJson(R"([{"id": "task-1", "title": "Move", "category": "personal",
                                              "status": "todo", "marfoldId": "fold-a",
                                              "steps": [{"id": "s1", "title": "Pack", "done": false}]}])")},
        };
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData(sections),
                                    [] { return kNow; });
    }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject dataWithoutLog() const
    {
        QJsonObject plain = data();
        plain.remove(u"audit"_s);
        return plain;
    }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(PeopleAssignedTest, anEventNamesWhoIsAssignedAndUndoPutsTheOldListBack)
{
    const TaskAssignee ann = person(u"Ann"_s, u"ann@x.cz"_s);
    const TaskAssignee bob = person(u"Bob"_s, u"bob@x.cz"_s);
    struct Row
    {
        const char *name;
        QString eventId;
        QList<TaskAssignee> assignees;
        QString summary;
        QJsonValue stored;
    };
    const QList<Row> rows{
        {"repeatedPersonStoredOnce", u"ev-1"_s, {ann, bob, person(u"Ann again"_s, u"ANN@x.cz"_s)},
         u"Lunch: assigned to Ann, Bob"_s, QJsonArray{ann.toJson(), bob.toJson()}},
        {"cleared", u"ev-2"_s, {}, u"Dinner: unassigned"_s, QJsonValue(QJsonValue::Undefined)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = dataWithoutLog();
        ASSERT_EQ(setEventAssignees(store(), row.eventId, row.assignees), std::nullopt);
        const QJsonObject event = Store::rawRecord(u"events", row.eventId, data()).value();
        EXPECT_EQ(event.value(u"assignees"_s), row.stored);
        const QJsonObject entry = audit().first().toObject();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(row.summary));
        ASSERT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(dataWithoutLog(), before);
    }
}

TEST_F(PeopleAssignedTest, theSamePeopleAgainRecordNothing)
{
    const qsizetype entries = audit().size();
    EXPECT_EQ(setEventAssignees(store(), u"ev-2"_s, {person(u"Ann"_s, u"ann@x.cz"_s)}), std::nullopt);
    EXPECT_EQ(setEventAssignees(store(), u"ev-1"_s, {}), std::nullopt);
    EXPECT_EQ(audit().size(), entries);
}

TEST_F(PeopleAssignedTest, aStepNamesWhoIsAssignedAndUndoPutsTheStepsBack)
{
    const QJsonObject before = dataWithoutLog();
    const TaskAssignee ann = person(u"Ann"_s, u"ann@x.cz"_s);
    ASSERT_EQ(setStepAssignees(store(), u"task-1"_s, u"s1"_s, {ann, ann}), std::nullopt);
    const QJsonObject task = Store::rawRecord(u"tasks", u"task-1", data()).value();
    EXPECT_EQ(task.value(u"steps"_s).toArray().first().toObject().value(u"assignees"_s),
              QJsonValue(QJsonArray{ann.toJson()}));
    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Move · “Pack”: assigned to Ann"_s));
    EXPECT_EQ(setStepAssignees(store(), u"task-1"_s, u"s1"_s, {ann}), std::nullopt);
    EXPECT_EQ(audit().first().toObject(), entry);
    ASSERT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(dataWithoutLog(), before);
}

TEST_F(PeopleAssignedTest, refusalsChangeNothing)
{
    const QList<TaskAssignee> ann{person(u"Ann"_s, u"ann@x.cz"_s)};
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> assign;
        bool viewOnly;
        QString refusal;
    };
    const QList<Row> rows{
        {"outsideEvent", [&](Store &s) { return setEventAssignees(s, u"connected-g-1"_s, ann); }, false,
         u"People can be assigned only to events made in Vuvodozu."_s},
        {"missingEvent", [&](Store &s) { return setEventAssignees(s, u"ev-x"_s, ann); }, false,
         u"That event is gone."_s},
        {"missingTask", [&](Store &s) { return setStepAssignees(s, u"task-x"_s, u"s1"_s, ann); }, false,
         u"That task is gone."_s},
        {"missingStep", [&](Store &s) { return setStepAssignees(s, u"task-1"_s, u"s9"_s, ann); }, false,
         u"That step is gone."_s},
        {"sharedEvent", [&](Store &s) { return setEventAssignees(s, u"ev-1"_s, ann); }, true, Store::kViewOnlyRefusal},
        {"sharedStep", [&](Store &s) { return setStepAssignees(s, u"task-1"_s, u"s1"_s, ann); }, true,
         Store::kViewOnlyRefusal},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store().setEditGate([viewOnly = row.viewOnly](const QString &) -> std::optional<QString> {
            return viewOnly ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        EXPECT_EQ(row.assign(store()), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

} // namespace
} // namespace vuvodozu
