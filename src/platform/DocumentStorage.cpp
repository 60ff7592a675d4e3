#include "platform/DocumentStorage.h"

#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

constexpr qsizetype kMaxUnits = 120;
// Most Linux file systems take at most 255 bytes per name.
constexpr qsizetype kMaxBytes = 255;

bool isControl(QChar c)
{
    return c.unicode() < 32 || c.unicode() == 127;
}

// The longest start of the name within both limits (UTF-16 units, UTF-8
// bytes) that ends between two characters as people see them, so no accent
// or surrogate half is left over.
QString cutToLimits(const QString &name, qsizetype maxUnits, qsizetype maxBytes)
{
    if (name.size() <= maxUnits && name.toUtf8().size() <= maxBytes)
        return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        const qsizetype more = QStringView(name).mid(kept, next - kept).toUtf8().size();
        if (next > maxUnits || bytes + more > maxBytes)
            break;
        bytes += more;
        kept = next;
    }
    return name.left(kept);
}

} // namespace

QString safeFolderName(QStringView name)
{
    QString cleaned = DocumentStorage::printable(name);
    cleaned.replace(u'/', u'_').replace(u'\\', u'_');
    // Dots and white space go together at the front, so no name such as
    // " .." can come out as "." or ".." (or as a hidden folder).
    qsizetype start = 0;
    while (start < cleaned.size() && (cleaned.at(start) == u'.' || cleaned.at(start).isSpace()))
        ++start;
    return cutToLimits(cleaned.mid(start).trimmed(), kMaxUnits, kMaxBytes);
}

QString folderNameKey(QStringView name)
{
    return name.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
}

namespace DocumentStorage {

QString Failure::description() const
{
    switch (kind) {
    case Kind::collision:
        return u"A folder called “"_s + name + u"” already exists next to it. Rename or move that one first."_s;
    case Kind::badName:
        return u"That name cannot be a folder name."_s;
    case Kind::fileSystem:
        return message;
    }
    return message;
}

QString printable(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!isControl(c))
            kept.append(c);
    }
    return kept;
}

QString folderName(QStringView label)
{
    QString name = printable(label);
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == u'.')
        ++start;
    name = name.mid(start).trimmed();
    if (name.size() > kMaxUnits) {
        const bool cutsPair = name.at(kMaxUnits - 1).isHighSurrogate();
        name.truncate(kMaxUnits);
        if (cutsPair)
            name[kMaxUnits - 1] = QChar::ReplacementCharacter;
    }
    // 120 wide characters can pass the file system's byte limit, and the
    // rename would then fail with a confusing error.
    name = cutToLimits(name, name.size(), kMaxBytes);
    // A space before the dots keeps them; "." and ".." would name the
    // folder itself or its parent.
    if (name == u"." || name == u"..")
        return {};
    return name;
}

bool sameFolderName(QStringView first, QStringView second)
{
    return folderNameKey(folderName(first)) == folderNameKey(folderName(second));
}

std::expected<std::optional<QString>, Failure> renameFolder(const QString &parent, const QString &current,
                                                            const QString &newName, const QString &root,
                                                            FileOps *files)
{
    FileOps &ops = files ? *files : posixFileOps();
    const QString target = folderName(newName);
    if (target.isEmpty())
        return std::unexpected(Failure{Failure::Kind::badName, {}, {}});
    const auto folder = DocumentFiles::existingFolder(parent, current, root);
    if (!folder)
        return std::nullopt;
    const QFileInfo info(*folder);
    const QString container = info.absolutePath();
    const QString own = info.fileName();
    const QString targetPath = container + u'/' + target;
    if (own == target)
        return *folder;

    const QString key = folderNameKey(target);
    const auto names = ops.listFolder(container);
    for (const QString &name : names.value_or(QStringList{})) {
        if (name != own && folderNameKey(folderName(name)) == key)
            return std::unexpected(Failure{Failure::Kind::collision, target, {}});
    }

    if (!sameFolderName(own, target)) {
        if (const auto moved = ops.renameNoReplace(*folder, targetPath); !moved)
            return std::unexpected(Failure{Failure::Kind::fileSystem, {}, moved.error().message});
        return targetPath;
    }
    // Only case or composition differ: file systems that ignore them would
    // see the target as taken, so the folder goes through a spare name.
    const QString spare = container + u"/.rename-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (const auto moved = ops.renameNoReplace(*folder, spare); !moved)
        return std::unexpected(Failure{Failure::Kind::fileSystem, {}, moved.error().message});
    if (const auto moved = ops.renameNoReplace(spare, targetPath); !moved) {
        (void)ops.renameNoReplace(spare, *folder);
        return std::unexpected(Failure{Failure::Kind::fileSystem, {}, moved.error().message});
    }
    return targetPath;
}

std::expected<std::optional<QString>, Failure> renameMarfoldFolder(const QString &rootName, const QString &oldName,
                                                                   const QString &newName, const QString &rootParent,
                                                                   FileOps *files)
{
    FileOps &ops = files ? *files : posixFileOps();
    const QString newSafe = safeFolderName(newName);
    const QString oldSafe = safeFolderName(oldName);
    // The root must be one plain folder inside its parent, so no stored name
    // can point a rename anywhere else.
    if (newSafe.isEmpty() || oldSafe.isEmpty() || rootName.isEmpty() || safeFolderName(rootName) != rootName)
        return std::nullopt;
    const QString root = rootParent + u'/' + rootName;
    const QString oldPath = root + u'/' + oldSafe;
    if (!QFileInfo(oldPath).isDir())
        return std::nullopt;
    if (oldSafe == newSafe)
        return oldPath;

    const auto names = ops.listFolder(root);
    if (!names)
        return std::unexpected(Failure{Failure::Kind::fileSystem, {}, names.error().message});
    const QString key = folderNameKey(newSafe);
    for (const QString &name : *names) {
        if (name != oldSafe && folderNameKey(name) == key)
            return std::unexpected(Failure{Failure::Kind::collision, newSafe, {}});
    }

    const QString newPath = root + u'/' + newSafe;
    if (folderNameKey(oldSafe) != key) {
        if (const auto moved = ops.renameNoReplace(oldPath, newPath); !moved)
            return std::unexpected(Failure{Failure::Kind::fileSystem, {}, moved.error().message});
        return newPath;
    }
    // Only case or composition differ: file systems that ignore them would
    // see the target as taken, so the folder goes through a spare name.
    const QString spare = root + u"/.rename-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (const auto moved = ops.renameNoReplace(oldPath, spare); !moved)
        return std::unexpected(Failure{Failure::Kind::fileSystem, {}, moved.error().message});
    if (const auto moved = ops.renameNoReplace(spare, newPath); !moved) {
        (void)ops.renameNoReplace(spare, oldPath);
        return std::unexpected(Failure{Failure::Kind::fileSystem, {}, moved.error().message});
    }
    return newPath;
}

std::optional<QString> documentFolder(const QString &folderName, const QString &label, const QString &root)
{
    if (const auto existing = DocumentFiles::existingFolder(folderName, label, root))
        return existing;
    const QString parent = DocumentStorage::folderName(folderName);
    const QString own = DocumentStorage::folderName(label);
    if (parent.isEmpty() || own.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(root) + u'/' + parent + u'/' + own;
}

namespace {

bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The first free name for a copy of `name` inside `folder`.
QString freeTarget(const QString &folder, const QString &name)
{
    QString target = folder + u'/' + name;
    if (!isTaken(target))
        return target;
    const QFileInfo info(name);
    // A name that is all extension (".bashrc") has no extension to keep.
    const bool hasExtension = !info.completeBaseName().isEmpty() && !info.suffix().isEmpty();
    const QString base = hasExtension ? name.left(name.size() - info.suffix().size() - 1) : name;
    for (int n = 2;; ++n) {
        target = folder + u'/' + base + u' ' + QString::number(n);
        if (hasExtension)
            target += u'.' + info.suffix();
        if (!isTaken(target))
            return target;
    }
}

} // namespace

std::expected<QStringList, Failure> addFiles(const QStringList &sources, const QString &label,
                                             const QString &folderName, const QString &root)
{
    const auto folder = documentFolder(folderName, label, root);
    if (!folder)
        return std::unexpected(Failure{Failure::Kind::badName, {}, {}});
    if (!QDir().mkpath(*folder))
        return std::unexpected(
            Failure{Failure::Kind::fileSystem, {}, u"The folder “"_s + QDir::toNativeSeparators(*folder) + u"” could not be made."_s});
    QStringList copies;
    for (const QString &source : sources) {
        const QString target = freeTarget(*folder, QFileInfo(source).fileName());
        QFile file(source);
        if (!file.copy(target))
            return std::unexpected(Failure{Failure::Kind::fileSystem, {}, file.errorString()});
        copies.append(target);
    }
    return copies;
}

std::expected<std::optional<QString>, Failure> trashFile(const QString &file)
{
    QFile moved(file);
    if (!moved.moveToTrash())
        return std::unexpected(Failure{Failure::Kind::fileSystem, {}, moved.errorString()});
    // After the move the file object names the file inside the trash.
    if (moved.fileName() == file)
        return std::nullopt;
    return moved.fileName();
}

} // namespace DocumentStorage

namespace DocumentFiles {

namespace {

// The entry of the folder that is the named folder: the exact name, else the
// first visible entry whose composed name is the same.
std::optional<QString> childFolder(const QString &folder, const QString &name)
{
    const QString exact = folder + u'/' + name;
    if (QFileInfo(exact).isDir())
        return exact;
    const QString composed = name.normalized(QString::NormalizationForm_C);
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.normalized(QString::NormalizationForm_C) == composed)
            return folder + u'/' + entry;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> existingFolder(const QString &parent, const QString &name, const QString &root)
{
    const QString parentName = DocumentStorage::folderName(parent);
    const QString ownName = DocumentStorage::folderName(name);
    if (parentName.isEmpty() || ownName.isEmpty())
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(root);
    const auto parentFolder = childFolder(cleanRoot, parentName);
    if (!parentFolder)
        return std::nullopt;
    const auto folder = childFolder(*parentFolder, ownName);
    if (!folder)
        return std::nullopt;
    // A link may lead anywhere; only folders really inside the root count.
    const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
    const QString realFolder = QFileInfo(*folder).canonicalFilePath();
    if (realRoot.isEmpty() || !realFolder.startsWith(realRoot + u'/'))
        return std::nullopt;
    return folder;
}

} // namespace DocumentFiles
} // namespace vuvodozu
