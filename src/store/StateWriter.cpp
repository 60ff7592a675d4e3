#include "store/StateWriter.h"

#include "accounts/DataVault.h"
#include "platform/FileOps.h"
#include "platform/SerialQueue.h"
#include "platform/Sha256.h"
#include "store/JsonDocumentWriter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <thread>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString backupName(const QString &prefix)
{
    return prefix + u'-' + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss"_s) + u'-'
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + u".json"_s;
}

} // namespace

std::shared_ptr<SerialQueue> stateWriteQueue()
{
    static const auto queue = std::make_shared<SerialQueue>(u"cz.ozrinvosgrave.vuvodozu.state-write"_s);
    return queue;
}

QString backupsFolder(const QString &stateFile)
{
    return folderOf(stateFile) + u"/zalohy"_s;
}

std::optional<QString> keepInBackups(FileOps &files, const QString &stateFile, const QString &prefix,
                                     const QByteArray &bytes)
{
    const QString folder = backupsFolder(stateFile);
    if (!files.makeFolder(folder))
        return std::nullopt;
    const QString path = folder + u'/' + backupName(prefix);
    if (!writeFileAtomically(files, path, bytes))
        return std::nullopt;
    return path;
}

std::optional<QString> moveIntoBackups(FileOps &files, const QString &stateFile, const QString &prefix,
                                       const QString &path)
{
    const QString folder = backupsFolder(stateFile);
    if (!files.makeFolder(folder))
        return std::nullopt;
    const QString target = folder + u'/' + backupName(prefix);
    if (!files.renameNoReplace(path, target))
        return std::nullopt;
    (void)files.syncFolder(folder);
    (void)files.syncFolder(folderOf(path));
    return target;
}

W10PerfWrite::W10PerfWrite(QJsonObject tree, QString file, std::optional<QByteArray> expected, qsizetype edits,
                           qsizetype undos)
    : m_tree(std::move(tree)), m_file(std::move(file)), m_expected(std::move(expected)), m_edits(edits),
      m_undos(undos)
{}

void W10PerfWrite::run(FileOps &files, const DataVault &vault)
{
    m_outcome = write(files, vault);
}

W10PerfWrite::Outcome W10PerfWrite::write(FileOps &files, const DataVault &vault)
{
    const auto plain = writeJsonDocument(m_tree);
    if (!plain)
        return Failed{plain.error()};
    const auto sealed = vault.seal(*plain, m_file);
    if (!sealed)
        return Failed{description(sealed.error())};
    // The digest of what goes on disk is taken while it is being written.
    QByteArray mark;
    std::thread digest([&] { mark = sha256(*sealed); });
    const QString folder = folderOf(m_file);

    const auto temp = writeTempFile(files, m_file, *sealed);
    digest.join();
    if (!temp)
        return Failed{temp.error().message};

    // No state file yet: nothing to check, and nobody else's file can be
    // replaced because the move refuses to overwrite.
    const auto placed = files.renameNoReplace(*temp, m_file);
    if (placed) {
        if (const auto synced = files.syncFolder(folder); !synced)
            return Written{*plain, mark, synced.error().message};
        return Written{*plain, mark, std::nullopt};
    }
    if (placed.error().code != EEXIST) {
        (void)files.remove(*temp);
        return Failed{placed.error().message};
    }

    // Swap first, then look at what was swapped out: another program's write
    // can land at any moment before the swap, and is then what we find.
    const auto swapped = exchangeFiles(files, *temp, m_file);
    if (!swapped) {
        if (!swapped.error().isNotSupported()) {
            (void)files.remove(*temp);
            return Failed{swapped.error().message};
        }
        // Without swapping the check has to come before the move.
        const auto onDisk = files.readFile(m_file);
        if (!onDisk && !onDisk.error().isMissing()) {
            (void)files.remove(*temp);
            return Failed{onDisk.error().message};
        }
        if (onDisk && (!m_expected || sha256(*onDisk) != *m_expected)) {
            (void)files.remove(*temp);
            return Conflict{};
        }
        if (const auto moved = files.rename(*temp, m_file); !moved) {
            (void)files.remove(*temp);
            return Failed{moved.error().message};
        }
        if (const auto synced = files.syncFolder(folder); !synced)
            return Written{*plain, mark, synced.error().message};
        return Written{*plain, mark, std::nullopt};
    }

    const auto displaced = files.readFile(*temp);
    if (displaced && m_expected && sha256(*displaced) == *m_expected) {
        (void)files.remove(*temp);
        (void)files.syncFolder(folder);
        return Written{*plain, mark, std::nullopt};
    }

    // Not the version this write was based on: put it back.
    if (!exchangeFiles(files, *temp, m_file)) {
        // It cannot go back in place; keep it where nothing sweeps it away.
        moveIntoBackups(files, m_file, u"conflict"_s, *temp);
        return Conflict{};
    }
    const auto mine = files.readFile(*temp);
    if (mine && sha256(*mine) == mark) {
        (void)files.remove(*temp);
        (void)files.syncFolder(folder);
        return Conflict{};
    }
    // Yet another write replaced ours meanwhile: that newest one belongs in
    // place, and the version it displaced is kept as a copy.
    (void)exchangeFiles(files, *temp, m_file);
    moveIntoBackups(files, m_file, u"conflict"_s, *temp);
    return Conflict{};
}

} // namespace vuvodozu
