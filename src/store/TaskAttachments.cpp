#include "store/TaskAttachments.h"

#include "platform/FileOps.h"
#include "store/Marfold.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/WorkTask.h"
#include "store/WorkspaceItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <expected>
#include <memory>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

const QString kTaskGone = u"That task is gone."_s;
const QString kOnlyFiles = u"Only files can be attached."_s;
const QString kItemGone = u"That item is no longer in the workspace."_s;
const QString kAlreadyAttached = u"It is already attached."_s;

// The type of a file name's extension, when it is a known kind of data.
std::optional<QString> typeForName(const QString &name)
{
    TaskAttachment probe;
    probe.name = name;
    return probe.contentType();
}

using RecordReferences::textOf;

bool alreadyHeld(const QJsonArray &present, const QJsonObject &candidate)
{
    const std::optional<QString> itemId = textOf(candidate, "itemId"_L1);
    const std::optional<QString> marfoldId = textOf(candidate, "marfoldId"_L1);
    const std::optional<QString> url = textOf(candidate, "url"_L1);
    // Only a workspace item is matched by item: two copied files of one
    // folder share their (absent) item and folder but are different files.
    for (const QJsonValue &value : present) {
        const QJsonObject held = value.toObject();
        if (itemId && textOf(held, "itemId"_L1) == itemId && textOf(held, "marfoldId"_L1) == marfoldId)
            return true;
    }
    if (!url)
        return false;
    for (const QJsonValue &value : present) {
        if (textOf(value.toObject(), "url"_L1) == url)
            return true;
    }
    return false;
}

// A file name that stays inside the folder it is put in.
QString safeName(const QString &name, const QString &fallback)
{
    QString safe = name;
    safe.replace(u'/', u'_').replace(u'\\', u'_').replace(QChar(0), u'_');
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    return safe.isEmpty() ? fallback : safe;
}

// "name.ext", then "name 2.ext", "name 3.ext" and so on.
QString candidateName(const QString &name, int number)
{
    if (number == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + u' ' + QString::number(number);
    return name.left(dot) + u' ' + QString::number(number) + name.mid(dot);
}

bool isInside(const QString &path, const QString &folder)
{
    return path.startsWith(folder + u'/');
}

// Copies one file under a free name into `folder` (relative to the data
// folder) and answers the copy's relative path, or why it failed.
std::expected<QString, QString> copyIntoFolder(const QString &source, const QString &folder, const QString &dataFolder,
                                               const AttachFileOps &ops)
{
    const QDir data(dataFolder);
    if (!data.mkpath(folder))
        return std::unexpected(u"The folder for the copy could not be made."_s);
    const QString root = QFileInfo(dataFolder).canonicalFilePath();
    const QString target = QFileInfo(data.filePath(folder)).canonicalFilePath();
    // A link inside the data folder must not carry the copy elsewhere.
    if (root.isEmpty() || !isInside(target, root))
        return std::unexpected(u"The folder for the copy is outside the data folder."_s);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString name = safeName(QFileInfo(source).fileName(), u"File"_s);
    QString lastReason;
    for (int number = 1; number <= 1000; ++number) {
        const QString fileName = candidateName(name, number);
        const QString destination = target + u'/' + fileName;
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
            continue;
        const std::optional<QString> failed = ops.copy ? ops.copy(source, destination) : copyToNewFile(source, destination);
        if (!failed)
            return folder + u'/' + fileName;
        lastReason = *failed;
        // Someone took the name in the meantime: try the next one.
        if (!QFileInfo::exists(destination))
            return std::unexpected(lastReason);
    }
    return std::unexpected(lastReason.isEmpty() ? u"No free file name was found."_s : lastReason);
}

void removeCopies(const QString &dataFolder, const QStringList &copies)
{
    for (const QString &copy : copies)
        QFile::remove(QDir(dataFolder).filePath(copy));
}

} // namespace

QJsonObject attachmentRecord(const TaskAttachment &attachment)
{
    QJsonObject record = attachment.toJson();
    record.insert(u"storage"_s, attachment.storageKind());
    return record;
}

bool taskRecordHasRequiredFile(const QJsonObject &task)
{
    if (task.isEmpty() || task.value(u"requiresAttachment"_s) != QJsonValue(true))
        return true;
    std::optional<QStringList> accepted;
    const QJsonValue acceptedValue = task.value(u"acceptedTypes"_s);
    if (acceptedValue.isArray()) {
        QStringList texts;
        bool allTexts = true;
        for (const QJsonValue &type : acceptedValue.toArray()) {
            allTexts = allTexts && type.isString();
            texts.append(type.toString());
        }
        if (allTexts)
            accepted = texts;
    }
    for (const QJsonValue &value : task.value(u"attachments"_s).toArray()) {
        if (!value.isObject() || !value.toObject().value(u"id"_s).isString())
            continue;
        if (TaskAttachment::fromJson(value).satisfies(accepted))
            return true;
    }
    return false;
}

std::optional<QString> marfoldOfTask(const Store &store, const QString &taskId)
{
    if (const std::optional<WorkTask> task = store.task(taskId); task && task->marfoldId && !task->marfoldId->isEmpty())
        return task->marfoldId;
    for (const Marfold &marfold : store.vuvodozu()) {
        if (marfold.taskIds.contains(taskId))
            return marfold.id;
    }
    return std::nullopt;
}

QString marfoldFolderName(const QString &marfoldId)
{
    return safeName(marfoldId, u"_"_s);
}

QString fileLinkText(const QString &relativePath)
{
    return u"vuvodozu-file:"_s + QString::fromLatin1(QUrl::toPercentEncoding(relativePath, "/!$&'()*+,;=:@"));
}

bool editTaskFields(Store &store, const QString &taskId, const QStringList &fields,
                    const std::function<QString(const QString &title)> &summary,
                    const std::function<bool(QJsonObject &task)> &edit)
{
    if (store.editRefusal(marfoldOfTask(store, taskId)))
        return false;
    auto changed = std::make_shared<bool>(false);
    const bool kept = store.tryChange([&store, taskId, fields, summary, edit, changed](QJsonObject &tree) {
        *changed = false;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            const QJsonObject record = tasks.at(i).toObject();
            if (record.value(u"id"_s) != QJsonValue(taskId))
                continue;
            QJsonObject copy = record;
            if (!edit(copy) || copy == record)
                return;
            const QJsonObject before = Store::fieldSnapshot(record, fields);
            tasks.replace(i, copy);
            data.insert(u"tasks"_s, tasks);
            const QJsonValue title = record.value(u"title"_s);
            const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId},
                                   {u"before"_s, before}};
            store.makeAuditEntry(summary(title.isString() ? title.toString() : u"Task"_s), std::nullopt, u"task"_s,
                                 taskId, undo, Store::kUndoSizeLimit, true, data);
            tree.insert(u"data"_s, data);
            *changed = true;
            return;
        }
    });
    return kept && *changed;
}

bool addAttachments(Store &store, const QString &taskId, const QList<TaskAttachment> &attachments)
{
    if (attachments.isEmpty() || !store.task(taskId))
        return false;
    QJsonArray records;
    QStringList names;
    for (const TaskAttachment &attachment : attachments) {
        records.append(attachmentRecord(attachment));
        names.append(attachment.name);
    }
    const QString attached = u": attached "_s + names.join(u", "_s);
    return editTaskFields(
        store, taskId, {u"attachments"_s}, [attached](const QString &title) { return title + attached; },
        [records](QJsonObject &task) {
            QJsonArray present = task.value(u"attachments"_s).toArray();
            const qsizetype had = present.size();
            for (const QJsonValue &record : records) {
                if (!alreadyHeld(present, record.toObject()))
                    present.append(record);
            }
            if (present.size() == had)
                return false;
            task.insert(u"attachments"_s, present);
            return true;
        });
}

std::optional<QString> attachFiles(Store &store, const QString &taskId, const QList<QUrl> &urls, bool link,
                                   const AttachFileOps &ops)
{
    if (!store.task(taskId))
        return kTaskGone;
    const std::optional<QString> marfoldId = marfoldOfTask(store, taskId);
    if (const std::optional<QString> refusal = store.editRefusal(marfoldId))
        return refusal;
    const bool copy = !link && marfoldId;
    const QString dataFolder = QFileInfo(store.file()).absolutePath();
    const QString addedAt = storedDateTimeText(store.now());
    const QString folder = copy ? u"soubory/"_s + marfoldFolderName(*marfoldId) : QString();

    QList<TaskAttachment> attachments;
    QStringList copies;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isDir())
            continue;
        const QString name = url.fileName();
        TaskAttachment attachment;
        attachment.id = store.newID(u"att");
        attachment.type = typeForName(name);
        if (info.exists())
            attachment.size = info.size();
        attachment.addedAt = addedAt;
        if (!copy) {
            attachment.name = name;
            attachment.storage = u"linked"_s;
            attachment.url = url.toString(QUrl::FullyEncoded);
            if (ops.bookmark) {
                if (const std::optional<QByteArray> data = ops.bookmark(path))
                    attachment.bookmark = QString::fromLatin1(data->toBase64());
            }
            attachments.append(attachment);
            continue;
        }
        const std::expected<QString, QString> copied = copyIntoFolder(path, folder, dataFolder, ops);
        if (!copied) {
            removeCopies(dataFolder, copies);
            return u"Could not copy "_s + name + u" into Vuvodozu: "_s + copied.error();
        }
        copies.append(*copied);
        attachment.name = name;
        attachment.storage = u"cloud"_s;
        attachment.url = fileLinkText(*copied);
        attachment.marfoldId = marfoldId;
        attachments.append(attachment);
    }
    if (attachments.isEmpty())
        return kOnlyFiles;

    // Copies the task did not take would be left behind unseen.
    if (!addAttachments(store, taskId, attachments)) {
        removeCopies(dataFolder, copies);
        return std::nullopt;
    }
    if (!copies.isEmpty() && ops.markSyncStale)
        ops.markSyncStale();
    return std::nullopt;
}

std::optional<QString> attachWorkspaceItem(Store &store, const QString &taskId, const QString &marfoldId,
                                           const QString &itemId)
{
    if (!store.task(taskId))
        return kTaskGone;
    const std::optional<WorkspaceItem> item = store.workspaceItem(marfoldId, itemId);
    if (!item)
        return kItemGone;
    if (const std::optional<QString> refusal = store.editRefusal(marfoldOfTask(store, taskId)))
        return refusal;
    TaskAttachment attachment;
    attachment.id = store.newID(u"att");
    attachment.name = item->title;
    attachment.storage = u"workspace"_s;
    attachment.marfoldId = marfoldId;
    attachment.itemId = itemId;
    if (item->external) {
        attachment.serviceId = item->external->serviceId;
        attachment.type = typeForName(item->title);
    }
    attachment.addedAt = storedDateTimeText(store.now());
    if (!addAttachments(store, taskId, {attachment}))
        return kAlreadyAttached;
    return std::nullopt;
}

std::optional<QString> attachServiceFile(Store &store, const QString &taskId, const QString &name, const QString &url,
                                         const QString &provider)
{
    if (!store.task(taskId))
        return kTaskGone;
    if (const std::optional<QString> refusal = store.editRefusal(marfoldOfTask(store, taskId)))
        return refusal;
    TaskAttachment attachment;
    attachment.id = store.newID(u"att");
    attachment.name = name;
    attachment.storage = u"service"_s;
    attachment.url = url;
    attachment.serviceId = provider;
    attachment.type = typeForName(name);
    attachment.addedAt = storedDateTimeText(store.now());
    if (!addAttachments(store, taskId, {attachment}))
        return kAlreadyAttached;
    return std::nullopt;
}

} // namespace vuvodozu
