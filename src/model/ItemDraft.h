#pragma once

// A task, event or payment as filled in on a form, before it becomes a
// record. The quick editors, the page editor and the other creators of items
// hand one of these to the store; only the fields of its kind are read.

#include "model/Category.h"
#include "model/StepLinkRecords.h"
#include "store/CostItem.h"
#include "store/TaskParts.h"
#include "store/WorkTask.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vuvodozu {

namespace QuickAdd {
enum class Kind { task, event, cost };
} // namespace QuickAdd

// One step of a task draft; `id` only tells drafts apart and is not stored.
struct StepDraft
{
    QUuid id = QUuid::createUuid();
    QString title;
    bool required = false;
    QList<StepLinks::Input> links;

    friend bool operator==(const StepDraft &, const StepDraft &) = default;
};

struct ItemDraft
{
    QuickAdd::Kind kind = QuickAdd::Kind::task;
    QString title;
    QString details;
    QString notes;
    Category category{kPersonalCategory};
    std::optional<QDateTime> date;
    bool hasTime = false;
    std::optional<QString> marfoldId;
    QList<TaskLink> links;
    bool hardDeadline = false;
    TaskStatus status = TaskStatus::todo;
    QList<StepDraft> steps;
    std::optional<QString> mirror;
    QString location;
    std::optional<double> amount;
    QString currency = QStringLiteral("EUR");
    bool recurring = false;
    QString period = QStringLiteral("monthly");
    std::optional<qint64> dueDayOfMonth;
    std::optional<QDateTime> recurrenceEnd;
    QString dueNote;
    PaymentStatus paymentStatus = PaymentStatus::planned;
    std::optional<QDateTime> paidAt;
    QString reference;
    std::optional<QString> bankAccount;
    bool conditional = false;
    QString condition;
    QString unknownAmountReason;

    // The draft's links as they are stored (see linkRecords below).
    QJsonArray linkRecords() const;

    friend bool operator==(const ItemDraft &, const ItemDraft &) = default;
};

// The stored form of task and event links, in order. A link whose url is
// blank after trimming white space and line breaks is dropped.
QJsonArray linkRecords(const QList<TaskLink> &links);
// {"label", "url", "kind"?, "code"?}: the url trimmed of white space and line
// breaks; the label as given, or the untrimmed url when the label is blank
// (spaces and tabs only).
QJsonObject linkRecord(const TaskLink &link);

} // namespace vuvodozu
