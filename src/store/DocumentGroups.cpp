#include "store/DocumentGroups.h"

#include "model/Texts.h"
#include "store/FolderLists.h"
#include "store/Marfold.h"
#include "store/Store.h"

#include <QChar>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kGroups = u"documentGroups"_s;
const QString kDocuments = u"documents"_s;
const QString kGroupId = u"groupId"_s;

const QString kGroupGone = u"That group is gone."_s;
const QString kDocumentGone = u"That document is gone."_s;
const QString kUngrouped = u"Ungrouped"_s;

constexpr qsizetype kLongestName = 60;

// What the user sees as characters: "é" typed as e and an accent is one.
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// "Café" and "CAFE" are the same group name.
QString nameKey(const QString &name)
{
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    return stripped.toCaseFolded().normalized(QString::NormalizationForm_C);
}

std::optional<QString> groupIdOf(const QJsonValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    const QJsonValue id = entry.toObject().value(u"id"_s);
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

std::optional<DocumentGroup> findGroup(const QList<DocumentGroup> &groups, const QString &groupId)
{
    for (const DocumentGroup &group : groups) {
        if (group.id == groupId)
            return group;
    }
    return std::nullopt;
}

qsizetype groupIndex(const QList<DocumentGroup> &groups, const QString &groupId)
{
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups.at(i).id == groupId)
            return i;
    }
    return -1;
}

// The first raw entry of "documentGroups" with this id, or -1.
qsizetype rawGroupIndex(const QJsonArray &entries, const QString &groupId)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (groupIdOf(entries.at(i)) == groupId)
            return i;
    }
    return -1;
}

// from + offset kept within 0 … last, without overflowing for any offset.
qsizetype clampedPosition(qsizetype from, qsizetype offset, qsizetype last)
{
    if (offset < 0)
        return offset <= -from ? 0 : from + offset;
    return offset >= last - from ? last : from + offset;
}

QJsonObject folderRecord(const Store &store, const QString &marfoldId)
{
    return store.currentRecord(kFolders, marfoldId).value_or(QJsonObject());
}

// One undoable entry on the folder; the undo record keeps the keys the
// change can touch.
std::optional<QString> editGroups(Store &store, const QString &marfoldId, const QString &summary,
                                  const std::optional<QString> &detail, const QStringList &keys,
                                  std::function<std::optional<QString>(QJsonObject &folder)> change)
{
    FolderLists::FolderEdit edit{
        marfoldId, keys, summary, detail, EntryTarget{u"marfold"_s, marfoldId}, std::move(change),
    };
    edit.structure = false;
    const auto entry = FolderLists::editMarfoldRecords(store, edit);
    if (!entry)
        return entry.error();
    return std::nullopt;
}

} // namespace

// ---- Reading ------------------------------------------------------------------

QList<DocumentGroup> documentGroupsOf(const QJsonObject &folder)
{
    QList<DocumentGroup> groups;
    for (const QJsonValue &entry : folder.value(kGroups).toArray()) {
        const auto id = groupIdOf(entry);
        if (!id)
            continue;
        const QJsonValue name = entry.toObject().value(u"name"_s);
        const QString trimmed = name.isString() ? name.toString().trimmed() : QString();
        groups.append(DocumentGroup{*id, trimmed.isEmpty() ? u"Untitled"_s : trimmed});
    }
    return groups;
}

QHash<QString, QString> documentGroupAssignmentsOf(const QJsonObject &folder)
{
    QSet<QString> groupIds;
    for (const DocumentGroup &group : documentGroupsOf(folder))
        groupIds.insert(group.id);

    QHash<QString, QString> assignments;
    for (const QJsonValue &value : folder.value(kDocuments).toArray()) {
        const QJsonObject document = value.toObject();
        const QJsonValue id = document.value(u"id"_s);
        const QJsonValue groupId = document.value(kGroupId);
        if (!id.isString() || !groupId.isString() || !groupIds.contains(groupId.toString()))
            continue;
        assignments.insert(id.toString(), groupId.toString());
    }
    return assignments;
}

QList<DocumentGroup> documentGroupList(const Store &store, const QString &marfoldId)
{
    return documentGroupsOf(folderRecord(store, marfoldId));
}

QHash<QString, QString> documentGroupAssignments(const Store &store, const QString &marfoldId)
{
    return documentGroupAssignmentsOf(folderRecord(store, marfoldId));
}

DocumentSections documentSections(const QList<DocumentGroup> &groups, const QList<RequiredDocument> &documents,
                                  const QHash<QString, QString> &assignments)
{
    DocumentSections sections;
    for (const DocumentGroup &group : groups)
        sections.groups.append(DocumentSection{group, {}});
    for (const RequiredDocument &document : documents) {
        const auto assigned = assignments.constFind(document.id);
        const qsizetype index = assigned == assignments.cend() ? -1 : groupIndex(groups, *assigned);
        if (index < 0)
            sections.ungrouped.append(document);
        else
            sections.groups[index].documents.append(document);
    }
    return sections;
}

// ---- Names --------------------------------------------------------------------

std::optional<QString> validateGroupName(const QString &name, const QList<DocumentGroup> &groups,
                                         const std::optional<QString> &renamedGroupId)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"Give the group a name."_s;
    if (characterCount(trimmed) > kLongestName)
        return u"Keep the name under 60 characters."_s;
    const QString key = nameKey(trimmed);
    for (const DocumentGroup &group : groups) {
        if (renamedGroupId && group.id == *renamedGroupId)
            continue;
        if (nameKey(group.name) == key)
            return u"There is already a group called "_s + quoted(trimmed) + u"."_s;
    }
    return std::nullopt;
}

// ---- Edits --------------------------------------------------------------------

std::expected<QString, QString> addDocumentGroup(Store &store, const QString &marfoldId, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (auto refusal = validateGroupName(trimmed, documentGroupList(store, marfoldId)))
        return std::unexpected(*refusal);
    const QString id = store.newID(u"dgrp");
    const auto refusal = editGroups(store, marfoldId, u"Added document group "_s + quoted(trimmed), std::nullopt,
                                    {kGroups}, [id, trimmed](QJsonObject &folder) -> std::optional<QString> {
                                        QJsonArray entries = folder.value(kGroups).toArray();
                                        entries.append(QJsonObject{{u"id"_s, id}, {u"name"_s, trimmed}});
                                        folder.insert(kGroups, entries);
                                        return std::nullopt;
                                    });
    if (refusal)
        return std::unexpected(*refusal);
    return id;
}

std::optional<QString> renameDocumentGroup(Store &store, const QString &marfoldId, const QString &groupId,
                                           const QString &name)
{
    const QString trimmed = name.trimmed();
    const QList<DocumentGroup> groups = documentGroupList(store, marfoldId);
    const auto group = findGroup(groups, groupId);
    if (!group)
        return kGroupGone;
    if (trimmed == group->name)
        return std::nullopt;
    if (auto refusal = validateGroupName(trimmed, groups, groupId))
        return refusal;
    const QString summary = u"Renamed group "_s + quoted(group->name) + u" to "_s + quoted(trimmed);
    return editGroups(store, marfoldId, summary, std::nullopt, {kGroups},
                      [groupId, trimmed](QJsonObject &folder) -> std::optional<QString> {
                          QJsonArray entries = folder.value(kGroups).toArray();
                          const qsizetype index = rawGroupIndex(entries, groupId);
                          if (index < 0)
                              return kGroupGone;
                          QJsonObject entry = entries.at(index).toObject();
                          entry.insert(u"name"_s, trimmed);
                          entries.replace(index, entry);
                          folder.insert(kGroups, entries);
                          return std::nullopt;
                      });
}

std::optional<QString> moveDocumentGroup(Store &store, const QString &marfoldId, const QString &groupId,
                                         qsizetype offset)
{
    const QList<DocumentGroup> groups = documentGroupList(store, marfoldId);
    const qsizetype index = groupIndex(groups, groupId);
    if (index < 0)
        return kGroupGone;
    const qsizetype target = clampedPosition(index, offset, groups.size() - 1);
    if (target == index)
        return std::nullopt;
    const QString summary =
        u"Moved group "_s + quoted(groups.at(index).name) + (offset < 0 ? u" up"_s : u" down"_s);
    return editGroups(store, marfoldId, summary, std::nullopt, {kGroups},
                      [groupId, offset](QJsonObject &folder) -> std::optional<QString> {
                          QJsonArray entries = folder.value(kGroups).toArray();
                          // Places are counted among the groups that read, so
                          // unreadable entries in between never swallow a move.
                          QList<qsizetype> places;
                          for (qsizetype i = 0; i < entries.size(); ++i) {
                              if (groupIdOf(entries.at(i)))
                                  places.append(i);
                          }
                          const qsizetype from = places.indexOf(rawGroupIndex(entries, groupId));
                          if (from < 0)
                              return kGroupGone;
                          const qsizetype to = clampedPosition(from, offset, places.size() - 1);
                          const QJsonValue entry = entries.takeAt(places.at(from));
                          entries.insert(places.at(to), entry);
                          folder.insert(kGroups, entries);
                          return std::nullopt;
                      });
}

std::optional<QString> deleteDocumentGroup(Store &store, const QString &marfoldId, const QString &groupId)
{
    const QJsonObject folder = folderRecord(store, marfoldId);
    const auto group = findGroup(documentGroupsOf(folder), groupId);
    if (!group)
        return std::nullopt;
    const QHash<QString, QString> assignments = documentGroupAssignmentsOf(folder);
    const auto moved = std::count(assignments.cbegin(), assignments.cend(), groupId);
    std::optional<QString> detail;
    if (moved > 0)
        detail = QString::number(moved) + (moved == 1 ? u" document moved to Ungrouped"_s
                                                      : u" documents moved to Ungrouped"_s);
    return editGroups(store, marfoldId, u"Deleted group "_s + quoted(group->name), detail, {kGroups, kDocuments},
                      [groupId](QJsonObject &record) -> std::optional<QString> {
                          QJsonArray entries = record.value(kGroups).toArray();
                          for (qsizetype i = entries.size() - 1; i >= 0; --i) {
                              if (groupIdOf(entries.at(i)) == groupId)
                                  entries.removeAt(i);
                          }
                          if (entries.isEmpty())
                              record.remove(kGroups);
                          else
                              record.insert(kGroups, entries);

                          if (!record.value(kDocuments).isArray())
                              return std::nullopt;
                          QJsonArray documents = record.value(kDocuments).toArray();
                          for (qsizetype i = 0; i < documents.size(); ++i) {
                              QJsonObject document = documents.at(i).toObject();
                              if (document.value(kGroupId) != QJsonValue(groupId))
                                  continue;
                              document.remove(kGroupId);
                              documents.replace(i, document);
                          }
                          record.insert(kDocuments, documents);
                          return std::nullopt;
                      });
}

std::optional<QString> setDocumentGroup(Store &store, const QString &marfoldId, const QString &documentId,
                                        const std::optional<QString> &groupId)
{
    const QJsonObject folder = folderRecord(store, marfoldId);
    const QList<DocumentGroup> groups = documentGroupsOf(folder);
    std::optional<DocumentGroup> target;
    if (groupId) {
        target = findGroup(groups, *groupId);
        if (!target)
            return kGroupGone;
    }
    const auto marfold = store.marfold(marfoldId);
    const QList<RequiredDocument> documents =
        marfold ? marfold->documents.value_or(QList<RequiredDocument>()) : QList<RequiredDocument>();
    const auto document = std::find_if(documents.cbegin(), documents.cend(),
                                       [&](const RequiredDocument &candidate) { return candidate.id == documentId; });
    if (document == documents.cend())
        return kDocumentGone;

    const QHash<QString, QString> assignments = documentGroupAssignmentsOf(folder);
    const std::optional<QString> current =
        assignments.contains(documentId) ? std::optional(assignments.value(documentId)) : std::nullopt;
    if (current == groupId)
        return std::nullopt;

    const QString summary =
        u"Moved "_s + quoted(document->label) + u" to "_s + (target ? quoted(target->name) : kUngrouped);
    return editGroups(store, marfoldId, summary, std::nullopt, {kDocuments},
                      [documentId, groupId](QJsonObject &record) -> std::optional<QString> {
                          QJsonArray stored = record.value(kDocuments).toArray();
                          for (qsizetype i = 0; i < stored.size(); ++i) {
                              QJsonObject entry = stored.at(i).toObject();
                              if (entry.value(u"id"_s) != QJsonValue(documentId))
                                  continue;
                              if (groupId)
                                  entry.insert(kGroupId, *groupId);
                              else
                                  entry.remove(kGroupId);
                              stored.replace(i, entry);
                              record.insert(kDocuments, stored);
                              return std::nullopt;
                          }
                          return kDocumentGone;
                      });
}

} // namespace vuvodozu
