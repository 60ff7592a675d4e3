#include "platform/DocumentStorage.h"

#include "platform/FileOps.h"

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

// The longest start of the name that fits both limits and ends between two
// characters as people see them, so no accent or surrogate half is left over.
QString cutToLimits(const QString &name)
{
    if (name.size() <= kMaxUnits && name.toUtf8().size() <= kMaxBytes)
        return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        const qsizetype more = QStringView(name).mid(kept, next - kept).toUtf8().size();
        if (next > kMaxUnits || bytes + more > kMaxBytes)
            break;
        bytes += more;
        kept = next;
    }
    return name.left(kept);
}

} // namespace

QString safeFolderName(QStringView name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        if (isControl(c))
            continue;
        cleaned.append(c == u'/' || c == u'\\' ? QChar(u'_') : c);
    }
    // Dots and white space go together at the front, so no name such as
    // " .." can come out as "." or ".." (or as a hidden folder).
    qsizetype start = 0;
    while (start < cleaned.size() && (cleaned.at(start) == u'.' || cleaned.at(start).isSpace()))
        ++start;
    return cutToLimits(cleaned.mid(start).trimmed());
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
    case Kind::fileSystem:
        return message;
    }
    return message;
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

} // namespace DocumentStorage
} // namespace vuvodozu
