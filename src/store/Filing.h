#pragma once

// Filing a folder's content records (documents, places, facts, links...)
// into the folders of its workspace, by their "workspaceFolder", and moving
// the entries of a workspace board into such a folder. Apps always stay on
// the top level, and bank accounts belong to every folder, so neither is
// ever filed.

#include "model/SourceKind.h"
#include "store/FolderContent.h"
#include "store/Marfold.h"
#include "store/WorkspaceItem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace vuvodozu {

class Store;

// Which content record: its kind, the folder holding it and its id (a fact
// without an id is named by its label).
struct SourceRef
{
    SourceKind kind = SourceKind::document;
    std::optional<QString> marfoldId;
    QString id;

    friend bool operator==(const SourceRef &, const SourceRef &) = default;
};

using SourceRecord = std::variant<Place, PracticalItem, AccountInfo, Fact, MarfoldApp, MarfoldLink, RequiredDocument>;

// The record a reference points at; none when its folder or it is gone.
std::optional<SourceRecord> source(const Store &store, const SourceRef &ref);
// The record's raw object in the folder's list, with the keys no record reads.
std::optional<QJsonObject> rawSource(const Store &store, const SourceRef &ref);

// The name a record shows: its label, an account's service, an app's name.
QString sourceTitle(const SourceRecord &record);

// The folder's workspace items of kind "folder", nested ones too, in
// workspace order; empty when the folder is not found.
QList<WorkspaceItem> workspaceFolders(const Store &store, const QString &marfoldId);
// The id when the folder's workspace has a workspace folder with it.
std::optional<QString> validWorkspaceFolderID(const std::optional<QString> &id, const Marfold &folder);
// The title of the first workspace item with the id.
std::optional<QString> workspaceItemTitle(const QString &id, const Marfold &folder);

struct FilingOutcome
{
    std::optional<QString> entryId; // the change-log entry written
    std::optional<QString> refusal;

    friend bool operator==(const FilingOutcome &, const FilingOutcome &) = default;
};

// Puts the record into the workspace folder `target`, or takes it out of
// its workspace folder when there is none, with one change-log entry. Both
// absent when it already was there. A "workspaceFolder" naming no workspace
// folder counts as none, so taking such a record out writes nothing.
[[nodiscard]] FilingOutcome fileRecord(Store &store, const SourceRef &ref, const std::optional<QString> &target);

// What moving an entry of a workspace board needs to know of it.
struct BoardEntryMove
{
    bool canGoIntoFolder = false;
    bool isApp = false;
    std::optional<QString> workspaceItemId; // when the entry shows a workspace item
    std::optional<QString> marfoldId;
    QString title;
    std::optional<SourceRef> ref;
};

// Moves a workspace item with moveItem, or files a content record; nothing
// when done, else the sentence.
[[nodiscard]] std::optional<QString> moveBoardEntry(Store &store, const BoardEntryMove &entry,
                                                    const std::optional<QString> &target);

} // namespace vuvodozu
