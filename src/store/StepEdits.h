#pragma once

// Adding, renaming, annotating, dating, weighing, linking, removing and
// reordering the steps of a task. Each is one step edit (see Steps.h): none
// can finish a task, but any can reopen a done one by leaving an open
// required step, and that is carried to the tasks linking to it.
//
// A missing task changes nothing; a step id the task lacks changes no step
// but is still logged. Refusals are the edit gate's sentence.

#include "model/StepLinkRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

struct NewStep
{
    QString title;
    bool required = true;
};

// Appends the steps whose trimmed titles are not empty. The new ids, in
// order, once they are written; none for a missing task or only blank titles.
[[nodiscard]] std::expected<QStringList, QString> addSteps(Store &store, const QString &taskId,
                                                           const QList<NewStep> &entries, bool done, bool question);
// One required, open step; its id, or nothing when nothing was added.
std::optional<QString> addStep(Store &store, const QString &taskId, const QString &title);

// A title that trims to nothing changes nothing.
[[nodiscard]] std::optional<QString> renameStep(Store &store, const QString &taskId, const QString &stepId,
                                                const QString &title);
// An empty (or blank) note removes "note".
[[nodiscard]] std::optional<QString> setStepNote(Store &store, const QString &taskId, const QString &stepId,
                                                 const std::optional<QString> &note);
// "dueAt" as year-month-day; no day removes it.
[[nodiscard]] std::optional<QString> setStepDue(Store &store, const QString &taskId, const QString &stepId,
                                                const std::optional<QDate> &day);
[[nodiscard]] std::optional<QString> setStepRequired(Store &store, const QString &taskId, const QString &stepId,
                                                     bool required);
// "That step is gone. Nothing was changed." for a missing task or step, or
// the sentence refusing the links. The same links again write nothing.
[[nodiscard]] std::optional<QString> setStepLinks(Store &store, const QString &taskId, const QString &stepId,
                                                  const QList<StepLinks::Input> &links);
void removeStepLink(Store &store, const QString &taskId, const QString &stepId, const QString &linkId);
// Removes every step with the id.
[[nodiscard]] std::optional<QString> removeStep(Store &store, const QString &taskId, const QString &stepId);
// Permutes the named steps among the places they hold; the others stay. An
// order naming a step twice changes no step.
[[nodiscard]] std::optional<QString> reorderSteps(Store &store, const QString &taskId, const QStringList &order);
// Moves a step by `offset` places within its group (things to bring, or the
// rest), stopping at the group's ends.
[[nodiscard]] std::optional<QString> moveStep(Store &store, const QString &taskId, const QString &stepId,
                                              int offset);
// The step's title, or "Step" when the task or step is missing.
QString stepTitle(const Store &store, const QString &taskId, const QString &stepId);

} // namespace vuvodozu
