#pragma once

// The folders on disk that stand for a user's vuvodozu: one folder per
// marfold inside the folders root, named after the marfold.

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace vuvodozu {

class FileOps;

// A name made usable as one folder name: control characters go, "/" and "\"
// become "_", leading dots go, white space is trimmed, and the result is cut
// to 120 UTF-16 units and 255 UTF-8 bytes without splitting a character.
// Empty when nothing usable is left; never "." or "..".
QString safeFolderName(QStringView name);

// Names compare as the file system shows them to people: composed, ignoring case.
QString folderNameKey(QStringView name);

namespace DocumentStorage {

struct Failure
{
    enum class Kind { collision, badName, fileSystem };
    Kind kind = Kind::fileSystem;
    QString name;    // collision: the name already taken
    QString message; // fileSystem: the file system's own sentence

    QString description() const;
    friend bool operator==(const Failure &, const Failure &) = default;
};

// The text without control characters (below 32, and 127).
QString printable(QStringView text);

// The folder-name form of a label: printable, "/" and "\" become "_",
// leading dots go, white space is trimmed, and the result is cut to 120
// UTF-16 units (a surrogate pair cut in half ends as U+FFFD) and then to
// 255 UTF-8 bytes without splitting a character. May be empty;
// never "." or "..", which would name the folder itself or its parent.
QString folderName(QStringView label);

// Whether two labels give the same folder name: composed, ignoring case.
bool sameFolderName(QStringView first, QStringView second);

// Renames root/parent/current to the folder-name form of newName in the
// same parent, and gives the folder's path afterwards. Nothing (and no
// error) when that folder does not exist. badName when the new name has no
// folder-name form; collision when another entry of the parent (hidden ones
// too) has the same folder name; an existing entry is never overwritten.
// A change of case or composition only goes through a hidden spare name,
// and the folder is moved back when the second step fails.
std::expected<std::optional<QString>, Failure> renameFolder(const QString &parent, const QString &current,
                                                            const QString &newName, const QString &root,
                                                            FileOps *files = nullptr);

// Renames the folder of a marfold inside rootParent/rootName from the safe
// name of oldName to the safe name of newName, and gives its path. Nothing
// when the new name has no safe form, the root name is no plain folder name,
// or there is no folder of the old name. A folder that already has the new
// name is reported unchanged. Another entry of the root with the same name
// (composed, ignoring case) fails with a collision; an existing entry is
// never overwritten.
std::expected<std::optional<QString>, Failure> renameMarfoldFolder(const QString &rootName, const QString &oldName,
                                                                   const QString &newName, const QString &rootParent,
                                                                   FileOps *files = nullptr);

// The folder of a folder's document: the existing one (see
// DocumentFiles::existingFolder), else root/folder name/label in folder-name
// form. None when either name has no folder-name form, so no file ever lands
// in the root itself.
std::optional<QString> documentFolder(const QString &folderName, const QString &label, const QString &root);

// Copies the files, in order, into the document's folder (made as needed)
// and gives the copies' paths. A taken name gets a number: "scan 2.pdf",
// "scan 3.pdf", "notes 2"; nothing is ever overwritten. The first failure
// stops the copying (copies made before it stay); badName when the folder
// cannot be named.
std::expected<QStringList, Failure> addFiles(const QStringList &sources, const QString &label,
                                             const QString &folderName, const QString &root);

// Moves the file to the user's trash and gives where it went there (none
// when the system does not tell). A failure leaves the file in place.
std::expected<std::optional<QString>, Failure> trashFile(const QString &file);

} // namespace DocumentStorage

namespace DocumentFiles {

// root/parent/name when both, in folder-name form, name existing folders:
// the exact name first, else the first entry not hidden whose composed name
// equals it. Nothing when a component has no folder-name form or the
// folder resolves (through links) outside the root. Creates nothing.
std::optional<QString> existingFolder(const QString &parent, const QString &name, const QString &root);

} // namespace DocumentFiles
} // namespace vuvodozu
