#include "store/Trash.h"

#include "store/Store.h"
#include "store/TrashJanitor.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const TrashEntry &entry, std::ostream *os)
{
    *os << entry.id.toStdString() << " " << entry.kind.toStdString() << " \"" << entry.title.toStdString() << "\" "
        << entry.itemID.toStdString() << " " << entry.deletedAt.toString(Qt::ISODate).toStdString() << " folder="
        << entry.folder.value_or(u"-"_s).toStdString() << " itemKind=" << entry.itemKind.value_or(u"-"_s).toStdString()
        << " keepCap=" << (entry.keepCap ? std::to_string(*entry.keepCap) : "-");
}

namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

// A store over its own state file, with a clock stopped at kNow.
class TrashTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const QString &name, const QJsonObject &sections)
    {
        return test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), test::documentWithData(sections), &clock);
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonArray trash(const Store &store) { return data(store).value(u"trash"_s).toArray(); }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }

    static void expectSections(const Store &store, const QJsonObject &expected)
    {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(data(store).value(it.key()), it.value()) << it.key().toStdString();
    }

    QTemporaryDir m_dir;
};

// ---- Helpers for the deleting side -------------------------------------------

// The list without the records of this id, or without this id itself.
QJsonArray without(const QJsonArray &list, QStringView id)
{
    QJsonArray rest;
    for (const QJsonValue &element : list) {
        const QJsonValue elementId = element.isObject() ? element.toObject().value(u"id"_s) : element;
        if (elementId.toString() != id)
            rest.append(element);
    }
    return rest;
}

qsizetype indexOf(const QJsonArray &records, QStringView id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).toObject().value(u"id"_s).toString() == id)
            return i;
    }
    return -1;
}

// Deletes a record the way store operations do: takes it out of its list and
// takes the listed id-list references away, recording each one.
void deleteRecord(Store &store, QJsonObject &data, const QString &kind, const QString &list, const QString &id,
                  const QList<std::pair<QString, QString>> &referenceKeys, bool keepPosition)
{
    QJsonArray records = data.value(list).toArray();
    const qsizetype at = indexOf(records, id);
    const QJsonObject record = records.at(at).toObject();
    data.insert(list, without(records, id));

    QJsonArray refs;
    for (const auto &[refList, key] : referenceKeys) {
        QJsonArray others = data.value(refList).toArray();
        for (qsizetype i = 0; i < others.size(); ++i) {
            QJsonObject other = others.at(i).toObject();
            const QJsonValue field = other.value(key);
            if (field.isArray() && field.toArray().contains(QJsonValue(id))) {
                other.insert(key, without(field.toArray(), id));
            } else if (field == QJsonValue(id)) {
                other.remove(key);
            } else {
                continue;
            }
            others.replace(i, other);
            refs.append(QJsonObject{{u"list"_s, refList}, {u"id"_s, other.value(u"id"_s)}, {u"key"_s, key}, {u"value"_s, id}});
        }
        data.insert(refList, others);
    }
    const QString title = record.value(kind == u"marfold" ? u"name"_s : u"title"_s).toString();
    trashRecord(store, data, kind, title, record, refs, keepPosition ? std::optional<qint64>(at) : std::nullopt,
                std::nullopt, kNow);
}

// Takes a workspace item and everything inside it out of its Space.
void deleteWorkspaceItem(Store &store, QJsonObject &data, const QString &marfoldId, const QString &itemId)
{
    QJsonArray spaces = data.value(u"vuvodozu"_s).toArray();
    const qsizetype spaceIndex = indexOf(spaces, marfoldId);
    QJsonObject space = spaces.at(spaceIndex).toObject();
    const QJsonArray workspace = space.value(u"workspace"_s).toArray();

    QSet<QString> gone{itemId};
    for (bool grew = true; grew;) {
        grew = false;
        for (const QJsonValue &node : workspace) {
            const QString id = node.toObject().value(u"id"_s).toString();
            if (!gone.contains(id) && gone.contains(node.toObject().value(u"parentId"_s).toString()))
                grew = gone.insert(id) != gone.end();
        }
    }
    QList<std::pair<qint64, QJsonObject>> removed;
    QJsonArray rest;
    for (qsizetype i = 0; i < workspace.size(); ++i) {
        if (gone.contains(workspace.at(i).toObject().value(u"id"_s).toString()))
            removed.append({i, workspace.at(i).toObject()});
        else
            rest.append(workspace.at(i));
    }
    space.insert(u"workspace"_s, rest);
    spaces.replace(spaceIndex, space);
    data.insert(u"vuvodozu"_s, spaces);
    trashWorkspaceItem(store, data, marfoldId, space.value(u"name"_s).toString(), itemId, removed, kNow);
}

using Deletion = std::function<void(Store &, QJsonObject &data)>;

// ---- Trash, then Put Back -------------------------------------------------------

struct RoundTripRow
{
    const char *name;
    const char *sections;
    Deletion deletion;
    const char *summary; // of the put-back's change-log entry
};

const RoundTripRow kRoundTripRows[] = {
    {"taskReturnsToItsSpaceAndItsBlockers",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo", "blockedBy": ["task-2"]},
                   {"id": "task-2", "title": "Two", "category": "work", "status": "todo", "marfoldId": "mf-a"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-0", "task-9", "task-2"]}]})",
     [](Store &store, QJsonObject &data) {
         deleteRecord(store, data, u"task"_s, u"tasks"_s, u"task-2"_s,
                      {{u"vuvodozu"_s, u"taskIds"_s}, {u"tasks"_s, u"blockedBy"_s}}, false);
     },
     "Restored task from Trash: Two"},
    {"spaceReturnsToItsPositionAndItsTasksPointAtItAgain",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo", "marfoldId": "mf-b"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["task-1"]},
                      {"id": "mf-c", "name": "Club", "category": "personal", "taskIds": []}]})",
     [](Store &store, QJsonObject &data) {
         deleteRecord(store, data, u"marfold"_s, u"vuvodozu"_s, u"mf-b"_s, {{u"tasks"_s, u"marfoldId"_s}}, true);
     },
     "Restored Space from Trash: Work"},
    {"workspaceFolderReturnsWithItsContentsAtTheirIndexes",
     R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                       "workspace": [{"id": "pg-1", "kind": "page", "title": "Intro"},
                                     {"id": "fo-1", "kind": "folder", "title": "Trips"},
                                     {"id": "pg-2", "kind": "page", "title": "Rome", "parentId": "fo-1"},
                                     {"id": "pg-3", "kind": "page", "title": "Outro"},
                                     {"id": "fo-2", "kind": "folder", "title": "Old", "parentId": "fo-1"},
                                     {"id": "pg-4", "kind": "page", "title": "Paris", "parentId": "fo-2"}]}]})",
     [](Store &store, QJsonObject &data) { deleteWorkspaceItem(store, data, u"mf-a"_s, u"fo-1"_s); },
     "Restored from Trash: Trips"},
};

TEST_F(TrashTest, putBackRestoresTheItemAndEveryReferenceItsDeletionTook)
{
    for (const RoundTripRow &row : kRoundTripRows) {
        SCOPED_TRACE(row.name);
        const QJsonObject original = test::parseObject(row.sections);
        const auto store = openStore(QString::fromLatin1(row.name), original);
        store->change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            row.deletion(*store, data);
            tree.insert(u"data"_s, data);
        });
        ASSERT_EQ(store->problem(), std::nullopt);
        const QList<TrashEntry> entries = trashEntries(*store);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_NE(data(*store), data(*openStore(QString::fromLatin1(row.name) + u"-again"_s, original)));

        EXPECT_EQ(restoreFromTrash(entries.first().id, *store, {}), std::nullopt);
        EXPECT_EQ(store->problem(), std::nullopt);
        expectSections(*store, original);
        EXPECT_FALSE(data(*store).contains(u"trash"_s));
        ASSERT_EQ(audit(*store).size(), 1);
        const QJsonObject entry = audit(*store).at(0).toObject();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(QString::fromUtf8(row.summary)));
        EXPECT_FALSE(entry.contains(u"undo"_s));
        EXPECT_FALSE(entry.contains(u"menuUndo"_s));
    }
}

// Put Back is one undoable step: undoing it returns the item to the Trash.
TEST_F(TrashTest, putBackCanBeTakenBackFromTheUndoMenu)
{
    const RoundTripRow &row = kRoundTripRows[0];
    const auto store = openStore(u"putBackStep"_s, test::parseObject(row.sections));
    store->change([&](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        row.deletion(*store, data);
        tree.insert(u"data"_s, data);
    });
    QJsonObject deleted = data(*store);
    deleted.remove(u"audit"_s);

    ASSERT_EQ(putBack(trashEntries(*store).first().id, *store, {}), std::nullopt);
    const QJsonObject entry = audit(*store).at(0).toObject();
    EXPECT_EQ(entry.value(u"action"_s), QJsonValue(u"Put Back"_s));
    EXPECT_EQ(entry.value(u"undo"_s)[u"how"_s], QJsonValue(u"step"_s));

    ASSERT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    QJsonObject undone = data(*store);
    undone.remove(u"audit"_s);
    EXPECT_EQ(undone, deleted);
}

// Putting back writes into the folders the item belonged to, so a folder
// the user may only view refuses it, whatever the kind of item.
TEST_F(TrashTest, putBackIntoAViewOnlyFolderIsRefused)
{
    for (const RoundTripRow &row : kRoundTripRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(QString::fromLatin1(row.name) + u"-viewOnly"_s, test::parseObject(row.sections));
        store->change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            row.deletion(*store, data);
            tree.insert(u"data"_s, data);
        });
        store->setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
        const QJsonObject before = store->raw();

        EXPECT_EQ(restoreFromTrash(trashEntries(*store).first().id, *store, {}), Store::kViewOnlyRefusal);
        EXPECT_EQ(store->raw(), before);
    }
}

TEST_F(TrashTest, keptItemsHaveTheirStoredForm)
{
    const auto store = openStore(u"form"_s, test::parseObject(R"({
        "tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"}],
        "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                      "workspace": [{"id": "pg-1", "kind": "page", "title": ""}]}]})"));
    store->change([&](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        deleteWorkspaceItem(*store, data, u"mf-a"_s, u"pg-1"_s);
        trashRecord(*store, data, u"task"_s, u"One"_s, test::parseObject(R"({"id": "task-1", "title": "One"})"),
                    {}, 4, u"Home"_s, kNow);
        tree.insert(u"data"_s, data);
    });
    const QJsonArray kept = trash(*store);
    ASSERT_EQ(kept.size(), 2);
    QJsonObject task = kept.at(0).toObject();
    QJsonObject page = kept.at(1).toObject();
    EXPECT_TRUE(task.take(u"id"_s).toString().startsWith(u"trash-"_s));
    EXPECT_EQ(page.take(u"id"_s).toString().size(), 14);
    EXPECT_EQ(task, test::parseObject(R"({"kind": "task", "list": "tasks", "itemId": "task-1", "title": "One",
        "deletedAt": "2024-03-05T14:07:00Z", "record": {"id": "task-1", "title": "One"}, "refs": [],
        "at": 4, "folder": "Home"})"));
    EXPECT_EQ(page, test::parseObject(R"({"kind": "workspace", "list": "workspace", "itemId": "pg-1",
        "marfold": "mf-a", "title": "Untitled", "deletedAt": "2024-03-05T14:07:00Z", "itemKind": "page",
        "folder": "Home", "items": [{"at": 0, "node": {"id": "pg-1", "kind": "page", "title": ""}}]})"));
}

// ---- Keeping one entry per item, and forgetting it -----------------------------

TEST_F(TrashTest, aNewerDeletionOfTheSameItemReplacesItsEntry)
{
    const QJsonObject record = test::parseObject(R"({"id": "task-1", "title": "One"})");
    QJsonObject data{{u"trash"_s, test::parseJson(R"([{"id": "trash-other", "kind": "task", "list": "tasks", "itemId": "task-7"}])")}};
    const auto store = openStore(u"replace"_s, {});
    trashRecord(*store, data, u"task"_s, u"Old"_s, record, {}, std::nullopt, std::nullopt, kNow.addDays(-1));
    trashRecord(*store, data, u"task"_s, u"New"_s, record, {}, std::nullopt, std::nullopt, kNow);
    trashRecord(*store, data, u"person"_s, u"Not kept"_s, record, {}, std::nullopt, std::nullopt, kNow);
    trashRecord(*store, data, u"task"_s, u"No id"_s, QJsonObject{{u"title"_s, u"x"_s}}, {}, std::nullopt, std::nullopt, kNow);

    const QJsonArray kept = data.value(u"trash"_s).toArray();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).toObject().value(u"title"_s), QJsonValue(u"New"_s));
    EXPECT_EQ(kept.at(1).toObject().value(u"id"_s), QJsonValue(u"trash-other"_s));

    dropTrashEntries(data, u"tasks", u"task-1");
    EXPECT_EQ(data.value(u"trash"_s).toArray().size(), 1);
    dropTrashEntries(data, u"tasks", u"task-1");
    EXPECT_EQ(data.value(u"trash"_s).toArray().size(), 1);
    dropTrashEntries(data, u"tasks", u"task-7");
    EXPECT_FALSE(data.contains(u"trash"_s));
}

TEST_F(TrashTest, redoingADeletionBringsBackTheSameEntry)
{
    const auto store = openStore(u"redo"_s, {});
    const QJsonObject record = test::parseObject(R"({"id": "mf-1", "name": "Home"})");
    const QJsonObject keptItem = test::parseObject(R"({"id": "trash-abc", "kind": "marfold", "list": "vuvodozu",
        "itemId": "mf-1", "title": "Home", "deletedAt": "2024-01-01T00:00:00Z"})");
    QJsonObject data{{u"trash"_s, QJsonArray{QJsonObject{{u"id"_s, u"trash-old"_s}, {u"list"_s, u"vuvodozu"_s}, {u"itemId"_s, u"mf-1"_s}}}}};

    retrashRecord(*store, data, u"vuvodozu"_s, record, {}, 2, keptItem, kNow);
    EXPECT_EQ(data.value(u"trash"_s).toArray(), QJsonArray{keptItem});

    // Without a matching kept item a fresh entry is made, titled from the record.
    QJsonObject fresh;
    retrashRecord(*store, fresh, u"vuvodozu"_s, QJsonObject{{u"id"_s, u"mf-2"_s}}, {}, 2, keptItem, kNow);
    const QJsonObject made = fresh.value(u"trash"_s).toArray().at(0).toObject();
    EXPECT_EQ(made.value(u"title"_s), QJsonValue(u"Space"_s));
    EXPECT_EQ(made.value(u"at"_s), QJsonValue(2));
    EXPECT_EQ(made.value(u"deletedAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));

    QJsonObject untouched;
    retrashRecord(*store, untouched, u"costs"_s, record, {}, std::nullopt, std::nullopt, kNow);
    EXPECT_EQ(untouched, QJsonObject());
}

// ---- Put Back: its details and refusals -------------------------------------------

struct PutBackRow
{
    const char *name;
    const char *sections;   // "data" sections, the Trash among them
    const char *entryId;
    const char *expected;   // sections as they must read afterwards
};

const PutBackRow kPutBackRows[] = {
    {"taskWhoseSpaceIsGoneComesBackWithoutOne",
     R"({"tasks": [], "vuvodozu": [],
         "trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-1", "title": "One",
                    "record": {"id": "task-1", "title": "One", "category": "work", "status": "todo", "marfoldId": "mf-x"}}]})",
     "trash-1",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"}]})"},
    {"taskIsListedInItsSpaceOnlyOnce",
     R"({"tasks": [], "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1"]}],
         "trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-1", "title": "One",
                    "record": {"id": "task-1", "title": "One", "category": "work", "status": "todo", "marfoldId": "mf-a"},
                    "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-1"}]}]})",
     "trash-1",
     R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1"]}]})"},
    {"spacePastTheEndGoesLast",
     R"({"vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": []}],
         "trash": [{"id": "trash-1", "kind": "marfold", "list": "vuvodozu", "itemId": "mf-b", "title": "B", "at": 9,
                    "record": {"id": "mf-b", "name": "B", "category": "work", "taskIds": []}}]})",
     "trash-1",
     R"({"vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": []},
                      {"id": "mf-b", "name": "B", "category": "work", "taskIds": []}]})"},
    {"spaceAtANegativePositionGoesFirst",
     R"({"vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": []}],
         "trash": [{"id": "trash-1", "kind": "marfold", "list": "vuvodozu", "itemId": "mf-b", "title": "B", "at": -3,
                    "record": {"id": "mf-b", "name": "B", "category": "work", "taskIds": []}}]})",
     "trash-1",
     R"({"vuvodozu": [{"id": "mf-b", "name": "B", "category": "work", "taskIds": []},
                      {"id": "mf-a", "name": "A", "category": "work", "taskIds": []}]})"},
    {"referenceToAGoneRecordIsSkippedAndAFieldPointingElsewhereKeepsIt",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo", "pairedId": "task-5"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "pairedId": 4}],
         "trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-2", "title": "Two",
                    "record": {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                    "refs": [{"list": "tasks", "id": "task-1", "key": "pairedId", "value": "task-2"},
                             {"list": "tasks", "id": "task-3", "key": "pairedId", "value": "task-2"},
                             {"list": "tasks", "id": "task-gone", "key": "pairedId", "value": "task-2"},
                             {"list": "nowhere", "id": "x", "key": "pairedId", "value": "task-2"}]}]})",
     "trash-1",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo", "pairedId": "task-5"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "pairedId": "task-2"},
                   {"id": "task-2", "title": "Two", "category": "work", "status": "todo"}]})"},
    {"nodeWhoseFolderIsGoneComesBackAtTheTopAndTheOtherEntriesStay",
     R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                       "workspace": [{"id": "pg-1", "kind": "page", "title": "Intro"}]}],
         "trash": [{"id": "trash-2"},
                   {"id": "trash-1", "kind": "workspace", "list": "workspace", "itemId": "pg-2", "marfold": "mf-a",
                    "items": [{"at": 0, "node": {"id": "pg-2", "kind": "page", "title": "Rome", "parentId": "fo-gone"}},
                              {"node": {"id": "pg-3", "kind": "page", "title": "Notes", "parentId": "pg-2"}},
                              {"at": 1, "node": "not a node"}]}]})",
     "trash-1",
     R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                       "workspace": [{"id": "pg-2", "kind": "page", "title": "Rome"},
                                     {"id": "pg-1", "kind": "page", "title": "Intro"},
                                     {"id": "pg-3", "kind": "page", "title": "Notes", "parentId": "pg-2"}]}],
         "trash": [{"id": "trash-2"}]})"},
};

TEST_F(TrashTest, putBackPlacesTheItemAndItsReferencesCarefully)
{
    for (const PutBackRow &row : kPutBackRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(QString::fromLatin1(row.name), test::parseObject(row.sections));
        EXPECT_EQ(restoreFromTrash(QString::fromLatin1(row.entryId), *store, {}), std::nullopt);
        EXPECT_EQ(store->problem(), std::nullopt);
        expectSections(*store, test::parseObject(row.expected));
    }
}

struct RefusalRow
{
    const char *name;
    const char *sections;
    const char *entryId;
    const char *refusal;
};

const RefusalRow kRefusalRows[] = {
    {"noSuchEntry", R"({"trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-1"}]})", "trash-9",
     "That item is no longer in the Trash."},
    {"noTrashAtAll", R"({"trash": {"id": "trash-1"}})", "trash-1", "That item is no longer in the Trash."},
    {"workspaceItemOfAGoneSpace",
     R"({"vuvodozu": [], "trash": [{"id": "trash-1", "kind": "workspace", "itemId": "pg-1", "marfold": "mf-a",
                                     "items": [{"at": 0, "node": {"id": "pg-1", "kind": "page", "title": "P"}}]}]})",
     "trash-1", "That Space is gone. Put the Space back first."},
    {"workspaceItemWithNothingKept",
     R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []}],
         "trash": [{"id": "trash-1", "kind": "workspace", "itemId": "pg-1", "marfold": "mf-a", "items": [{"at": 0}]}]})",
     "trash-1", "Nothing was kept to put back."},
    {"oneWorkspaceNodeIdInUseAgain",
     R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                       "workspace": [{"id": "pg-2", "kind": "page", "title": "New"}]}],
         "trash": [{"id": "trash-1", "kind": "workspace", "itemId": "fo-1", "marfold": "mf-a",
                    "items": [{"at": 0, "node": {"id": "fo-1", "kind": "folder", "title": "F"}},
                              {"at": 1, "node": {"id": "pg-2", "kind": "page", "title": "Old", "parentId": "fo-1"}}]}]})",
     "trash-1", "Something with that id exists again."},
    {"recordNotKept",
     R"({"trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-1"}]})", "trash-1",
     "Nothing was kept to put back."},
    {"recordWithoutAnId",
     R"({"trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-1", "record": {"title": "x"}}]})",
     "trash-1", "Nothing was kept to put back."},
    {"recordIdInUseAgain",
     R"({"tasks": [{"id": "task-1", "title": "Again", "category": "work", "status": "todo"}],
         "trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-1",
                    "record": {"id": "task-1", "title": "One", "category": "work", "status": "todo"}}]})",
     "trash-1", "Something with that id exists again."},
    {"contactGoesToThePeopleService",
     R"({"trash": [{"id": "trash-1", "kind": "person", "list": "people", "itemId": "p-1", "keepDays": 30}]})",
     "trash-1", "That contact exists again."},
};

TEST_F(TrashTest, refusedPutBackChangesNothing)
{
    for (const RefusalRow &row : kRefusalRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(QString::fromLatin1(row.name), test::parseObject(row.sections));
        const QJsonObject before = store->raw();
        QStringList contactsAsked;
        const ContactPutBack contacts = [&](Store &, const QString &entryId) -> std::optional<QString> {
            contactsAsked.append(entryId);
            return u"That contact exists again."_s;
        };
        EXPECT_EQ(restoreFromTrash(QString::fromLatin1(row.entryId), *store, contacts), QString::fromUtf8(row.refusal));
        EXPECT_EQ(store->raw(), before);
        EXPECT_EQ(contactsAsked.size(), row.refusal == std::string_view("That contact exists again.") ? 1 : 0);
    }
}

// ---- Listing --------------------------------------------------------------------

TEST_F(TrashTest, listingSkipsMalformedItemsAndSortsNewestFirst)
{
    const QJsonObject data = test::parseObject(R"({"trash": [
        {"id": "t-unreadable", "kind": "task", "itemId": "a", "deletedAt": "2024-03-05 10:00:00"},
        {"id": "t-old", "kind": "task", "itemId": "b", "deletedAt": "2024-01-01T00:00:00Z", "title": 5},
        {"kind": "task", "itemId": "c", "deletedAt": "2024-03-01T00:00:00Z"},
        {"id": "t-new", "kind": "workspace", "itemId": "d", "deletedAt": "2024-03-01T00:00:00Z",
         "title": "Rome", "folder": "Home", "itemKind": "page", "keepDays": 30},
        {"id": "t-tie", "kind": "task", "itemId": "e", "deletedAt": "2024-03-01T00:00:00Z", "keepDays": 2.5},
        "not an item"]})");
    const QList<TrashEntry> entries = trashEntries(data);
    QStringList ids;
    for (const TrashEntry &entry : entries)
        ids.append(entry.id);
    EXPECT_EQ(ids, (QStringList{u"t-new"_s, u"t-tie"_s, u"t-old"_s, u"t-unreadable"_s}));

    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(0), (TrashEntry{u"t-new"_s, u"workspace"_s, u"Rome"_s, u"d"_s, test::utc(2024, 3, 1),
                                         u"Home"_s, u"page"_s, 30}));
    EXPECT_EQ(entries.at(1).keepCap, std::nullopt);
    EXPECT_EQ(entries.at(2).title, u"Untitled"_s);
    EXPECT_EQ(entries.at(3).deletedAt, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(trashEntries(QJsonObject{{u"trash"_s, u"junk"_s}}).size(), 0);
}

struct SymbolRow
{
    const char *kind;
    std::optional<QString> itemKind;
    const char *symbol;
    const char *label;
};

const SymbolRow kSymbolRows[] = {
    {"marfold", u"page"_s, "folder", "Space"},
    {"task", std::nullopt, "checklist", "Task"},
    {"person", std::nullopt, "person.crop.circle", "Contact"},
    {"workspace", std::nullopt, "doc.richtext", "Workspace Item"},
    {"workspace", u"page"_s, "doc.richtext", "Page"},
    {"workspace", u"tracker"_s, "tablecells", "Tracker"},
    {"workspace", u"board"_s, "rectangle.split.3x1", "Board"},
    {"workspace", u"canvas"_s, "scribble.variable", "Canvas"},
    {"workspace", u"folder"_s, "folder", "Workspace Folder"},
    {"workspace", u"link"_s, "link", "Link"},
    {"workspace", u"file"_s, "doc", "File"},
    {"other", u"external"_s, "doc", "File"},
    {"workspace", u"widget"_s, "doc.richtext", "Workspace Item"},
};

TEST(TrashLabels, symbolAndLabelFollowTheKindThenTheItemKind)
{
    for (const SymbolRow &row : kSymbolRows) {
        SCOPED_TRACE(std::string(row.kind) + "/" + row.itemKind.value_or(u"-"_s).toStdString());
        TrashEntry entry{u"trash-1"_s, QString::fromLatin1(row.kind), u"T"_s, u"x"_s, {}, {}, row.itemKind, {}};
        EXPECT_EQ(trashSymbol(entry), QString::fromLatin1(row.symbol));
        EXPECT_EQ(trashLabel(entry), QString::fromLatin1(row.label));
    }
}

// ---- Retention ------------------------------------------------------------------

struct ExpiryRow
{
    const char *name;
    qint64 setting;
    std::optional<qint64> cap;
    int ageDays;      // calendar days before kNow
    int extraSeconds; // further back (positive) or later (negative)
    bool expired;
};

const ExpiryRow kExpiryRows[] = {
    {"settingReachedToTheSecond", 90, std::nullopt, 90, 0, true},
    {"settingOneSecondShort", 90, std::nullopt, 90, -1, false},
    {"zeroSettingNeverRemoves", 0, std::nullopt, 5000, 0, false},
    {"zeroSettingWithCapRemovesAtTheCap", 0, 30, 30, 0, true},
    {"zeroSettingWithCapNotYet", 0, 30, 29, 0, false},
    {"shorterSettingBeatsTheCap", 7, 30, 7, 0, true},
    {"shorterSettingNotYet", 7, 30, 6, 0, false},
    {"shorterCapBeatsTheSetting", 90, 30, 30, 0, true},
    {"capBelowOneCountsAsNone", 90, 0, 30, 0, false},
    {"deletedInTheFuture", 1, std::nullopt, -3, 0, false},
};

TEST(TrashRetention, anItemExpiresAfterTheShorterOfSettingAndCap)
{
    for (const ExpiryRow &row : kExpiryRows) {
        SCOPED_TRACE(row.name);
        const QDateTime deletedAt = kNow.toLocalTime().addDays(-row.ageDays).addSecs(-row.extraSeconds).toUTC();
        QJsonObject item{{u"deletedAt"_s, deletedAt.toString(Qt::ISODate)}};
        if (row.cap)
            item.insert(u"keepDays"_s, *row.cap);
        EXPECT_EQ(isTrashItemExpired(item, row.setting, kNow), row.expired);
    }
}

TEST(TrashRetention, unreadableDeletionTimesNeverExpire)
{
    for (const char *text : {R"({"deletedAt": "2020-01-01"})", R"({"deletedAt": "2020-01-01T00:00:00.500Z"})",
                             R"({"deletedAt": 1577836800})", R"({})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isTrashItemExpired(test::parseObject(text), 1, kNow));
    }
}

TEST(TrashRetention, removalDateCountsCalendarDaysAcrossAClockChange)
{
    // Prague moves its clocks on 31 March 2024: 14 days later is the same
    // wall-clock time, one hour fewer in UTC.
    TrashEntry entry{u"trash-1"_s, u"task"_s, u"T"_s, u"x"_s, test::utc(2024, 3, 20, 12), {}, {}, {}};
    EXPECT_EQ(trashRemovalDate(entry, 14), test::utc(2024, 4, 3, 11));
    EXPECT_EQ(trashRemovalDate(entry, 0), std::nullopt);
    entry.keepCap = 30;
    EXPECT_EQ(trashRemovalDate(entry, 0), test::utc(2024, 4, 19, 11));
    EXPECT_EQ(trashRemovalDate(entry, 90), test::utc(2024, 4, 19, 11));
    EXPECT_EQ(trashRemovalDate(entry, 7), test::utc(2024, 3, 27, 12));
}

TEST_F(TrashTest, keepDaysSettingReadsWholeNumbersOfZeroOrMore)
{
    const struct
    {
        const char *name;
        std::optional<QJsonValue> stored;
        qint64 read;
    } rows[] = {
        {"absent", std::nullopt, 90},   {"zero", QJsonValue(0), 0},         {"fourteen", QJsonValue(14), 14},
        {"negative", QJsonValue(-3), 90}, {"fraction", QJsonValue(1.5), 90}, {"text", QJsonValue(u"30"_s), 90},
    };
    const auto store = openStore(u"keepDays"_s, {});
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        store->setSetting({u"trash"_s, u"keepDays"_s}, row.stored);
        EXPECT_EQ(trashKeepDays(*store), row.read);
    }
    setTrashKeepDays(-5, *store);
    EXPECT_EQ(store->setting({u"trash"_s, u"keepDays"_s}), QJsonValue(0));
    setTrashKeepDays(30, *store);
    EXPECT_EQ(trashKeepDays(*store), 30);
}

// ---- Permanent removal ------------------------------------------------------------

const char *const kRemovalSections = R"({
    "trash": [{"id": "trash-t", "kind": "task", "list": "tasks", "itemId": "task-1", "deletedAt": "2023-01-01T00:00:00Z"},
              {"id": "trash-w", "kind": "workspace", "list": "workspace", "itemId": "pg-1", "deletedAt": "2024-03-01T00:00:00Z"},
              {"id": "trash-c", "kind": "person", "list": "people", "itemId": "p-1", "keepDays": 30,
               "deletedAt": "2024-02-01T00:00:00Z"},
              {"kind": "task"}],
    "audit": [{"id": "log-1", "undo": {"how": "record", "list": "tasks", "id": "task-1"}},
              {"id": "log-2", "undo": {"how": "record", "list": "tasks", "id": "task-2"}},
              {"id": "log-3", "undo": {"how": "step", "trashItem": "pg-1"}},
              {"id": "log-4", "undo": {"how": "step", "trashItems": ["pg-9", "pg-1"]}},
              {"id": "log-5", "undo": {"how": "field", "list": "tasks", "id": "task-1"}},
              {"id": "log-6", "undo": {"how": "record", "list": "people", "id": "p-1"}},
              {"id": "log-7"}]})";

struct RemovalRow
{
    const char *name;
    std::function<bool(const QJsonObject &)> test;
    qsizetype removed;
    QStringList trashLeft;   // ids of what stays ("" for the item without one)
    QStringList voided;      // change-log entries whose undo record is gone
};

const RemovalRow kRemovalRows[] = {
    {"emptyingRemovesEverythingAndTheKey", [](const QJsonObject &) { return true; }, 4, {},
     {u"log-1"_s, u"log-3"_s, u"log-4"_s, u"log-6"_s}},
    {"oneTask", [](const QJsonObject &item) { return item.value(u"id"_s) == QJsonValue(u"trash-t"_s); }, 1,
     {u"trash-w"_s, u"trash-c"_s, u""_s}, {u"log-1"_s}},
    {"oneWorkspaceItem", [](const QJsonObject &item) { return item.value(u"id"_s) == QJsonValue(u"trash-w"_s); }, 1,
     {u"trash-t"_s, u"trash-c"_s, u""_s}, {u"log-3"_s, u"log-4"_s}},
    {"nothingMatches", [](const QJsonObject &) { return false; }, 0,
     {u"trash-t"_s, u"trash-w"_s, u"trash-c"_s, u""_s}, {}},
};

TEST_F(TrashTest, permanentRemovalVoidsTheUndoRecordsThatCouldBringItBack)
{
    const QJsonObject emptied{{u"how"_s, u"none"_s}, {u"why"_s, u"emptied"_s}};
    for (const RemovalRow &row : kRemovalRows) {
        SCOPED_TRACE(row.name);
        const QJsonObject sections = test::parseObject(kRemovalSections);
        const auto store = openStore(QString::fromLatin1(row.name), sections);
        const qint64 revision = store->revision();
        QJsonArray purged;
        EXPECT_EQ(deleteFromTrash(row.test, *store, [&](const QJsonArray &removed) { purged = removed; }), row.removed);
        EXPECT_EQ(purged.size(), row.removed);
        EXPECT_EQ(store->revision() == revision, row.removed == 0);

        QStringList left;
        for (const QJsonValue &item : trash(*store))
            left.append(item.toObject().value(u"id"_s).toString());
        EXPECT_EQ(left, row.trashLeft);
        EXPECT_EQ(data(*store).contains(u"trash"_s), !row.trashLeft.isEmpty());

        const QJsonArray before = sections.value(u"audit"_s).toArray();
        const QJsonArray after = audit(*store);
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            const QJsonObject entry = after.at(i).toObject();
            const bool voided = row.voided.contains(entry.value(u"id"_s).toString());
            EXPECT_EQ(entry.value(u"undo"_s), voided ? QJsonValue(emptied) : before.at(i).toObject().value(u"undo"_s))
                << entry.value(u"id"_s).toString().toStdString();
        }
    }
}

TEST_F(TrashTest, purgingRemovesOnlyExpiredItemsAndLeavesAnEmptyTrashUnwritten)
{
    const auto store = openStore(u"purge"_s, test::parseObject(kRemovalSections));
    store->setSetting({u"trash"_s, u"keepDays"_s}, QJsonValue(7));
    EXPECT_EQ(purgeExpiredTrash(kNow, *store), 2); // the old task and the contact past its cap
    QStringList left;
    for (const QJsonValue &item : trash(*store))
        left.append(item.toObject().value(u"id"_s).toString());
    EXPECT_EQ(left, (QStringList{u"trash-w"_s, u""_s}));

    const auto empty = openStore(u"purgeEmpty"_s, {});
    const qint64 revision = empty->revision();
    EXPECT_EQ(purgeExpiredTrash(kNow, *empty), std::nullopt);
    EXPECT_EQ(empty->revision(), revision);
    EXPECT_FALSE(empty->hasPendingWrites());
}

// ---- The janitor --------------------------------------------------------------------

// Runs the event loop until `done` holds or the time is up.
bool spinUntil(const std::function<bool()> &done, int ms = 150)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST_F(TrashTest, janitorCleansTwentySecondsAfterStartAndThenEverySixHours)
{
    const auto store = openStore(u"janitor"_s, test::parseObject(R"({"trash": [
        {"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-1", "deletedAt": "2023-01-01T00:00:00Z"}]})"));
    qint64 continuous = 1'000'000;
    TrashJanitor janitor(store.get(), {[&] { return continuous; }, &TrashTest::clock, 1});
    const auto trashSize = [&] { return trash(*store).size(); };
    const auto putBackAnExpiredItem = [&] {
        store->change([](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            data.insert(u"trash"_s, test::parseJson(R"([{"id": "trash-2", "kind": "task", "list": "tasks",
                "itemId": "task-2", "deletedAt": "2023-01-01T00:00:00Z"}])"));
            tree.insert(u"data"_s, data);
        });
    };

    janitor.start();
    continuous += TrashJanitor::kFirstDelayMs - 1;
    EXPECT_FALSE(spinUntil([&] { return trashSize() == 0; }));
    continuous += 1;
    EXPECT_TRUE(spinUntil([&] { return trashSize() == 0; }, 2000));

    putBackAnExpiredItem();
    continuous += TrashJanitor::kIntervalMs - 1;
    EXPECT_FALSE(spinUntil([&] { return trashSize() == 0; }));
    // Suspend time counts: the continuous clock jumps past the due time.
    continuous += 3 * TrashJanitor::kIntervalMs;
    EXPECT_TRUE(spinUntil([&] { return trashSize() == 0; }, 2000));

    janitor.stop();
    EXPECT_FALSE(janitor.isRunning());
    putBackAnExpiredItem();
    continuous += 10 * TrashJanitor::kIntervalMs;
    EXPECT_FALSE(spinUntil([&] { return trashSize() == 0; }));
}

} // namespace
} // namespace vuvodozu
