#pragma once

// Prepared plans ("bundles"): one matter with its steps, the things to take
// along, facts, links, cost references, what it waits on and, for matters
// that run over several days, a schedule of days and sessions.
//
// No key here is tolerant and none has a default: a required key that is
// missing, null or of the wrong type, an optional key of the wrong type, or
// one bad element of a list fails the record. The only lenient value is
// "category", which always reads once present. Optional fields are written
// only when present, never as null; empty lists are written as empty lists.
// Times and dates are kept as stored.

#include "model/Category.h"
#include "store/FolderContent.h"
#include "store/TaskParts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// Every key is optional, the id included; an empty object is a valid step.
struct BundleStep
{
    std::optional<QString> id;
    std::optional<QString> label;
    std::optional<QString> title;
    std::optional<QString> detail;
    std::optional<QString> note;
    std::optional<bool> done;
    std::optional<QString> at;
    // The task this step already is.
    std::optional<QString> taskId;

    static BundleStep fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BundleStep &, const BundleStep &) = default;
};

// One thing to take along.
struct CarryItem
{
    QString id;
    QString label;
    std::optional<QString> value;
    std::optional<QString> note;
    std::optional<bool> ready;
    std::optional<CarryDocument> documentRef;

    static CarryItem fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const CarryItem &, const CarryItem &) = default;
};

// One session of a day of the schedule.
struct BundleSession
{
    QString id;
    QString title;
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<QString> room;
    std::optional<QString> note;
    std::optional<bool> optional;
    std::optional<QString> track;
    std::optional<QString> registerUrl;

    static BundleSession fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BundleSession &, const BundleSession &) = default;
};

// One day of the schedule.
struct BundleDay
{
    QString id;
    std::optional<QString> date;
    std::optional<QString> theme;
    std::optional<QString> audience;
    std::optional<QList<BundleSession>> sessions;

    static BundleDay fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BundleDay &, const BundleDay &) = default;
};

struct ActionBundle
{
    QString id;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> summary;
    // A present key always reads; a blank or non-text value is "other".
    std::optional<Category> category;
    std::optional<QString> at;
    std::optional<QString> endsAt;
    std::optional<QString> location;
    std::optional<QString> directions;
    std::optional<QList<BundleStep>> steps;
    std::optional<QList<CarryItem>> carry;
    std::optional<QList<Fact>> facts;
    std::optional<QList<TaskLink>> links;
    std::optional<QString> notes;
    std::optional<QStringList> costIds;
    std::optional<QStringList> blockedBy;
    std::optional<QString> eventId;
    std::optional<QString> marfoldId;
    std::optional<QList<BundleDay>> schedule;
    // The task the plan became; an empty text counts as not converted.
    std::optional<QString> migratedTo;
    // When the user kept the plan as a plan; an empty text counts as not set.
    std::optional<QString> conversionSkippedAt;

    static ActionBundle fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const ActionBundle &, const ActionBundle &) = default;
};

} // namespace vuvodozu
