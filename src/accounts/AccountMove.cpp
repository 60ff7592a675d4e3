#include "accounts/AccountMove.h"

#include "accounts/AccountRegistry.h"
#include "platform/BundleInfo.h"
#include "platform/FileOps.h"
#include "platform/PrivateTemp.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vuvodozu {
namespace {

namespace fs = std::filesystem;

const QString kStateFile = QStringLiteral("state.json");
const QString kBackups = QStringLiteral("zalohy");
const QString kTarProgram = QStringLiteral("/usr/bin/tar");
constexpr char kUnreadable = '?';

fs::path fsPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString qtPath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString join(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

QByteArray fingerprint(const fs::path &path, const fs::file_status &status)
{
    std::error_code error;
    if (fs::is_symlink(status)) {
        const auto target = fs::read_symlink(path, error);
        if (error)
            return QByteArray(1, kUnreadable);
        return "l" + QByteArray::fromStdString(target.string());
    }
    if (fs::is_directory(status))
        return "d";
    if (!fs::is_regular_file(status))
        return "o";
    QFile file(qtPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray(1, kUnreadable);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QByteArray(1, kUnreadable);
    return "f" + QByteArray::number(bytes.size()) + ':' + sha256(bytes).toHex();
}

bool anyUnreadable(const W6AcctMigration::Manifest &manifest)
{
    return std::ranges::any_of(manifest, [](const QByteArray &value) { return value.startsWith(kUnreadable); });
}

// Removes the root's items whose copy in the account folder is equal, in the
// order given; the names of those that were equal.
QStringList removeMovedFromRoot(const QString &root, const QString &accountFolder, const QStringList &names)
{
    QStringList removed;
    for (const QString &name : names) {
        if (!W6AcctMigration::sameContent(join(root, name), join(accountFolder, name)))
            continue;
        (void)removeWithoutFollowingLinks(join(root, name));
        removed.append(name);
    }
    return removed;
}

// Staging folders of this account left by a run that stopped half-way.
void removeLeftStaging(const QString &root, const QString &accountID)
{
    const QString accounts = join(root, QLatin1String(W6AcctRegistry::kFolder));
    const auto names = posixFileOps().listFolder(accounts);
    if (!names)
        return;
    const QString prefix = u'.' + accountID + QStringLiteral("-move-");
    for (const QString &name : *names) {
        if (name.startsWith(prefix))
            (void)removeWithoutFollowingLinks(join(accounts, name));
    }
}

std::optional<QByteArray> readBytes(const QString &path)
{
    const auto bytes = posixFileOps().readFile(path);
    if (!bytes)
        return std::nullopt;
    return *bytes;
}

W6AcctMigration::Outcome failAndDrop(const QString &staging, const QString &message)
{
    (void)removeWithoutFollowingLinks(staging);
    return W6AcctMigration::Outcome::failed(message);
}

} // namespace

QString W6AcctMigration::dataFolderRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Vuvodozu");
}

W6AcctMigration::Outcome W6AcctMigration::run(const QString &accountID)
{
    if (!BundleInfo::main().runsAsProgram())
        return Outcome::nothingToDo();
    return moveIntoAccount(accountID, dataFolderRoot(), QDateTime::currentDateTimeUtc());
}

QString W6AcctMigration::archiveName(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    QString stamp = utc.toString(Qt::ISODate);
    stamp.replace(u':', u'-');
    return QStringLiteral("pred-ucty-") + stamp + QStringLiteral(".tgz");
}

QStringList W6AcctMigration::listEntries(const QString &root)
{
    const auto names = posixFileOps().listFolder(root);
    if (!names)
        return {};
    QStringList entries;
    for (const QString &name : *names) {
        if (name == QLatin1String(W6AcctRegistry::kFolder) || name == QLatin1String(".DS_Store") ||
            name.startsWith(QLatin1String(".state.")) || name.endsWith(QLatin1String(".tmp")))
            continue;
        entries.append(name);
    }
    std::ranges::sort(entries);
    return entries;
}

W6AcctMigration::Manifest W6AcctMigration::contentManifest(const QString &path)
{
    Manifest manifest;
    const fs::path top = fsPath(path);
    std::error_code error;
    const auto status = fs::symlink_status(top, error);
    if (error || !fs::exists(status))
        return manifest;
    manifest.insert(QString(), fingerprint(top, status));
    if (!fs::is_directory(status))
        return manifest;
    fs::recursive_directory_iterator it(top, error);
    if (error) {
        manifest.insert(QString(), QByteArray(1, kUnreadable));
        return manifest;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        const auto entryStatus = it->symlink_status(error);
        if (error)
            break;
        manifest.insert(qtPath(it->path().lexically_relative(top)), fingerprint(it->path(), entryStatus));
    }
    if (error)
        manifest.insert(QString(), QByteArray(1, kUnreadable));
    return manifest;
}

bool W6AcctMigration::sameContent(const QString &first, const QString &second)
{
    const Manifest a = contentManifest(first);
    if (a.isEmpty() || anyUnreadable(a))
        return false;
    return a == contentManifest(second);
}

std::optional<QString> W6AcctMigration::tarBackup(const QString &root, const QStringList &names,
                                                  const QString &archive)
{
    if (names.isEmpty()) {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("empty\n") != 6) {
            const QString reason = file.errorString();
            file.close();
            return reason;
        }
        file.close();
        (void)posixFileOps().setPrivateMode(archive);
        return std::nullopt;
    }
    // An argument list, never a shell: entry names are whatever the user named files.
    QProcess tar;
    tar.setProgram(kTarProgram);
    tar.setArguments(QStringList{QStringLiteral("-czf"), archive, QStringLiteral("-C"), root, QStringLiteral("--")} +
                     names);
    tar.setStandardInputFile(QProcess::nullDevice());
    tar.setStandardOutputFile(QProcess::nullDevice());
    tar.setStandardErrorFile(QProcess::nullDevice());
    tar.start();
    if (!tar.waitForStarted(-1))
        return QStringLiteral("%1 could not be started: %2").arg(kTarProgram, tar.errorString());
    tar.waitForFinished(-1);
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        (void)QFile::remove(archive);
        if (tar.exitStatus() != QProcess::NormalExit)
            return QStringLiteral("tar stopped abnormally");
        return QStringLiteral("tar exited with %1").arg(tar.exitCode());
    }
    (void)posixFileOps().setPrivateMode(archive);
    return std::nullopt;
}

W6AcctMigration::Outcome W6AcctMigration::moveIntoAccount(const QString &accountID, const QString &root,
                                                          const QDateTime &time)
{
    FileOps &ops = posixFileOps();

    // Claim. A registry that exists but cannot be read is never replaced.
    auto registry = W6AcctRegistry::read(root);
    if (!registry)
        return Outcome::failed(QStringLiteral("registry: ") + registry.error());
    if (registry->claim && *registry->claim != accountID)
        return Outcome::notFirst(*registry->claim);
    if (!registry->claim) {
        registry->claim = accountID;
        if (const auto failure = registry->save(root))
            return Outcome::failed(QStringLiteral("registry: ") + *failure);
    }
    removeLeftStaging(root, accountID);

    const QString rootState = join(root, kStateFile);
    if (!QFileInfo::exists(rootState) && !QFileInfo(rootState).isSymLink())
        return Outcome::nothingToDo();

    const QString accountFolder = W6AcctRegistry::accountFolder(root, accountID);
    const QString accountState = join(accountFolder, kStateFile);

    // Already there: an earlier run committed but did not finish cleaning up.
    if (QFileInfo::exists(accountState)) {
        const auto ours = readBytes(accountState);
        const auto theirs = readBytes(rootState);
        if (!ours || !theirs || *ours != *theirs)
            return Outcome::failed(QStringLiteral("the account folder already has other data; nothing was merged"));
        QStringList names{kStateFile};
        for (const QString &name : listEntries(root)) {
            if (name != kStateFile)
                names.append(name);
        }
        return Outcome::moved(removeMovedFromRoot(root, accountFolder, names));
    }

    // Backup, kept whatever happens next.
    const QString backups = join(root, kBackups);
    if (auto made = ops.makeFolder(backups); !made)
        return Outcome::failed(QStringLiteral("backup: ") + made.error().message);
    const QString archive = join(backups, archiveName(time));
    if (!QFileInfo::exists(archive)) {
        QStringList names = listEntries(root);
        names.removeAll(kBackups);
        if (const auto failure = tarBackup(root, names, archive))
            return Outcome::failed(QStringLiteral("backup: ") + *failure);
    }
    if (const QFileInfo written(archive); !written.exists() || written.size() <= 0)
        return Outcome::failed(QStringLiteral("backup: the archive is empty"));

    // Copy into a staging folder.
    const QStringList entries = listEntries(root);
    const QString staging = W6AcctRegistry::accountFolder(
        root, u'.' + accountID + QStringLiteral("-move-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (auto made = ops.makeFolder(staging); !made)
        return Outcome::failed(QStringLiteral("copy: ") + made.error().message);
    for (const QString &name : entries) {
        std::error_code error;
        fs::copy(fsPath(join(root, name)), fsPath(join(staging, name)),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (error)
            return failAndDrop(staging, QStringLiteral("copy: ") + QString::fromStdString(error.message()));
    }

    // Verify every file by size and digest before anything is committed.
    for (const QString &name : entries) {
        if (!sameContent(join(root, name), join(staging, name)))
            return failAndDrop(staging, QStringLiteral("verify: ") + name + QStringLiteral(" differs after copy"));
    }
    const auto rootBytes = readBytes(rootState);
    const auto stagedBytes = readBytes(join(staging, kStateFile));
    if (!rootBytes || !stagedBytes || *rootBytes != *stagedBytes)
        return failAndDrop(staging, QStringLiteral("verify: state.json differs after copy"));

    // Commit; state.json goes last, so the account folder counts as filled
    // only once everything else is in place.
    if (auto made = ops.makeFolder(accountFolder); !made)
        return failAndDrop(staging, QStringLiteral("commit: ") + made.error().message);
    QStringList committed;
    QStringList order = entries;
    order.removeAll(kStateFile);
    order.append(kStateFile);
    for (const QString &name : order) {
        const QString target = join(accountFolder, name);
        // Something there while state.json is not: a commit that stopped
        // half-way. The root still holds the original, and it may have changed
        // since, so the fresh copy replaces the leftover.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            (void)removeWithoutFollowingLinks(target);
        if (auto moved = ops.renameNoReplace(join(staging, name), target); !moved)
            return failAndDrop(staging, QStringLiteral("commit: ") + moved.error().message);
        committed.append(name);
    }
    (void)ops.syncFolder(accountFolder);

    // The root loses only what the account folder now holds equal.
    QStringList cleanup{kStateFile};
    for (const QString &name : committed) {
        if (name != kStateFile)
            cleanup.append(name);
    }
    (void)removeMovedFromRoot(root, accountFolder, cleanup);
    (void)removeWithoutFollowingLinks(staging);
    return Outcome::moved(committed);
}

} // namespace vuvodozu
