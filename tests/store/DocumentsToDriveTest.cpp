#include "store/DocumentsToDrive.h"

#include "platform/UserDefaults.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const ICloudDocumentsMigrationReport &report, std::ostream *os)
{
    *os << "{moved " << report.moved << ", failed [" << report.failed.join(u" | "_s).toStdString() << "], backup "
        << (report.backup ? report.backup->toStdString() : std::string("none")) << "}";
}

namespace {

using Report = ICloudDocumentsMigrationReport;

// Work keeps one stored file behind two links and a web link; Café's files
// lie in a folder whose name is spelt with a combining accent; Spare is empty.
const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-w", "name": "Work", "category": "work", "taskIds": [],
     "workspace": [
        {"id": "ws-plan", "kind": "external", "title": "Plan",
         "external": {"serviceId": "file", "url": "vuvodozu-file:soubory/mf-w/plan%20one.pdf"}},
        {"id": "ws-plan2", "kind": "external", "title": "Plan again",
         "external": {"serviceId": "file", "url": "vuvodozu-file:soubory/./mf-w/plan one.pdf"}},
        {"id": "ws-notes", "kind": "external", "title": "Notes",
         "external": {"serviceId": "file", "url": "vuvodozu-file:slozky/WORK/notes.txt"}},
        {"id": "ws-web", "kind": "external", "title": "Site",
         "external": {"serviceId": "web", "url": "https://example.com/soubory/mf-w/plan%20one.pdf"}}]},
    {"id": "mf-c", "name": "Café", "category": "personal", "taskIds": [],
     "workspace": [
        {"id": "ws-menu", "kind": "external", "title": "Menu",
         "external": {"serviceId": "file", "url": "vuvodozu-file:slozky/Cafe%CC%81/menu.txt"}}]},
    {"id": "mf-dots", "name": "..", "category": "personal", "taskIds": []}]})";

const QString kPlan = u"soubory/mf-w/plan one.pdf"_s;
const QString kNotes = u"slozky/WORK/notes.txt"_s;
const QString kMenu = u"slozky/Cafe\u0301/menu.txt"_s;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Every file below the folder, by relative path.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

class DocumentsToDriveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data = m_dir.filePath(u"data"_s);
        m_root = m_dir.filePath(u"drive"_s);
        ASSERT_TRUE(QDir().mkpath(m_root));
        m_store = test::openStoreOn(m_data + u"/state.json"_s, test::documentWithData(test::parseObject(kFolders)),
                                    [] { return test::utc(2024, 3, 5, 14, 7); });
        writeFile(kPlan, "plan bytes");
        writeFile(kNotes, "notes bytes");
        writeFile(kMenu, "menu bytes");
    }

    void writeFile(const QString &relative, const QByteArray &bytes, const QString &base = {})
    {
        const QString path = QDir(base.isEmpty() ? m_data : base).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Starts a table row over: a new data folder, documents folder and store.
    void startOver()
    {
        m_store.reset();
        ASSERT_TRUE(m_dir.remove());
        ASSERT_TRUE(QDir().mkpath(m_dir.path()));
        SetUp();
    }
    QString dataPath(const QString &relative) const { return QDir(m_data).filePath(relative); }
    QString drivePath(const QString &relative) const { return QDir(m_root).filePath(relative); }

    static Report await(std::optional<Report> &answer)
    {
        EXPECT_FALSE(answer.has_value()) << "answered from inside the call";
        QElapsedTimer waited;
        waited.start();
        while (!answer && waited.elapsed() < 30'000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        EXPECT_TRUE(answer.has_value()) << "never answered";
        return answer.value_or(Report{-1, {}, std::nullopt});
    }

    Report move(DriveMoveHooks hooks = {})
    {
        std::optional<Report> answer;
        moveDocumentsIntoICloudDrive(*m_store, m_root, [&answer](const Report &report) { answer = report; }, hooks);
        return await(answer);
    }

    QJsonObject settings() const { return m_store->raw().value(u"settings"_s).toObject(); }
    QJsonArray rawReferences() const
    {
        return settings().value(u"intelligence"_s).toObject().value(u"documentReferences"_s).toArray();
    }
    QJsonObject external(int folder, const QString &itemId) const
    {
        const QJsonArray workspace = m_store->raw()
                                         .value(u"data"_s)
                                         .toObject()
                                         .value(u"vuvodozu"_s)
                                         .toArray()
                                         .at(folder)
                                         .toObject()
                                         .value(u"workspace"_s)
                                         .toArray();
        for (const QJsonValue &item : workspace) {
            if (item.toObject().value(u"id"_s) == QJsonValue(itemId))
                return item.toObject().value(u"external"_s).toObject();
        }
        return {};
    }
    QString backupFolder() const
    {
        return QDir(m_data).filePath(u"zalohy/before-icloud-drive-documents-"_s +
                                     QString::number(test::utc(2024, 3, 5, 14, 7).toSecsSinceEpoch()));
    }
    std::optional<DocumentReference> referenceFrom(const QString &originalPath) const
    {
        for (const DocumentReference &reference : documentReferences(*m_store)) {
            if (reference.originalPath == originalPath)
                return reference;
        }
        return std::nullopt;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_root;
    std::unique_ptr<Store> m_store;
};

TEST_F(DocumentsToDriveTest, ACleanMoveRecordsRelinksAndKeepsTheChoice)
{
    int staleMarks = 0;
    const Report report = move({[&staleMarks] { ++staleMarks; }, {}});

    EXPECT_EQ(report, (Report{3, {}, QFileInfo(backupFolder()).canonicalFilePath()}));
    EXPECT_EQ(staleMarks, 1);
    EXPECT_TRUE(keepsDocumentsInICloudDrive(*m_store));

    // The documents are in their folders, the originals gone, the backup whole.
    EXPECT_EQ(filesBelow(m_root), (QStringList{u"Café/menu.txt"_s, u"Work/notes.txt"_s, u"Work/plan one.pdf"_s}));
    EXPECT_EQ(readAll(drivePath(u"Work/plan one.pdf"_s)), "plan bytes");
    EXPECT_EQ(readAll(drivePath(u"Café/menu.txt"_s)), "menu bytes");
    EXPECT_EQ(filesBelow(dataPath(u"soubory"_s)), QStringList());
    EXPECT_EQ(filesBelow(dataPath(u"slozky"_s)), QStringList());
    EXPECT_EQ(filesBelow(backupFolder()), (QStringList{kMenu, kNotes, kPlan, u"state.json"_s}));
    EXPECT_EQ(readAll(QDir(backupFolder()).filePath(kPlan)), "plan bytes");

    const std::optional<DocumentReference> plan = referenceFrom(kPlan);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->marfoldID, u"mf-w"_s);
    EXPECT_EQ(plan->filename, u"plan one.pdf"_s);
    EXPECT_EQ(plan->type, u"com.adobe.pdf"_s);
    EXPECT_EQ(plan->location, DocumentReference::Location::iCloudDrive);
    EXPECT_EQ(plan->path, u"Work/plan one.pdf"_s);
    EXPECT_EQ(plan->createdAt, test::utc(2024, 3, 5, 14, 7));
    EXPECT_EQ(plan->source, u"user"_s);
    EXPECT_EQ(documentReferences(*m_store).size(), 3);
    ASSERT_TRUE(referenceFrom(kMenu));
    EXPECT_EQ(referenceFrom(kMenu)->marfoldID, u"mf-c"_s);

    const QJsonObject moved{{u"serviceId"_s, u"file"_s},
                            {u"url"_s, u"vuvodozu-icloud:Work/plan one.pdf"_s},
                            {u"storage"_s, u"iCloudDrive"_s}};
    EXPECT_EQ(external(0, u"ws-plan"_s), moved);
    EXPECT_EQ(external(0, u"ws-plan2"_s), moved);
    EXPECT_EQ(external(0, u"ws-notes"_s).value(u"url"_s), QJsonValue(u"vuvodozu-icloud:Work/notes.txt"_s));
    EXPECT_EQ(external(0, u"ws-web"_s).value(u"url"_s),
              QJsonValue(u"https://example.com/soubory/mf-w/plan%20one.pdf"_s));
    EXPECT_FALSE(external(0, u"ws-web"_s).contains(u"storage"_s));
    EXPECT_EQ(external(1, u"ws-menu"_s).value(u"url"_s), QJsonValue(u"vuvodozu-icloud:Café/menu.txt"_s));

    // What the store answered is on disk as well.
    const QJsonObject saved = test::parseObject(readAll(dataPath(u"state.json"_s)));
    EXPECT_EQ(saved.value(u"settings"_s), QJsonValue(settings()));

    // A second run finds the choice made and does nothing at all.
    writeFile(u"soubory/mf-w/later.txt"_s, "later");
    EXPECT_EQ(move(), (Report{0, {}, std::nullopt}));
    EXPECT_EQ(QDir(dataPath(u"zalohy"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(readAll(dataPath(u"soubory/mf-w/later.txt"_s)), "later");
}

TEST_F(DocumentsToDriveTest, FilesNoFolderOwnsStayAndAreReported)
{
    writeFile(u"soubory/loose.txt"_s, "loose");
    writeFile(u"soubory/mf-gone/old.txt"_s, "old");
    writeFile(u"elsewhere/skip.txt"_s, "not an area");

    const Report report = move();

    EXPECT_EQ(report.moved, 3);
    EXPECT_EQ(report.failed, (QStringList{u"soubory/loose.txt: no folder owns this document"_s,
                                          u"soubory/mf-gone/old.txt: no folder owns this document"_s}));
    EXPECT_FALSE(keepsDocumentsInICloudDrive(*m_store));
    EXPECT_EQ(filesBelow(dataPath(u"soubory"_s)), (QStringList{u"loose.txt"_s, u"mf-gone/old.txt"_s}));
    EXPECT_EQ(readAll(dataPath(u"elsewhere/skip.txt"_s)), "not an area");

    // Run again once the cause is dealt with: only what is left moves.
    ASSERT_TRUE(QFile::remove(dataPath(u"soubory/loose.txt"_s)));
    ASSERT_TRUE(QFile::remove(dataPath(u"soubory/mf-gone/old.txt"_s)));
    const Report again = move();
    EXPECT_EQ(again.moved, 0);
    EXPECT_EQ(again.failed, QStringList());
    EXPECT_TRUE(keepsDocumentsInICloudDrive(*m_store));
    EXPECT_EQ(documentReferences(*m_store).size(), 3);
}

// A file that fails on its way leaves everything about it as it was; the
// others still move.
TEST_F(DocumentsToDriveTest, AFailedCopyLeavesTheOriginalAndTheStoreAsTheyWere)
{
    struct Row
    {
        const char *name;
        // Whether the injected copy fails this destination.
        std::function<bool(const QString &destination)> fails;
        bool halfCopyReportedAsDone;
        QString reason;
    };
    const auto isDriveCopy = [](const QString &destination) { return destination.contains(u"/drive/"_s); };
    const auto isBackupCopy = [](const QString &destination) { return destination.contains(u"/zalohy/"_s); };
    const std::vector<Row> rows = {
        {"the copy into the documents folder fails", isDriveCopy, false, u"No space left on device"_s},
        {"the copy into the documents folder comes out short", isDriveCopy, true,
         u"The copy did not match the original."_s},
        {"the backup copy fails", isBackupCopy, false, u"No space left on device"_s},
        {"the backup copy comes out short", isBackupCopy, true, u"The copy did not match the original."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        startOver();
        const QJsonObject dataBefore = m_store->raw().value(u"data"_s).toObject();
        DriveMoveHooks hooks;
        hooks.copy = [&row](const QString &source, const QString &destination) -> std::optional<QString> {
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly))
                return in.errorString();
            const QByteArray bytes = in.readAll();
            const bool failing = source.endsWith(u"plan one.pdf"_s) && row.fails(destination);
            QFile out(destination);
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return out.errorString();
            out.write(failing ? bytes.left(bytes.size() / 2) : bytes);
            if (failing && !row.halfCopyReportedAsDone)
                return u"No space left on device"_s;
            return std::nullopt;
        };

        const Report report = move(hooks);

        EXPECT_EQ(report.moved, 2);
        EXPECT_EQ(report.failed, QStringList{kPlan + u": "_s + row.reason});
        EXPECT_FALSE(keepsDocumentsInICloudDrive(*m_store));
        EXPECT_EQ(readAll(dataPath(kPlan)), "plan bytes");
        EXPECT_EQ(filesBelow(m_root), (QStringList{u"Café/menu.txt"_s, u"Work/notes.txt"_s}));
        EXPECT_FALSE(referenceFrom(kPlan));
        EXPECT_EQ(external(0, u"ws-plan"_s), dataBefore.value(u"vuvodozu"_s)
                                                 .toArray()
                                                 .at(0)
                                                 .toObject()
                                                 .value(u"workspace"_s)
                                                 .toArray()
                                                 .at(0)
                                                 .toObject()
                                                 .value(u"external"_s)
                                                 .toObject());
        EXPECT_EQ(external(0, u"ws-notes"_s).value(u"storage"_s), QJsonValue(u"iCloudDrive"_s));
    }
}

// A backup made earlier in the same second is never written over or removed.
TEST_F(DocumentsToDriveTest, AnEarlierBackupCopyStaysAndItsFileWithIt)
{
    writeFile(kPlan, "earlier backup", backupFolder());

    const Report report = move();

    EXPECT_EQ(report.moved, 2);
    ASSERT_EQ(report.failed.size(), 1);
    EXPECT_TRUE(report.failed.first().startsWith(kPlan + u": Something is already at "_s));
    EXPECT_EQ(readAll(QDir(backupFolder()).filePath(kPlan)), "earlier backup");
    EXPECT_EQ(readAll(dataPath(kPlan)), "plan bytes");
    EXPECT_FALSE(referenceFrom(kPlan));
}

TEST_F(DocumentsToDriveTest, ATakenNameGetsTheNextNumber)
{
    writeFile(u"Work/plan one.pdf"_s, "someone else's", m_root);
    writeFile(u"Work/plan one 2.pdf"_s, "someone else's too", m_root);

    const Report report = move();

    EXPECT_EQ(report.moved, 3);
    EXPECT_EQ(readAll(drivePath(u"Work/plan one.pdf"_s)), "someone else's");
    EXPECT_EQ(readAll(drivePath(u"Work/plan one 3.pdf"_s)), "plan bytes");
    ASSERT_TRUE(referenceFrom(kPlan));
    EXPECT_EQ(referenceFrom(kPlan)->path, u"Work/plan one 3.pdf"_s);
    EXPECT_EQ(referenceFrom(kPlan)->filename, u"plan one 3.pdf"_s);
    EXPECT_EQ(external(0, u"ws-plan"_s).value(u"url"_s), QJsonValue(u"vuvodozu-icloud:Work/plan one 3.pdf"_s));
}

// Paths that would lead out of their folder are refused and write nothing there.
TEST_F(DocumentsToDriveTest, PathsThatWouldLeaveTheirFolderAreRefused)
{
    QTemporaryDir outside;
    // A link in the documents folder standing for the folder of Work.
    ASSERT_TRUE(QFile::link(outside.path(), drivePath(u"Work"_s)));
    // A folder whose name cannot name a folder of its own.
    writeFile(u"soubory/mf-dots/dots.txt"_s, "dots");
    // A link among the stored files, pointing at a file outside the data folder.
    writeFile(u"secret.txt"_s, "secret", outside.path());
    ASSERT_TRUE(QFile::link(QDir(outside.path()).filePath(u"secret.txt"_s), dataPath(u"soubory/mf-w/secret.txt"_s)));

    const Report report = move();

    EXPECT_EQ(report.moved, 1);
    EXPECT_EQ(report.failed, (QStringList{u"slozky/WORK/notes.txt: The folder name is not a valid file name."_s,
                                          u"soubory/mf-dots/dots.txt: The folder name is not a valid file name."_s,
                                          kPlan + u": The folder name is not a valid file name."_s}));
    EXPECT_EQ(filesBelow(outside.path()), QStringList{u"secret.txt"_s});
    EXPECT_EQ(readAll(dataPath(kPlan)), "plan bytes");
    EXPECT_EQ(readAll(dataPath(u"soubory/mf-dots/dots.txt"_s)), "dots");
    EXPECT_TRUE(QFileInfo(dataPath(u"soubory/mf-w/secret.txt"_s)).isSymLink());
    EXPECT_EQ(readAll(QDir(outside.path()).filePath(u"secret.txt"_s)), "secret");
    EXPECT_FALSE(referenceFrom(u"soubory/mf-w/secret.txt"_s));
}

TEST_F(DocumentsToDriveTest, ABackupThatCannotBeMadeStopsEverything)
{
    struct Row
    {
        const char *name;
        std::function<void(const QString &outside)> prepare;
    };
    const std::vector<Row> rows = {
        {"a file where the backups go",
         [this](const QString &) { writeFile(u"zalohy"_s, "in the way"); }},
        {"the backups folder is a link out of the data folder",
         [this](const QString &outside) {
             ASSERT_TRUE(QFile::link(outside, dataPath(u"zalohy"_s)));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        startOver();
        QTemporaryDir outside;
        row.prepare(outside.path());
        const QJsonObject before = m_store->raw();

        const Report report = move();

        EXPECT_EQ(report.moved, 0);
        ASSERT_EQ(report.failed.size(), 1);
        EXPECT_TRUE(report.failed.first().startsWith(u"A backup could not be created: "_s)) << report.failed.first().toStdString();
        EXPECT_EQ(report.backup, std::nullopt);
        EXPECT_EQ(m_store->raw(), before);
        EXPECT_EQ(filesBelow(m_root), QStringList());
        EXPECT_EQ(filesBelow(outside.path()), QStringList());
        EXPECT_EQ(readAll(dataPath(kPlan)), "plan bytes");
    }
}

TEST_F(DocumentsToDriveTest, AViewOnlyFolderKeepsItsDocuments)
{
    m_store->setEditGate([](const QString &marfoldId) -> std::optional<QString> {
        if (marfoldId == u"mf-w")
            return Store::kViewOnlyRefusal;
        return std::nullopt;
    });

    const Report report = move();

    EXPECT_EQ(report.moved, 1);
    EXPECT_EQ(report.failed, (QStringList{kNotes + u": You can only view this shared folder."_s,
                                          kPlan + u": You can only view this shared folder."_s}));
    EXPECT_EQ(readAll(dataPath(kPlan)), "plan bytes");
    EXPECT_EQ(external(0, u"ws-plan"_s).value(u"url"_s), QJsonValue(u"vuvodozu-file:soubory/mf-w/plan%20one.pdf"_s));
    EXPECT_EQ(filesBelow(m_root), QStringList{u"Café/menu.txt"_s});
}

// Entries made from the same original are replaced; entries this build
// cannot read are kept, not dropped with the rest of the list.
TEST_F(DocumentsToDriveTest, EarlierReferencesOfTheSameFileAreReplacedAndOthersKept)
{
    const QJsonObject unreadable{{u"id"_s, u"doc-future"_s}, {u"location"_s, u"somewhereNew"_s}};
    const QJsonObject earlier = test::parseObject(R"({"id": "doc-old", "marfoldID": "mf-w", "filename": "plan one.pdf",
        "location": "iCloudDrive", "path": "Work/plan one.pdf", "createdAt": "2024-01-01T00:00:00Z",
        "updatedAt": "2024-01-01T00:00:00Z", "source": "user", "originalPath": "soubory/mf-w/plan one.pdf",
        "relatedTasks": [], "relatedEvents": []})");
    m_store->setSetting({u"intelligence"_s, u"documentReferences"_s}, QJsonValue(QJsonArray{unreadable, earlier}));
    ASSERT_EQ(documentReferences(*m_store), QList<DocumentReference>());

    EXPECT_EQ(move().moved, 3);

    const QJsonArray references = rawReferences();
    ASSERT_EQ(references.size(), 4);
    EXPECT_EQ(references.at(0), QJsonValue(unreadable));
    int fromPlan = 0;
    for (const QJsonValue &reference : references) {
        if (reference.toObject().value(u"originalPath"_s) == QJsonValue(kPlan)) {
            ++fromPlan;
            EXPECT_NE(reference.toObject().value(u"id"_s), QJsonValue(u"doc-old"_s));
        }
    }
    EXPECT_EQ(fromPlan, 1);
}

TEST(DocumentReferenceTest, ReadsWhatItWritesAndRefusesBrokenEntries)
{
    DocumentReference reference;
    reference.id = u"5F1C"_s;
    reference.marfoldID = u"mf-w"_s;
    reference.filename = u"a.pdf"_s;
    reference.type = u"com.adobe.pdf"_s;
    reference.location = DocumentReference::Location::iCloudDrive;
    reference.path = u"Work/a.pdf"_s;
    reference.createdAt = test::utc(2024, 3, 5, 14, 7);
    reference.updatedAt = test::utc(2024, 3, 6);
    reference.source = u"user"_s;
    reference.originalPath = u"soubory/mf-w/a.pdf"_s;
    reference.relatedTasks = {u"task-1"_s};
    const QJsonObject written = reference.toJson();
    EXPECT_EQ(DocumentReference::fromJson(written), reference);

    struct Row
    {
        const char *name;
        QString key;
        QJsonValue value; // undefined removes the key
        bool reads;
    };
    const std::vector<Row> rows = {
        {"no type", u"type"_s, QJsonValue(QJsonValue::Undefined), true},
        {"no original path", u"originalPath"_s, QJsonValue(QJsonValue::Undefined), true},
        {"local", u"location"_s, u"local"_s, true},
        {"unknown location", u"location"_s, u"dropbox"_s, false},
        {"no id", u"id"_s, QJsonValue(QJsonValue::Undefined), false},
        {"path not a text", u"path"_s, 3, false},
        {"date not a date", u"createdAt"_s, u"yesterday"_s, false},
        {"related tasks not texts", u"relatedTasks"_s, QJsonArray{1}, false},
        {"no related events", u"relatedEvents"_s, QJsonValue(QJsonValue::Undefined), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject changed = written;
        if (row.value.isUndefined())
            changed.remove(row.key);
        else
            changed.insert(row.key, row.value);
        EXPECT_EQ(DocumentReference::fromJson(changed).has_value(), row.reads);
    }
}

TEST_F(DocumentsToDriveTest, ReferencesAndTheChoiceReadFromTheSettings)
{
    EXPECT_EQ(documentReferences(*m_store), QList<DocumentReference>());
    EXPECT_FALSE(keepsDocumentsInICloudDrive(*m_store));
    m_store->setSetting({u"intelligence"_s, u"keepDocumentsInICloudDrive"_s}, QJsonValue(u"true"_s));
    EXPECT_FALSE(keepsDocumentsInICloudDrive(*m_store));
    m_store->setSetting({u"intelligence"_s, u"documentReferences"_s}, QJsonValue(u"[]"_s));
    EXPECT_EQ(documentReferences(*m_store), QList<DocumentReference>());

    DocumentReference reference;
    reference.id = u"doc"_s;
    reference.marfoldID = u"mf-w"_s;
    reference.filename = u"a.txt"_s;
    reference.path = u"a.txt"_s;
    reference.createdAt = test::utc(2024, 1, 1);
    reference.updatedAt = test::utc(2024, 1, 1);
    reference.source = u"user"_s;
    setDocumentReferences(*m_store, {reference});
    EXPECT_EQ(documentReferences(*m_store), QList<DocumentReference>{reference});
}

TEST_F(DocumentsToDriveTest, RelinkingRewritesOnlyTheLinksOfThatFile)
{
    struct Row
    {
        const char *name;
        QString url;
        bool rewritten;
    };
    const std::vector<Row> rows = {
        {"percent-encoded", u"vuvodozu-file:soubory/mf-w/plan%20one.pdf"_s, true},
        {"plain", u"vuvodozu-file:soubory/mf-w/plan one.pdf"_s, true},
        {"with empty and current parts", u"vuvodozu-file:soubory//./mf-w/plan one.pdf"_s, true},
        {"broken encoding taken as it is", u"vuvodozu-file:soubory/mf-w/plan%zzone.pdf"_s, false},
        {"another file", u"vuvodozu-file:soubory/mf-w/plan two.pdf"_s, false},
        {"a web address", u"https://x.test/soubory/mf-w/plan%20one.pdf"_s, false},
    };
    DocumentReference reference;
    reference.path = u"Work/plan one.pdf"_s;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_store->change([&row](QJsonObject &tree) {
            tree = test::edited(tree, {u"data"_s, u"vuvodozu"_s, u"#0"_s, u"workspace"_s, u"#3"_s, u"external"_s},
                                QJsonObject{{u"serviceId"_s, u"file"_s}, {u"url"_s, row.url}})
                       .toObject();
        });
        const QJsonObject otherFolder = external(1, u"ws-menu"_s);

        EXPECT_EQ(relinkWorkspaceDocument(*m_store, u"mf-w"_s, kPlan, reference), std::nullopt);

        EXPECT_EQ(external(0, u"ws-web"_s).value(u"url"_s),
                  QJsonValue(row.rewritten ? u"vuvodozu-icloud:Work/plan one.pdf"_s : row.url));
        EXPECT_EQ(external(0, u"ws-web"_s).contains(u"storage"_s), row.rewritten);
        EXPECT_EQ(external(1, u"ws-menu"_s), otherFolder);
    }

    m_store->setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    EXPECT_EQ(relinkWorkspaceDocument(*m_store, u"mf-c"_s, kMenu, reference), Store::kViewOnlyRefusal);
    EXPECT_EQ(external(1, u"ws-menu"_s).value(u"url"_s), QJsonValue(u"vuvodozu-file:slozky/Cafe%CC%81/menu.txt"_s));
}

TEST_F(DocumentsToDriveTest, TheConfiguredFolderMustBeUsable)
{
    struct Row
    {
        const char *name;
        std::optional<QString> folder;
        QString refusal;
    };
    const QString missing = m_dir.filePath(u"nowhere"_s);
    const std::vector<Row> rows = {
        {"nothing set", std::nullopt, u"No folder for documents is set. Choose one, then try again."_s},
        {"blank", u"  "_s, u"No folder for documents is set. Choose one, then try again."_s},
        {"relative", u"drive"_s, u"The folder for documents must be given as a full path."_s},
        {"missing", missing, u"The folder for documents, “"_s + missing + u"”, does not exist."_s},
        {"the data folder", m_data, u"The folder for documents cannot lie inside the data folder."_s},
        {"inside the data folder", m_data + u"/soubory"_s,
         u"The folder for documents cannot lie inside the data folder."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto defaults = UserDefaults::inMemory();
        if (row.folder)
            defaults->setValue(kDriveFolderKey, *row.folder);
        bool answered = false;
        EXPECT_EQ(moveDocumentsIntoDriveFolder(*m_store, *defaults, [&answered](const Report &) { answered = true; }),
                  row.refusal);
        QCoreApplication::processEvents();
        EXPECT_FALSE(answered);
        EXPECT_FALSE(QDir(dataPath(u"zalohy"_s)).exists());
    }

    const auto defaults = UserDefaults::inMemory();
    defaults->setValue(kDriveFolderKey, m_root);
    std::optional<Report> answer;
    EXPECT_EQ(moveDocumentsIntoDriveFolder(*m_store, *defaults, [&answer](const Report &report) { answer = report; }),
              std::nullopt);
    EXPECT_EQ(await(answer).moved, 3);

    // Once moved, no folder is needed to be told so.
    std::optional<Report> again;
    EXPECT_EQ(moveDocumentsIntoDriveFolder(*m_store, *UserDefaults::inMemory(),
                                           [&again](const Report &report) { again = report; }),
              std::nullopt);
    EXPECT_EQ(await(again), (Report{0, {}, std::nullopt}));
}

} // namespace
} // namespace vuvodozu
