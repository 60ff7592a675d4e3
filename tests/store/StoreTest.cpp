#include "store/Store.h"

#include "accounts/DataVault.h"
#include "platform/FileOps.h"
#include "store/DailyBackup.h"
#include "platform/Sha256.h"
#include "store/JsonDocumentWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QJsonObject task(const QString &id, const QString &title)
{
    return QJsonObject{{u"id"_s, id}, {u"title"_s, title}, {u"category"_s, u"work"_s}, {u"status"_s, u"todo"_s}};
}

// A store over a state file in a temporary folder, saving 20 ms after an edit.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(u"Vuvodozu/state.json"_s);
        QDir().mkpath(QFileInfo(m_file).absolutePath());
    }

    void writeState(const QJsonObject &tree) { writeBytes(writeJsonDocument(tree).value()); }

    void writeBytes(const QByteArray &bytes, const QString &path = {})
    {
        QFile file(path.isEmpty() ? m_file : path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Another program replaces the file, as editors and sync clients do.
    void replaceFromOutside(const QJsonObject &tree)
    {
        const QString temp = m_file + u".other"_s;
        writeBytes(writeJsonDocument(tree).value(), temp);
        ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_file).constData()), 0);
    }

    QByteArray fileBytes() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QJsonObject fileTree() const { return parseStateDocument(fileBytes()).value_or(QJsonObject()); }

    static QJsonObject sampleTree()
    {
        QJsonObject tree = blankStateDocument();
        QJsonObject data = tree.value(u"data"_s).toObject();
        data.insert(u"tasks"_s, QJsonArray{task(u"task-1"_s, u"Renew passport"_s)});
        data.insert(u"futureSection"_s, QJsonArray{QJsonObject{{u"kept"_s, true}}});
        tree.insert(u"data"_s, data);
        tree.insert(u"futureTopLevel"_s, u"kept too"_s);
        return tree;
    }

    std::unique_ptr<Store> openStore(std::shared_ptr<FileOps> files = {})
    {
        StoreEnvironment environment;
        environment.saveDelayMs = 20;
        environment.searchMirror = false;
        environment.files = std::move(files);
        return std::make_unique<Store>(m_file, environment);
    }

    static void addTask(Store &store, const QString &id, const QString &title)
    {
        store.change([=](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            tasks.append(task(id, title));
            data.insert(u"tasks"_s, tasks);
            tree.insert(u"data"_s, data);
        });
    }

    static QStringList taskTitles(const QJsonObject &tree)
    {
        QStringList titles;
        for (const QJsonValue &t : tree.value(u"data"_s)[u"tasks"_s].toArray())
            titles.append(t[u"title"_s].toString());
        return titles;
    }

    static bool waitUntilSaved(Store &store)
    {
        return QTest::qWaitFor([&] { return !store.hasPendingWrites(); }, 5000);
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(StoreTest, missingFileWithoutBackupsStartsFromABlankDocument)
{
    m_file = m_dir.filePath(u"Fresh/Vuvodozu/state.json"_s);
    auto store = openStore();
    ASSERT_TRUE(store->hasState());
    EXPECT_EQ(fileTree(), blankStateDocument());
    EXPECT_EQ(store->problem(), std::nullopt);
    // The data folder is private, and so is the file.
    const auto mode = [](const QString &path) {
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0777u;
    };
    EXPECT_EQ(mode(QFileInfo(m_file).absolutePath()), 0700u);
    EXPECT_EQ(mode(m_file), 0600u);
    addTask(*store, u"t"_s, u"Saved"_s);
    store->save();
    EXPECT_EQ(mode(m_file), 0600u);
}

TEST_F(StoreTest, missingFileWithBackupsIsAProblemAndNotRecreated)
{
    QDir().mkpath(QFileInfo(m_file).absolutePath() + u"/zalohy"_s);
    writeBytes("{}", QFileInfo(m_file).absolutePath() + u"/zalohy/state-2026-12-01.json"_s);
    auto store = openStore();
    EXPECT_FALSE(store->hasState());
    ASSERT_TRUE(store->fileProblem());
    EXPECT_TRUE(store->fileProblem()->missing);
    EXPECT_EQ(store->fileProblem()->backups.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(m_file));
}

TEST_F(StoreTest, unreadableDocumentsLeaveTheStoreEmptyAndTheFileUntouched)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        const char *problem;
    };
    const Row rows[] = {
        {"list", "[1, 2]", "state.json is not a JSON object."},
        {"taskWithoutTitle", R"({"schemaVersion": 58, "data": {"tasks": [{"id": "a", "category": "x", "status": "todo"}], "vuvodozu": []}})",
         "data.tasks[0].title: is missing"},
        {"truncated", R"({"schemaVersion": 58, "da)", "The data file is not valid JSON (unterminated string at byte 26)."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeBytes(row.bytes);
        auto store = openStore();
        EXPECT_FALSE(store->hasState());
        EXPECT_TRUE(store->raw().isEmpty());
        EXPECT_EQ(store->problem(), QString::fromUtf8(row.problem));
        addTask(*store, u"t"_s, u"Dropped"_s); // edits of an unloaded store are dropped
        store->save();
        store.reset();
        EXPECT_EQ(fileBytes(), row.bytes);
    }
}

TEST_F(StoreTest, aGoodLoadClearsTheEarlierProblem)
{
    writeBytes("[]");
    auto store = openStore();
    ASSERT_TRUE(store->problem());
    writeState(sampleTree());
    store->load();
    EXPECT_TRUE(store->hasState());
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_EQ(store->fileProblem(), std::nullopt);
}

TEST_F(StoreTest, tenQuickEditsGiveOneWriteAndUnknownKeysSurvive)
{
    writeState(sampleTree());
    auto store = openStore();
    QSignalSpy saved(store.get(), &Store::saved);
    for (int i = 0; i < 10; ++i)
        addTask(*store, u"t%1"_s.arg(i), u"Quick %1"_s.arg(i));
    ASSERT_TRUE(waitUntilSaved(*store));
    EXPECT_EQ(saved.count(), 1);
    const QJsonObject onDisk = fileTree();
    EXPECT_EQ(taskTitles(onDisk).size(), 11);
    EXPECT_EQ(onDisk.value(u"futureTopLevel"_s), QJsonValue(u"kept too"_s));
    EXPECT_EQ(onDisk.value(u"data"_s)[u"futureSection"_s], test::parseJson(R"([{"kept": true}])"));
    // The bytes are those of the document writer: a save of the same tree is stable.
    EXPECT_EQ(fileBytes(), writeJsonDocument(store->raw()).value());
}

TEST_F(StoreTest, aGoodWriteLeavesTheDaysBackup)
{
    writeState(sampleTree());
    auto vault = std::make_shared<DataVault>();
    auto backup = std::make_shared<DailyBackup>(true, posixFileOps(), *vault);
    StoreEnvironment environment;
    environment.saveDelayMs = 20;
    environment.searchMirror = false;
    environment.vault = vault;
    environment.backup = backup;
    Store store(m_file, environment);
    addTask(store, u"t"_s, u"Backed up"_s);
    store.save();
    backup->drain();
    const QDir backups(QFileInfo(m_file).absolutePath() + u"/zalohy"_s);
    const QStringList files = backups.entryList({u"state-*.json"_s});
    ASSERT_EQ(files.size(), 1);
    QFile copy(backups.filePath(files.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(taskTitles(parseStateDocument(copy.readAll()).value()), (QStringList{u"Renew passport"_s, u"Backed up"_s}));
}

TEST_F(StoreTest, anEditThatChangesNothingMovesOnlyTheOverallCounters)
{
    writeState(sampleTree());
    auto store = openStore();
    const qint64 revision = store->revision();
    const qint64 areas = store->observe(StoreAreas::all);
    store->change([](QJsonObject &) {});
    EXPECT_EQ(store->revision(), revision + 1);
    EXPECT_EQ(store->observe(StoreAreas::all), areas);
    EXPECT_TRUE(store->hasPendingWrites());
}

TEST_F(StoreTest, editsMoveTheAreasTheyTouch)
{
    writeState(sampleTree());
    auto store = openStore();
    QSignalSpy areas(store.get(), &Store::areasChanged);
    addTask(*store, u"t"_s, u"New"_s);
    store->setSetting({u"shell"_s, u"sidebar"_s}, QJsonValue(true));
    store->setSetting({u"reminderRefs"_s}, QJsonObject());
    ASSERT_EQ(areas.count(), 3);
    EXPECT_EQ(areas.at(0).at(0).toInt(), StoreAreas::tasks);
    EXPECT_EQ(areas.at(1).at(0).toInt(), StoreAreas::windowState);
    EXPECT_EQ(areas.at(2).at(0).toInt(), StoreAreas::settings | StoreAreas::tasks);
}

TEST_F(StoreTest, settingMarksMoveOnlyForTheKeysThatChanged)
{
    writeState(sampleTree());
    auto store = openStore();
    EXPECT_EQ(store->setting({u"planner"_s, u"mode"_s}), std::nullopt); // makes the mark
    (void)store->setting({u"appearance"_s});
    store->setSetting({u"planner"_s, u"mode"_s}, QJsonValue(u"week"_s));
    EXPECT_EQ(store->settingMark(u"planner"_s), 1);
    EXPECT_EQ(store->settingMark(u"appearance"_s), 0);
    EXPECT_EQ(store->setting({u"planner"_s, u"mode"_s}), QJsonValue(u"week"_s));
    // A load moves every mark.
    store->load();
    EXPECT_EQ(store->settingMark(u"appearance"_s), 1);
}

TEST_F(StoreTest, settingPaths)
{
    writeState(sampleTree());
    auto store = openStore();
    store->setSetting({u"workspace"_s}, QJsonValue(u"text"_s));
    EXPECT_EQ(store->setting({u"workspace"_s, u"appLinks"_s}), std::nullopt);
    store->setSetting({u"workspace"_s, u"appLinks"_s, u"m|a"_s}, QJsonValue(5));
    EXPECT_EQ(store->setting({u"workspace"_s}), test::parseJson(R"({"appLinks": {"m|a": 5}})"));
    store->setSetting({u"workspace"_s, u"appLinks"_s, u"m|a"_s}, std::nullopt);
    EXPECT_EQ(store->setting({u"workspace"_s}), test::parseJson(R"({"appLinks": {}})"));
    store->setSetting({}, QJsonValue(1)); // an empty path does nothing
    EXPECT_EQ(store->settings().keys(), QStringList{u"workspace"_s});
}

TEST_F(StoreTest, appLinkLimitsTakeOnlyTheOfferedNumbers)
{
    writeState(sampleTree());
    auto store = openStore();
    store->setAppLinkLimit(5, u"m"_s, u"a"_s);
    EXPECT_EQ(store->appLinkLimit(u"m"_s, u"a"_s), 5);
    store->setAppLinkLimit(7, u"m"_s, u"a"_s); // not offered: nothing changes
    EXPECT_EQ(store->appLinkLimit(u"m"_s, u"a"_s), 5);
    store->setSetting({u"workspace"_s, u"appLinks"_s, u"m|b"_s}, QJsonValue(u"10"_s));
    EXPECT_EQ(store->appLinkLimit(u"m"_s, u"b"_s), 10);
    EXPECT_EQ(store->appLinkLimit(u"m"_s, u"c"_s), std::nullopt);
}

TEST_F(StoreTest, workspaceFilterIsStoredPerBoardAndWrittenOnlyWhenItChanges)
{
    QJsonObject tree = sampleTree();
    QJsonObject data = tree.value(u"data"_s).toObject();
    data.insert(u"vuvodozu"_s, test::parseJson(R"([{"id": "m1", "name": "Home", "category": "home", "taskIds": []},
        {"id": "m2", "name": "Car", "category": "car", "taskIds": []}, {"id": "m3", "name": "Work", "category": "work", "taskIds": []}])"));
    tree.insert(u"data"_s, data);
    writeState(tree);
    auto store = openStore();
    EXPECT_EQ(store->workspaceFilter(u"m1"_s), QSet<QString>{u"m1"_s}); // a folder's board shows itself
    EXPECT_EQ(store->workspaceFilter(std::nullopt), std::nullopt);

    const QSet<QString> two{u"m3"_s, u"m1"_s};
    store->setWorkspaceFilter(two, u"m1"_s);
    EXPECT_EQ(store->setting({u"workspace"_s, u"marfoldFilter"_s, u"m1"_s}), test::parseJson(R"(["m1", "m3"])"));
    EXPECT_EQ(store->workspaceFilter(u"m1"_s), two);
    const qint64 revision = store->revision();
    store->setWorkspaceFilter(two, u"m1"_s);
    EXPECT_EQ(store->revision(), revision);

    store->setWorkspaceFilter(std::nullopt, u"m1"_s);
    EXPECT_EQ(store->setting({u"workspace"_s, u"marfoldFilter"_s, u"m1"_s}), QJsonValue(u"all"_s));
    EXPECT_EQ(store->workspaceFilter(u"m1"_s), std::nullopt);
    EXPECT_EQ(store->workspaceFilter(u"m2"_s), QSet<QString>{u"m2"_s}); // other boards keep their own
}

TEST_F(StoreTest, workspaceReadersFindTheFoldersItems)
{
    QJsonObject tree = sampleTree();
    QJsonObject data = tree.value(u"data"_s).toObject();
    data.insert(u"vuvodozu"_s, test::parseJson(R"([{"id": "m", "name": "Car", "category": "car", "taskIds": [],
        "workspace": [{"id": "w1", "kind": "page", "title": "Service log", "futureKey": 1}]}])"));
    tree.insert(u"data"_s, data);
    writeState(tree);
    auto store = openStore();
    EXPECT_EQ(store->marfoldWorkspace(u"m").size(), 1);
    EXPECT_EQ(store->marfoldWorkspace(u"nope").size(), 0);
    ASSERT_TRUE(store->workspaceItem(u"m", u"w1"));
    EXPECT_EQ(store->workspaceItem(u"m", u"w1")->title, u"Service log"_s);
    EXPECT_EQ(store->workspaceItem(u"m", u"w2"), std::nullopt);
}

TEST_F(StoreTest, exportingSavesFirstAndCopiesTheFileAsItIs)
{
    writeState(sampleTree());
    auto store = openStore();
    addTask(*store, u"t"_s, u"Exported"_s);
    const QString destination = m_dir.filePath(u"export.json"_s);
    ASSERT_TRUE(store->exportDataFile(destination));
    QFile exported(destination);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), fileBytes());
    EXPECT_TRUE(taskTitles(fileTree()).contains(u"Exported"_s));
}

TEST_F(StoreTest, aSettingsEditKeepsOnlyTheSettingsOfItsCopy)
{
    writeState(sampleTree());
    auto store = openStore();
    store->changeSettings([](QJsonObject &tree) {
        tree.insert(u"settings"_s, QJsonObject{{u"a"_s, 1}});
        tree.remove(u"data"_s); // ignored: not a settings edit
    });
    EXPECT_EQ(store->raw().value(u"settings"_s), test::parseJson(R"({"a": 1})"));
    EXPECT_EQ(taskTitles(store->raw()), QStringList{u"Renew passport"_s});
}

TEST_F(StoreTest, valuesJsonCannotHoldAreRefusedAndNothingIsQueued)
{
    writeState(sampleTree());
    auto store = openStore();
    ASSERT_TRUE(waitUntilSaved(*store));
    const qint64 revision = store->revision();
    for (const double bad : {std::nan(""), double(INFINITY)}) {
        store->change([bad](QJsonObject &tree) { tree.insert(u"bad"_s, bad); });
        EXPECT_EQ(store->problem(), u"The change contains a value that can't be saved."_s);
        EXPECT_FALSE(store->raw().contains(u"bad"_s));
    }
    EXPECT_EQ(store->revision(), revision);
    EXPECT_FALSE(store->hasPendingWrites());
    store->changeSettings([](QJsonObject &tree) { tree.insert(u"settings"_s, QJsonObject{{u"x"_s, std::nan("")}}); });
    EXPECT_EQ(store->problem(), u"Settings could not be written."_s);
}

TEST_F(StoreTest, anEditThatBreaksTheTypedDocumentIsRefused)
{
    writeState(sampleTree());
    auto store = openStore();
    store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        data.insert(u"tasks"_s, QJsonArray{QJsonObject{{u"id"_s, u"x"_s}}});
        tree.insert(u"data"_s, data);
    });
    ASSERT_TRUE(store->problem());
    EXPECT_TRUE(store->problem()->contains(u"title"_s));
    EXPECT_EQ(taskTitles(store->raw()), QStringList{u"Renew passport"_s});
}

TEST_F(StoreTest, outsideWriteIsMergedByReplayingUnsavedEdits)
{
    writeState(sampleTree());
    auto store = openStore();
    addTask(*store, u"mine"_s, u"Mine"_s);
    QJsonObject theirs = sampleTree();
    QJsonObject data = theirs.value(u"data"_s).toObject();
    data.insert(u"tasks"_s, QJsonArray{task(u"task-1"_s, u"Renew passport"_s), task(u"theirs"_s, u"Theirs"_s)});
    theirs.insert(u"data"_s, data);
    replaceFromOutside(theirs);

    store->save();
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_EQ(taskTitles(fileTree()), (QStringList{u"Renew passport"_s, u"Theirs"_s, u"Mine"_s}));
    EXPECT_EQ(taskTitles(store->raw()), (QStringList{u"Renew passport"_s, u"Theirs"_s, u"Mine"_s}));
    EXPECT_FALSE(store->hasPendingWrites());
}

TEST_F(StoreTest, backgroundWriteNeverOverwritesAnOutsideVersion)
{
    writeState(sampleTree());
    auto store = openStore();
    QJsonObject theirs = sampleTree();
    theirs.insert(u"theirs"_s, true);
    replaceFromOutside(theirs);
    addTask(*store, u"mine"_s, u"Mine"_s); // before the watcher reloads
    ASSERT_TRUE(waitUntilSaved(*store));
    const QJsonObject onDisk = fileTree();
    EXPECT_EQ(onDisk.value(u"theirs"_s), QJsonValue(true));
    EXPECT_TRUE(taskTitles(onDisk).contains(u"Mine"_s));
    const QStringList strays = QDir(QFileInfo(m_file).absolutePath()).entryList({u".state.*"_s}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(strays, QStringList());
}

TEST_F(StoreTest, outsideVersionIsKeptWhenTheEditsDoNotApplyOnTopOfIt)
{
    writeState(sampleTree());
    auto store = openStore();
    // Two edits that only work on a document whose first task exists.
    for (const QString &title : {u"First"_s, u"Second"_s}) {
        store->change([title](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            QJsonObject first = tasks.isEmpty() ? QJsonObject{{u"id"_s, u"orphan"_s}} : tasks.at(0).toObject();
            first.insert(u"title"_s, title);
            if (tasks.isEmpty())
                tasks.append(first); // a task without category and status: does not read
            else
                tasks.replace(0, first);
            data.insert(u"tasks"_s, tasks);
            tree.insert(u"data"_s, data);
        });
    }
    QJsonObject theirs = blankStateDocument();
    theirs.insert(u"theirs"_s, true);
    replaceFromOutside(theirs);

    store->save();
    EXPECT_EQ(store->problem(), u"Another app changed your data at the same time. Its version was kept; your last 2 changes could not be applied on top of it."_s);
    EXPECT_EQ(fileTree(), theirs);
    EXPECT_EQ(store->raw(), theirs);
    EXPECT_FALSE(store->hasPendingWrites());
}

TEST_F(StoreTest, aDamagedFileIsNotMergedAndTheStoreKeepsItsVersion)
{
    writeState(sampleTree());
    auto store = openStore();
    addTask(*store, u"mine"_s, u"Mine"_s);
    writeBytes(QByteArray()); // another program truncated the file
    store->save();
    ASSERT_TRUE(store->problem());
    EXPECT_TRUE(store->problem()->startsWith(u"Your data file was damaged by another app. Your version was kept"_s));
    EXPECT_EQ(taskTitles(fileTree()), (QStringList{u"Renew passport"_s, u"Mine"_s}));
    // The damaged file is kept for inspection.
    EXPECT_EQ(QDir(QFileInfo(m_file).absolutePath() + u"/zalohy"_s).entryList({u"damaged-*"_s}).size(), 1);
}

TEST_F(StoreTest, theWatcherReloadsAnOutsideChangeAndIgnoresItsOwnWrites)
{
    writeState(sampleTree());
    auto store = openStore();
    addTask(*store, u"mine"_s, u"Mine"_s);
    ASSERT_TRUE(waitUntilSaved(*store));
    QTest::qWait(200);
    EXPECT_EQ(taskTitles(store->raw()), (QStringList{u"Renew passport"_s, u"Mine"_s}));

    QJsonObject theirs = sampleTree();
    theirs.insert(u"theirs"_s, 1);
    replaceFromOutside(theirs); // a rename over the file
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->raw().contains(u"theirs"_s); }, 3000));

    theirs.insert(u"theirs"_s, 2);
    writeBytes(writeJsonDocument(theirs).value()); // a write in place
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->raw().value(u"theirs"_s) == QJsonValue(2); }, 3000));
}

TEST_F(StoreTest, theWatcherTreatsABrokenFileAsDamageAndWritesItsVersionBack)
{
    writeState(sampleTree());
    auto store = openStore();
    writeBytes("{\"schemaVersion\": 58, \"da"); // another program left half a file
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->problem().has_value(); }, 3000));
    EXPECT_TRUE(store->problem()->startsWith(u"Your data file was damaged by another app."_s));
    EXPECT_TRUE(store->hasState());
    EXPECT_EQ(taskTitles(fileTree()), QStringList{u"Renew passport"_s});
}

TEST_F(StoreTest, newIdsAreNeverOnesTheDocumentUses)
{
    writeState(sampleTree());
    auto store = openStore();
    const QRegularExpression shape(u"^task-[0-9a-f]{8}$"_s);
    QSet<QString> seen{u"task-1"_s};
    for (int i = 0; i < 2000; ++i) {
        const QString id = store->newID(u"task");
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
    }
}

TEST_F(StoreTest, changeLogEntriesKeepUndoRecordsWithinTheirSizeAndAge)
{
    writeState(sampleTree());
    auto store = openStore();
    // An undo record of exactly the limit stays; one byte more does not.
    const QJsonObject probe{{u"how"_s, u"record"_s}, {u"pad"_s, u""_s}};
    const qsizetype base = writeCompactJson(probe).value().size();
    const qsizetype limit = 100;
    for (const qsizetype extra : {qsizetype(0), qsizetype(1)}) {
        store->change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonObject undo = probe;
            undo.insert(u"pad"_s, QString(limit - base + extra, u'x'));
            store->makeAuditEntry(u"Probe"_s, std::nullopt, u"task"_s, u"task-1"_s, undo, limit, true, data);
            tree.insert(u"data"_s, data);
        });
        const QJsonObject entry = store->auditEntries().at(0).toObject();
        SCOPED_TRACE(extra);
        EXPECT_EQ(entry.value(u"undo"_s)[u"how"_s], QJsonValue(extra ? u"none"_s : u"record"_s));
    }

    // A field record without "after" takes it from the record at the end of the edit.
    store->change([&](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonObject first = tasks.at(0).toObject();
        first.insert(u"title"_s, u"Renewed"_s);
        tasks.replace(0, first);
        data.insert(u"tasks"_s, tasks);
        store->makeAuditEntry(u"Renamed"_s, u""_s, std::nullopt, {},
                              QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, u"task-1"_s},
                                          {u"before"_s, QJsonObject{{u"title"_s, u"Renew passport"_s}, {u"notes"_s, QJsonValue::Null}}}},
                              Store::kUndoSizeLimit, false, data);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject entry = store->auditEntries().at(0).toObject();
    EXPECT_EQ(entry.value(u"undo"_s)[u"after"_s], test::parseJson(R"({"title": "Renewed", "notes": null})"));
    EXPECT_EQ(entry.value(u"menuUndo"_s), QJsonValue(false));
    EXPECT_FALSE(entry.contains(u"detail"_s));
    EXPECT_FALSE(entry.contains(u"target"_s));
    EXPECT_EQ(entry.value(u"actor"_s), QJsonValue(u"user"_s));
    EXPECT_TRUE(entry.value(u"id"_s).toString().startsWith(u"log-"_s));

    // Only the newest 20 keep their undo records.
    for (int i = 0; i < 20; ++i) {
        store->change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            store->makeAuditEntry(u"Edit"_s, std::nullopt, std::nullopt, {}, QJsonObject{{u"how"_s, u"none"_s}},
                                  Store::kUndoSizeLimit, true, data);
            tree.insert(u"data"_s, data);
        });
    }
    const QJsonArray audit = store->auditEntries();
    ASSERT_EQ(audit.size(), 23);
    EXPECT_TRUE(audit.at(19).toObject().contains(u"undo"_s));
    EXPECT_FALSE(audit.at(20).toObject().contains(u"undo"_s));
    EXPECT_EQ(store->state()->data.audit->size(), 23);
}

// A long change log as another version left it: every entry with an undo
// record, one pinned operation in the middle. Records past the limits go at
// the first new entry, and pinned ones as they cross the 200th place later.
TEST_F(StoreTest, undoRecordsOfALongChangeLogArePrunedAsEntriesCrossTheLimits)
{
    QJsonObject tree = sampleTree();
    QJsonObject data = tree.value(u"data"_s).toObject();
    QJsonArray audit;
    for (int i = 0; i < 260; ++i) {
        QJsonObject entry{{u"id"_s, u"old-%1"_s.arg(i)}, {u"at"_s, u"2024-01-01T10:00:00Z"_s},
                          {u"summary"_s, u"Old"_s}, {u"undo"_s, QJsonObject{{u"how"_s, u"none"_s}}}};
        if (i >= 30 && i < 60)
            entry.insert(u"pinUndo"_s, u"op-1"_s);
        audit.append(entry);
    }
    data.insert(u"audit"_s, audit);
    tree.insert(u"data"_s, data);
    writeState(tree);
    auto store = openStore();

    const auto logEntries = [&](int count) {
        for (int i = 0; i < count; ++i) {
            store->change([&](QJsonObject &tree) {
                QJsonObject data = tree.value(u"data"_s).toObject();
                store->makeAuditEntry(u"Edit"_s, std::nullopt, std::nullopt, {}, std::nullopt, Store::kUndoSizeLimit,
                                      true, data);
                tree.insert(u"data"_s, data);
            });
        }
    };
    const auto withUndo = [&] {
        QList<qsizetype> places;
        const QJsonArray entries = store->auditEntries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).toObject().contains(u"undo"_s))
                places.append(i);
        }
        return places;
    };
    const auto range = [](qsizetype from, qsizetype to) {
        QList<qsizetype> places;
        for (qsizetype i = from; i < to; ++i)
            places.append(i);
        return places;
    };

    logEntries(1);
    EXPECT_EQ(withUndo(), range(1, 20) + range(31, 61));
    logEntries(150);
    EXPECT_EQ(withUndo(), range(181, 200));
}

// The Nth file call of a save fails: the file stays whole, the failure is
// shown, the edit stays queued and a later save writes it.
TEST_F(StoreTest, aFailingDiskKeepsTheFileWholeAndTheEditsQueued)
{
    struct Row
    {
        FileOpKind kind;
        int errorNumber;
        const char *name;
    };
    const Row rows[] = {
        {FileOpKind::createExclusive, ENOSPC, "create ENOSPC"}, {FileOpKind::write, ENOSPC, "write ENOSPC"},
        {FileOpKind::write, EIO, "write EIO"},                 {FileOpKind::syncData, EIO, "sync EIO"},
        {FileOpKind::close, EIO, "close EIO"},                 {FileOpKind::exchange, EIO, "swap EIO"},
        {FileOpKind::syncFolder, EIO, "folder sync EIO"},      {FileOpKind::readFile, EIO, "read EIO"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeState(sampleTree());
        const QByteArray before = fileBytes();
        auto faulty = std::make_shared<FaultyFileOps>(posixFileOps());
        auto store = openStore(faulty);
        addTask(*store, u"mine"_s, u"Mine"_s);
        const auto &calls = faulty->calls();
        faulty->failCall(row.kind, int(calls.count(row.kind)) + 1, row.errorNumber);
        store->save();

        ASSERT_TRUE(store->problem());
        EXPECT_TRUE(store->problem()->contains(QString::fromLocal8Bit(strerror(row.errorNumber))))
            << store->problem()->toStdString();
        EXPECT_EQ(fileBytes(), before);
        EXPECT_TRUE(store->hasPendingWrites());
        EXPECT_EQ(QDir(QFileInfo(m_file).absolutePath()).entryList({u".state.*"_s}, QDir::Files | QDir::Hidden),
                  QStringList());

        store->save();
        EXPECT_EQ(store->problem(), std::nullopt);
        EXPECT_EQ(taskTitles(fileTree()), (QStringList{u"Renew passport"_s, u"Mine"_s}));
    }
}

TEST_F(StoreTest, aFailedLastSaveKeepsTheEditsInARecoveryFile)
{
    writeState(sampleTree());
    auto faulty = std::make_shared<FaultyFileOps>(posixFileOps());
    auto store = openStore(faulty);
    addTask(*store, u"mine"_s, u"Mine"_s);
    faulty->failCall(FileOpKind::createExclusive, int(faulty->calls().count(FileOpKind::createExclusive)) + 1, ENOSPC);
    store->close();
    ASSERT_TRUE(store->recoveryFile());
    QFile recovery(*store->recoveryFile());
    ASSERT_TRUE(recovery.open(QIODevice::ReadOnly));
    EXPECT_EQ(taskTitles(parseStateDocument(recovery.readAll()).value()), (QStringList{u"Renew passport"_s, u"Mine"_s}));
    EXPECT_TRUE(store->problem()->contains(*store->recoveryFile()));
}

TEST_F(StoreTest, aWriteThatKeepsFailingBacksOff)
{
    writeState(sampleTree());
    auto faulty = std::make_shared<FaultyFileOps>(posixFileOps());
    auto store = openStore(faulty);
    faulty->failEvery(FileOpKind::createExclusive, EIO);
    addTask(*store, u"mine"_s, u"Mine"_s);
    QTest::qWait(700);
    // 20 ms, then 40, 80, 160, 320: at most six attempts in 0.7 s, not 35.
    const qsizetype attempts = faulty->calls().count(FileOpKind::createExclusive);
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 6);
    EXPECT_TRUE(store->problem());
}

TEST_F(StoreTest, restoringABackup)
{
    writeState(sampleTree());
    auto store = openStore();
    const QString backup = m_dir.filePath(u"backup.json"_s);
    QJsonObject newer = blankStateDocument();
    newer.insert(u"schemaVersion"_s, 59);
    writeBytes(writeJsonDocument(newer).value(), backup);
    EXPECT_EQ(store->restoreBackup(backup), std::unexpected(u"This backup comes from a newer version."_s));

    QJsonObject older = blankStateDocument();
    older.insert(u"restored"_s, true);
    writeBytes(writeJsonDocument(older).value(), backup);
    const QByteArray replaced = fileBytes();
    ASSERT_TRUE(store->restoreBackup(backup));
    EXPECT_EQ(store->raw().value(u"restored"_s), QJsonValue(true));
    const QStringList copies = QDir(QFileInfo(m_file).absolutePath() + u"/zalohy"_s).entryList({u"before-restore-*.json"_s});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QFileInfo(m_file).absolutePath() + u"/zalohy/"_s + copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), replaced);
}

TEST_F(StoreTest, observationScopesCollectWhatWasRead)
{
    writeState(sampleTree());
    auto store = openStore();
    ObservationScope scope;
    (void)store->tasks();
    (void)store->folderMarfold(u"x"_s);
    (void)store->setting({u"planner"_s});
    EXPECT_EQ(scope.areas(store->instance()), StoreAreas::tasks | StoreAreas::folders);
    EXPECT_EQ(scope.settingKeys(store->instance()), QSet<QString>{u"planner"_s});
    ObservationScope inner;
    (void)store->folderMarfold(std::nullopt); // no id: nothing is observed
    EXPECT_EQ(inner.areas(store->instance()), 0);
}

// Killing a writer at random moments never leaves a broken state file.
TEST_F(StoreTest, killingTheProgramMidSaveNeverLeavesABrokenFile)
{
    writeState(sampleTree());
    QRandomGenerator random(17);
    for (int round = 0; round < 25; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(VUVODOZU_CRASH_WRITER), {m_file});
        ASSERT_TRUE(writer.waitForStarted());
        QTest::qWait(40 + int(random.bounded(80)));
        writer.kill();
        writer.waitForFinished();
        const auto state = readAppState(fileBytes());
        ASSERT_TRUE(state) << "round " << round << ": " << state.error().toStdString();
    }
}

} // namespace
} // namespace vuvodozu
