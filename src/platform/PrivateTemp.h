#pragma once

// The program's own folder for temporary files. A shared temporary folder
// such as /tmp is writable by every user, so nothing of ours goes there
// directly: we use $XDG_RUNTIME_DIR/Vuvodozu when the session names a runtime
// folder, else <temp>/vuvodozu-<uid>. The folder is created with mode 0700;
// one that already exists is used only when it is a real folder (not a link)
// owned by us, and is tightened to 0700 if it was wider.

#include <QString>

#include <expected>

namespace vuvodozu {

struct PrivateTempPlace
{
    QString runtimeFolder; // $XDG_RUNTIME_DIR; ignored unless absolute
    QString systemTemp;    // QDir::tempPath()
    uint owner = 0;        // our user id

    // Read from the environment of this process.
    static PrivateTempPlace current();

    // Where the private folder lives for this place (not created).
    QString folderPath() const;
};

// The private folder of the place, created when missing; or the sentence
// saying why it cannot be used (a link, not a folder, someone else's, or it
// could not be created).
std::expected<QString, QString> privateTemporaryFolder(const PrivateTempPlace &place = PrivateTempPlace::current());

// Makes `path` a folder of `owner` with mode 0700, or says why it cannot be
// used. The parent must exist. A link at the path is refused, never followed.
std::expected<QString, QString> preparePrivateFolder(const QString &path, uint owner);

// Removes whatever is at `path`: a file, a link (the link itself, never what
// it points to) or a folder with everything inside it, without following
// links at any depth. True when nothing is left at the path.
bool removeWithoutFollowingLinks(const QString &path);

} // namespace vuvodozu
