#include "app/EarlierProduct.h"

#include "platform/BundleInfo.h"
#include "platform/FileOps.h"
#include "platform/PrivateTemp.h"
#include "platform/Sha256.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vuvodozu {

namespace {

const QString kStateFileName = QStringLiteral("state.json");
const QString kEarlierFolderName = QStringLiteral("Vantrel");
const QString kOwnFolderName = QStringLiteral("Vuvodozu");
const QString kBackupsFolderName = QStringLiteral("zalohy");

bool isInfoKey(const QString &key)
{
    return key.startsWith(QLatin1String("info/"));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

std::optional<struct stat> linkStatus(const QString &path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

QString errnoSentence(const QString &what, const QString &path, int code)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code)));
}

// Copies the tree at `from` to `to`, which must not exist. Files get mode
// 0600 and folders 0700, as all our data does; modification times are kept.
// Appends the relative path of every copied file to `copied`.
std::optional<QString> copyTree(FileOps &files, const QString &from, const QString &to, const QString &relative,
                                QStringList &copied)
{
    const std::optional<struct stat> info = linkStatus(from);
    if (!info)
        return errnoSentence(QStringLiteral("Could not read"), from, errno);

    if (S_ISLNK(info->st_mode)) {
        QByteArray target(qsizetype(info->st_size) + 1, '\0');
        const ssize_t length = ::readlink(native(from).constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errnoSentence(QStringLiteral("Could not read the link"), from, errno);
        target.truncate(length);
        if (::symlink(target.constData(), native(to).constData()) != 0)
            return errnoSentence(QStringLiteral("Could not create the link"), to, errno);
        return std::nullopt;
    }

    if (S_ISDIR(info->st_mode)) {
        if (const FileResult made = files.makeFolder(to); !made)
            return made.error().message;
        const auto names = files.listFolder(from);
        if (!names)
            return names.error().message;
        for (const QString &name : *names) {
            const QString inner = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            if (auto failure = copyTree(files, from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, inner,
                                        copied))
                return failure;
        }
        return std::nullopt;
    }

    // Sockets, pipes and devices hold no data of ours.
    if (!S_ISREG(info->st_mode))
        return std::nullopt;

    const auto bytes = files.readFile(from);
    if (!bytes)
        return bytes.error().message;
    const auto file = files.createExclusive(to);
    if (!file)
        return file.error().message;
    FileResult written = files.write(*file, *bytes);
    if (written)
        written = files.syncData(*file);
    const FileResult closed = files.close(*file);
    if (!written)
        return written.error().message;
    if (!closed)
        return closed.error().message;
    const struct timespec times[2] = {info->st_atim, info->st_mtim};
    ::utimensat(AT_FDCWD, native(to).constData(), times, AT_SYMLINK_NOFOLLOW);
    copied.append(relative);
    return std::nullopt;
}

// Every copied file must read back exactly as its original does.
std::optional<QString> verifyCopies(FileOps &files, const QString &from, const QString &to, const QStringList &copied)
{
    for (const QString &relative : copied) {
        const auto original = files.readFile(from + QLatin1Char('/') + relative);
        if (!original)
            return original.error().message;
        const auto copy = files.readFile(to + QLatin1Char('/') + relative);
        if (!copy)
            return copy.error().message;
        if (sha256(*original) != sha256(*copy))
            return QStringLiteral("verify: %1 differs after copy").arg(relative);
    }
    return std::nullopt;
}

// Puts the staged entries into `to`: the whole staging folder when `to`
// does not exist, else entry by entry, never replacing anything. On failure
// whatever was put in is taken out again.
std::optional<QString> install(FileOps &files, const QString &staging, const QString &to, const QStringList &names)
{
    if (!linkStatus(to)) {
        if (const FileResult renamed = files.renameNoReplace(staging, to); !renamed)
            return renamed.error().message;
        return std::nullopt;
    }
    QStringList placed;
    for (const QString &name : names) {
        const FileResult renamed =
            files.renameNoReplace(staging + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
        if (!renamed) {
            for (const QString &done : std::as_const(placed))
                removeWithoutFollowingLinks(to + QLatin1Char('/') + done);
            return renamed.error().message;
        }
        placed.append(name);
    }
    return std::nullopt;
}

// Copies, verifies and installs; the earlier folder is only read. Gives the
// failure, or none when the copy is in place.
std::optional<QString> copyEarlierFolder(FileOps &files, const QString &base, const QString &from,
                                         const QString &to, const QStringList &earlierNames, const QDateTime &now)
{
    const auto original = files.readFile(from + QLatin1Char('/') + kStateFileName);
    if (!original)
        return original.error().message;

    QStringList stagedNames = earlierNames;
    if (!stagedNames.contains(kBackupsFolderName))
        stagedNames.append(kBackupsFolderName);

    if (const std::optional<struct stat> target = linkStatus(to)) {
        if (!S_ISDIR(target->st_mode))
            return QStringLiteral("%1 is not a folder").arg(to);
        for (const QString &name : std::as_const(stagedNames)) {
            if (linkStatus(to + QLatin1Char('/') + name))
                return QStringLiteral("%1/%2 already exists").arg(to, name);
        }
    }

    const QString staging =
        base + QStringLiteral("/.Vuvodozu-moving-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto failed = [&](const QString &failure) -> std::optional<QString> {
        removeWithoutFollowingLinks(staging);
        return failure;
    };

    QStringList copied;
    if (auto failure = copyTree(files, from, staging, QString(), copied))
        return failed(*failure);

    // The earlier state file, as it was before the move, stays as a backup.
    const QString backups = staging + QLatin1Char('/') + kBackupsFolderName;
    if (const FileResult made = files.makeFolder(backups); !made)
        return failed(made.error().message);
    if (const FileResult saved =
            writeFileAtomically(files, backups + QLatin1Char('/') + earlierStateBackupName(now), *original);
        !saved)
        return failed(saved.error().message);

    // The state file is checked first, against what was read before copying.
    const auto copiedState = files.readFile(staging + QLatin1Char('/') + kStateFileName);
    if (!copiedState)
        return failed(copiedState.error().message);
    if (sha256(*copiedState) != sha256(*original))
        return failed(QStringLiteral("verify: state.json differs after copy"));
    if (auto failure = verifyCopies(files, from, staging, copied))
        return failed(*failure);

    if (auto failure = install(files, staging, to, stagedNames))
        return failed(*failure);
    // Only the now empty staging folder remains when entries were put in one by one.
    removeWithoutFollowingLinks(staging);
    (void)files.syncFolder(base);
    return std::nullopt;
}

} // namespace

void logPlainLine(const QString &line)
{
    qInfo().noquote() << line;
}

QVariantMap readPreferenceFile(const QString &filePath)
{
    if (!QFileInfo(filePath).isFile())
        return {};
    QSettings file(filePath, QSettings::IniFormat);
    QVariantMap values;
    const QStringList keys = file.allKeys();
    for (const QString &key : keys)
        values.insert(key, file.value(key));
    return values;
}

QString earlierPreferenceFile(const QString &domain)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Vuvodozu/")
           + domain + QStringLiteral(".ini");
}

int adoptEarlierPreferences(UserDefaults &own, const QVariantMap &fromSwiftUI, const QVariantMap &fromVantrel,
                            const QDateTime &now, const LogLine &log)
{
    if (own.contains(kDefaultsMigratedKey))
        return 0;
    int copied = 0;
    const auto copy = [&](const QString &key, const QVariant &value) {
        if (key == kDefaultsMigratedKey || isInfoKey(key) || own.contains(key))
            return;
        own.setValue(key, value);
        ++copied;
    };
    for (auto it = fromSwiftUI.cbegin(); it != fromSwiftUI.cend(); ++it)
        copy(it.key(), it.value());
    for (auto it = fromVantrel.cbegin(); it != fromVantrel.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("vantrel.")))
            copy(it.key(), it.value());
    }
    own.setValue(kDefaultsMigratedKey, now);
    own.sync();
    if (copied > 0 && log)
        log(QStringLiteral("Vuvodozu: %1 předvoleb převzato ze starého bundle ID").arg(copied));
    return copied;
}

void adoptEarlierPreferences(const BundleInfo &bundle)
{
    if (!bundle.runsAsProgram())
        return;
    adoptEarlierPreferences(UserDefaults::standard(), readPreferenceFile(earlierPreferenceFile(kEarlierSwiftUIDomain)),
                            readPreferenceFile(earlierPreferenceFile(kEarlierVantrelDomain)),
                            QDateTime::currentDateTimeUtc());
}

QString earlierStateBackupName(const QDateTime &now)
{
    return QStringLiteral("pred-presunem-do-Vuvodozu-") + now.toUTC().toString(u"yyyy-MM-dd-HHmmss")
           + QStringLiteral(".json");
}

DataFolderMove moveEarlierDataFolder(const QString &base, const QDateTime &now, FileOps &files, const LogLine &log)
{
    const QString from = base + QLatin1Char('/') + kEarlierFolderName;
    const QString to = base + QLatin1Char('/') + kOwnFolderName;

    struct stat earlierState;
    if (::stat(native(from + QLatin1Char('/') + kStateFileName).constData(), &earlierState) != 0
        || !S_ISREG(earlierState.st_mode))
        return {};
    if (linkStatus(to + QLatin1Char('/') + kStateFileName))
        return {};

    DataFolderMove outcome;
    const auto names = files.listFolder(from);
    std::optional<QString> failure = names ? copyEarlierFolder(files, base, from, to, *names, now)
                                           : std::optional<QString>(names.error().message);
    if (failure) {
        outcome.kind = DataFolderMove::Kind::failed;
        outcome.failure = *failure;
        if (log)
            log(QStringLiteral("Vuvodozu: přestěhování dat se nepovedlo, zůstávají v Vantrel/ — %1").arg(*failure));
        return outcome;
    }

    // Every file is verified in its new place; the earlier folder can go.
    removeWithoutFollowingLinks(from);
    outcome.kind = DataFolderMove::Kind::moved;
    outcome.entries = int(names->size());
    if (log)
        log(QStringLiteral("Vuvodozu: data přestěhována z Vantrel/ do Vuvodozu/ (%1 položek)").arg(outcome.entries));
    return outcome;
}

void moveEarlierDataFolder(const BundleInfo &bundle)
{
    if (!bundle.runsAsProgram())
        return;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    moveEarlierDataFolder(base, QDateTime::currentDateTimeUtc(), posixFileOps());
}

} // namespace vuvodozu
