#include "store/FolderPulse.h"

#include "store/ActionBundle.h"
#include "store/AuditEntry.h"
#include "store/CostItem.h"
#include "store/Marfold.h"
#include "store/Store.h"
#include "store/WorkTask.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

const char *const kFolders = R"({
    "tasks": [
        {"id": "t-late", "title": "Renew pass", "category": "work", "status": "todo",
         "dueAt": "2024-03-04T10:00:00Z", "marfoldId": "mf-late"},
        {"id": "t-done-late", "title": "Old form", "category": "work", "status": "done",
         "dueAt": "2024-01-01T00:00:00Z", "marfoldId": "mf-closed"},
        {"id": "t-own", "title": "Dropped", "category": "work", "status": "cancelled", "marfoldId": "mf-mixed"},
        {"id": "t-listed", "title": "Call office", "category": "work", "status": "todo"},
        {"id": "t-bad", "title": "Someday", "category": "work", "status": "todo", "dueAt": "soon",
         "marfoldId": "mf-bad"},
        {"id": "t-elsewhere", "title": "Other", "category": "work", "status": "todo",
         "dueAt": "2024-01-01T00:00:00Z", "marfoldId": "mf-other"}],
    "vuvodozu": [
        {"id": "mf-late", "name": "Passport", "category": "personal", "taskIds": []},
        {"id": "mf-closed", "name": "Tax", "category": "personal", "taskIds": [],
         "documents": [{"id": "d1", "label": "Receipt", "status": "not_needed", "dueAt": "2020-01-01"}],
         "dates": [{"id": "early", "label": "A second early", "at": "2024-03-05T14:06:59Z"},
                   {"id": "exact", "label": "Right now", "at": "2024-03-05T14:07:00Z"}]},
        {"id": "mf-mixed", "name": "Flat", "category": "personal", "taskIds": ["t-listed", "t-own", "t-gone"],
         "documents": [{"id": "d1", "label": "Contract", "status": "missing", "dueAt": "2024-03-01T00:00:00Z"},
                       {"id": "d2", "label": "Keys", "status": "have"}]},
        {"id": "mf-bad", "name": "Garden", "category": "personal", "taskIds": [],
         "documents": [{"id": "d1", "label": "Plan", "status": "missing", "dueAt": "later"}],
         "dates": [{"id": "unread", "label": "?", "at": "x"},
                   {"id": "later", "label": "Later", "at": "2024-05-01T00:00:00Z"},
                   {"id": "tie-a", "label": "A", "at": "2024-04-01T00:00:00Z"},
                   {"id": "tie-b", "label": "B", "at": "2024-04-01T00:00:00Z"}]}]})";

class FolderPulseTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    // A store over the sections; the keys of `absent` are left out of "data".
    std::unique_ptr<Store> openStore(const QString &name, const QJsonObject &sections, const QStringList &absent = {})
    {
        QJsonObject tree = test::documentWithData(sections);
        QJsonObject data = tree.value(u"data"_s).toObject();
        for (const QString &key : absent)
            data.remove(key);
        tree.insert(u"data"_s, data);
        return test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), tree, &clock);
    }

    template<typename Record>
    static QStringList idsOf(const QList<Record> &records)
    {
        QStringList ids;
        for (const Record &record : records)
            ids.append(record.id);
        return ids;
    }

    QTemporaryDir m_dir;
};

TEST_F(FolderPulseTest, pulseCountsWhatAFolderStillNeeds)
{
    auto store = openStore(u"pulse"_s, test::parseObject(kFolders));
    struct Row
    {
        const char *name;
        QString marfoldId;
        Pulse expected;
        std::optional<QString> next;
    };
    const std::vector<Row> rows{
        {"one open task due yesterday", u"mf-late"_s, {1, 0, 1, true, {}}, std::nullopt},
        {"closed task and a paper not needed are done, never late; the exact moment is next", u"mf-closed"_s,
         {0, 2, 2, false, {}}, u"exact"_s},
        {"listed and own tasks once each, a missing overdue paper is late", u"mf-mixed"_s, {2, 2, 4, true, {}},
         std::nullopt},
        {"unreadable due dates are never late; the first of two equal dates wins", u"mf-bad"_s, {2, 0, 2, false, {}},
         u"tie-a"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Marfold> marfold = store->marfold(row.marfoldId);
        ASSERT_TRUE(marfold.has_value());
        const Pulse got = pulse(*store, *marfold, kNow);
        EXPECT_EQ(got.needs, row.expected.needs);
        EXPECT_EQ(got.done, row.expected.done);
        EXPECT_EQ(got.total, row.expected.total);
        EXPECT_EQ(got.late, row.expected.late);
        EXPECT_EQ(got.next ? std::optional<QString>(got.next->id) : std::nullopt, row.next);
    }
}

TEST_F(FolderPulseTest, folderTasksAreTheListedAndOwnTasksInDocumentOrder)
{
    auto store = openStore(u"tasks"_s, test::parseObject(kFolders));
    EXPECT_EQ(idsOf(marfoldTasks(*store, u"mf-mixed"_s)), (QStringList{u"t-own"_s, u"t-listed"_s}));
    EXPECT_EQ(idsOf(marfoldTasks(*store, u"mf-late"_s)), QStringList{u"t-late"_s});
    EXPECT_EQ(idsOf(marfoldTasks(*store, u"mf-unknown"_s)), QStringList());
}

TEST_F(FolderPulseTest, openTasksComeDatedFirstThenUndatedByTitle)
{
    auto store = openStore(u"open"_s, test::parseObject(R"({"tasks": [
        {"id": "undated-b", "title": "B", "category": "work", "status": "todo"},
        {"id": "closed", "title": "Z", "category": "work", "status": "done", "dueAt": "2020-01-01"},
        {"id": "march", "title": "M", "category": "work", "status": "in_progress", "dueAt": "2024-03-10T09:00:00Z"},
        {"id": "undated-a", "title": "A", "category": "work", "status": "todo", "dueAt": "whenever"},
        {"id": "same-moment", "title": "S", "category": "work", "status": "todo", "dueAt": "2024-02-01T00:00:00Z"},
        {"id": "gone", "title": "G", "category": "work", "status": "cancelled"}]})"));
    WorkTask extraDated;
    extraDated.id = u"extra-dated"_s;
    extraDated.title = u"X"_s;
    extraDated.dueAt = u"2024-02-01T00:00:00Z"_s;
    WorkTask extraUndated;
    extraUndated.id = u"extra-undated"_s;
    extraUndated.title = u"B"_s;

    EXPECT_EQ(idsOf(openTasksByDue(*store, {extraUndated, extraDated})),
              (QStringList{u"extra-dated"_s, u"same-moment"_s, u"march"_s, u"undated-a"_s, u"extra-undated"_s,
                           u"undated-b"_s}));
}

TEST_F(FolderPulseTest, historyIsNewestFirstWithUnreadableTimesLast)
{
    auto store = openStore(u"history"_s, test::parseObject(R"({"audit": [
        {"id": "log-none", "summary": "no time"},
        {"id": "log-old", "at": "2024-01-01T00:00:00Z"},
        {"id": "log-new-1", "at": "2024-03-01T00:00:00Z"},
        {"id": "log-bad", "at": "yesterday"},
        {"id": "log-new-2", "at": "2024-03-01T00:00:00Z"}]})"));
    EXPECT_EQ(idsOf(history(*store, {})),
              (QStringList{u"log-new-1"_s, u"log-new-2"_s, u"log-old"_s, u"log-none"_s, u"log-bad"_s}));

    auto bare = openStore(u"history-fallback"_s, {}, {u"audit"_s});
    AuditEntry older{u"log-a"_s, u"2024-01-01T00:00:00Z"_s, {}, {}, {}, {}};
    AuditEntry newer{u"log-b"_s, u"2024-02-01T00:00:00Z"_s, {}, {}, {}, {}};
    EXPECT_EQ(idsOf(history(*bare, {older, newer})), (QStringList{u"log-b"_s, u"log-a"_s}));
}

TEST_F(FolderPulseTest, plansAreOrderedLikeOpenTasks)
{
    auto store = openStore(u"bundles"_s, test::parseObject(R"({"bundles": [
        {"id": "p-undated-b", "title": "B"},
        {"id": "p-may", "title": "Z", "at": "2024-05-01"},
        {"id": "p-undated-a", "title": "A", "at": "not a date"},
        {"id": "p-april", "title": "Y", "at": "2024-04-01T08:00:00Z"}]})"));
    EXPECT_EQ(idsOf(bundles(*store, {})),
              (QStringList{u"p-april"_s, u"p-may"_s, u"p-undated-a"_s, u"p-undated-b"_s}));

    auto bare = openStore(u"bundles-fallback"_s, {}, {u"bundles"_s});
    ActionBundle fallback;
    fallback.id = u"p-fallback"_s;
    EXPECT_EQ(idsOf(bundles(*bare, {fallback})), QStringList{u"p-fallback"_s});
}

TEST_F(FolderPulseTest, anAccountIsFoundByItsId)
{
    auto store = openStore(u"accounts"_s, test::parseObject(R"({"accounts": [
        {"id": "acc-1", "bank": "First"}, {"id": "acc-2", "bank": "Second"}, {"id": "acc-1", "bank": "Copy"}]})"));
    struct Row
    {
        const char *name;
        std::optional<QString> id;
        std::optional<QString> bank;
    };
    const std::vector<Row> rows{
        {"the first with the id", u"acc-1"_s, u"First"_s},
        {"another id", u"acc-2"_s, u"Second"_s},
        {"an unknown id", u"acc-9"_s, std::nullopt},
        {"no id", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<BankAccount> found = account(*store, row.id);
        EXPECT_EQ(found ? found->bank : std::nullopt, row.bank);
    }
}

} // namespace
} // namespace vuvodozu
