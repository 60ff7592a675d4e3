#pragma once

// Switching encryption of a data folder on and off, and keeping the folder's
// files in the form that choice asks for. Every file is rewritten through a
// temporary file beside it and an atomic swap, so an interrupted rewriting
// leaves each file wholly plain or wholly sealed; a file another writer
// changed meanwhile is left alone.
//
// The rewriting runs on the state-write queue, the queue the store saves
// `state.json` on, so it never races a save of the store: the calls below
// wait for it (from the queue itself they run in place).

#include "accounts/DataVault.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

class FileOps;
class SerialQueue;

// A failed switch: a vault problem, or a file that could not be written or
// removed (its sentence names the file).
struct VaultError
{
    std::optional<DataVaultProblem> problem;
    QString sentence;

    static VaultError from(DataVaultProblem problem) { return {problem, description(problem)}; }
    static VaultError file(QString sentence) { return {std::nullopt, std::move(sentence)}; }

    friend bool operator==(const VaultError &, const VaultError &) = default;
};

// What the automatic preparation at account opening did.
struct VaultPreparation
{
    enum class Kind {
        sealed,      // encryption on, key present; `count` core files handed to the sealing
        failed,      // the folder or switching on failed; `message` says why
        created,     // switched on here with a new key
        switchedOff, // the person switched it off; nothing done
        locked,      // on, but the key is missing or the configuration unusable
    };
    Kind kind = Kind::switchedOff;
    int count = 0;
    QString message;

    friend bool operator==(const VaultPreparation &, const VaultPreparation &) = default;
};

class VaultRewrite
{
public:
    // The check label sealed into `vault.json`; a recovery key is right when
    // it opens it back. Never changes for existing folders.
    static constexpr QByteArrayView kCheckLabel = "vuvodozu.vaultchk.v1";

    // Empty arguments mean the process's key cache, the real file system and
    // the state-write queue.
    explicit VaultRewrite(std::shared_ptr<VaultKeys> keys = {}, FileOps *files = nullptr,
                          std::shared_ptr<SerialQueue> queue = {});

    // The data files, as paths, that exist now, in rewriting order.
    static QStringList coreFiles(const QString &folder);
    // Backups, screenshots, logos and caches, as paths, that exist now.
    static QStringList extraFiles(const QString &folder);
    // Logo and cache files: switching off deletes their sealed forms.
    static bool isDisposable(const QString &file, const QString &folder);
    // Whether the program manages encryption of this folder itself: only when
    // it runs as itself and the folder is its data root or inside it.
    static bool isManagedFolder(const QString &folder, const QString &root, bool own);

    // Stores the key (nothing else happens when that fails), writes
    // `vault.json`, removes the off marker and seals the core files (and the
    // extra ones unless `coreOnly`). Answers the names of files whose sealing
    // failed. Refuses with `locked`, changing nothing, over a `vault.json`
    // whose key is not available or that cannot be read: replacing it would
    // lose the data sealed under it.
    std::expected<QStringList, VaultError> enable(const QString &folder, const QByteArray &key, const QUuid &id,
                                                  const QDateTime &switchedOnAt, bool automatic,
                                                  bool coreOnly) const;
    // Opens every sealed file (sealed logos and caches are deleted instead).
    // Answers the names that failed, and then encryption stays on; empty
    // when it is off now (`vault-off.json` written, `vault.json` removed, key
    // forgotten). `locked` when the key is missing or `vault.json` unreadable.
    std::expected<QStringList, VaultError> disable(const QString &folder) const;
    // Checks a typed recovery key against `vault.json` and stores it.
    // `wrongRecoveryKey` leaves the keyring as it was. Nothing to do without
    // a `vault.json`; `damaged` when it cannot be read.
    std::expected<void, DataVaultProblem> unlock(const QString &folder, const QString &typed) const;
    // At account opening: switches encryption on for a folder that was never
    // configured, seals core files still plain in one that is on. Never makes
    // a new key over an existing `vault.json`, readable or not.
    VaultPreparation prepare(const QString &folder, const QDateTime &now) const;
    // Seals the core and extra files still plain; names of failures. Empty
    // when encryption is off or locked.
    QStringList sealRemaining(const QString &folder) const;
    // The same, queued; `done` (optional) runs on the queue afterwards.
    void sealRemainingLater(const QString &folder, std::function<void(const QStringList &)> done = {}) const;

    // Seals the given files still plain, in order; names of failures. Runs
    // on the caller's thread: the callers above bring it onto the queue.
    QStringList sealFiles(const QString &folder, const QByteArray &key, const QUuid &id,
                          const QStringList &files) const;

private:
    void onQueue(const std::function<void()> &work) const;
    QStringList openFiles(const QString &folder, const QStringList &files) const;

    std::shared_ptr<VaultKeys> m_keys;
    FileOps *m_files;
    std::shared_ptr<SerialQueue> m_queue;
};

// Where each entry of a data folder stands, for the privacy settings.
namespace DataPlacement {
enum class Sealing { yes, partly, no, fields };

QString rawValue(Sealing sealing);
// The entries the cloud sync carries.
QStringList cloudEntries();
// Whether the files of the entry are sealed, judged on at most 400 files.
Sealing sealing(const QString &folder, const QString &entry);
} // namespace DataPlacement

} // namespace vuvodozu
