#include "store/WorkspaceDuplicates.h"

#include "model/TrackerCopy.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// "Habits" relates to itself twice (once implicitly), and once to "Books".
const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
     "workspace": [
        {"id": "ws-page", "kind": "page", "title": "Notes",
         "page": [{"id": "blk-1", "kind": "text", "text": "Hello", "interested": null}]},
        {"id": "ws-blank", "kind": "page", "title": ""},
        {"id": "ws-canvas", "kind": "canvas", "title": "Ideas",
         "canvas": {"cards": [{"id": "c1", "x": 0, "y": 0, "w": 10, "h": 10, "text": "One"}]}},
        {"id": "ws-board", "kind": "board", "title": "Plan",
         "board": {"columns": [{"id": "col-1", "title": "To Do", "cards": [{"id": "k1", "title": "Paint"}]}]}},
        {"id": "ws-folder", "kind": "folder", "title": "Drawer"},
        {"id": "ws-link", "kind": "url", "title": "Site"},
        {"id": "ws-habits", "kind": "tracker", "title": "Habits", "createdAt": "2024-01-01T00:00:00Z",
         "tracker": {"rev": 7,
            "properties": [
                {"id": "p-name", "type": "text", "config": {}},
                {"id": "p-next", "type": "relation"},
                {"id": "p-prev", "type": "relation", "config": {"tracker": "ws-habits", "two": true}},
                {"id": "p-book", "type": "relation", "config": {"tracker": "ws-books"}}],
            "records": [
                {"id": "r1", "values": {"p-name": "Run", "p-next": ["r2", "r-elsewhere"], "p-book": ["b1"]}},
                {"id": "r2", "values": {"p-prev": ["r1"], "p-next": "r1"}},
                {"values": {"p-name": "No id"}}]}},
        {"id": "ws-books", "kind": "tracker", "title": "Books",
         "tracker": {"rev": 2, "properties": [], "records": [{"id": "b1", "values": {}}]}}]}]})";

const QString kStamp = u"2024-03-05T14:07:00Z"_s;

class WorkspaceDuplicatesTest : public ::testing::Test {
public:
  void SetUp() override { reopen(u"first"_s); }

  void reopen(const QString &name) {
    m_store.reset();
    m_store = test::openStoreOn(
        m_dir.filePath(name + u"/state.json"_s),
        test::documentWithData(test::parseObject(kFolders)), &clock);
  }
  static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7); }

  Store &store() { return *m_store; }
  QJsonObject data() const {
    return m_store->raw().value(u"data"_s).toObject();
  }
  QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
  QJsonObject records() const {
    QJsonObject records = data();
    records.remove(u"audit"_s);
    return records;
  }
  QJsonArray workspace() const {
    return data()
        .value(u"vuvodozu"_s)
        .toArray()
        .at(0)
        .toObject()
        .value(u"workspace"_s)
        .toArray();
  }
  qsizetype indexOf(const QString &id) const {
    const QJsonArray items = workspace();
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (items.at(i).toObject().value(u"id"_s) == QJsonValue(id))
        return i;
    }
    return -1;
  }
  QJsonObject item(const QString &id) const {
    return workspace().at(indexOf(id)).toObject();
  }
  QString pictures(const QString &itemId) const {
    return QFileInfo(m_store->file()).absolutePath() + u"/slozky/Pracovna/"_s +
           itemId;
  }
  void putTrackerRecord(const QString &recordId, bool logged) {
    store().change([this, recordId, logged](QJsonObject &tree) {
      QJsonObject data = tree.value(u"data"_s).toObject();
      QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
      QJsonObject folder = folders.at(0).toObject();
      QJsonArray items = folder.value(u"workspace"_s).toArray();
      const qsizetype index = 6;
      QJsonObject tracker = items.at(index).toObject();
      QJsonObject document = tracker.value(u"tracker"_s).toObject();
      QJsonArray rows = document.value(u"records"_s).toArray();
      const QJsonObject record{
          {u"id"_s, recordId},
          {u"values"_s, QJsonObject{{u"p-name"_s, u"Swim"_s}}}};
      rows.append(record);
      document.insert(u"records"_s, rows);
      tracker.insert(u"tracker"_s, document);
      items.replace(index, tracker);
      folder.insert(u"workspace"_s, items);
      folders.replace(0, folder);
      data.insert(u"vuvodozu"_s, folders);
      if (logged) {
        const QJsonObject undo{
            {u"how"_s, u"tracker"_s}, {u"part"_s, u"record"_s},
            {u"box"_s, u"mf-a"_s},    {u"item"_s, u"ws-habits"_s},
            {u"id"_s, recordId},      {u"before"_s, QJsonValue::Null},
            {u"after"_s, record}};
        m_store->makeAuditEntry(u"Added “Swim”"_s, std::nullopt, u"marfold"_s,
                                u"mf-a"_s, undo, Store::kUndoSizeLimit, true,
                                data);
      }
      tree.insert(u"data"_s, data);
    });
  }

  QTemporaryDir m_dir;
  std::unique_ptr<Store> m_store;
};

// ---- Pages, canvases and boards
// -------------------------------------------------

TEST_F(WorkspaceDuplicatesTest, aCopyLandsAfterItsSourceAndUndoingRemovesIt) {
  struct Row {
    const char *name;
    QString itemId;
    QString prefix;
    QString title;
    const char *summary;
  };
  const Row rows[] = {
      {"page", u"ws-page"_s, u"page-"_s, u"Notes Copy"_s, "Duplicated “Notes”"},
      {"untitledPage", u"ws-blank"_s, u"page-"_s, u" Copy"_s, "Duplicated “”"},
      {"canvas", u"ws-canvas"_s, u"canvas-"_s, u"Ideas Copy"_s,
       "Duplicated “Ideas”"},
      {"board", u"ws-board"_s, u"page-"_s, u"Plan Copy"_s, "Duplicated “Plan”"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    reopen(QString::fromLatin1(row.name));
    const QJsonObject before = records();
    const QJsonObject source = item(row.itemId);

    const auto copyId = duplicateItem(store(), u"mf-a"_s, row.itemId);
    ASSERT_TRUE(copyId.has_value()) << copyId.error().toStdString();
    EXPECT_TRUE(copyId->startsWith(row.prefix));
    EXPECT_EQ(copyId->size(), row.prefix.size() + 8);
    EXPECT_EQ(indexOf(*copyId), indexOf(row.itemId) + 1);
    const QJsonObject copy = item(*copyId);
    EXPECT_EQ(copy.value(u"title"_s), QJsonValue(row.title));
    EXPECT_EQ(copy.value(u"createdAt"_s), QJsonValue(kStamp));
    EXPECT_EQ(copy.value(u"kind"_s), source.value(u"kind"_s));
    EXPECT_EQ(item(row.itemId), source);

    ASSERT_EQ(audit().size(), 1);
    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"summary"_s),
              QJsonValue(QString::fromUtf8(row.summary)));
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"how"_s), QJsonValue(u"wsItem"_s));
    EXPECT_EQ(undo.value(u"after"_s), QJsonValue(copy));
    EXPECT_FALSE(undo.contains(u"before"_s));

    EXPECT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()),
              std::nullopt);
    EXPECT_EQ(records(), before);
  }
}

TEST_F(WorkspaceDuplicatesTest, refusesWhatCannotBeCopiedWithoutWriting) {
  struct Row {
    const char *name;
    QString marfoldId;
    QString itemId;
    QString refusal;
  };
  const QString notDuplicable =
      u"Only pages, canvases, boards and trackers can be duplicated."_s;
  const Row rows[] = {
      {"folder", u"mf-a"_s, u"ws-folder"_s, notDuplicable},
      {"link", u"mf-a"_s, u"ws-link"_s, notDuplicable},
      {"missingItem", u"mf-a"_s, u"ws-gone"_s, u"That item is gone."_s},
      {"missingFolder", u"mf-gone"_s, u"ws-page"_s, u"That item is gone."_s},
  };
  const QJsonObject before = data();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(duplicateItem(store(), row.marfoldId, row.itemId),
              std::unexpected(row.refusal));
    EXPECT_EQ(data(), before);
  }
}

TEST_F(WorkspaceDuplicatesTest, aViewOnlyFolderRefusesEveryWrite) {
  putTrackerRecord(u"r-new"_s, true);
  const QJsonObject before = data();
  store().setEditGate(
      [](const QString &) { return std::optional(Store::kViewOnlyRefusal); });

  for (const QString &itemId : {u"ws-page"_s, u"ws-habits"_s}) {
    SCOPED_TRACE(itemId.toStdString());
    EXPECT_EQ(duplicateItem(store(), u"mf-a"_s, itemId),
              std::unexpected(Store::kViewOnlyRefusal));
  }
  EXPECT_EQ(duplicateTracker(store(), u"mf-a"_s, u"ws-habits"_s), std::nullopt);
  EXPECT_FALSE(
      discardNewTrackerRecord(store(), u"mf-a"_s, u"ws-habits"_s, u"r-new"_s));
  EXPECT_EQ(data(), before);
}

TEST_F(WorkspaceDuplicatesTest, aPageCopyGetsItsOwnCopyOfThePictures) {
  const QString source = pictures(u"ws-page"_s);
  ASSERT_TRUE(QDir().mkpath(source + u"/thumbs"_s));
  QFile picture(source + u"/cat.png"_s);
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.write("meow");
  picture.close();
  ASSERT_TRUE(
      QFile::copy(source + u"/cat.png"_s, source + u"/thumbs/small.png"_s));
  // A link out of the page folder is not followed into the copy.
  ASSERT_TRUE(QFile::link(m_store->file(), source + u"/state-link.json"_s));

  const auto copyId = duplicateItem(store(), u"mf-a"_s, u"ws-page"_s);
  ASSERT_TRUE(copyId.has_value());
  const QString copied = pictures(*copyId);
  QFile copiedPicture(copied + u"/cat.png"_s);
  ASSERT_TRUE(copiedPicture.open(QIODevice::ReadOnly));
  EXPECT_EQ(copiedPicture.readAll(), QByteArray("meow"));
  EXPECT_TRUE(QFileInfo::exists(copied + u"/thumbs/small.png"_s));
  EXPECT_FALSE(QFileInfo::exists(copied + u"/state-link.json"_s));
  EXPECT_TRUE(QFileInfo::exists(source + u"/cat.png"_s));
}

// ---- Trackers
// ---------------------------------------------------------------------

TEST_F(WorkspaceDuplicatesTest, aTrackerCopyPointsItsSelfRelationsAtItself) {
  const QJsonObject before = records();
  const auto copyId = duplicateItem(store(), u"mf-a"_s, u"ws-habits"_s);
  ASSERT_TRUE(copyId.has_value()) << copyId.error().toStdString();
  EXPECT_TRUE(copyId->startsWith(u"trk-"_s));
  EXPECT_EQ(indexOf(*copyId), indexOf(u"ws-habits"_s) + 1);

  const QJsonObject copy = item(*copyId);
  EXPECT_EQ(copy.value(u"title"_s), QJsonValue(u"Habits Copy"_s));
  EXPECT_EQ(copy.value(u"createdAt"_s), QJsonValue(kStamp));
  EXPECT_EQ(copy.value(u"updatedAt"_s), QJsonValue(kStamp));
  const QJsonObject document = copy.value(u"tracker"_s).toObject();
  EXPECT_EQ(document.value(u"rev"_s), QJsonValue(1));

  const QJsonArray properties = document.value(u"properties"_s).toArray();
  EXPECT_EQ(properties.at(0),
            item(u"ws-habits"_s).value(u"tracker"_s)[u"properties"_s][0]);
  EXPECT_EQ(properties.at(1)[u"config"_s],
            QJsonValue(QJsonObject{{u"tracker"_s, *copyId}}));
  EXPECT_EQ(properties.at(2)[u"config"_s],
            QJsonValue(QJsonObject{{u"tracker"_s, *copyId}, {u"two"_s, true}}));
  EXPECT_EQ(properties.at(3)[u"config"_s],
            QJsonValue(QJsonObject{{u"tracker"_s, u"ws-books"_s}}));

  const QJsonArray rows = document.value(u"records"_s).toArray();
  ASSERT_EQ(rows.size(), 3);
  const QString first = rows.at(0)[u"id"_s].toString();
  const QString second = rows.at(1)[u"id"_s].toString();
  EXPECT_TRUE(first.startsWith(u"rec-"_s));
  EXPECT_TRUE(second.startsWith(u"rec-"_s));
  EXPECT_NE(first, second);
  EXPECT_EQ(rows.at(0)[u"values"_s][u"p-next"_s],
            QJsonValue(QJsonArray{second, u"r-elsewhere"_s}));
  EXPECT_EQ(rows.at(0)[u"values"_s][u"p-book"_s],
            QJsonValue(QJsonArray{u"b1"_s}));
  EXPECT_EQ(rows.at(1)[u"values"_s][u"p-prev"_s],
            QJsonValue(QJsonArray{first}));
  EXPECT_EQ(rows.at(1)[u"values"_s][u"p-next"_s], QJsonValue(u"r1"_s));
  EXPECT_EQ(rows.at(2), QJsonValue(test::parseObject(
                            R"({"values": {"p-name": "No id"}})")));

  ASSERT_EQ(audit().size(), 1);
  const QJsonObject entry = audit().first().toObject();
  EXPECT_EQ(entry.value(u"summary"_s),
            QJsonValue(u"Duplicated tracker: Habits Copy"_s));
  EXPECT_FALSE(entry.contains(u"structure"_s));
  const QJsonObject undo = entry.value(u"undo"_s).toObject();
  const QJsonObject expectedUndo{
      {u"how"_s, u"tracker"_s},    {u"box"_s, u"mf-a"_s},
      {u"item"_s, *copyId},        {u"part"_s, u"item"_s},
      {u"at"_s, indexOf(*copyId)}, {u"before"_s, QJsonValue::Null},
      {u"after"_s, copy}};
  EXPECT_EQ(undo, expectedUndo);

  QJsonObject undone = data();
  EXPECT_EQ(applyTrackerUndo(undo, undone), std::nullopt);
  undone.remove(u"audit"_s);
  EXPECT_EQ(undone, before);
}

TEST_F(WorkspaceDuplicatesTest, aTrackerCopyIsNotWrittenForWhatIsNoTracker) {
  const QJsonObject before = data();
  for (const QString &itemId : {u"ws-page"_s, u"ws-gone"_s}) {
    SCOPED_TRACE(itemId.toStdString());
    EXPECT_EQ(duplicateTracker(store(), u"mf-a"_s, itemId), std::nullopt);
    EXPECT_EQ(data(), before);
  }
}

TEST_F(WorkspaceDuplicatesTest,
       undoingATrackerCopyIsRefusedOnceTheCopyChanged) {
  const auto copyId = duplicateTracker(store(), u"mf-a"_s, u"ws-habits"_s);
  ASSERT_TRUE(copyId.has_value());
  const QJsonObject undo = audit().first()[u"undo"_s].toObject();
  QJsonObject changed = data();
  QJsonObject otherUndo = undo;
  otherUndo.insert(u"after"_s,
                   QJsonObject{{u"id"_s, *copyId}, {u"title"_s, u"Older"_s}});
  EXPECT_EQ(
      checkTrackerUndo(otherUndo, changed),
      std::optional(
          u"It was changed again since. Undoing would overwrite that."_s));
  EXPECT_EQ(applyTrackerUndo(otherUndo, changed).has_value(), true);
  EXPECT_EQ(changed, data());
}

// ---- Taking back an abandoned record
// ------------------------------------------

TEST_F(WorkspaceDuplicatesTest, discardingANewRecordLeavesNoTrace) {
  const QJsonObject before = data();
  putTrackerRecord(u"r-new"_s, true);
  ASSERT_NE(data(), before);

  EXPECT_TRUE(
      discardNewTrackerRecord(store(), u"mf-a"_s, u"ws-habits"_s, u"r-new"_s));
  EXPECT_EQ(data(), before);
  EXPECT_FALSE(
      discardNewTrackerRecord(store(), u"mf-a"_s, u"ws-habits"_s, u"r-new"_s));
}

TEST_F(WorkspaceDuplicatesTest,
       discardingWithoutAnOpenCreationEntryWritesNothing) {
  struct Row {
    const char *name;
    std::function<void(WorkspaceDuplicatesTest &)> arrange;
    QString recordId;
  };
  const auto markUndone = [](WorkspaceDuplicatesTest &test) {
    test.store().change([](QJsonObject &tree) {
      QJsonObject data = tree.value(u"data"_s).toObject();
      QJsonArray audit = data.value(u"audit"_s).toArray();
      QJsonObject entry = audit.first().toObject();
      entry.insert(u"undoneAt"_s, kStamp);
      audit.replace(0, entry);
      data.insert(u"audit"_s, audit);
      tree.insert(u"data"_s, data);
    });
  };
  const Row rows[] = {
      {"neverLogged",
       [](WorkspaceDuplicatesTest &test) {
         test.putTrackerRecord(u"r-new"_s, false);
       },
       u"r-new"_s},
      {"alreadyUndone",
       [markUndone](WorkspaceDuplicatesTest &test) {
         test.putTrackerRecord(u"r-new"_s, true);
         markUndone(test);
       },
       u"r-new"_s},
      {"otherRecord",
       [](WorkspaceDuplicatesTest &test) {
         test.putTrackerRecord(u"r-new"_s, true);
       },
       u"r1"_s},
      // The record was edited after it was made: taking it back would lose
      // that.
      {"changedSince",
       [](WorkspaceDuplicatesTest &test) {
         test.putTrackerRecord(u"r-new"_s, true);
         test.store().change([](QJsonObject &tree) {
           tree = test::edited(tree,
                               {u"data"_s, u"vuvodozu"_s, u"#0"_s,
                                u"workspace"_s, u"#6"_s, u"tracker"_s,
                                u"records"_s, u"#3"_s, u"values"_s},
                               QJsonObject{{u"p-name"_s, u"Dive"_s}})
                      .toObject();
         });
       },
       u"r-new"_s},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    reopen(QString::fromLatin1(row.name));
    row.arrange(*this);
    const QJsonObject before = data();
    EXPECT_FALSE(discardNewTrackerRecord(store(), u"mf-a"_s, u"ws-habits"_s,
                                         row.recordId));
    EXPECT_EQ(data(), before);
  }
}

TEST(TrackerRecordCopy, mapsIdsAndOnlyTextListsOfSelfRelations) {
  const QHash<QString, QString> ids{{u"a"_s, u"rec-1"_s}, {u"b"_s, u"rec-2"_s}};
  const QSet<QString> self{u"rel"_s, u"absent"_s};
  struct Row {
    const char *name;
    const char *record;
    QSet<QString> selfRelations;
    const char *expected;
  };
  const Row rows[] = {
      {"mapped",
       R"({"id": "a", "values": {"rel": ["b", "z"], "other": ["b"]}})", self,
       R"({"id": "rec-1", "values": {"rel": ["rec-2", "z"], "other": ["b"]}})"},
      {"mixedList", R"({"id": "b", "values": {"rel": ["a", 3]}})", self,
       R"({"id": "rec-2", "values": {"rel": ["a", 3]}})"},
      {"noSelfRelations",
       R"({"id": "a", "values": {"rel": ["b"]}})",
       {},
       R"({"id": "rec-1", "values": {"rel": ["b"]}})"},
      {"unknownId", R"({"id": "q", "extra": 1})", self,
       R"({"id": "q", "extra": 1})"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trackerRecordCopy(test::parseObject(row.record), ids,
                                row.selfRelations),
              test::parseObject(row.expected));
  }
}

} // namespace
} // namespace vuvodozu
