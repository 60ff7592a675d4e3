#include "model/TrackerCopy.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolderGone = u"That folder no longer exists."_s;
const QString kTrackerGone = u"That tracker no longer exists."_s;
const QString kChangedAgain =
    u"It was changed again since. Undoing would overwrite that."_s;
const QString kNothingRecorded = u"Nothing was recorded to put back."_s;

qsizetype indexOfId(const QJsonArray &list, const QString &id) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list.at(i).toObject().value(u"id"_s) == QJsonValue(id))
      return i;
  }
  return -1;
}

bool isTextArray(const QJsonValue &value) {
  if (!value.isArray())
    return false;
  const QJsonArray array = value.toArray();
  return std::all_of(array.begin(), array.end(), [](const QJsonValue &element) {
    return element.isString();
  });
}

// Swaps the side the change left for the side before it, in `list`.
std::optional<QString> putBack(QJsonArray &list, const QString &id,
                               const QString &goneSentence,
                               const QJsonObject &undo) {
  const QJsonValue before = undo.value(u"before"_s);
  const QJsonValue after = undo.value(u"after"_s);
  if (id.isEmpty() || !(before.isObject() || before.isNull()) ||
      !(after.isObject() || after.isNull()) ||
      (before.isNull() && after.isNull()))
    return kNothingRecorded;
  const qsizetype index = indexOfId(list, id);
  if (after.isObject()) {
    if (index < 0)
      return goneSentence;
    if (list.at(index) != after)
      return kChangedAgain;
  } else if (index >= 0) {
    // It was removed and something with its id came back since.
    return kChangedAgain;
  }
  if (before.isNull()) {
    list.removeAt(index);
    return std::nullopt;
  }
  if (index >= 0) {
    list.replace(index, before);
    return std::nullopt;
  }
  const QJsonValue at = undo.value(u"at"_s);
  const qsizetype place =
      at.isDouble()
          ? std::clamp<qsizetype>(at.toInteger(list.size()), 0, list.size())
          : list.size();
  list.insert(place, before);
  return std::nullopt;
}

} // namespace

QJsonObject trackerRecordCopy(const QJsonObject &record,
                              const QHash<QString, QString> &recordIds,
                              const QSet<QString> &selfRelations) {
  QJsonObject copy = record;
  const QJsonValue id = record.value(u"id"_s);
  if (id.isString() && recordIds.contains(id.toString()))
    copy.insert(u"id"_s, recordIds.value(id.toString()));
  if (selfRelations.isEmpty())
    return copy;
  const QJsonValue valuesValue = record.value(u"values"_s);
  if (!valuesValue.isObject())
    return copy;
  QJsonObject values = valuesValue.toObject();
  for (const QString &property : selfRelations) {
    const QJsonValue value = values.value(property);
    if (!isTextArray(value))
      continue;
    QJsonArray mapped;
    for (const QJsonValue &target : value.toArray())
      mapped.append(recordIds.value(target.toString(), target.toString()));
    values.insert(property, mapped);
  }
  copy.insert(u"values"_s, values);
  return copy;
}

std::optional<QString> checkTrackerUndo(const QJsonObject &undo,
                                        const QJsonObject &data) {
  QJsonObject scratch = data;
  return applyTrackerUndo(undo, scratch);
}

std::optional<QString> applyTrackerUndo(const QJsonObject &undo,
                                        QJsonObject &data) {
  if (undo.value(u"how"_s) != QJsonValue(u"tracker"_s))
    return kNothingRecorded;
  QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
  const qsizetype folderIndex =
      indexOfId(folders, undo.value(u"box"_s).toString());
  if (folderIndex < 0)
    return kFolderGone;
  QJsonObject folder = folders.at(folderIndex).toObject();
  QJsonArray workspace = folder.value(u"workspace"_s).toArray();
  const QString itemId = undo.value(u"item"_s).toString();
  const QString part = undo.value(u"part"_s).toString();

  if (part == u"item") {
    if (auto refusal = putBack(workspace, itemId, kTrackerGone, undo))
      return refusal;
  } else if (part == u"record") {
    const qsizetype itemIndex = indexOfId(workspace, itemId);
    if (itemIndex < 0)
      return kTrackerGone;
    QJsonObject item = workspace.at(itemIndex).toObject();
    if (item.value(u"kind"_s) != QJsonValue(u"tracker"_s) ||
        !item.value(u"tracker"_s).isObject())
      return kTrackerGone;
    QJsonObject document = item.value(u"tracker"_s).toObject();
    QJsonArray records = document.value(u"records"_s).toArray();
    if (auto refusal = putBack(records, undo.value(u"id"_s).toString(),
                               u"That record no longer exists."_s, undo))
      return refusal;
    document.insert(u"records"_s, records);
    item.insert(u"tracker"_s, document);
    workspace.replace(itemIndex, item);
  } else {
    return kNothingRecorded;
  }

  folder.insert(u"workspace"_s, workspace);
  folders.replace(folderIndex, folder);
  data.insert(u"vuvodozu"_s, folders);
  return std::nullopt;
}

} // namespace vuvodozu
