#include "store/DailyBackup.h"

#include "accounts/DataVault.h"
#include "model/StateLocation.h"
#include "platform/FileOps.h"
#include "platform/SerialQueue.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace vuvodozu {

DailyBackup::DailyBackup(bool enabled, FileOps &ops, const DataVault &vault, Clock clock)
    : m_enabled(enabled), m_ops(ops), m_vault(vault), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
}

DailyBackup::~DailyBackup()
{
    // Queued work refers to this object; it must not outlive it.
    if (m_enabled)
        drain();
}

SerialQueue &DailyBackup::queue()
{
    static SerialQueue backups(QStringLiteral("cz.ozrinvosgrave.vuvodozu.daily-backup"));
    return backups;
}

void DailyBackup::schedule(const QByteArray &bytes, const QString &stateFile)
{
    if (!m_enabled)
        return;
    const QString folder = QFileInfo(stateFile).path() + u'/' + kBackupsFolderName;
    queue().async([this, bytes, folder] { write(bytes, folder, m_clock()); });
}

void DailyBackup::drain() const
{
    queue().drain();
}

QString DailyBackup::dailyFileName(const QDateTime &date)
{
    return QStringLiteral("state-") + date.toUTC().date().toString(u"yyyy-MM-dd") + QStringLiteral(".json");
}

void DailyBackup::write(const QByteArray &bytes, const QString &backupFolder, const QDateTime &date) const
{
    // A failure here shows in the writing below.
    (void)m_ops.makeFolder(backupFolder);

    const QString name = dailyFileName(date);
    const QString target = backupFolder + u'/' + name;
    const auto sealed = m_vault.seal(bytes, target);
    if (!sealed)
        return; // the vault is on but locked: no backup this time
    const QString tempName = u'.' + name + u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".tmp");
    if (!writeFileAtomically(m_ops, target, *sealed, tempName))
        return;
    prune(backupFolder);
}

void DailyBackup::prune(const QString &backupFolder) const
{
    QStringList names = m_ops.listFolder(backupFolder).value_or(QStringList());
    // Only the daily files: safety copies, labels and temporary files stay.
    names.removeIf([](const QString &name) { return !name.startsWith(u"state-") || !name.endsWith(u".json"); });
    // The day in the name is fixed-width, so text order is date order.
    std::ranges::sort(names);
    for (const QString &name : std::as_const(names).first(std::max<qsizetype>(0, names.size() - kKeptFiles)))
        (void)m_ops.remove(backupFolder + u'/' + name);
}

} // namespace vuvodozu
