#pragma once

// Files we hand to other programs or services (shares, exports, reports)
// are written into a few folders of our private temporary folder and are
// not needed after a day; each launch clears out what is older.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// The folders swept when no list is given, in this order.
QStringList defaultSweptFolderNames();

inline constexpr qint64 kTemporaryMaxAgeSeconds = 86400;

// For each named folder directly inside `folder`, removes every entry
// (not recursively listed; a folder entry goes with its contents) whose
// modification time lies more than `maxAgeSeconds` before `now`. An entry
// whose time cannot be read counts as infinitely old. Links are removed
// themselves, never followed, and a named folder that is a link is skipped.
// Missing or unreadable folders and entries that cannot be removed are
// skipped silently. Gives the number of entries removed.
int sweepTemporaryFolders(const QDateTime &now, const QString &folder,
                          const std::optional<QStringList> &names = std::nullopt,
                          qint64 maxAgeSeconds = kTemporaryMaxAgeSeconds);

// Sweeps the default folders of `folder` on a background thread and returns
// at once; nobody waits for it.
void startTemporarySweep(const QDateTime &now, const QString &folder);

} // namespace vuvodozu
