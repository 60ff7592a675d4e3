#include "store/StructureUndo.h"

#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Two entries of one folder-structure change and one of another: undoing
// either entry of the group puts both records back, as one step.
const char *const kData = R"({
    "tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo", "marfoldId": "mf-b"},
              {"id": "task-2", "title": "Call Eva", "category": "work", "status": "todo"}],
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []},
                 {"id": "mf-b", "name": "Office", "category": "work", "taskIds": ["task-1"]}],
    "audit": [
        {"id": "log-3", "at": "2024-03-05T14:06:00Z", "summary": "Renamed task", "structure": true,
         "undo": {"how": "field", "list": "tasks", "id": "task-2", "before": {"title": "Call Ann"}, "after": {"title": "Call Eva"}}},
        {"id": "log-2", "at": "2024-03-05T14:05:00Z", "summary": "Moved task", "structure": true, "group": "grp-1",
         "undo": {"how": "field", "list": "tasks", "id": "task-1", "before": {"marfoldId": "mf-a"}, "after": {"marfoldId": "mf-b"},
                  "relink": [{"key": "taskIds", "value": "task-1", "from": "mf-a", "to": "mf-b"}]}},
        {"id": "log-1", "at": "2024-03-05T14:05:00Z", "summary": "Renamed folder", "structure": true, "group": "grp-1",
         "undo": {"how": "field", "list": "vuvodozu", "id": "mf-b", "before": {"name": "Work"}, "after": {"name": "Office"}}}]})";

class StructureUndoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData(test::parseObject(kData)),
                                    &clock);
    }
    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7); }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject entry(const QString &id) const
    {
        for (const QJsonValue &value : m_store->auditEntries()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(id))
                return value.toObject();
        }
        return {};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(StructureUndoTest, aGroupIsUndoneTogetherFromAnyOfItsEntries)
{
    for (const QString &picked : {u"log-1"_s, u"log-2"_s}) {
        SCOPED_TRACE(picked.toStdString());
        SetUp();
        ASSERT_EQ(m_store->undoAuditEntry(picked), std::nullopt);

        const QJsonArray folders = data().value(u"vuvodozu"_s).toArray();
        EXPECT_EQ(folders.at(0).toObject().value(u"taskIds"_s), QJsonValue(QJsonArray{u"task-1"_s}));
        EXPECT_EQ(folders.at(1).toObject().value(u"taskIds"_s), QJsonValue(QJsonArray()));
        EXPECT_EQ(folders.at(1).toObject().value(u"name"_s), QJsonValue(u"Work"_s));
        EXPECT_TRUE(entry(u"log-1"_s).contains(u"undoneAt"_s));
        EXPECT_TRUE(entry(u"log-2"_s).contains(u"undoneAt"_s));
        EXPECT_FALSE(entry(u"log-3"_s).contains(u"undoneAt"_s)); // another change
        const QJsonObject undid = m_store->auditEntries().first().toObject();
        EXPECT_EQ(undid.value(u"summary"_s), QJsonValue(u"Undid: "_s + entry(picked).value(u"summary"_s).toString()));
    }
}

TEST_F(StructureUndoTest, oneMemberChangedSinceRefusesTheWholeGroup)
{
    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        QJsonObject office = folders.at(1).toObject();
        office.insert(u"name"_s, u"Studio"_s);
        folders.replace(1, office);
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject before = m_store->raw();

    EXPECT_EQ(m_store->undoRefusal(entry(u"log-2"_s)),
              Store::UndoDecision::refused(u"It was changed again since. Undoing would overwrite that."_s));
    EXPECT_EQ(m_store->undoAuditEntry(u"log-2"_s), u"It was changed again since. Undoing would overwrite that."_s);
    EXPECT_EQ(m_store->raw(), before);
}

TEST_F(StructureUndoTest, anEntryWithoutAGroupIsUndoneAlone)
{
    ASSERT_EQ(m_store->undoAuditEntry(u"log-3"_s), std::nullopt);
    EXPECT_EQ(data().value(u"tasks"_s).toArray().at(1).toObject().value(u"title"_s), QJsonValue(u"Call Ann"_s));
    EXPECT_FALSE(entry(u"log-2"_s).contains(u"undoneAt"_s));
}

} // namespace
} // namespace vuvodozu
