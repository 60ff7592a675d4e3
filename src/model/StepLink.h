#pragma once

// Small records kept inside tasks and their steps: the links of a step, the
// record of where an answer was used, and where a moved-in task came from.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vuvodozu {

// Makes every id of the list unique, keeping length and order: the first
// occurrence keeps its id, a later one gets the first free id + "-2",
// id + "-3", ... formed from its own id ("a", "a", "a-2" -> "a", "a-2", "a-2-2").
QStringList uniqueIDs(const QStringList &ids);

// One link of a task step.
struct StepLink
{
    enum class Purpose { action, source };

    QString id;
    QString label;
    QString url;
    Purpose purpose = Purpose::source;

    // Only "url" is required (as text). An absent or empty "id" becomes
    // "link-" + url; a missing or non-text "label" the empty text; a missing,
    // non-text or unknown "purpose" is source.
    static StepLink fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const StepLink &, const StepLink &) = default;
};

// Exact match of the raw text; anything else is no purpose.
std::optional<StepLink::Purpose> stepLinkPurposeFromRaw(QStringView raw);
QString rawValue(StepLink::Purpose purpose);

// The links stored under a step's "links": links that do not read are
// dropped, the others keep their order and get unique ids. Absent when the
// value is not a list or when no link in it reads.
std::optional<QList<StepLink>> readStepLinks(const QJsonValue &value);

// One item made or changed from an answer.
struct AnswerUseRef
{
    QString kind;
    QString itemId;
    std::optional<QString> marfoldId;

    // "kind" and "itemId" must be texts; "marfoldId" is kept when it is text.
    static AnswerUseRef fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AnswerUseRef &, const AnswerUseRef &) = default;
};

// Where the answer of a task or step was acted on.
struct AnswerUse
{
    std::optional<QString> by;
    std::optional<QString> at;
    std::optional<QString> answeredAt;
    std::optional<QList<AnswerUseRef>> refs;

    // Fails only when the value is not an object. Texts of another type are
    // absent; "refs" keeps the elements that read and is absent when it is
    // not a list.
    static AnswerUse fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AnswerUse &, const AnswerUse &) = default;
};

// Where a task that was moved in from another app came from.
struct TaskMovedFrom
{
    QString source;
    std::optional<QString> list;
    std::optional<QString> listId;
    std::optional<QString> externalId;
    std::optional<QString> localId;
    std::optional<QString> at;

    // "source" must be text; every other key is absent when missing or not text.
    static TaskMovedFrom fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const TaskMovedFrom &, const TaskMovedFrom &) = default;
};

} // namespace vuvodozu
