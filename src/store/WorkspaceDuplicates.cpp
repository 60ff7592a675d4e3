#include "store/WorkspaceDuplicates.h"

#include "model/Texts.h"
#include "model/TrackerCopy.h"
#include "platform/DocumentStorage.h"
#include "store/CanvasEdits.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/WorkspaceItem.h"
#include "store/WorkspaceItemUndo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kItemGone = u"That item is gone."_s;
const QString kTrackerNotCopied = u"That tracker could not be copied."_s;
const QString kNotDuplicable =
    u"Only pages, canvases, boards and trackers can be duplicated."_s;
const QString kDidNotWork = u"That didn't work."_s;
// A tracker copy carries its whole document.
constexpr qsizetype kTrackerCopyUndoLimit = 512000;

using RecordReferences::indexOfId;

// Where a page keeps its pictures; nothing when its id makes no folder name.
std::optional<QString> pageImageFolder(const Store &store,
                                       const QString &itemId) {
  const QString name = safeFolderName(itemId);
  if (name.isEmpty())
    return std::nullopt;
  return QFileInfo(store.file()).absolutePath() + u"/slozky/Pracovna/"_s + name;
}

// Copies folders and plain files only: a link inside the page folder could
// otherwise pull a file from anywhere into the data folder.
bool copyFolderContents(const QString &from, const QString &to) {
  if (!QDir().mkdir(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    return false;
  const QFileInfoList entries = QDir(from).entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo &entry : entries) {
    const QString target = to + u'/' + entry.fileName();
    if (entry.isSymLink())
      continue;
    if (entry.isDir()) {
      if (!copyFolderContents(entry.absoluteFilePath(), target))
        return false;
    } else if (entry.isFile()) {
      if (!QFile::copy(entry.absoluteFilePath(), target))
        return false;
    }
  }
  return true;
}

void copyPageImages(Store &store, const QString &sourceId,
                    const QString &copyId) {
  const auto source = pageImageFolder(store, sourceId);
  const auto target = pageImageFolder(store, copyId);
  if (!source || !target)
    return;
  const QFileInfo sourceInfo(*source);
  if (!sourceInfo.isDir() || sourceInfo.isSymLink() ||
      QFileInfo::exists(*target))
    return;
  if (!copyFolderContents(*source, *target)) {
    // The duplicate stands without its pictures; a half copy would only
    // confuse.
    QDir(*target).removeRecursively();
    return;
  }
  // Should a later save drop the duplicate, its pictures go with it.
  store.addDiskUndo([target = *target] { QDir(target).removeRecursively(); });
}

bool isOpen(const QJsonObject &entry) {
  const QJsonValue undone = entry.value(u"undoneAt"_s);
  return undone.isUndefined() || undone.isNull();
}

bool isCreationOf(const QJsonObject &undo, const QString &marfoldId,
                  const QString &itemId, const QString &recordId) {
  return undo.value(u"how"_s) == QJsonValue(u"tracker"_s) &&
         undo.value(u"part"_s) == QJsonValue(u"record"_s) &&
         undo.value(u"box"_s) == QJsonValue(marfoldId) &&
         undo.value(u"item"_s) == QJsonValue(itemId) &&
         undo.value(u"id"_s) == QJsonValue(recordId) &&
         undo.value(u"before"_s).isNull();
}

// The tracker document of the copy: new record ids, self-relations pointing
// at the copy, and a fresh revision.
QJsonObject copiedTrackerDocument(Store &store, QJsonObject document,
                                  const QString &sourceId,
                                  const QString &copyId) {
  QHash<QString, QString> recordIds;
  const QJsonValue recordsValue = document.value(u"records"_s);
  for (const QJsonValue &record : recordsValue.toArray()) {
    const QJsonValue id = record.toObject().value(u"id"_s);
    if (id.isString() && !recordIds.contains(id.toString()))
      recordIds.insert(id.toString(), store.newID(u"rec"));
  }

  QSet<QString> selfRelations;
  const QJsonValue propertiesValue = document.value(u"properties"_s);
  if (propertiesValue.isArray()) {
    QJsonArray properties = propertiesValue.toArray();
    for (qsizetype i = 0; i < properties.size(); ++i) {
      QJsonObject property = properties.at(i).toObject();
      const QJsonValue id = property.value(u"id"_s);
      if (property.value(u"type"_s) != QJsonValue(u"relation"_s) ||
          !id.isString())
        continue;
      QJsonObject config = property.value(u"config"_s).toObject();
      const QJsonValue target = config.value(u"tracker"_s);
      const bool pointsToItself = target.isUndefined() || target.isNull() ||
                                  target == QJsonValue(sourceId);
      if (!pointsToItself)
        continue;
      selfRelations.insert(id.toString());
      config.insert(u"tracker"_s, copyId);
      property.insert(u"config"_s, config);
      properties.replace(i, property);
    }
    document.insert(u"properties"_s, properties);
  }

  if (recordsValue.isArray()) {
    QJsonArray records;
    for (const QJsonValue &record : recordsValue.toArray())
      records.append(record.isObject()
                         ? QJsonValue(trackerRecordCopy(
                               record.toObject(), recordIds, selfRelations))
                         : record);
    document.insert(u"records"_s, records);
  }
  document.insert(u"rev"_s, 1);
  return document;
}

} // namespace

bool isDuplicableWorkspaceKind(const QString &kind) {
  return kind == u"page" || kind == u"canvas" || kind == u"board" ||
         kind == u"tracker";
}

std::expected<QString, QString>
duplicateItem(Store &store, const QString &marfoldId, const QString &itemId) {
  if (auto refusal = store.editRefusal(marfoldId))
    return std::unexpected(*refusal);
  const auto item = store.workspaceItem(marfoldId, itemId);
  if (!item)
    return std::unexpected(kItemGone);
  if (item->kind == u"tracker") {
    if (auto copyId = duplicateTracker(store, marfoldId, itemId))
      return *copyId;
    return std::unexpected(kTrackerNotCopied);
  }
  if (!isDuplicableWorkspaceKind(item->kind))
    return std::unexpected(kNotDuplicable);

  const QString copyId =
      store.newID(item->kind == u"canvas" ? u"canvas" : u"page");
  const QString copyTitle = item->title + u" Copy"_s;
  const QString stamp = storedDateTimeText(store.now());
  // The copy's inner ids are new each time they are made; a replay of the
  // edit on the same source must write the same copy.
  auto made =
      std::make_shared<std::optional<std::pair<QJsonObject, QJsonObject>>>();
  const WorkspaceChange change = changeWorkspace(
      store, marfoldId, u"Duplicated "_s + quoted(item->title),
      [itemId, copyId, copyTitle, stamp, made](QJsonArray &workspace) {
        const qsizetype index = indexOfId(workspace, itemId);
        if (index < 0)
          throw WorkspaceRefusal{kItemGone};
        const QJsonObject source = workspace.at(index).toObject();
        if (!*made || (*made)->first != source)
          *made =
              std::pair{source, freshCopy(source, copyId, copyTitle, stamp)};
        workspace.insert(index + 1, (*made)->second);
        return std::pair<QString, std::optional<QJsonObject>>{copyId,
                                                              std::nullopt};
      });
  if (change.refusal)
    return std::unexpected(*change.refusal);
  if (!change.entryId)
    return std::unexpected(kDidNotWork);
  if (item->kind == u"page")
    copyPageImages(store, itemId, copyId);
  return copyId;
}

std::optional<TrackerItem> trackerItem(const Store &store,
                                       const QString &marfoldId,
                                       const QString &itemId) {
  const auto item =
      RecordReferences::objectWithId(store.marfoldWorkspace(marfoldId), itemId);
  if (!item || item->value(u"kind"_s) != QJsonValue(u"tracker"_s))
    return std::nullopt;
  return TrackerItem{*item, item->value(u"tracker"_s).toObject()};
}

std::optional<QString> duplicateTracker(Store &store, const QString &marfoldId,
                                        const QString &itemId) {
  if (store.editRefusal(marfoldId))
    return std::nullopt;
  const auto source = trackerItem(store, marfoldId, itemId);
  if (!source)
    return std::nullopt;

  const QString copyId = store.newID(u"trk");
  const QString stamp = storedDateTimeText(store.now());
  const QJsonValue title = source->item.value(u"title"_s);
  const QString copyTitle =
      (title.isString() ? title.toString() : u"Tracker"_s) + u" Copy"_s;
  QJsonObject copy = source->item;
  copy.insert(u"id"_s, copyId);
  copy.insert(u"title"_s, copyTitle);
  copy.insert(u"createdAt"_s, stamp);
  copy.insert(u"updatedAt"_s, stamp);
  copy.insert(u"tracker"_s,
              copiedTrackerDocument(store, source->document, itemId, copyId));

  auto written = std::make_shared<bool>(false);
  const bool kept =
      store.tryChange([&store, marfoldId, itemId, copyId, copyTitle, copy,
                       written](QJsonObject &tree) {
        *written = false;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        const qsizetype folderIndex = indexOfId(folders, marfoldId);
        if (folderIndex < 0)
          return;
        QJsonObject folder = folders.at(folderIndex).toObject();
        QJsonArray workspace = folder.value(u"workspace"_s).toArray();
        const qsizetype sourceIndex = indexOfId(workspace, itemId);
        if (sourceIndex < 0 || indexOfId(workspace, copyId) >= 0)
          return;
        const qsizetype at = sourceIndex + 1;
        workspace.insert(at, copy);
        folder.insert(u"workspace"_s, workspace);
        folders.replace(folderIndex, folder);
        data.insert(u"vuvodozu"_s, folders);
        const QJsonObject undo{{u"how"_s, u"tracker"_s},
                               {u"box"_s, marfoldId},
                               {u"item"_s, copyId},
                               {u"part"_s, u"item"_s},
                               {u"at"_s, at},
                               {u"before"_s, QJsonValue::Null},
                               {u"after"_s, copy}};
        store.makeAuditEntry(u"Duplicated tracker: "_s + copyTitle,
                             std::nullopt, u"marfold"_s, marfoldId, undo,
                             kTrackerCopyUndoLimit, true, data);
        tree.insert(u"data"_s, data);
        *written = true;
      });
  if (!kept || !*written)
    return std::nullopt;
  return copyId;
}

bool discardNewTrackerRecord(Store &store, const QString &marfoldId,
                             const QString &trackerItemId,
                             const QString &recordId) {
  if (store.editRefusal(marfoldId))
    return false;
  auto taken = std::make_shared<bool>(false);
  const bool kept = store.tryChange(
      [marfoldId, trackerItemId, recordId, taken](QJsonObject &tree) {
        *taken = false;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray audit = data.value(u"audit"_s).toArray();
        for (qsizetype i = 0; i < audit.size(); ++i) {
          const QJsonObject entry = audit.at(i).toObject();
          const QJsonObject undo = entry.value(u"undo"_s).toObject();
          if (!isOpen(entry) ||
              !isCreationOf(undo, marfoldId, trackerItemId, recordId))
            continue;
          if (applyTrackerUndo(undo, data))
            return;
          audit.removeAt(i);
          data.insert(u"audit"_s, audit);
          tree.insert(u"data"_s, data);
          *taken = true;
          return;
        }
      });
  return kept && *taken;
}

} // namespace vuvodozu
