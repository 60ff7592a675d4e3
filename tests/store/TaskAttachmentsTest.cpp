#include "store/TaskAttachments.h"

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

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

const char *const kTasks = R"({
    "tasks": [{"id": "task-1", "title": "File taxes", "category": "work", "status": "todo", "marfoldId": "mf-home"},
              {"id": "task-2", "title": "Loose end", "category": "work", "status": "todo"}],
    "vuvodozu": [{"id": "mf-home", "name": "Home", "category": "personal", "taskIds": [],
                  "workspace": [{"id": "ws-page", "kind": "page", "title": "Notes"},
                                {"id": "ws-file", "kind": "external", "title": "Scan.pdf",
                                 "external": {"serviceId": "file", "url": "file:///x/Scan.pdf"}},
                                {"id": "ws-web", "kind": "url", "title": "Office",
                                 "external": {"serviceId": "web", "url": "https://example.org"}}]}]})";

class TaskAttachmentsTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    void SetUp() override { m_store = openStore(u"main"_s, test::parseObject(kTasks)); }

    std::unique_ptr<Store> openStore(const QString &name, const QJsonObject &sections)
    {
        return test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), test::documentWithData(sections), &clock);
    }

    // A file to attach, outside the data folder.
    QUrl sourceFile(const QString &name, const QByteArray &bytes = "content")
    {
        QDir().mkpath(m_dir.filePath(u"picked"_s));
        QFile file(m_dir.filePath(u"picked/"_s + name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    }

    QString dataFolder() const { return QFileInfo(m_store->file()).absolutePath(); }
    QStringList filesIn(const QString &relative) const
    {
        return QDir(dataFolder() + u'/' + relative).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject records() const
    {
        QJsonObject records = data();
        records.remove(u"audit"_s);
        return records;
    }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonArray attachments(const QString &taskId) const
    {
        return m_store->currentRecord(u"tasks", taskId).value_or(QJsonObject()).value(u"attachments"_s).toArray();
    }
    // Puts back the newest change not yet undone.
    void expectUndoRestores(const QJsonObject &before)
    {
        QString entryId;
        for (const QJsonValue &entry : audit()) {
            const QJsonObject object = entry.toObject();
            if (!object.contains(u"undoneAt"_s) && !object.value(u"summary"_s).toString().startsWith(u"Undid: "_s)) {
                entryId = object.value(u"id"_s).toString();
                break;
            }
        }
        ASSERT_FALSE(entryId.isEmpty());
        ASSERT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
    void viewOnly(const QString &marfoldId)
    {
        m_store->setEditGate([marfoldId](const QString &id) -> std::optional<QString> {
            return id == marfoldId ? std::optional<QString>(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

// ---- Records and the demand for a file -----------------------------------------

TEST_F(TaskAttachmentsTest, theRecordFormAlwaysNamesAStorageKind)
{
    struct Row
    {
        const char *name;
        const char *stored;
        const char *record;
    };
    const std::vector<Row> rows{
        {"no storage is linked, no name is File, a text size is dropped", R"({"id": "att-1", "size": "12"})",
         R"({"id": "att-1", "name": "File", "storage": "linked"})"},
        {"an unknown storage is linked", R"({"id": "att-1", "name": "a.pdf", "storage": "dropbox", "size": 3})",
         R"({"id": "att-1", "name": "a.pdf", "storage": "linked", "size": 3})"},
        {"a known storage stays", R"({"id": "att-1", "name": "a", "storage": "service", "serviceId": "drive"})",
         R"({"id": "att-1", "name": "a", "storage": "service", "serviceId": "drive"})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(attachmentRecord(TaskAttachment::fromJson(test::parseJson(row.stored))), test::parseObject(row.record));
    }
}

TEST_F(TaskAttachmentsTest, aRawTaskMeetsItsDemandForAFile)
{
    const QByteArray webLink = R"({"id": "a1", "name": "Office", "storage": "workspace", "serviceId": "Web"})";
    const QByteArray pdf = R"({"id": "a2", "name": "form.pdf", "storage": "cloud"})";
    const QByteArray noId = R"({"name": "form.pdf"})";
    struct Row
    {
        const char *name;
        QByteArray task;
        bool met;
    };
    const std::vector<Row> rows{
        {"an empty record", "{}", true},
        {"no demand", R"({"attachments": []})", true},
        {"a demand that is not the flag true", R"({"requiresAttachment": "yes"})", true},
        {"nothing attached", R"({"requiresAttachment": true})", false},
        {"only a web link for a PDF",
         R"({"requiresAttachment": true, "acceptedTypes": ["com.adobe.pdf"], "attachments": [)" + webLink + "]}", false},
        {"a web link and a PDF",
         R"({"requiresAttachment": true, "acceptedTypes": ["com.adobe.pdf"], "attachments": [)" + webLink + ","
             + pdf + "]}",
         true},
        {"a PDF where only images are taken",
         R"({"requiresAttachment": true, "acceptedTypes": ["public.image"], "attachments": [)" + pdf + "]}", false},
        {"no accepted types: any file",
         R"({"requiresAttachment": true, "acceptedTypes": [], "attachments": [{"id": "a3", "name": "notes"}]})", true},
        {"only unknown accepted types: any file",
         R"({"requiresAttachment": true, "acceptedTypes": ["x.unknown"], "attachments": [{"id": "a3"}]})", true},
        {"a record without a text id is left out",
         R"({"requiresAttachment": true, "acceptedTypes": ["com.adobe.pdf"], "attachments": [)" + noId + "]}", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(taskRecordHasRequiredFile(test::parseObject(row.task)), row.met);
    }
}

TEST_F(TaskAttachmentsTest, folderNamesAndFileLinksStayInsideTheFilesFolder)
{
    EXPECT_EQ(marfoldFolderName(u"mf-home"_s), u"mf-home"_s);
    EXPECT_EQ(marfoldFolderName(u"../../etc"_s), u"_.._etc"_s);
    EXPECT_EQ(marfoldFolderName(u"a\\b/c"_s), u"a_b_c"_s);
    EXPECT_EQ(marfoldFolderName(u".."_s), u"_"_s);
    EXPECT_EQ(fileLinkText(u"soubory/mf-home/Tax form #2.pdf"_s), u"vuvodozu-file:soubory/mf-home/Tax%20form%20%232.pdf"_s);
}

// ---- The one-task edit -------------------------------------------------------------

TEST_F(TaskAttachmentsTest, editingOneTaskLogsItsFieldsAndUndoesExactly)
{
    const QJsonObject before = records();
    const bool changed = editTaskFields(
        *m_store, u"task-1"_s, {u"notes"_s, u"title"_s}, [](const QString &title) { return title + u" edited"_s; },
        [](QJsonObject &task) {
            task.insert(u"notes"_s, u"bring receipts"_s);
            task.insert(u"title"_s, u"File the taxes"_s);
            return true;
        });

    ASSERT_TRUE(changed);
    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"File taxes edited"_s));
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"how"_s), QJsonValue(u"field"_s));
    EXPECT_EQ(undo.value(u"list"_s), QJsonValue(u"tasks"_s));
    EXPECT_EQ(undo.value(u"id"_s), QJsonValue(u"task-1"_s));
    EXPECT_EQ(undo.value(u"before"_s), test::parseJson(R"({"notes": null, "title": "File taxes"})"));
    expectUndoRestores(before);
}

TEST_F(TaskAttachmentsTest, anEditThatChangesNothingIsNotLogged)
{
    struct Row
    {
        const char *name;
        QString taskId;
        std::function<bool(QJsonObject &)> edit;
        std::optional<QString> viewOnlyFolder;
    };
    const std::vector<Row> rows{
        {"the edit reports no change", u"task-1"_s, [](QJsonObject &task) { task.insert(u"notes"_s, u"x"_s); return false; }, {}},
        {"the copy equals the record", u"task-1"_s, [](QJsonObject &) { return true; }, {}},
        {"the task is gone", u"task-9"_s, [](QJsonObject &) { return true; }, {}},
        {"the folder may only be viewed", u"task-1"_s,
         [](QJsonObject &task) { task.insert(u"notes"_s, u"x"_s); return true; }, u"mf-home"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.viewOnlyFolder)
            viewOnly(*row.viewOnlyFolder);
        const QJsonObject before = data();
        EXPECT_FALSE(editTaskFields(*m_store, row.taskId, {u"notes"_s}, [](const QString &t) { return t; }, row.edit));
        EXPECT_EQ(data(), before);
    }
}

// ---- Local files -----------------------------------------------------------------

TEST_F(TaskAttachmentsTest, filesAreCopiedIntoTheTasksFolderAndUndoneExactly)
{
    const QUrl pdf = sourceFile(u"form.pdf"_s, "%PDF-1.4");
    const QUrl notes = sourceFile(u"notes.txt"_s);
    QDir().mkpath(m_dir.filePath(u"picked/folder"_s));
    const QUrl folder = QUrl::fromLocalFile(m_dir.filePath(u"picked/folder"_s));
    int staleMarks = 0;
    AttachFileOps ops;
    ops.markSyncStale = [&] { ++staleMarks; };
    const QJsonObject before = records();

    ASSERT_EQ(attachFiles(*m_store, u"task-1"_s, {pdf, folder, QUrl(u"https://example.org/a.pdf"_s), notes}, false, ops),
              std::nullopt);

    EXPECT_EQ(filesIn(u"soubory/mf-home"_s), (QStringList{u"form.pdf"_s, u"notes.txt"_s}));
    EXPECT_EQ(QFileInfo(dataFolder() + u"/soubory/mf-home/form.pdf"_s).permissions() & 0x0077, QFile::Permissions());
    const QJsonArray list = attachments(u"task-1"_s);
    ASSERT_EQ(list.size(), 2);
    QJsonObject first = list.at(0).toObject();
    EXPECT_TRUE(first.value(u"id"_s).toString().startsWith(u"att-"_s));
    first.remove(u"id"_s);
    EXPECT_EQ(first, test::parseObject(R"({"name": "form.pdf", "storage": "cloud",
        "url": "vuvodozu-file:soubory/mf-home/form.pdf", "type": "com.adobe.pdf", "size": 8,
        "addedAt": "2024-03-05T14:07:00Z", "marfoldId": "mf-home"})"));
    EXPECT_EQ(list.at(1).toObject().value(u"type"_s), QJsonValue(u"public.plain-text"_s));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"File taxes: attached form.pdf, notes.txt"_s));
    EXPECT_EQ(staleMarks, 1);

    // Copying the same file again makes a second copy under a free name.
    const QJsonObject afterFirst = records();
    ASSERT_EQ(attachFiles(*m_store, u"task-1"_s, {pdf}, false, ops), std::nullopt);
    EXPECT_EQ(attachments(u"task-1"_s).at(2).toObject().value(u"url"_s),
              QJsonValue(u"vuvodozu-file:soubory/mf-home/form%202.pdf"_s));

    expectUndoRestores(afterFirst);
    expectUndoRestores(before);
}

TEST_F(TaskAttachmentsTest, aCopyThatFailsPartWayLeavesNothingAttachedOrCopied)
{
    const QList<QUrl> urls{sourceFile(u"a.pdf"_s), sourceFile(u"b.pdf"_s), sourceFile(u"c.pdf"_s)};
    AttachFileOps ops;
    ops.copy = [](const QString &source, const QString &destination) -> std::optional<QString> {
        if (source.endsWith(u"b.pdf"))
            return u"No space left on device"_s;
        QFile::copy(source, destination);
        return std::nullopt;
    };
    const QJsonObject before = data();

    EXPECT_EQ(attachFiles(*m_store, u"task-1"_s, urls, false, ops),
              u"Could not copy b.pdf into Vuvodozu: No space left on device"_s);
    EXPECT_EQ(data(), before);
    EXPECT_EQ(filesIn(u"soubory/mf-home"_s), QStringList());
}

TEST_F(TaskAttachmentsTest, copiesTheStoreDoesNotKeepAreRemoved)
{
    const QUrl pdf = sourceFile(u"form.pdf"_s);
    AttachFileOps ops;
    // The store closes while the file is being copied.
    ops.copy = [this](const QString &source, const QString &destination) -> std::optional<QString> {
        QFile::copy(source, destination);
        m_store->close();
        return std::nullopt;
    };
    EXPECT_EQ(attachFiles(*m_store, u"task-1"_s, {pdf}, false, ops), std::nullopt);
    QFile saved(m_store->file());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("attachments"));
    EXPECT_EQ(filesIn(u"soubory/mf-home"_s), QStringList());
}

TEST_F(TaskAttachmentsTest, linkedFilesStayWhereTheyAre)
{
    const QUrl pdf = sourceFile(u"form.pdf"_s);
    AttachFileOps ops;
    ops.bookmark = [](const QString &path) -> std::optional<QByteArray> { return (u"mark:"_s + path).toUtf8(); };
    struct Row
    {
        const char *name;
        QString taskId;
        bool link;
    };
    const std::vector<Row> rows{
        {"the link flag", u"task-1"_s, true},
        {"a task without a folder", u"task-2"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(attachFiles(*m_store, row.taskId, {pdf}, row.link, ops), std::nullopt);
        const QJsonArray list = attachments(row.taskId);
        ASSERT_EQ(list.size(), 1);
        const QJsonObject record = list.first().toObject();
        EXPECT_EQ(record.value(u"storage"_s), QJsonValue(u"linked"_s));
        EXPECT_EQ(record.value(u"url"_s), QJsonValue(pdf.toString()));
        EXPECT_EQ(record.value(u"bookmark"_s), QJsonValue(QString::fromLatin1((u"mark:"_s + pdf.toLocalFile()).toUtf8().toBase64())));
        EXPECT_FALSE(record.contains(u"marfoldId"_s));

        // The same file again adds nothing and is no refusal.
        const QJsonObject before = data();
        EXPECT_EQ(attachFiles(*m_store, row.taskId, {pdf}, row.link, ops), std::nullopt);
        EXPECT_EQ(data(), before);
    }
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + u"/soubory"_s));
}

TEST_F(TaskAttachmentsTest, attachingFilesIsRefusedWithoutWritingAnything)
{
    QDir().mkpath(m_dir.filePath(u"picked/folder"_s));
    struct Row
    {
        const char *name;
        QString taskId;
        QList<QUrl> urls;
        std::optional<QString> viewOnlyFolder;
        QString refusal;
    };
    const std::vector<Row> rows{
        {"a task that is gone", u"task-9"_s, {sourceFile(u"a.pdf"_s)}, {}, u"That task is gone."_s},
        {"only a folder", u"task-1"_s, {QUrl::fromLocalFile(m_dir.filePath(u"picked/folder"_s))}, {},
         u"Only files can be attached."_s},
        {"only web addresses", u"task-1"_s, {QUrl(u"https://example.org/a.pdf"_s)}, {}, u"Only files can be attached."_s},
        {"a folder the user may only view", u"task-1"_s, {sourceFile(u"a.pdf"_s)}, u"mf-home"_s,
         Store::kViewOnlyRefusal},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.viewOnlyFolder)
            viewOnly(*row.viewOnlyFolder);
        const QJsonObject before = data();
        EXPECT_EQ(attachFiles(*m_store, row.taskId, row.urls, false), row.refusal);
        EXPECT_EQ(data(), before);
    }
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + u"/soubory"_s));
}

TEST_F(TaskAttachmentsTest, copiesNeverLeaveTheDataFolder)
{
    auto store = openStore(u"odd"_s, test::parseObject(R"({
        "tasks": [{"id": "task-1", "title": "T", "category": "work", "status": "todo", "marfoldId": "../../.."}],
        "vuvodozu": [{"id": "../../..", "name": "Odd", "category": "other", "taskIds": []}]})"));
    const QString data = QFileInfo(store->file()).absolutePath();
    ASSERT_EQ(attachFiles(*store, u"task-1"_s, {sourceFile(u"a.pdf"_s)}, false), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(data + u"/soubory/_.._../a.pdf"_s));

    // A files folder that is a link to elsewhere is not written through.
    auto linked = openStore(u"linked"_s, test::parseObject(kTasks));
    const QString linkedData = QFileInfo(linked->file()).absolutePath();
    QDir().mkpath(m_dir.filePath(u"elsewhere"_s));
    ASSERT_TRUE(QFile::link(m_dir.filePath(u"elsewhere"_s), linkedData + u"/soubory"_s));
    const QJsonObject before = linked->raw();
    EXPECT_EQ(attachFiles(*linked, u"task-1"_s, {sourceFile(u"b.pdf"_s)}, false),
              u"Could not copy b.pdf into Vuvodozu: The folder for the copy is outside the data folder."_s);
    EXPECT_EQ(linked->raw(), before);
    EXPECT_EQ(QDir(m_dir.filePath(u"elsewhere/mf-home"_s)).entryList(QDir::Files), QStringList());
}

// ---- Workspace items and service files -------------------------------------------

TEST_F(TaskAttachmentsTest, aWorkspaceItemIsAttachedOnceByReference)
{
    const QJsonObject before = records();
    ASSERT_EQ(attachWorkspaceItem(*m_store, u"task-2"_s, u"mf-home"_s, u"ws-file"_s), std::nullopt);
    QJsonObject record = attachments(u"task-2"_s).first().toObject();
    record.remove(u"id"_s);
    EXPECT_EQ(record, test::parseObject(R"({"name": "Scan.pdf", "storage": "workspace", "type": "com.adobe.pdf",
        "addedAt": "2024-03-05T14:07:00Z", "marfoldId": "mf-home", "itemId": "ws-file", "serviceId": "file"})"));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Loose end: attached Scan.pdf"_s));

    EXPECT_EQ(attachWorkspaceItem(*m_store, u"task-2"_s, u"mf-home"_s, u"ws-file"_s), u"It is already attached."_s);
    ASSERT_EQ(attachWorkspaceItem(*m_store, u"task-2"_s, u"mf-home"_s, u"ws-page"_s), std::nullopt);
    record = attachments(u"task-2"_s).at(1).toObject();
    EXPECT_FALSE(record.contains(u"type"_s));
    EXPECT_FALSE(record.contains(u"serviceId"_s));

    expectUndoRestores([&] {
        QJsonObject one = records();
        QJsonArray tasks = one.value(u"tasks"_s).toArray();
        QJsonObject task = tasks.at(1).toObject();
        QJsonArray list = task.value(u"attachments"_s).toArray();
        list.removeLast();
        task.insert(u"attachments"_s, list);
        tasks.replace(1, task);
        one.insert(u"tasks"_s, tasks);
        return one;
    }());
    expectUndoRestores(before);
}

TEST_F(TaskAttachmentsTest, aServiceFileIsAttachedOnceByItsAddress)
{
    const QJsonObject before = records();
    ASSERT_EQ(attachServiceFile(*m_store, u"task-1"_s, u"Budget.xlsx"_s, u"https://drive.example/b"_s, u"gdrive"_s),
              std::nullopt);
    QJsonObject record = attachments(u"task-1"_s).first().toObject();
    record.remove(u"id"_s);
    EXPECT_EQ(record, test::parseObject(R"({"name": "Budget.xlsx", "storage": "service",
        "url": "https://drive.example/b", "type": "org.openxmlformats.spreadsheetml.sheet",
        "addedAt": "2024-03-05T14:07:00Z", "serviceId": "gdrive"})"));
    EXPECT_EQ(attachServiceFile(*m_store, u"task-1"_s, u"Copy.xlsx"_s, u"https://drive.example/b"_s, u"gdrive"_s),
              u"It is already attached."_s);
    expectUndoRestores(before);
}

TEST_F(TaskAttachmentsTest, attachingByReferenceIsRefusedWithoutWritingAnything)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> attach;
        std::optional<QString> viewOnlyFolder;
        QString refusal;
    };
    const std::vector<Row> rows{
        {"item: task gone", [](Store &s) { return attachWorkspaceItem(s, u"task-9"_s, u"mf-home"_s, u"ws-file"_s); }, {},
         u"That task is gone."_s},
        {"item: folder gone", [](Store &s) { return attachWorkspaceItem(s, u"task-1"_s, u"mf-9"_s, u"ws-file"_s); }, {},
         u"That item is no longer in the workspace."_s},
        {"item: item gone", [](Store &s) { return attachWorkspaceItem(s, u"task-1"_s, u"mf-home"_s, u"ws-9"_s); }, {},
         u"That item is no longer in the workspace."_s},
        {"service: task gone", [](Store &s) { return attachServiceFile(s, u"task-9"_s, u"a"_s, u"u"_s, u"p"_s); }, {},
         u"That task is gone."_s},
        {"item: view only", [](Store &s) { return attachWorkspaceItem(s, u"task-1"_s, u"mf-home"_s, u"ws-file"_s); },
         u"mf-home"_s, Store::kViewOnlyRefusal},
        {"service: view only", [](Store &s) { return attachServiceFile(s, u"task-1"_s, u"a"_s, u"u"_s, u"p"_s); },
         u"mf-home"_s, Store::kViewOnlyRefusal},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.viewOnlyFolder)
            viewOnly(*row.viewOnlyFolder);
        const QJsonObject before = data();
        EXPECT_EQ(row.attach(*m_store), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

} // namespace
} // namespace vuvodozu
