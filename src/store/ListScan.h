#pragma once

// Reading the records of long lists in place, through Qt's own storage,
// without making a QJsonValue, QJsonObject or QString of every record: the
// edits that touch a few records of a list of thousands use these to find
// them, so they cost what changed rather than the length of the list.

#include <QAnyStringView>
#include <QJsonArray>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vuvodozu {

// The text "id" of the element at i, when it is an object with a text id.
// The view points into the list's storage and lives as long as the list.
std::optional<QAnyStringView> recordIdAt(const QJsonArray &list, qsizetype i);

// Position of the first object with that text id, or -1.
qsizetype indexOfRecordId(const QJsonArray &list, QStringView id);

// The positions of the objects whose text id is one of ids, one list per id
// in the order of ids: a single walk for a few ids.
QList<QList<qsizetype>> positionsOfIds(const QJsonArray &list, const QStringList &ids);

// True when every element is an object (an empty list too).
bool allObjects(const QJsonArray &list);

// The positions of the objects that hold the text as a string value under
// one of the keys, however deep there: where a caller reads, the records it
// may change. One walk over the list.
QList<qsizetype> positionsHoldingText(const QJsonArray &list, const QStringList &keys, QStringView text);

// True when one of the elements themselves is that string (not looking into
// nested containers): QJsonArray::contains for a text.
bool listHoldsText(const QJsonArray &list, QStringView text);

} // namespace vuvodozu
