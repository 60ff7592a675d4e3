#pragma once

// How two duplicate records become one: the rows the review screen shows
// for a pair, the choice per row, the field-by-field rules that merge or
// combine two raw records, and the event merge plan that says what to write
// into the kept event. Everything here works on values; nothing touches a store.

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

enum class MergeChoice { kept, other, both };

QString mergeChoiceText(MergeChoice choice);
std::optional<MergeChoice> mergeChoiceFromText(QStringView text);

using MergeChoices = QHash<QString, MergeChoice>;

// One difference of a pair that the user decides: "kept" and "other" are
// the values as shown; no options means the row only informs.
struct MergeRow
{
    QString id;
    QString label;
    QString kept;
    QString other;
    QList<MergeChoice> options;
    MergeChoice suggested = MergeChoice::kept;
    std::optional<QString> note;

    friend bool operator==(const MergeRow &, const MergeRow &) = default;
};

// Display names by id, for rows of folder, category and project fields.
struct MergeNames
{
    QHash<QString, QString> vuvodozu;
    QHash<QString, QString> categories;
    QHash<QString, QString> projects;
};

// One separable task merge.
struct TaskMergeMark
{
    QString keptId;
    QString dropId;
    QString title;
    std::optional<QString> marfoldId;
    std::optional<QDateTime> at;

    friend bool operator==(const TaskMergeMark &, const TaskMergeMark &) = default;
};

// A value that says nothing: absent, null, blank text, empty array or object.
bool isEmptyMergeValue(const QJsonValue &value);

// ---- Task records ----------------------------------------------------------

struct MergedRecord
{
    QJsonObject record;
    QStringList changedKeys; // in the record's key order
};

// The review merge: each non-empty value of the dropped task is taken when
// its choice says so (by default when the kept task has none); values not
// taken go into one "From the merged duplicate — key: value; …" paragraph
// of the notes. Never touches "id", "createdAt", "updatedAt", "status",
// "completedAt", "appleRef" or the merge bookkeeping of either record.
MergedRecord mergeTaskRecords(const QJsonObject &kept, const QJsonObject &dropped, const MergeChoices &choices);

// Field-by-field combining: a key without a choice keeps the kept value,
// or takes the other's when the kept one is empty. Keys in `skip`, "id" and
// the merge bookkeeping are left alone.
MergedRecord combineRecords(const QJsonObject &kept, const QJsonObject &other, const MergeChoices &choices,
                            const QSet<QString> &skip);

// Which record changed last ("updatedAt", else "createdAt"): other only
// when the second one is known to be later.
MergeChoice newerSide(const QJsonObject &kept, const QJsonObject &other);

enum class PairKind { task, event };

// One row per field in which the two records differ (bookkeeping keys and
// `skip` left out), labelled and shown with the names of folders,
// categories and projects.
QList<MergeRow> pairRows(const QJsonObject &kept, const QJsonObject &other, const QSet<QString> &skip,
                         const MergeNames &names, PairKind kind);
// The rows of a task merge: the pair rows without state and outside ties.
QList<MergeRow> taskMergeRowsFor(const QJsonObject &kept, const QJsonObject &other, const MergeNames &names);
// The title first, then the rows that offer a choice, then those that only inform.
QList<MergeRow> finishRows(QList<MergeRow> rows);

// One record that pointed at a task, with its old value of the key changed.
struct TaskReferenceChange
{
    QString list;
    QString id;
    QJsonObject before;

    QJsonObject toJson() const;
};

// Points every folder "taskIds", mail, event and cost "taskId" and task
// "blockedBy" that names the dropped task at the kept one (lists
// de-duplicated keeping first occurrences; a task never waits on itself).
// Lists are visited as vuvodozu, mail, events, costs, tasks. `naming`, when
// given, holds the records that may name the dropped task (see
// recordsNamingTask); only those are read.
QList<TaskReferenceChange> relinkTaskReferences(QJsonObject &data, const QString &dropId, const QString &keptId,
                                                const QHash<QString, QList<qsizetype>> *naming = nullptr);

// ---- Events ----------------------------------------------------------------

// One side of an event merge: the outside values ("source…") and what the
// program keeps itself ("extra…"). Links and people are stored objects.
struct MergeEventSide
{
    QString key;
    bool own = false;
    QString source;
    QString title;
    QString startsAt;
    std::optional<QString> endsAt;
    bool allDay = false;
    std::optional<QString> sourcePlace;
    std::optional<QString> sourceNote;
    QJsonArray sourceLinks;
    QJsonArray sourcePeople;
    std::optional<QString> sourceMarfold;
    std::optional<QString> extraPlace;
    std::optional<QString> extraNote;
    QJsonArray extraLinks;
    QJsonArray extraPeople;
    std::optional<QString> extraMarfold;

    // What the event shows: its own value, else the outside one.
    std::optional<QString> place() const;
    std::optional<QString> note() const;
    QJsonArray links() const;
    QJsonArray people() const;
    std::optional<QString> marfold() const;
};

namespace EventMergePlan {

// Outer nothing leaves the value; an inner nothing clears it.
using TextWrite = std::optional<std::optional<QString>>;

struct Time
{
    QString startsAt;
    std::optional<QString> endsAt;
    bool allDay = false;
};

struct Writes
{
    TextWrite place;
    TextWrite note;
    TextWrite marfoldId;
    std::optional<QJsonArray> links;
    std::optional<QJsonArray> people;
    std::optional<Time> time;

    bool setsAnything() const;
};

// Rows "time", "place", "note", "links", "people", "marfoldId" for what
// the two sides show differently.
QList<MergeRow> rows(const MergeEventSide &kept, const MergeEventSide &other, const MergeNames &names);
// For each choice that takes something of the other side, what to write.
Writes writes(const MergeEventSide &kept, const MergeEventSide &other, const MergeChoices &choices);
// An earlier choice where the row still offers it, else the row's suggestion.
MergeChoices initialChoices(const QList<MergeRow> &rows, const MergeChoices &earlier);

} // namespace EventMergePlan

} // namespace vuvodozu
