#pragma once

// After every good write of state.json, the same bytes are kept as the day's
// backup in the "zalohy" folder beside it: one file per UTC day
// ("state-2026-12-16.json"), replaced by later writes of that day, and only
// the newest 30 such files are kept. Nothing is reported: a backup that fails
// leaves the earlier file of the day as it was and no temporary file behind.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace vuvodozu {

class DataVault;
class FileOps;
class SerialQueue;

class DailyBackup
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kKeptFiles = 30;

    // Disabled, it makes no backups at all (tools and tests that must not
    // touch the user's backups). The clock defaults to the system's. The file
    // operations and the vault must outlive this object.
    DailyBackup(bool enabled, FileOps &ops, const DataVault &vault, Clock clock = {});
    // Waits for the backups this object queued.
    ~DailyBackup();

    DailyBackup(const DailyBackup &) = delete;
    DailyBackup &operator=(const DailyBackup &) = delete;

    bool isEnabled() const { return m_enabled; }

    // Returns at once; the backup queue later writes a copy of the bytes,
    // dated when it runs. The bytes are the plain document, before sealing.
    void schedule(const QByteArray &bytes, const QString &stateFile);

    // Writes the day's file of `date` into the folder and prunes the folder.
    void write(const QByteArray &bytes, const QString &backupFolder, const QDateTime &date) const;

    // Waits until every backup scheduled so far has been written.
    void drain() const;

    // "state-2026-12-16.json": the UTC day of the date.
    static QString dailyFileName(const QDateTime &date);

    // The one backup queue of the process, "cz.ozrinvosgrave.vuvodozu.daily-backup",
    // made on first use; backups never overlap.
    static SerialQueue &queue();

private:
    void prune(const QString &backupFolder) const;

    bool m_enabled;
    FileOps &m_ops;
    const DataVault &m_vault;
    Clock m_clock;
};

} // namespace vuvodozu
