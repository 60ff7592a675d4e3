#pragma once

// One write of the state document: serialised, sealed, written beside the
// state file and swapped into place, never over a version another program
// wrote since the store last read or wrote the file.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace vuvodozu {

class DataVault;
class FileOps;
class SerialQueue;

// The process-wide queue all state writes run on, one at a time.
std::shared_ptr<SerialQueue> stateWriteQueue();

class W10PerfWrite
{
public:
    struct Written
    {
        QByteArray plain; // the JSON text, before sealing
        QByteArray mark;  // SHA-256 of the bytes now on disk
        // Set when the file is in place but the folder could not be synced.
        std::optional<QString> warning;
    };
    struct Failed
    {
        QString reason;
    };
    struct Waiting
    {};
    // The file on disk was not the expected one; it is in place again and
    // nothing of this write remains.
    struct Conflict
    {};
    using Outcome = std::variant<Waiting, Written, Failed, Conflict>;

    W10PerfWrite(QJsonObject tree, QString file, std::optional<QByteArray> expected, qsizetype edits, qsizetype undos);

    const QJsonObject &tree() const { return m_tree; }
    const QString &file() const { return m_file; }
    const std::optional<QByteArray> &expected() const { return m_expected; }
    qsizetype edits() const { return m_edits; }
    qsizetype undos() const { return m_undos; }
    const Outcome &outcome() const { return m_outcome; }

    // Runs the write on the calling thread and sets the outcome. A file that
    // does not exist is written without a check; any other file must have
    // the expected digest. Outside versions are never removed: one that
    // cannot be put back in place is kept in the backups folder.
    void run(FileOps &files, const DataVault &vault);

private:
    Outcome write(FileOps &files, const DataVault &vault);

    const QJsonObject m_tree;
    const QString m_file;
    const std::optional<QByteArray> m_expected;
    const qsizetype m_edits;
    const qsizetype m_undos;
    Outcome m_outcome;
};

// "zalohy" beside the state file.
QString backupsFolder(const QString &stateFile);
// Keeps bytes, or a file already on disk, under a new name in the backups
// folder (mode 0600); gives the new path, or none when that failed.
std::optional<QString> keepInBackups(FileOps &files, const QString &stateFile, const QString &prefix,
                                     const QByteArray &bytes);
std::optional<QString> moveIntoBackups(FileOps &files, const QString &stateFile, const QString &prefix,
                                       const QString &path);

} // namespace vuvodozu
