#pragma once

// Shared pieces of putting back and re-applying generic record changes: finding
// records by id in the lists of "data", the references other records hold to
// a record, and ids moved between the id lists of folders. Internal to the
// undo code of the store.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace vuvodozu::RecordReferences {

// A field that holds a list of ids rather than a single id.
bool isReferenceListKey(QStringView key);

std::optional<QString> textOf(const QJsonObject &object, QLatin1StringView key);

// Index of the first object whose "id" is this text; -1 when none.
qsizetype indexOfId(const QJsonArray &records, QStringView id);

// The first object whose "id" is this text.
std::optional<QJsonObject> objectWithId(const QJsonArray &records, QStringView id);

// Sets each field of `values` on the record; a null value removes the field.
void applyFieldValues(QJsonObject &record, const QJsonObject &values);

// The value as an array when every element is an object; nothing otherwise.
std::optional<QJsonArray> listOfObjects(const QJsonValue &value);

// The first record with this "id" in that list of the data object, with its
// index; nothing when the list or the record is missing.
std::optional<std::pair<QJsonObject, qsizetype>> findRecord(const QJsonObject &data, QStringView list,
                                                            QStringView id);

// A stored position as a whole number clamped into 0...size; the end when
// there is none or it is not a whole number.
qsizetype insertPosition(const QJsonValue &at, qsizetype size);

// One reference from another record: field `key` of record `id` in `list`
// holds `value`.
struct Reference
{
    QString list;
    QString id;
    QString key;
    QString value;
    bool fresh = false; // the id list was made for this reference
    QJsonValue at;      // where the value stood in an id list; undefined when unknown
    // A single-id field pointed here instead of at this id before; taking the
    // reference back points it there again.
    std::optional<QString> previous;
};

// The elements of "refs" with "list", "id", "key" and "value" texts.
QList<Reference> referencesOf(const QJsonObject &undo);

struct RestoreOptions
{
    // Put an id back at its recorded "at" rather than at the end.
    bool atRecordedPosition = false;
    // References from this list are left alone.
    std::optional<QString> skipList;
};

// Points the references at their record again. An id list gets the id only
// when it lacks it; a single-id field pointed elsewhere since is left.
void restoreReferences(const QList<Reference> &references, QJsonObject &data, const RestoreOptions &options);

struct TakeBackOptions
{
    // References from this list are left alone.
    std::optional<QString> skipList;
    // A "fresh" id list left empty goes away with the reference.
    bool dropFreshEmptyLists = false;
};

// Removes every occurrence of the id from id lists, and a single-id field
// that still holds it. Missing lists and records are skipped.
void takeBackReferences(const QList<Reference> &references, QJsonObject &data, const TakeBackOptions &options);

// Moves ids between the id lists of folders in "vuvodozu": forwards from
// "from" to "to", in reverse the other way. An id is appended only when
// missing; missing folders are skipped.
void applyRelinks(const QJsonArray &relinks, bool reverse, QJsonObject &data);

} // namespace vuvodozu::RecordReferences
