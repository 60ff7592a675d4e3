#pragma once

// Files, workspace items and files of connected storage services attached to
// a task, and the one-task edit that writes them.
//
// Local files are copied into the task's folder under "soubory" in the data
// folder (beside the state file) or linked where they are. Copies never land
// outside that folder: a file name or folder id that would lead elsewhere is
// made safe first. When attaching fails part-way, or the task cannot take the
// files after all, the copies made by that call are removed again, so nothing
// is left half-attached.

#include "model/TaskAttachment.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// The form written into a task's "attachments": "id", "name" and "storage"
// ("linked" for an absent or unknown kind), then the other keys when present.
QJsonObject attachmentRecord(const TaskAttachment &attachment);

// Whether a raw task meets its demand for a file: true unless
// "requiresAttachment" is true; then some attachment that reads and is not a
// web link must be of an accepted kind (any kind when none is known).
bool taskRecordHasRequiredFile(const QJsonObject &task);

// The folder a task belongs to: its own "marfoldId", else the first folder
// listing it in "taskIds"; none otherwise.
std::optional<QString> marfoldOfTask(const Store &store, const QString &taskId);

// A folder id as the name of its folder under "soubory": separators become
// "_", leading dots are dropped, and nothing is never the answer.
QString marfoldFolderName(const QString &marfoldId);

// "vuvodozu-file:" and the path relative to the data folder, percent-encoded
// as a URL path.
QString fileLinkText(const QString &relativePath);

// Runs `edit` on a copy of the task with this id and, when it reports a
// change that really changes the record, writes it back with one change-log
// entry (summary from the task's title, "Task" when it has none) whose undo
// record holds the named fields as they were. False when the task is missing,
// nothing changed, its folder may only be viewed, or the edit was not kept.
bool editTaskFields(Store &store, const QString &taskId, const QStringList &fields,
                    const std::function<QString(const QString &title)> &summary,
                    const std::function<bool(QJsonObject &task)> &edit);

// Appends the attachments the task does not hold yet (same workspace item,
// else same "url"), logged as "<title>: attached <names>". False when the
// list is empty, the task is gone or nothing was added.
bool addAttachments(Store &store, const QString &taskId, const QList<TaskAttachment> &attachments);

// What attaching local files needs from the system; tests replace any of it.
struct AttachFileOps
{
    // Bookmark data for a linked file, to find it again after it moved; none
    // when none can be made (the default: Linux keeps no file bookmarks).
    std::function<std::optional<QByteArray>(const QString &path)> bookmark;
    // Asked once after files were copied, so the workspace file sync looks again.
    std::function<void()> markSyncStale;
    // Makes one copy of `source` at the new path `destination` (which does
    // not exist yet); the error sentence on failure. Plain file copy when empty.
    std::function<std::optional<QString>(const QString &source, const QString &destination)> copy;
};

// Attaches local files to a stored task: copies them into the task's folder,
// or links them where they are when `link` is set or the task has no folder.
// Folders and URLs that are not files are skipped. Refusals: "That task is
// gone.", the folder's view-only sentence, "Only files can be attached.",
// "Could not copy <name> into Vuvodozu: <reason>".
[[nodiscard]] std::optional<QString> attachFiles(Store &store, const QString &taskId, const QList<QUrl> &urls,
                                                 bool link, const AttachFileOps &ops = {});

// Attaches an item of a folder's workspace by reference. Refusals: "That task
// is gone.", "That item is no longer in the workspace.", "It is already
// attached.", the folder's view-only sentence.
[[nodiscard]] std::optional<QString> attachWorkspaceItem(Store &store, const QString &taskId,
                                                         const QString &marfoldId, const QString &itemId);

// Attaches a file of a connected storage service by its address. Refusals:
// "That task is gone.", "It is already attached.", the folder's view-only sentence.
[[nodiscard]] std::optional<QString> attachServiceFile(Store &store, const QString &taskId, const QString &name,
                                                       const QString &url, const QString &provider);

} // namespace vuvodozu
