#pragma once

// Plans ("bundles") that still wait to become tasks, their conversion into
// tasks as one change-log entry, and the guarded undo of that entry (undo
// kind "plans-migration"). A converted plan stays in "bundles", marked with
// "migratedTo"; a kept plan carries "conversionSkippedAt".

#include "store/ActionBundle.h"
#include "store/Store.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// The plans neither converted (non-empty "migratedTo", or a task whose
// "fromBundle" names them) nor kept (non-empty "conversionSkippedAt"), in
// stored order. Empty without plans.
QList<ActionBundle> plansAwaitingConversion(const Store &store);

// The raw task a plan becomes ("task-" + plan id), built against the data
// object as it stands; nothing for a plan without a text "id" or an empty one.
std::optional<QJsonObject> taskFromPlan(const QJsonObject &plan, const QJsonObject &data, const QString &now);

// SHA-256 of the task's compact JSON (keys sorted), as Base64; it only tells
// whether a task changed.
QString planTaskFingerprint(const QJsonObject &task);

struct PlanConversion
{
    QStringList made;   // tasks made in this run that exist afterwards
    QStringList marked; // plans only marked: their task existed already

    friend bool operator==(const PlanConversion &, const PlanConversion &) = default;
};

// Turns the selected plans (all open ones when none is given; a kept plan
// only when picked) into tasks in one edit with one change-log entry. Plans
// of folders the user may only view are left alone. Never refuses: an empty
// result means nothing changed.
PlanConversion convertPlans(Store &store, const std::optional<QSet<QString>> &selection = std::nullopt);

inline const QString kPlanTaskChangedRefusal =
    QStringLiteral("A task made from a plan was changed since. Undoing would lose that.");
inline const QString kNoPlanConversionRefusal = QStringLiteral("There is no plan conversion left to undo.");

// Nothing when every made task still exists unchanged (or is gone), else the
// sentence.
[[nodiscard]] std::optional<QString> planConversionConflict(const QJsonObject &undo, const QJsonObject &data);

// Takes back the conversion entry with this id: removes the tasks it made and
// clears the marks still pointing at them. A refusal changes nothing.
[[nodiscard]] std::optional<QString> undoPlanConversion(Store &store, const QString &entryId);

// Registers the check and put-back of "plans-migration" entries with the store.
void installPlanConversionUndo(Store &store);

} // namespace vuvodozu
