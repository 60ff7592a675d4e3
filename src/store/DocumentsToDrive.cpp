#include "store/DocumentsToDrive.h"

#include "model/TaskAttachment.h"
#include "model/Texts.h"
#include "platform/FileOps.h"
#include "platform/Sha256.h"
#include "platform/UserDefaults.h"
#include "store/Marfold.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/TaskAttachments.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <expected>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kIntelligence = u"intelligence"_s;
const QString kKeepKey = u"keepDocumentsInICloudDrive"_s;
const QString kReferencesKey = u"documentReferences"_s;
const QString kFileScheme = u"vuvodozu-file:"_s;
const QString kDriveScheme = u"vuvodozu-icloud:"_s;
const QString kHome = u"~home"_s;

const QString kNoFolderSet = u"No folder for documents is set. Choose one, then try again."_s;
const QString kFolderNotFullPath = u"The folder for documents must be given as a full path."_s;
const QString kFolderInsideData = u"The folder for documents cannot lie inside the data folder."_s;
const QString kBackupFailed = u"A backup could not be created: "_s;
const QString kNoOwner = u": no folder owns this document"_s;
const QString kInvalidReference = u": the iCloud Drive reference was invalid"_s;
const QString kDataClosed = u"The move stopped because the data was closed."_s;

void onMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Runs `work` on the thread pool and hands its result to `then` on the main thread.
template<typename Result>
void offMainThread(std::function<Result()> work, std::function<void(const Result &)> then)
{
    QThreadPool::globalInstance()->start([work = std::move(work), then = std::move(then)] {
        auto result = std::make_shared<Result>(work());
        onMainThread([then, result] { then(*result); });
    });
}

// True when `path` lies below `folder`; both must be canonical already.
bool isStrictlyInside(const QString &path, const QString &folder)
{
    return !path.isEmpty() && !folder.isEmpty() && path.startsWith(folder + u'/');
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A folder name usable as one component of a path; none for names that would
// not name a folder of their own.
std::optional<QString> safeFileName(const QString &title)
{
    QString name = title.trimmed();
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    }
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    return name;
}

// A workspace-relative path in the form the scan gives: plain components
// joined by "/", without empty or "." parts.
QString normalisedPath(const QString &path)
{
    QStringList parts = path.split(u'/');
    parts.removeIf([](const QString &part) { return part.isEmpty() || part == u"."; });
    return parts.join(u'/');
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The path of a file link without its percent encoding; the text as it is
// when the encoding is broken.
QString decodedLinkPath(const QString &rest)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == u'%' && (i + 2 >= rest.size() || !isHex(rest.at(i + 1)) || !isHex(rest.at(i + 2))))
            return rest;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return decoder.hasError() ? rest : text;
}

QString driveLink(const QString &path)
{
    return kDriveScheme + path;
}

// Rewrites the links of one folder's workspace inside the raw tree; true when
// anything changed.
bool relinkInTree(QJsonObject &tree, const QString &marfoldId, const QString &oldPath, const QString &newLink)
{
    QJsonObject data = tree.value(u"data"_s).toObject();
    QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    const QString wanted = normalisedPath(oldPath);
    for (qsizetype f = 0; f < folders.size(); ++f) {
        QJsonObject folder = folders.at(f).toObject();
        if (folder.value(u"id"_s) != QJsonValue(marfoldId))
            continue;
        QJsonArray workspace = folder.value(u"workspace"_s).toArray();
        bool changed = false;
        for (qsizetype i = 0; i < workspace.size(); ++i) {
            QJsonObject item = workspace.at(i).toObject();
            QJsonObject external = item.value(u"external"_s).toObject();
            const QJsonValue url = external.value(u"url"_s);
            if (!url.isString() || !url.toString().startsWith(kFileScheme))
                continue;
            if (normalisedPath(decodedLinkPath(url.toString().mid(kFileScheme.size()))) != wanted)
                continue;
            external.insert(u"url"_s, newLink);
            external.insert(u"storage"_s, u"iCloudDrive"_s);
            item.insert(u"external"_s, external);
            workspace.replace(i, item);
            changed = true;
        }
        if (!changed)
            return false;
        folder.insert(u"workspace"_s, workspace);
        folders.replace(f, folder);
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
        return true;
    }
    return false;
}

// Puts `reference` in place of every entry made from the same original file.
// Entries this build cannot read are kept as they are.
void replaceReferenceInTree(QJsonObject &tree, const QJsonObject &reference, const QString &originalPath)
{
    QJsonObject settings = tree.value(u"settings"_s).toObject();
    QJsonObject intelligence = settings.value(kIntelligence).toObject();
    QJsonArray kept;
    for (const QJsonValue &entry : intelligence.value(kReferencesKey).toArray()) {
        if (entry.toObject().value(u"originalPath"_s) != QJsonValue(originalPath))
            kept.append(entry);
    }
    kept.append(reference);
    intelligence.insert(kReferencesKey, kept);
    settings.insert(kIntelligence, intelligence);
    tree.insert(u"settings"_s, settings);
}

struct FolderName
{
    QString id;
    QString name;
};

struct ScannedFile
{
    QString relative; // to the data folder
    QString path;
};

QString ownerOf(const QString &relative, const QList<FolderName> &folders)
{
    const QStringList parts = relative.split(u'/');
    if (parts.size() <= 2)
        return kHome;
    if (parts.first() == u"soubory") {
        for (const FolderName &folder : folders) {
            if (marfoldFolderName(folder.id) == parts.at(1))
                return folder.id;
        }
    } else if (parts.first() == u"slozky") {
        const QString name = parts.at(1).normalized(QString::NormalizationForm_C);
        for (const FolderName &folder : folders) {
            if (QString::compare(folder.name.normalized(QString::NormalizationForm_C), name, Qt::CaseInsensitive) == 0)
                return folder.id;
        }
    }
    return kHome;
}

// The regular files of the two workspace areas, by relative path. Links are
// not followed: what they point at is not the data folder's to move.
QList<ScannedFile> scanWorkspaceFiles(const QString &dataFolder)
{
    QList<ScannedFile> files;
    const QString root = canonical(dataFolder);
    if (root.isEmpty())
        return files;
    for (const QString &area : {u"soubory"_s, u"slozky"_s}) {
        const QFileInfo areaInfo(root + u'/' + area);
        if (!areaInfo.isDir() || areaInfo.isSymLink())
            continue;
        QDirIterator it(areaInfo.filePath(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info = it.nextFileInfo();
            if (info.isSymLink() || !info.isFile())
                continue;
            const QString path = info.absoluteFilePath();
            if (!isStrictlyInside(path, root))
                continue;
            files.append({path.mid(root.size() + 1), path});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const ScannedFile &a, const ScannedFile &b) { return a.relative < b.relative; });
    return files;
}

std::optional<QByteArray> digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return sha256(bytes);
}

// Copies and checks the copy; a copy that does not match is removed again.
std::optional<QString> verifiedCopy(const DriveMoveHooks &hooks, const QString &source, const QString &destination,
                                    const QByteArray &digest)
{
    // Whatever is there already is someone else's and stays.
    if (const QFileInfo existing(destination); existing.exists() || existing.isSymLink())
        return u"Something is already at "_s + quoted(destination) + u'.';
    const std::optional<QString> failed = hooks.copy ? hooks.copy(source, destination) : copyToNewFile(source, destination);
    if (failed) {
        QFile::remove(destination);
        return failed;
    }
    if (digestOf(destination) != digest) {
        QFile::remove(destination);
        return u"The copy did not match the original."_s;
    }
    return std::nullopt;
}

QString freeFileName(const QDir &folder, const QString &name)
{
    const auto taken = [&folder](const QString &candidate) {
        const QFileInfo info(folder.filePath(candidate));
        return info.exists() || info.isSymLink();
    };
    if (!taken(name))
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int number = 2;; ++number) {
        const QString candidate = stem + u' ' + QString::number(number) + extension;
        if (!taken(candidate))
            return candidate;
    }
}

// Copies one file into the backup and into its folder below `root`, both
// checked. The original stays. The placed copy's path, or why it failed.
std::expected<QString, QString> placeFile(const ScannedFile &file, const QString &backup, const QString &root,
                                          const QString &folderTitle, const DriveMoveHooks &hooks)
{
    const std::optional<QByteArray> digest = digestOf(file.path);
    if (!digest)
        return std::unexpected(u"The file could not be read."_s);

    const QString backupCopy = backup + u'/' + file.relative;
    if (!QDir().mkpath(QFileInfo(backupCopy).path()))
        return std::unexpected(u"The folder for its backup copy could not be made."_s);
    if (const auto failed = verifiedCopy(hooks, file.path, backupCopy, *digest))
        return std::unexpected(*failed);

    const std::optional<QString> folderName = safeFileName(folderTitle);
    const QString rootPath = canonical(root);
    if (!folderName || rootPath.isEmpty())
        return std::unexpected(u"The folder name is not a valid file name."_s);
    const QString folderPath = rootPath + u'/' + *folderName;
    if (!QDir().mkpath(folderPath))
        return std::unexpected(u"The folder for it could not be made."_s);
    // A link in the documents folder must not carry the file elsewhere.
    if (!isStrictlyInside(canonical(folderPath), rootPath))
        return std::unexpected(u"The folder name is not a valid file name."_s);
    const QDir folder(canonical(folderPath));

    const QString temporary = folder.filePath(u".vuvodozu-move-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (const auto failed = verifiedCopy(hooks, file.path, temporary, *digest))
        return std::unexpected(*failed);
    // Rename refuses an existing name, so a file that appeared meanwhile stays.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString destination = folder.filePath(freeFileName(folder, QFileInfo(file.path).fileName()));
        if (QFile::rename(temporary, destination))
            return destination;
    }
    QFile::remove(temporary);
    return std::unexpected(u"No free file name was found."_s);
}

std::optional<QString> contentTypeFor(const QString &fileName)
{
    TaskAttachment probe;
    probe.name = fileName;
    return probe.contentType();
}

QString referenceLocationText(DocumentReference::Location location)
{
    switch (location) {
    case DocumentReference::Location::local:
        return u"local"_s;
    case DocumentReference::Location::iCloudDrive:
        return u"iCloudDrive"_s;
    }
    return u"local"_s;
}

std::optional<QDateTime> readDate(const QJsonValue &value)
{
    if (value.isString())
        return parseStoredDate(value.toString());
    return std::nullopt;
}

std::optional<QStringList> readTexts(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        texts.append(entry.toString());
    }
    return texts;
}

// One move in progress; lives as long as its steps hold it.
struct MoveRun
{
    QPointer<Store> store;
    QString dataFolder;
    QString root;
    QString backup;
    QList<FolderName> folders;
    QList<ScannedFile> files;
    qsizetype next = 0;
    ICloudDocumentsMigrationReport report;
    DriveMoveHooks hooks;
    DriveMoveDone done;
};

void moveNextFile(const std::shared_ptr<MoveRun> &run);

bool storeIsOpen(const MoveRun &run)
{
    return run.store && !run.store->isClosed();
}

void finishMove(const std::shared_ptr<MoveRun> &run)
{
    if (storeIsOpen(*run)) {
        if (run->report.failed.isEmpty())
            run->store->setSetting({kIntelligence, kKeepKey}, QJsonValue(true));
        if (run->hooks.markSyncStale)
            run->hooks.markSyncStale();
        run->store->flush();
    }
    if (run->done)
        run->done(run->report);
}

void stopBecauseClosed(const std::shared_ptr<MoveRun> &run)
{
    run->report.failed.append(kDataClosed);
    if (run->done)
        run->done(run->report);
}

void failFile(const std::shared_ptr<MoveRun> &run, const QString &line)
{
    run->report.failed.append(line);
    moveNextFile(run);
}

// Takes back a placed copy the store did not take; then goes on.
void dropPlacedCopy(const std::shared_ptr<MoveRun> &run, const QString &placed, const QString &line)
{
    offMainThread<bool>([placed] { return QFile::remove(placed); },
                        [run, line](const bool &) {
                            run->report.failed.append(line);
                            if (!storeIsOpen(*run))
                                return stopBecauseClosed(run);
                            moveNextFile(run);
                        });
}

void recordPlacedFile(const std::shared_ptr<MoveRun> &run, const ScannedFile &file, const QString &owner,
                      const QString &placed)
{
    if (!storeIsOpen(*run)) {
        QFile::remove(placed);
        return stopBecauseClosed(run);
    }
    Store &store = *run->store;
    const QString rootPath = canonical(run->root);
    const QString placedPath = canonical(placed);
    if (!isStrictlyInside(placedPath, rootPath))
        return dropPlacedCopy(run, placed, file.relative + kInvalidReference);

    const QDateTime now = store.now();
    DocumentReference reference;
    reference.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    reference.marfoldID = owner;
    reference.filename = QFileInfo(placedPath).fileName();
    reference.type = contentTypeFor(reference.filename);
    reference.location = DocumentReference::Location::iCloudDrive;
    reference.path = placedPath.mid(rootPath.size() + 1);
    reference.createdAt = now;
    reference.updatedAt = now;
    reference.source = u"user"_s;
    reference.originalPath = file.relative;

    if (const std::optional<QString> refusal = store.editRefusal(owner))
        return dropPlacedCopy(run, placed, file.relative + u": "_s + *refusal);
    // The reference and the links are one edit: either both name the new
    // place or neither does.
    const QJsonObject record = reference.toJson();
    const QString relative = file.relative;
    const QString link = driveLink(reference.path);
    const bool kept = store.tryChange([record, relative, owner, link](QJsonObject &tree) {
        replaceReferenceInTree(tree, record, relative);
        relinkInTree(tree, owner, relative, link);
    });
    if (!kept) {
        const QString why = store.problem().value_or(u"The change could not be saved."_s);
        return dropPlacedCopy(run, placed, file.relative + u": "_s + why);
    }

    const QString original = file.path;
    offMainThread<std::optional<QString>>(
        [original]() -> std::optional<QString> {
            QFile file(original);
            if (file.remove())
                return std::nullopt;
            return file.errorString();
        },
        [run, relative](const std::optional<QString> &failed) {
            ++run->report.moved;
            // The document is in both places now; nothing is lost, but the
            // original is still there to be dealt with.
            if (failed)
                run->report.failed.append(relative + u": the original could not be removed: "_s + *failed);
            if (!storeIsOpen(*run))
                return stopBecauseClosed(run);
            moveNextFile(run);
        });
}

void moveNextFile(const std::shared_ptr<MoveRun> &run)
{
    if (run->next >= run->files.size())
        return finishMove(run);
    if (!storeIsOpen(*run))
        return stopBecauseClosed(run);
    const ScannedFile file = run->files.at(run->next++);
    const QString owner = ownerOf(file.relative, run->folders);
    const auto folder = std::find_if(run->folders.cbegin(), run->folders.cend(),
                                     [&owner](const FolderName &candidate) { return candidate.id == owner; });
    if (owner == kHome || folder == run->folders.cend())
        return failFile(run, file.relative + kNoOwner);
    if (const std::optional<QString> refusal = run->store->editRefusal(owner))
        return failFile(run, file.relative + u": "_s + *refusal);

    const QString backup = run->backup;
    const QString root = run->root;
    const QString title = folder->name;
    const DriveMoveHooks hooks = run->hooks;
    offMainThread<std::expected<QString, QString>>(
        [file, backup, root, title, hooks] { return placeFile(file, backup, root, title, hooks); },
        [run, file, owner](const std::expected<QString, QString> &placed) {
            if (!placed)
                return failFile(run, file.relative + u": "_s + placed.error());
            recordPlacedFile(run, file, owner, *placed);
        });
}

// Makes the backup folder and the copy of the state document in it.
std::expected<QString, QString> makeBackup(Store &store, const QString &dataFolder)
{
    const QString backups = QDir(dataFolder).filePath(u"zalohy"_s);
    const QString folder =
        backups + u"/before-icloud-drive-documents-"_s + QString::number(store.now().toSecsSinceEpoch());
    const QString outside = kBackupFailed + u"the backup folder lies outside the data folder."_s;
    // Checked before anything is made, so a link never gets a folder made elsewhere.
    if (QFileInfo(backups).isSymLink() || (QFileInfo::exists(backups) && !isStrictlyInside(canonical(backups), canonical(dataFolder))))
        return std::unexpected(outside);
    if (!QDir().mkpath(folder))
        return std::unexpected(kBackupFailed + u"the folder "_s + quoted(folder) + u" could not be made."_s);
    if (!isStrictlyInside(canonical(folder), canonical(dataFolder)))
        return std::unexpected(outside);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (const auto copied = store.exportDataFile(folder + u"/state.json"_s); !copied)
        return std::unexpected(kBackupFailed + copied.error());
    return canonical(folder);
}

} // namespace

std::optional<DocumentReference> DocumentReference::fromJson(const QJsonObject &object)
{
    const auto text = [&object](const char *key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    const auto optionalText = [&object](const char *key, std::optional<QString> &out) {
        const QJsonValue value = object.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    };
    DocumentReference reference;
    const auto id = text("id"), marfold = text("marfoldID"), filename = text("filename"), path = text("path"),
               source = text("source"), location = text("location");
    const auto created = readDate(object.value("createdAt"_L1));
    const auto updated = readDate(object.value("updatedAt"_L1));
    const auto tasks = readTexts(object.value("relatedTasks"_L1));
    const auto events = readTexts(object.value("relatedEvents"_L1));
    if (!id || !marfold || !filename || !path || !source || !location || !created || !updated || !tasks || !events)
        return std::nullopt;
    if (*location == u"local")
        reference.location = Location::local;
    else if (*location == u"iCloudDrive")
        reference.location = Location::iCloudDrive;
    else
        return std::nullopt;
    if (!optionalText("type", reference.type) || !optionalText("originalPath", reference.originalPath))
        return std::nullopt;
    reference.id = *id;
    reference.marfoldID = *marfold;
    reference.filename = *filename;
    reference.path = *path;
    reference.createdAt = *created;
    reference.updatedAt = *updated;
    reference.source = *source;
    reference.relatedTasks = *tasks;
    reference.relatedEvents = *events;
    return reference;
}

QJsonObject DocumentReference::toJson() const
{
    QJsonObject object{
        {u"id"_s, id},
        {u"marfoldID"_s, marfoldID},
        {u"filename"_s, filename},
        {u"location"_s, referenceLocationText(location)},
        {u"path"_s, path},
        {u"createdAt"_s, storedDateTimeText(createdAt)},
        {u"updatedAt"_s, storedDateTimeText(updatedAt)},
        {u"source"_s, source},
        {u"relatedTasks"_s, QJsonArray::fromStringList(relatedTasks)},
        {u"relatedEvents"_s, QJsonArray::fromStringList(relatedEvents)},
    };
    if (type)
        object.insert(u"type"_s, *type);
    if (originalPath)
        object.insert(u"originalPath"_s, *originalPath);
    return object;
}

bool keepsDocumentsInICloudDrive(const Store &store)
{
    const std::optional<QJsonValue> value = store.setting({kIntelligence, kKeepKey});
    return value && value->isBool() && value->toBool();
}

QList<DocumentReference> documentReferences(const Store &store)
{
    const std::optional<QJsonValue> value = store.setting({kIntelligence, kReferencesKey});
    if (!value || !value->isArray())
        return {};
    QList<DocumentReference> references;
    for (const QJsonValue &entry : value->toArray()) {
        std::optional<DocumentReference> reference =
            entry.isObject() ? DocumentReference::fromJson(entry.toObject()) : std::nullopt;
        if (!reference)
            return {};
        references.append(std::move(*reference));
    }
    return references;
}

void setDocumentReferences(Store &store, const QList<DocumentReference> &references)
{
    QJsonArray list;
    for (const DocumentReference &reference : references)
        list.append(reference.toJson());
    store.setSetting({kIntelligence, kReferencesKey}, QJsonValue(list));
}

std::optional<QString> relinkWorkspaceDocument(Store &store, const QString &marfoldId, const QString &oldPath,
                                               const DocumentReference &reference)
{
    if (std::optional<QString> refusal = store.editRefusal(marfoldId))
        return refusal;
    const QString link = driveLink(reference.path);
    QJsonObject probe = store.raw();
    if (!relinkInTree(probe, marfoldId, oldPath, link))
        return std::nullopt;
    if (!store.tryChange([marfoldId, oldPath, link](QJsonObject &tree) { relinkInTree(tree, marfoldId, oldPath, link); }))
        return store.problem().value_or(u"The change could not be saved."_s);
    return std::nullopt;
}

void moveDocumentsIntoICloudDrive(Store &store, const QString &root, DriveMoveDone done, DriveMoveHooks hooks)
{
    const auto answer = [done](ICloudDocumentsMigrationReport report) {
        onMainThread([done, report] {
            if (done)
                done(report);
        });
    };
    if (keepsDocumentsInICloudDrive(store))
        return answer({});

    const QString dataFolder = QFileInfo(store.file()).absolutePath();
    const std::expected<QString, QString> backup = makeBackup(store, dataFolder);
    if (!backup)
        return answer({0, {backup.error()}, std::nullopt});

    auto run = std::make_shared<MoveRun>();
    run->store = &store;
    run->dataFolder = dataFolder;
    run->root = root;
    run->backup = *backup;
    for (const Marfold &marfold : store.vuvodozu())
        run->folders.append({marfold.id, marfold.name});
    run->report.backup = *backup;
    run->hooks = std::move(hooks);
    run->done = std::move(done);

    offMainThread<QList<ScannedFile>>([dataFolder] { return scanWorkspaceFiles(dataFolder); },
                                      [run](const QList<ScannedFile> &files) {
                                          run->files = files;
                                          moveNextFile(run);
                                      });
}

std::optional<QString> moveDocumentsIntoDriveFolder(Store &store, const UserDefaults &defaults, DriveMoveDone done,
                                                    DriveMoveHooks hooks)
{
    if (keepsDocumentsInICloudDrive(store)) {
        moveDocumentsIntoICloudDrive(store, QString(), std::move(done), std::move(hooks));
        return std::nullopt;
    }
    const QString folder = defaults.stringValue(kDriveFolderKey).value_or(QString()).trimmed();
    if (folder.isEmpty())
        return kNoFolderSet;
    if (!QFileInfo(folder).isAbsolute())
        return kFolderNotFullPath;
    const QString root = canonical(folder);
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return u"The folder for documents, "_s + quoted(folder) + u", does not exist."_s;
    const QString dataFolder = canonical(QFileInfo(store.file()).absolutePath());
    if (root == dataFolder || isStrictlyInside(root, dataFolder))
        return kFolderInsideData;
    moveDocumentsIntoICloudDrive(store, root, std::move(done), std::move(hooks));
    return std::nullopt;
}

} // namespace vuvodozu
