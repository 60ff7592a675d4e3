#pragma once

// Read-only summaries for the views: what a folder still needs, open tasks by
// due date, the change log newest first, plans by date, and one bank
// account. Nothing here changes the store; every reader observes the areas
// it reads.

#include "store/FolderContent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;
struct ActionBundle;
struct AuditEntry;
struct BankAccount;
struct Marfold;
struct WorkTask;

struct Pulse
{
    int needs = 0;  // open tasks plus papers still missing
    int done = 0;   // closed tasks plus papers no longer missing
    int total = 0;  // all tasks plus all papers
    bool late = false; // an open task or a missing paper is due before the reference moment
    std::optional<ImportantDate> next; // the first important date at or after the reference moment

    friend bool operator==(const Pulse &, const Pulse &) = default;
};

// The folder's own tasks: those it lists in "taskIds" or whose "marfoldId"
// is the folder, each once, in document order. An unknown id gives none.
QList<WorkTask> marfoldTasks(const Store &store, const Marfold &marfold);
QList<WorkTask> marfoldTasks(const Store &store, const QString &marfoldId);

// Dates that do not read never make anything late and are never `next`;
// of two equally early dates the first listed wins.
Pulse pulse(const Store &store, const Marfold &marfold, const QDateTime &reference);

// The extra tasks, then the store's open tasks (not de-duplicated), ordered
// stably: dated before undated, dated by due moment, undated by title.
QList<WorkTask> openTasksByDue(const Store &store, const QList<WorkTask> &extraTasks);

// The change log (the fallback when the document has none) newest first;
// entries whose time does not read come last, equal times keep their order.
QList<AuditEntry> history(const Store &store, const QList<AuditEntry> &fallback);

// The plans (the fallback when the document has none), dated ones first by
// their "at", undated ones by title; equal ones keep their order.
QList<ActionBundle> bundles(const Store &store, const QList<ActionBundle> &fallback);

// The first bank account with this id; none for an absent or unknown id.
std::optional<BankAccount> account(const Store &store, const std::optional<QString> &id);

} // namespace vuvodozu
