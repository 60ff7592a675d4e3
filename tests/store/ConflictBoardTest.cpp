#include "store/ConflictBoard.h"

#include "store/AppState.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2025, 3, 1, 12);

// Replaces one field of one record of a data list.
void editRecord(Store &store, const QString &list, qsizetype index, const QString &key, const QJsonValue &value)
{
    store.change([=](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray records = data.value(list).toArray();
        QJsonObject record = records.at(index).toObject();
        record.insert(key, value);
        records.replace(index, record);
        data.insert(list, records);
        tree.insert(u"data"_s, data);
    });
}

class ConflictBoardTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const QString &name, const char *sections)
    {
        return test::openStoreOn(m_dir.filePath(name + u"/state.json"_s),
                                 test::documentWithData(test::parseObject(sections)), &clock);
    }

    static QStringList labels(const QList<ConflictRow> &rows)
    {
        QStringList out;
        for (const ConflictRow &row : rows)
            out.append(row.item.label);
        return out;
    }

    QTemporaryDir m_dir;
};

constexpr const char *kBoard = R"({
    "tasks": [{"id": "task-1", "title": "Submit form", "category": "work", "status": "todo", "dueAt": "2025-03-07"},
              {"id": "task-2", "title": "Unrelated", "category": "work", "status": "todo"}],
    "vuvodozu": [{"id": "f-1", "name": "Office", "category": "work", "taskIds": []}],
    "mail": [],
    "discrepancies": [{"id": "c-1", "label": "Filing deadline", "relatedTaskIds": ["task-1"],
        "versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]}]})";

TEST_F(ConflictBoardTest, rebuildsOnlyWhenWhatThePlansReadChanges)
{
    const auto store = openStore(u"one"_s, kBoard);
    const auto builds = [] { return ConflictBoard::buildCount(); };

    const QList<ConflictRow> first = ConflictBoard::rows(*store);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.first().plan(u"Portal|10.3.2025"_s)->size(), 1);
    const quint64 built = builds();

    const struct
    {
        const char *name;
        std::function<void(Store &)> edit;
        bool rebuilds;
    } rows[] = {
        {"askingAgain", [](Store &) {}, false},
        {"settingsEdit", [](Store &s) { s.setSetting({u"theme"_s}, QJsonValue(u"dark"_s)); }, false},
        {"unrelatedListEdit",
         [](Store &s) {
             s.change([](QJsonObject &tree) {
                 QJsonObject data = tree.value(u"data"_s).toObject();
                 data.insert(u"mail"_s, test::parseJson(R"([{"id": "m-1", "subject": "Hi"}])"));
                 tree.insert(u"data"_s, data);
             });
         },
         false},
        {"unrelatedTaskTitle", [](Store &s) { editRecord(s, u"tasks"_s, 1, u"title"_s, u"Renamed"_s); }, false},
        {"relatedTaskTitle", [](Store &s) { editRecord(s, u"tasks"_s, 0, u"title"_s, u"Send form"_s); }, true},
        {"relatedTaskDueDate", [](Store &s) { editRecord(s, u"tasks"_s, 0, u"dueAt"_s, u"2025-03-10"_s); }, true},
        {"folderEdit", [](Store &s) { editRecord(s, u"vuvodozu"_s, 0, u"name"_s, u"Desk"_s); }, true},
    };
    quint64 expected = built;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.edit(*store);
        ConflictBoard::rows(*store);
        if (row.rebuilds)
            ++expected;
        EXPECT_EQ(builds(), expected);
    }
}

TEST_F(ConflictBoardTest, anotherStoreRebuildsAndSoDoesTheFirstAgain)
{
    const auto one = openStore(u"one"_s, kBoard);
    const auto two = openStore(u"two"_s, kBoard);
    ConflictBoard::rows(*one);
    const quint64 built = ConflictBoard::buildCount();

    ConflictBoard::rows(*two);
    EXPECT_EQ(ConflictBoard::buildCount(), built + 1);
    ConflictBoard::rows(*one);
    EXPECT_EQ(ConflictBoard::buildCount(), built + 2);
}

TEST_F(ConflictBoardTest, noConflictsGiveNoRows)
{
    const auto store = openStore(u"empty"_s, R"({})");
    EXPECT_EQ(ConflictBoard::rows(*store), QList<ConflictRow>());
    EXPECT_EQ(ConflictBoard::buildRows(std::nullopt, kNow), QList<ConflictRow>());
    EXPECT_EQ(ConflictBoard::relatedTasks(std::nullopt), QList<ConflictBoard::RelatedTask>());
}

TEST_F(ConflictBoardTest, statesFollowTheChoiceAndWhatIsLeftToCorrect)
{
    const auto store = openStore(u"states"_s, R"({
        "tasks": [{"id": "task-1", "title": "Submit form", "category": "work", "status": "todo", "dueAt": "2025-03-07"}],
        "discrepancies": [
            {"id": "c-1", "label": "undecided", "versions": [{"source": "A", "value": "1"}, {"source": "B", "value": "2"}]},
            {"id": "c-2", "label": "settled", "resolution": "Agreed", "versions": [{"source": "A", "value": "1"}]},
            {"id": "c-3", "label": "gone choice", "chosen": "C|3", "versions": [{"source": "A", "value": "1"}]},
            {"id": "c-4", "label": "gone choice settled", "chosen": "C|3", "resolution": "Agreed",
             "versions": [{"source": "A", "value": "1"}]},
            {"id": "c-5", "label": "holding", "chosen": "Letter|7.3.2025", "relatedTaskIds": ["task-1"],
             "versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]},
            {"id": "c-6", "label": "correction left", "chosen": "Portal|10.3.2025", "relatedTaskIds": ["task-1"],
             "versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]}]})");

    const QHash<QString, ConflictRow::State> expected{
        {u"undecided"_s, ConflictRow::State::needsDecision},
        {u"settled"_s, ConflictRow::State::settled},
        {u"gone choice"_s, ConflictRow::State::needsDecision},
        {u"gone choice settled"_s, ConflictRow::State::settled},
        {u"holding"_s, ConflictRow::State::resolved},
        {u"correction left"_s, ConflictRow::State::needsCorrection},
    };
    const QList<ConflictRow> rows = ConflictBoard::rows(*store);
    ASSERT_EQ(rows.size(), expected.size());
    for (const ConflictRow &row : rows) {
        SCOPED_TRACE(row.item.label.toStdString());
        EXPECT_EQ(row.state, expected.value(row.item.label));
        EXPECT_EQ(row.plan(std::nullopt), std::nullopt);
        EXPECT_EQ(row.plan(u"Nobody|0"_s), std::nullopt);
    }
}

TEST_F(ConflictBoardTest, openRowsComeFirstByLabelAndClosedOnesNewestFirst)
{
    const auto store = openStore(u"order"_s, R"({"discrepancies": [
        {"id": "c-1", "label": "Invoice 10", "versions": [{"source": "A", "value": "1"}]},
        {"id": "c-2", "label": "Older", "chosen": "A|1", "chosenAt": "2025-02-01T10:00:00Z", "versions": [{"source": "A", "value": "1"}]},
        {"id": "c-3", "label": "Unreadable", "chosen": "A|1", "chosenAt": "soon", "versions": [{"source": "A", "value": "1"}]},
        {"id": "c-4", "label": "Newer", "chosen": "A|1", "chosenAt": "2025-02-20T10:00:00Z", "versions": [{"source": "A", "value": "1"}]},
        {"id": "c-5", "label": "Invoice 2", "versions": [{"source": "A", "value": "1"}]},
        {"id": "c-6", "label": "Also settled", "resolution": "Agreed", "versions": [{"source": "A", "value": "1"}]}]})");

    EXPECT_EQ(labels(ConflictBoard::rows(*store)),
              (QStringList{u"Invoice 2"_s, u"Invoice 10"_s, u"Newer"_s, u"Older"_s, u"Also settled"_s,
                           u"Unreadable"_s}));
}

} // namespace
} // namespace vuvodozu
