#pragma once

// The folders on disk that stand for a user's vuvodozu: one folder per
// marfold inside the folders root, named after the marfold.

#include <QString>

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
    enum class Kind { collision, fileSystem };
    Kind kind = Kind::fileSystem;
    QString name;    // collision: the name already taken
    QString message; // fileSystem: the file system's own sentence

    QString description() const;
    friend bool operator==(const Failure &, const Failure &) = default;
};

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

} // namespace DocumentStorage
} // namespace vuvodozu
