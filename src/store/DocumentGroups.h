#pragma once

// Named groups of a folder's required documents. The groups live in the
// folder record's "documentGroups" ([{"id", "name"}], in display order, the
// key absent when there are none); a document that belongs to one carries
// "groupId" beside its own keys. A document without it, or whose group is
// gone, is ungrouped.
//
// Every edit is one undoable change-log entry on the folder ("marfold"),
// asks the store's edit gate first, and changes nothing when refused.

#include "store/FolderContent.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

struct DocumentGroup
{
    QString id;
    QString name;

    friend bool operator==(const DocumentGroup &, const DocumentGroup &) = default;
};

inline size_t qHash(const DocumentGroup &group, size_t seed = 0)
{
    return qHashMulti(seed, group.id, group.name);
}

// ---- Reading ------------------------------------------------------------------

// The groups of a raw folder record: entries that are objects with a
// non-empty text "id"; a missing, non-text or blank name reads "Untitled".
QList<DocumentGroup> documentGroupsOf(const QJsonObject &folder);
// Document id to group id, for documents whose "groupId" names a group that
// counts; a later document with the same id wins.
QHash<QString, QString> documentGroupAssignmentsOf(const QJsonObject &folder);

// The same for the folder with this id; empty when it is gone.
QList<DocumentGroup> documentGroupList(const Store &store, const QString &marfoldId);
QHash<QString, QString> documentGroupAssignments(const Store &store, const QString &marfoldId);

struct DocumentSection
{
    DocumentGroup group;
    QList<RequiredDocument> documents; // may be empty

    friend bool operator==(const DocumentSection &, const DocumentSection &) = default;
};

struct DocumentSections
{
    QList<DocumentSection> groups; // one per group, in group order
    QList<RequiredDocument> ungrouped;

    friend bool operator==(const DocumentSections &, const DocumentSections &) = default;
};

// Splits the documents, each list in document order; a document whose group
// is not among the groups is ungrouped.
DocumentSections documentSections(const QList<DocumentGroup> &groups, const QList<RequiredDocument> &documents,
                                  const QHash<QString, QString> &assignments);

// ---- Names --------------------------------------------------------------------

// The refusal for a proposed name (trimmed first): blank, 61 characters or
// more, or the name of another group ignoring case and accents. The group
// being renamed is not compared with itself.
[[nodiscard]] std::optional<QString> validateGroupName(const QString &name, const QList<DocumentGroup> &groups,
                                                       const std::optional<QString> &renamedGroupId = std::nullopt);

// ---- Edits --------------------------------------------------------------------

// Appends a group with the trimmed name; its new id ("dgrp-…") only when
// the edit was kept, else the refusal.
[[nodiscard]] std::expected<QString, QString> addDocumentGroup(Store &store, const QString &marfoldId,
                                                               const QString &name);
// The same name again writes nothing.
[[nodiscard]] std::optional<QString> renameDocumentGroup(Store &store, const QString &marfoldId,
                                                         const QString &groupId, const QString &name);
// Moves the group by offset places (negative: up), stopping at either end;
// a move that stays in place writes nothing.
[[nodiscard]] std::optional<QString> moveDocumentGroup(Store &store, const QString &marfoldId,
                                                       const QString &groupId, qsizetype offset);
// Removes the group and ungroups its documents. A group that is already gone
// is no refusal: nothing happens.
[[nodiscard]] std::optional<QString> deleteDocumentGroup(Store &store, const QString &marfoldId,
                                                         const QString &groupId);
// Puts the document into the group, or into Ungrouped for none. Where it
// already is writes nothing.
[[nodiscard]] std::optional<QString> setDocumentGroup(Store &store, const QString &marfoldId,
                                                      const QString &documentId,
                                                      const std::optional<QString> &groupId);

} // namespace vuvodozu
