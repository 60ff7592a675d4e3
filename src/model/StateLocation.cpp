#include "model/StateLocation.h"

#include "accounts/DataVault.h"
#include "platform/FileOps.h"
#include "store/AppState.h"
#include "store/JsonDocumentWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>

namespace vuvodozu {
namespace {
Q_LOGGING_CATEGORY(lcStateFile, "vuvodozu.statefile")

constexpr qsizetype kListedBackups = 10;

QString backupsBeside(const QString &stateFile)
{
    return QFileInfo(stateFile).path() + u'/' + kBackupsFolderName;
}

bool isBackupName(const QString &name)
{
    return name.endsWith(u".json", Qt::CaseInsensitive);
}

// Whether the folder holds a backup. When the folder cannot be read the
// answer is yes: better to write nothing than to start over beside backups.
bool hasBackup(FileOps &ops, const QString &folder)
{
    const auto names = ops.listFolder(folder);
    if (!names)
        return !names.error().isMissing();
    return std::ranges::any_of(*names, isBackupName);
}

} // namespace

QString StateLocation::stateFile() const
{
    switch (kind) {
    case Kind::file:
        return QDir::cleanPath(path);
    case Kind::folder:
        return QDir::cleanPath(path + QStringLiteral("/state.json"));
    case Kind::automatic: {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            return {};
        return QDir::cleanPath(base + QStringLiteral("/Vuvodozu/state.json"));
    }
    }
    return {};
}

bool StateLocation::prepareFile(const QString &stateFile, FileOps &ops, const DataVault &vault)
{
    if (stateFile.isEmpty())
        return false;
    const auto present = ops.exists(stateFile);
    if (!present || *present)
        return false;
    if (hasBackup(ops, backupsBeside(stateFile)))
        return false;

    const QString folder = QFileInfo(stateFile).path();
    if (auto made = ops.makeFolder(folder); !made) {
        qCWarning(lcStateFile) << made.error().message;
        return false;
    }
    const auto plain = writeJsonDocument(blankStateDocument());
    if (!plain)
        return false;
    const auto sealed = vault.seal(*plain, stateFile);
    if (!sealed) {
        qCWarning(lcStateFile) << description(sealed.error());
        return false;
    }
    const auto temp = writeTempFile(ops, stateFile, *sealed);
    if (!temp) {
        qCWarning(lcStateFile) << temp.error().message;
        return false;
    }
    // Another program may have made the file since the check: keep theirs.
    if (auto moved = ops.renameNoReplace(*temp, stateFile); !moved) {
        qCWarning(lcStateFile) << moved.error().message;
        (void)ops.remove(*temp);
        return false;
    }
    (void)ops.syncFolder(folder);
    return true;
}

StateFileProblem StateFileProblem::forFile(const QString &stateFile, const QString &reason)
{
    StateFileProblem problem;
    problem.path = stateFile;
    problem.backupsFolder = backupsBeside(stateFile);
    problem.missing = !QFileInfo::exists(stateFile);
    problem.reason = reason;

    QFileInfoList entries = QDir(problem.backupsFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    entries.removeIf([](const QFileInfo &entry) { return !isBackupName(entry.fileName()); });
    std::ranges::sort(entries, [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        if (aTime != bTime)
            return aTime > bTime;
        return a.fileName() > b.fileName();
    });
    for (const QFileInfo &entry : std::as_const(entries).first(std::min(entries.size(), kListedBackups)))
        problem.backups.append(entry.absoluteFilePath());
    return problem;
}

} // namespace vuvodozu
