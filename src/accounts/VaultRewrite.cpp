#include "accounts/VaultRewrite.h"

#include "accounts/RecoveryKey.h"
#include "accounts/VaultConfig.h"
#include "platform/Crypto.h"
#include "platform/FileOps.h"
#include "platform/SecureRandom.h"
#include "platform/SerialQueue.h"
#include "store/StateWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {
Q_LOGGING_CATEGORY(lcRewrite, "vuvodozu.vault.rewrite")

constexpr int kPlacementFileLimit = 400;

QString clean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString tempName()
{
    return u".vault-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".tmp"_s;
}

// The first bytes of a file, enough for the recognition rule; none when it
// cannot be opened.
std::optional<QByteArray> readHead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray head = file.read(DataVault::kSmallestSealedSize);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return head;
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

enum class Replaced { done, changed, failed };

// Puts `bytes` in place of the file, but only while the file still holds
// `original`: the swap comes first and what it swapped out is checked, so a
// write landing at any moment before it is found and put back.
Replaced replaceIfUnchanged(FileOps &files, const QString &path, const QByteArray &original,
                            const QByteArray &bytes)
{
    const auto temp = writeTempFile(files, path, bytes, tempName());
    if (!temp) {
        qCWarning(lcRewrite) << temp.error().message;
        return Replaced::failed;
    }
    const auto swapped = exchangeFiles(files, *temp, path);
    if (swapped) {
        const auto displaced = files.readFile(*temp);
        if (displaced && *displaced == original) {
            (void)files.remove(*temp);
            return Replaced::done;
        }
        if (!exchangeFiles(files, *temp, path)) {
            // The other writer's bytes stay in the temporary file rather than being lost.
            qCWarning(lcRewrite) << "A file changed while it was rewritten and could not be put back:" << path;
            return Replaced::failed;
        }
        (void)files.remove(*temp);
        return Replaced::changed;
    }
    if (!swapped.error().isNotSupported()) {
        qCWarning(lcRewrite) << swapped.error().message;
        (void)files.remove(*temp);
        return Replaced::failed;
    }
    // Without swapping, the check has to come right before the move.
    const auto current = files.readFile(path);
    if (!current || *current != original) {
        (void)files.remove(*temp);
        return Replaced::changed;
    }
    if (const auto moved = files.rename(*temp, path); !moved) {
        qCWarning(lcRewrite) << moved.error().message;
        (void)files.remove(*temp);
        return Replaced::failed;
    }
    (void)files.syncFolder(QFileInfo(path).absolutePath());
    return Replaced::done;
}

// Logos keep sealed copies under sealed names, so their names reveal nothing.
bool getsSealedName(const QString &file, const QString &folder)
{
    const QFileInfo info(file);
    const QFileInfo parent(info.absolutePath());
    return parent.fileName() == u"loga"_s && clean(parent.absolutePath()) == clean(folder)
        && !info.fileName().endsWith(u".mfv"_s);
}

} // namespace

VaultRewrite::VaultRewrite(std::shared_ptr<VaultKeys> keys, FileOps *files, std::shared_ptr<SerialQueue> queue)
    : m_keys(keys ? std::move(keys) : VaultKeys::shared()), m_files(files ? files : &posixFileOps()),
      m_queue(queue ? std::move(queue) : stateWriteQueue())
{
}

void VaultRewrite::onQueue(const std::function<void()> &work) const
{
    if (m_queue->isCurrent())
        return work();
    m_queue->sync(work);
}

QStringList VaultRewrite::coreFiles(const QString &folder)
{
    static const QStringList names = {
        u"state.json"_s,         u"inbox.json"_s,     u"memory.json"_s,
        u"usage.json"_s,         u"osobni.json"_s,    u"CloudShare.json"_s,
        u"CloudFiles.json"_s,    u"placement-pins.json"_s, u"AI/policy.json"_s,
    };
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path))
            files.append(path);
    }
    return files;
}

QStringList VaultRewrite::extraFiles(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    const QDir backups(dir.filePath(u"zalohy"_s));
    for (const QString &name : backups.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted)) {
        if (name.startsWith(u'.'))
            continue;
        if (name.endsWith(u".json"_s) || name.endsWith(u".tgz"_s) || name == u"labels.plist"_s)
            files.append(backups.filePath(name));
    }
    for (const QString &sub : {u"shots"_s, u"loga"_s, u"Caches"_s}) {
        const bool logos = sub == u"loga"_s;
        QDirIterator walk(dir.filePath(sub), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QFileInfo info = walk.fileInfo();
            if (info.isHidden() || !info.isFile())
                continue;
            if (info.size() > 0 || (logos && !info.fileName().endsWith(u".mfv"_s)))
                files.append(path);
        }
    }
    return files;
}

bool VaultRewrite::isDisposable(const QString &file, const QString &folder)
{
    const QString path = clean(file);
    const QString root = clean(folder);
    return path.startsWith(root + u"/loga/"_s) || path.startsWith(root + u"/Caches/"_s);
}

bool VaultRewrite::isManagedFolder(const QString &folder, const QString &root, bool own)
{
    if (!own)
        return false;
    const QString path = clean(folder);
    const QString base = clean(root);
    return path == base || path.startsWith(base + u'/');
}

QStringList VaultRewrite::sealFiles(const QString &folder, const QByteArray &key, const QUuid &id,
                                    const QStringList &files) const
{
    FileOps &ops = *m_files;
    QStringList failed;
    for (const QString &file : files) {
        if (DataVault::isSealed(readHead(file)))
            continue;
        const auto read = ops.readFile(file);
        if (!read) {
            failed.append(lastComponent(file));
            continue;
        }
        if (DataVault::isSealed(QByteArrayView(*read)))
            continue;
        const bool named = getsSealedName(file, folder);
        QByteArray data = *read;
        if (data.isEmpty()) {
            if (!named)
                continue; // nothing to hide; it stays empty and plain
            data = QByteArrayLiteral("none");
        }
        const auto sealed = DataVault::sealWith(data, key, id);
        const bool verified = sealed && DataVault::openWith(*sealed, key) == data;
        if (!verified) {
            failed.append(lastComponent(file));
            continue;
        }
        // Another writer changed it since: theirs stands, sealed or not.
        const auto again = ops.readFile(file);
        if (!again || *again != *read)
            continue;

        if (named) {
            const QString target = QFileInfo(file).absoluteDir().filePath(DataVault::sealedNameWith(
                QFileInfo(file).fileName(), key));
            const bool written = bool(writeFileAtomically(ops, target, *sealed, tempName()));
            const auto back = written ? ops.readFile(target) : std::expected<QByteArray, FileError>();
            if (!written || !back || *back != *sealed || !ops.remove(file))
                failed.append(lastComponent(file));
            continue;
        }
        if (replaceIfUnchanged(ops, file, *read, *sealed) == Replaced::failed)
            failed.append(lastComponent(file));
    }
    return failed;
}

QStringList VaultRewrite::openFiles(const QString &folder, const QStringList &files) const
{
    FileOps &ops = *m_files;
    const DataVault vault(m_keys);
    QStringList failed;
    for (const QString &file : files) {
        const auto read = ops.readFile(file);
        if (!read) {
            failed.append(lastComponent(file));
            continue;
        }
        if (!DataVault::isSealed(QByteArrayView(*read)))
            continue;
        if (isDisposable(file, folder)) {
            if (!ops.remove(file))
                failed.append(lastComponent(file));
            continue;
        }
        // The key comes from the file's own header, so files sealed under an
        // earlier key still open while that key is kept.
        const auto opened = vault.open(*read);
        // A file that changed meanwhile may be sealed still: it counts as
        // failed, since the key is forgotten once everything is plain.
        if (!opened || replaceIfUnchanged(ops, file, *read, *opened) != Replaced::done)
            failed.append(lastComponent(file));
    }
    return failed;
}

std::expected<QStringList, VaultError> VaultRewrite::enable(const QString &folder, const QByteArray &key,
                                                            const QUuid &id, const QDateTime &switchedOnAt,
                                                            bool automatic, bool coreOnly) const
{
    std::expected<QStringList, VaultError> result;
    onQueue([&] {
        const VaultConfigFile existing = VaultConfigFile::read(folder);
        if (existing.state == VaultConfigFile::State::unreadable
            || (existing.state == VaultConfigFile::State::present && !m_keys->key(existing.config->keyID))) {
            result = std::unexpected(VaultError::from(DataVaultProblem::locked));
            return;
        }
        const QString keyID = DataVault::keyIDText(id);
        if (const auto stored = m_keys->storeKey(key, keyID); !stored) {
            result = std::unexpected(VaultError::from(stored.error()));
            return;
        }
        const auto check = DataVault::sealWith(kCheckLabel, key, id);
        if (!check) {
            result = std::unexpected(VaultError::from(check.error()));
            return;
        }
        VaultConfig config;
        config.version = 1;
        config.keyID = keyID;
        config.createdAt = switchedOnAt;
        config.check = *check;
        if (automatic)
            config.automatic = true;
        const QDir dir(folder);
        if (const auto written = writeFileAtomically(*m_files, dir.filePath(QString::fromLatin1(DataVault::kConfigName)),
                                                     config.encode(), tempName());
            !written) {
            result = std::unexpected(VaultError::file(written.error().message));
            return;
        }
        (void)m_files->remove(dir.filePath(QString::fromLatin1(DataVault::kOffMarkerName)));
        QStringList files = coreFiles(folder);
        if (!coreOnly)
            files += extraFiles(folder);
        result = sealFiles(folder, key, id, files);
    });
    return result;
}

std::expected<QStringList, VaultError> VaultRewrite::disable(const QString &folder) const
{
    std::expected<QStringList, VaultError> result;
    onQueue([&] {
        const VaultConfigFile existing = VaultConfigFile::read(folder);
        if (existing.state == VaultConfigFile::State::absent) {
            result = QStringList();
            return;
        }
        // An unreadable configuration still means encryption is on.
        const auto key = existing.config ? m_keys->key(existing.config->keyID) : std::nullopt;
        if (!key) {
            result = std::unexpected(VaultError::from(DataVaultProblem::locked));
            return;
        }
        const QStringList failed = openFiles(folder, coreFiles(folder) + extraFiles(folder));
        if (!failed.isEmpty()) {
            result = failed;
            return;
        }
        const QDir dir(folder);
        if (const auto marked = writeFileAtomically(*m_files, dir.filePath(QString::fromLatin1(DataVault::kOffMarkerName)),
                                                    vaultOffMarker(), tempName());
            !marked) {
            result = std::unexpected(VaultError::file(marked.error().message));
            return;
        }
        if (const auto removed = m_files->remove(dir.filePath(QString::fromLatin1(DataVault::kConfigName)));
            !removed) {
            result = std::unexpected(VaultError::file(removed.error().message));
            return;
        }
        // Writers off this queue may have sealed a file after it was opened
        // above; once `vault.json` is gone nothing new is sealed. The key is
        // only forgotten when no sealed file is left behind.
        const QStringList late = openFiles(folder, coreFiles(folder) + extraFiles(folder));
        if (!late.isEmpty()) {
            qCWarning(lcRewrite) << "Sealed files remained after switching encryption off; the key is kept";
            result = late;
            return;
        }
        m_keys->forgetKey(existing.config->keyID);
        result = QStringList();
    });
    return result;
}

std::expected<void, DataVaultProblem> VaultRewrite::unlock(const QString &folder, const QString &typed) const
{
    const VaultConfigFile existing = VaultConfigFile::read(folder);
    if (existing.state == VaultConfigFile::State::absent)
        return {};
    if (existing.state == VaultConfigFile::State::unreadable)
        return std::unexpected(DataVaultProblem::damaged);
    QByteArray key = keyFromRecoveryText(typed).value_or(QByteArray());
    if (key.isEmpty())
        return std::unexpected(DataVaultProblem::wrongRecoveryKey);
    // A check value that is not sealed would "open" to itself under any key.
    const QByteArray &check = existing.config->check;
    const auto opened = DataVault::isSealed(QByteArrayView(check)) ? DataVault::openWith(check, key)
                                                                   : std::expected<QByteArray, DataVaultProblem>();
    if (!opened || !constantTimeEqual(*opened, kCheckLabel)) {
        wipe(key);
        return std::unexpected(DataVaultProblem::wrongRecoveryKey);
    }
    auto stored = m_keys->storeKey(key, existing.config->keyID);
    wipe(key);
    return stored;
}

VaultPreparation VaultRewrite::prepare(const QString &folder, const QDateTime &now) const
{
    using Kind = VaultPreparation::Kind;
    VaultPreparation outcome;
    onQueue([&] {
        const QDir dir(folder);
        if (QFileInfo::exists(dir.filePath(QString::fromLatin1(DataVault::kOffMarkerName)))) {
            outcome = {Kind::switchedOff, 0, {}};
            return;
        }
        const VaultConfigFile existing = VaultConfigFile::read(folder);
        if (existing.state == VaultConfigFile::State::unreadable) {
            outcome = {Kind::locked, 0, {}};
            return;
        }
        if (existing.state == VaultConfigFile::State::present) {
            const auto key = m_keys->key(existing.config->keyID);
            const auto id = parseVaultKeyID(existing.config->keyID);
            if (!key || !id) {
                outcome = {Kind::locked, 0, {}};
                return;
            }
            QStringList plain;
            for (const QString &file : coreFiles(folder)) {
                if (!DataVault::isSealed(readHead(file)))
                    plain.append(file);
            }
            (void)sealFiles(folder, *key, *id, plain);
            outcome = {Kind::sealed, int(plain.size()), {}};
            return;
        }
        if (const auto made = m_files->makeFolder(folder); !made) {
            outcome = {Kind::failed, 0, made.error().message};
            return;
        }
        QByteArray key = secureRandomBytes(AesGcm::kKeySize);
        if (key.size() != AesGcm::kKeySize) {
            outcome = {Kind::failed, 0, u"No random key could be made."_s};
            return;
        }
        const auto enabled = enable(folder, key, QUuid::createUuid(), now, true, true);
        wipe(key);
        outcome = enabled ? VaultPreparation{Kind::created, 0, {}}
                          : VaultPreparation{Kind::failed, 0, enabled.error().sentence};
    });
    return outcome;
}

QStringList VaultRewrite::sealRemaining(const QString &folder) const
{
    QStringList failed;
    onQueue([&] {
        const VaultConfigFile existing = VaultConfigFile::read(folder);
        if (existing.state != VaultConfigFile::State::present)
            return;
        const auto key = m_keys->key(existing.config->keyID);
        const auto id = parseVaultKeyID(existing.config->keyID);
        if (!key || !id)
            return;
        failed = sealFiles(folder, *key, *id, coreFiles(folder) + extraFiles(folder));
    });
    return failed;
}

void VaultRewrite::sealRemainingLater(const QString &folder, std::function<void(const QStringList &)> done) const
{
    // A copy travels with the work: the caller's object may be gone by then.
    m_queue->async([rewrite = *this, folder, done = std::move(done)] {
        const QStringList failed = rewrite.sealRemaining(folder);
        if (done)
            done(failed);
    });
}

// ---- Placement -------------------------------------------------------------

namespace DataPlacement {

QString rawValue(Sealing sealing)
{
    switch (sealing) {
    case Sealing::yes:
        return u"yes"_s;
    case Sealing::partly:
        return u"partly"_s;
    case Sealing::no:
        return u"no"_s;
    case Sealing::fields:
        return u"fields"_s;
    }
    return {};
}

QStringList cloudEntries()
{
    return {u"state.json"_s, u"soubory"_s};
}

Sealing sealing(const QString &folder, const QString &entry)
{
    if (entry == u"intelligence.store"_s)
        return Sealing::fields;
    const QFileInfo info(QDir(folder).filePath(entry));
    QStringList files;
    if (info.isFile()) {
        files.append(info.filePath());
    } else if (info.isDir()) {
        QDirIterator walk(info.filePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                          QDirIterator::Subdirectories);
        while (walk.hasNext() && files.size() < kPlacementFileLimit)
            files.append(walk.next());
    }
    int sealed = 0;
    int plain = 0;
    for (const QString &file : std::as_const(files)) {
        const auto head = readHead(file);
        if (!head)
            continue;
        (DataVault::isSealed(QByteArrayView(*head)) ? sealed : plain) += 1;
    }
    if (sealed == 0)
        return Sealing::no;
    return plain > 0 ? Sealing::partly : Sealing::yes;
}

} // namespace DataPlacement

} // namespace vuvodozu
