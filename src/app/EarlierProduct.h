#pragma once

// Taking over what the earlier product left on this computer: its
// preferences and its data folder. Both act only when the process runs as
// the program itself, never in tests or other tools.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace vuvodozu {

class FileOps;
class UserDefaults;
struct BundleInfo;

using LogLine = std::function<void(const QString &)>;

// Writes one plain line to the program's log.
void logPlainLine(const QString &line);

// Marks that the earlier preferences were taken over; holds the date it happened.
inline const QString kDefaultsMigratedKey = QStringLiteral("retire.defaultsMigrated.v1");

// The earlier product's two preference domains, oldest naming first.
inline const QString kEarlierSwiftUIDomain = QStringLiteral("com.brasquent.vantrel.swiftui");
inline const QString kEarlierVantrelDomain = QStringLiteral("cz.ozrinvosgrave.vantrel");

// Every key and value of a preference file (the ini format our own
// preferences use); empty when the file is missing or unreadable.
QVariantMap readPreferenceFile(const QString &filePath);

// The file of an earlier domain: "<domain>.ini" beside our own preferences.
QString earlierPreferenceFile(const QString &domain);

// Copies into `own` the keys it does not hold yet: every key of
// `fromSwiftUI` but the marker, then the "vantrel." keys of `fromVantrel`.
// Keys under "info/" are never copied: they describe the installed copy of
// the program, not the user's choices. Then writes `now` under the marker.
// Does nothing when `own` already holds the marker. Logs one line when at
// least one key was copied. Gives the number of keys copied.
int adoptEarlierPreferences(UserDefaults &own, const QVariantMap &fromSwiftUI, const QVariantMap &fromVantrel,
                            const QDateTime &now, const LogLine &log = logPlainLine);

// The program's own take-over: only when `bundle` is the program's, with the
// standard preferences and the earlier domains' files.
void adoptEarlierPreferences(const BundleInfo &bundle);

struct DataFolderMove
{
    enum class Kind {
        nothingToMove, // no earlier state file, or ours already exists
        moved,
        failed,
    };
    Kind kind = Kind::nothingToMove;
    int entries = 0;  // entries of the earlier folder, when moved
    QString failure;  // what went wrong, when failed
};

// Moves the earlier data folder `<base>/Vantrel` to `<base>/Vuvodozu` when
// the earlier one holds a state.json and ours does not. Everything is first
// copied into a staging folder beside them, with a backup of the earlier
// state file in its "zalohy" folder named after `now`; every copied file is
// compared with its original by SHA-256 ("verify: state.json differs after
// copy" when the state file does not match); only then is the copy put in
// place and the earlier folder removed. On any failure the staging folder is
// removed and the earlier folder stays exactly as it was. Links are copied as
// links, never followed. Logs one line when moved or failed.
DataFolderMove moveEarlierDataFolder(const QString &base, const QDateTime &now, FileOps &files,
                                     const LogLine &log = logPlainLine);

// The program's own move: only when `bundle` is the program's, in the user's
// data folder ($XDG_DATA_HOME).
void moveEarlierDataFolder(const BundleInfo &bundle);

// The backup's name: "pred-presunem-do-Vuvodozu-" + UTC date and time + ".json".
QString earlierStateBackupName(const QDateTime &now);

} // namespace vuvodozu
