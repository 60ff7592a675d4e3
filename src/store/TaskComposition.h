#pragma once

// The store side of the quick task composer. Opening the composer creates a
// real task ("New Task"); the parse of the typed line and the picked
// attachments are written into it; closing either folds every change-log
// entry the composition made about the task into its one creation entry (so
// one undo takes the composed task away and one redo brings it back), or,
// when the task is still blank and not kept, removes the task and those
// entries again without leaving anything to undo.

#include "model/QuickEntry.h"
#include "store/TaskAttachments.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <optional>
#include <variant>

namespace vuvodozu {

class Store;

struct TaskComposition
{
    QString taskID;
    // The "id" of the newest change-log entry before the task was made;
    // absent when the log was empty or that entry had no text id.
    std::optional<QString> mark;

    friend bool operator==(const TaskComposition &, const TaskComposition &) = default;
};
size_t qHash(const TaskComposition &composition, size_t seed = 0);

// What the user picked to attach in the composer.
struct ComposeAttachment
{
    struct File
    {
        QUrl url;
        bool link = false; // keep a link to the file where it is, not a copy
        friend bool operator==(const File &, const File &) = default;
    };
    struct Workspace
    {
        QString marfold;
        QString item;
        QString name;
        friend bool operator==(const Workspace &, const Workspace &) = default;
    };
    struct Service
    {
        QString name;
        QString url;
        QString provider;
        friend bool operator==(const Service &, const Service &) = default;
    };

    std::variant<File, Workspace, Service> value;

    // "file:<url>" ("link:<url>" for a link), "ws:<marfold>/<item>" or "svc:<url>".
    QString id() const;
    // The file's last path component, else the payload's name.
    QString label() const;

    friend bool operator==(const ComposeAttachment &, const ComposeAttachment &) = default;
};
size_t qHash(const ComposeAttachment &attachment, size_t seed = 0);

// Starts a composition: a task "New Task" in the folder (none: no folder)
// with the category given ("other" stored as "personal"), else the folder's,
// else "personal"; a stage sets its status. None when the folder may only be
// viewed or no task could be made.
[[nodiscard]] std::optional<TaskComposition> composeTask(Store &store, const std::optional<QString> &marfoldId,
                                                         const std::optional<QString> &categoryKey,
                                                         const std::optional<TaskStage> &stage);

// Starts a composition on a project page: context kind 1 puts the task in
// the column given, 2 assigns the project's members with that member id, 3
// gives it the status named; the task and its status are one undo step. None
// for a missing project or one whose folder may only be viewed.
[[nodiscard]] std::optional<TaskComposition> composeProjectTask(Store &store, const QString &projectId,
                                                                int contextKind,
                                                                const std::optional<QString> &contextValue);

// What the parser resolves words against: every project whose folder the
// user may edit, with its columns and members in stored order; a category
// per visible key, named by `categoryNames` or else from the key itself.
TaskParseContext taskParseContext(const Store &store, const std::optional<QString> &homeProject,
                                  const QStringList &visibleCategories,
                                  const QHash<QString, QString> &categoryNames = {});

// "Shopping_list" and "home-office" become "Shopping List" and "Home Office".
QString categoryTitle(const QString &key);

// The description a parse writes: "Location: <place>", then two line breaks
// and the description when there is one; the description alone without a place.
QString composedDescription(const TaskParse &parse);

// Writes the parse and the attachments into the task; every part is tried
// even after a refusal. The first refusal, or nothing; "That task is gone."
// when the task is missing, and the edit gate's sentence when its folder may
// only be viewed (nothing written then).
[[nodiscard]] std::optional<QString> applyComposition(Store &store, const QString &taskId, const TaskParse &parse,
                                                      const QList<ComposeAttachment> &attachments,
                                                      const QTimeZone &zone, const AttachFileOps &fileOps = {});

// Applies and keeps the composition. "Write a title first." for an empty
// parsed title (nothing written or settled); else the applying's result.
[[nodiscard]] std::optional<QString> commitComposition(Store &store, const TaskComposition &composition,
                                                       const TaskParse &parse,
                                                       const QList<ComposeAttachment> &attachments,
                                                       const QTimeZone &zone, const AttachFileOps &fileOps = {});

// Ends the composition in one edit: folds its entries into the creation
// entry, or, when not kept and the task is blank (no description, notes,
// steps, links or attachments), removes the task, its folder references and
// every entry about it since the composition began. No change when the task
// or the creation entry is gone, or removing is refused by the edit gate.
void settleComposition(Store &store, const TaskComposition &composition, bool keep);

// The settle on a raw tree, changed in place; `mayDiscard` false leaves a
// blank task that is not kept as it is.
void settleCompositionTree(QJsonObject &tree, const TaskComposition &composition, bool keep, bool mayDiscard);

} // namespace vuvodozu
