#pragma once

// Recorded undo steps: a user action's run of edits becomes one undoable
// step. The step keeps a snapshot from before the action; when the action
// ends the difference to the document becomes one undo record ("how":
// "step"), attached to the action's single change-log entry, written as one
// entry that hides the action's own entries from the Undo menu, or, when it
// cannot go into the document, kept in the store's session history.
//
// Work the store does on its own (automations, synchronisation) runs in quiet
// groups: logged, but never offered by the Undo menu.
//
// State is per store and lives as long as the store. Main thread only.

#include "store/EntryTarget.h"
#include "store/ExternalUndo.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vuvodozu {
namespace StoreSteps {

// How a recorded action is named.
struct StepInfo
{
    QString action;                  // menu wording, "Rename Page"
    std::optional<QString> summary;  // the change-log summary; the action when absent
    std::optional<EntryTarget> target;
    // Edits with the same key made while typing in a text view form one step.
    std::optional<QString> coalesce;
};

class Step
{
public:
    Step(QString action, QString summary, std::optional<EntryTarget> target, std::optional<QString> coalesce,
         QJsonObject before)
        : action(std::move(action)), summary(std::move(summary)), target(std::move(target)),
          coalesce(std::move(coalesce)), before(std::move(before))
    {}

    const QString action;
    const QString summary;
    const std::optional<EntryTarget> target;
    const std::optional<QString> coalesce;
    QJsonObject before; // moved along by writes that belong to no step
    QStringList rows;   // entries written during the step that carry their own undo record
    QStringList logged; // all entries written during the step
    int patches = 0;
    QList<UndoExternalWrite> external;
    std::optional<QString> irreversible;
};

// ---- Recording -------------------------------------------------------------

// Runs body as one step. Inside an open step or a quiet group the edits join
// what is open. An exception from body passes through after the step closed.
void record(Store &store, const StepInfo &info, const std::function<void()> &body);

template<typename Body>
auto recorded(Store &store, const StepInfo &info, Body &&body) -> std::invoke_result_t<Body>
{
    using Result = std::invoke_result_t<Body>;
    if constexpr (std::is_void_v<Result>) {
        record(store, info, body);
    } else {
        std::optional<Result> result;
        record(store, info, [&] { result.emplace(body()); });
        return std::move(*result);
    }
}

// Runs body as a quiet group: its entries are hidden from the Undo menu and
// it forms no step.
void quietly(Store &store, const std::function<void()> &body);
bool isGrouping(const Store &store);

// Runs a write that belongs to no step (a canvas viewport saved while
// panning): a step open or held back around it does not take it in.
void runUnrecorded(Store &store, const std::function<void()> &write);

// Records that the current action cannot be undone, and why.
void markIrreversible(Store &store, const StepInfo &info, const QString &reason);
// Adds writes made in outside services to the current action.
void recordOutsideWrites(Store &store, const StepInfo &info, const QList<UndoExternalWrite> &writes);

// ---- Building blocks -------------------------------------------------------

void finish(Store &store, const std::optional<QString> &key, const std::shared_ptr<Step> &step);
void discardOpen(Store &store);
void commitPending(Store &store);
// Commits the held-back step of every store; called when keyboard focus
// leaves an editable text view.
void commitAllPending();
void commit(Step &step, Store &store);

// Whether keyboard focus is in an editable text view; coalescing keys count
// only then. Kept up to date by the window shell.
bool typingInTextView();
void setTypingInTextView(bool typing);
// On while undo and redo send values back to outside services, so that
// those sends are not recorded as new steps.
bool writingBack();

// ---- Hooks of the store ----------------------------------------------------

// At the start of every edit that goes ahead.
void notePatch(Store &store);
// For every change-log entry before it is inserted.
void annotateLogEntry(Store &store, QJsonObject &entry);

// ---- Session history -------------------------------------------------------

// Builds an entry like a change-log entry and puts it at the front of the
// store's session history (at most 200 kept).
void addSessionEntry(Store &store, const QString &summary, const std::optional<EntryTarget> &target,
                     const std::optional<QJsonObject> &undo, const std::optional<QString> &action);
constexpr qsizetype kSessionHistoryLimit = 200;
constexpr qsizetype kStepSizeLimit = 200'000;

// The order in which this run built the entry; nothing for older entries.
std::optional<qint64> recordingOrder(const QString &entryId);

// The noun after a verb in a step name for a workspace item: "Page",
// "Canvas", "Folder", "Tracker", "Link", "Board", else "Item".
QString workspaceItemNoun(const Store &store, const QString &marfoldId, const QString &itemId);

// ---- Undoing and redoing steps ----------------------------------------------

// Nothing when the entry is not a step; else whether it can be undone now.
std::optional<Store::UndoDecision> canUndoStep(const QJsonObject &entry, const Store &store);
// Nothing when the entry is not a step; else done or the refusal. A refusal
// changes nothing, in the document or outside.
std::optional<Store::UndoPutBack> undoStep(const QString &entryId, Store &store);
// Applies an undone step's record again and logs "Redid: " with the same
// record; nothing when done, else the refusal.
std::optional<QString> redoStep(Store &store, const QString &summary, const std::optional<EntryTarget> &target,
                                const QJsonObject &record);
std::optional<QString> applySessionOps(Store &store, const QJsonArray &ops, bool undo);
bool isSessionEntry(const Store &store, const QString &entryId);

} // namespace StoreSteps
} // namespace vuvodozu
