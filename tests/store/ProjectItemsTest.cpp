#include "store/ProjectItems.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);
const QString kNowText = u"2024-03-05T12:00:00Z"_s;

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "work", "taskIds": [],
     "workspace": [{"id": "ws-page", "kind": "page", "title": "Plan"},
                   {"id": "ws-board", "kind": "board", "title": "Board"}]},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": [], "eventIds": ["ev-listed"],
     "workspace": [{"id": "ws-page", "kind": "page", "title": "Their plan"}]}
  ],
  "events": [
    {"id": "ev-plain", "title": "Dentist", "startsAt": "2024-03-07T09:00:00Z", "marfoldId": "m-home"},
    {"id": "ev-in", "title": "Review", "startsAt": "2024-03-08T09:00:00Z", "marfoldId": "m-home", "projectId": "project-a"},
    {"id": "ev-listed", "title": "Standup", "startsAt": "2024-03-08T10:00:00Z", "projectId": "project-a"},
    {"id": "connected-own", "title": "Imported", "startsAt": "2024-03-09T10:00:00Z"}
  ],
  "eventAnnotations": [
    {"id": "connected-known", "note": "Bring slides", "projectId": "project-a"}
  ],
  "projects": [
    {"id": "project-a", "marfoldId": "m-home", "name": "Garden 10", "columns": [], "members": [],
     "links": [{"id": "plink-1", "kind": "workspace", "marfoldId": "m-home", "itemId": "ws-board", "title": "Board", "itemKind": "board"}],
     "milestones": []},
    {"id": "project-b", "marfoldId": "m-home", "name": "garden 2", "columns": [], "members": [],
     "links": [{"id": "plink-2", "kind": "workspace", "marfoldId": "m-home", "itemId": "ws-board", "title": "Board"},
               {"id": "plink-3", "kind": "note", "marfoldId": "m-home", "itemId": "ws-note", "title": "Note"}],
     "milestones": []},
    {"id": "project-shared", "marfoldId": "m-shared", "name": "Apple", "columns": [], "members": [], "links": [], "milestones": []}
  ]
})";

class ProjectItemsTest : public test::StoreFixture
{
protected:
    ProjectItemsTest() : test::StoreFixture(kSections, kNow, u"m-shared"_s) {}

    QJsonArray linksOf(const QString &projectId) const
    {
        return record(u"projects"_s, projectId).value(u"links"_s).toArray();
    }
    void undoNewest()
    {
        EXPECT_EQ(m_store->undoAuditEntry(newestEntry().value(u"id"_s).toString()), std::nullopt);
    }
};

// ---- Events -------------------------------------------------------------------

TEST_F(ProjectItemsTest, eventProjectIsReadFromTheEventOrItsAnnotation)
{
    struct Row
    {
        const char *name;
        QString target;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"ownEvent", u"ev-in"_s, u"project-a"_s},
        {"prefixedTarget", u"event:ev-in"_s, u"project-a"_s},
        {"ownWithoutProject", u"ev-plain"_s, std::nullopt},
        {"annotation", u"event:connected-known"_s, u"project-a"_s},
        {"unknown", u"connected-nobody"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(eventProjectID(*m_store, row.target), row.expected);
    }
}

TEST_F(ProjectItemsTest, ownEventsAreAttachedAndDetachedWithAnUndoableEntry)
{
    struct Row
    {
        const char *name;
        QString target;
        std::optional<QString> project;
        QString summary;
    };
    const Row rows[] = {
        {"attach", u"ev-plain"_s, u"project-a"_s, u"Added \u201CDentist\u201D to Garden 10"_s},
        {"attachPrefixed", u"event:ev-plain"_s, u"project-b"_s, u"Added \u201CDentist\u201D to garden 2"_s},
        {"move", u"ev-in"_s, u"project-b"_s, u"Added \u201CReview\u201D to garden 2"_s},
        {"detach", u"ev-in"_s, std::nullopt, u"Removed \u201CReview\u201D from its project"_s},
        // An own event is found first, whatever its id looks like.
        {"ownConnectedId", u"connected-own"_s, u"project-a"_s, u"Added \u201CImported\u201D to Garden 10"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const QString eventId = row.target.startsWith(u"event:") ? row.target.mid(6) : row.target;

        EXPECT_EQ(setEventProject(*m_store, row.target, row.project), std::nullopt);
        const QJsonObject event = record(u"events"_s, eventId);
        EXPECT_EQ(event.value(u"projectId"_s), row.project ? QJsonValue(*row.project) : QJsonValue::Undefined);
        EXPECT_FALSE(event.contains(u"updatedAt"_s));
        EXPECT_TRUE(record(u"eventAnnotations"_s, eventId).isEmpty());
        EXPECT_EQ(audit().size(), 1);
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(row.summary));
        EXPECT_FALSE(entry.contains(u"detail"_s));
        EXPECT_EQ(entry.value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, u"event"_s}, {u"id"_s, eventId}}));
        const QJsonObject undo = entry.value(u"undo"_s).toObject();
        EXPECT_EQ(undo.value(u"list"_s), QJsonValue(u"events"_s));
        const QJsonValue former = row.target == u"ev-in" ? QJsonValue(u"project-a"_s) : QJsonValue(QJsonValue::Null);
        EXPECT_EQ(undo.value(u"before"_s), QJsonValue(QJsonObject{{u"projectId"_s, former}}));

        undoNewest();
        EXPECT_EQ(records(), before);
    }
}

TEST_F(ProjectItemsTest, anOutsideEventGetsItsAnnotationOnFirstUse)
{
    const QJsonObject before = records();

    EXPECT_EQ(setEventProject(*m_store, u"event:connected-new"_s, u"project-a"_s), std::nullopt);

    EXPECT_EQ(record(u"eventAnnotations"_s, u"connected-new"_s),
              (QJsonObject{{u"id"_s, u"connected-new"_s}, {u"projectId"_s, u"project-a"_s}, {u"updatedAt"_s, kNowText}}));
    EXPECT_EQ(eventProjectID(*m_store, u"connected-new"_s), u"project-a"_s);
    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Added an event to Garden 10"_s));
    EXPECT_EQ(entry.value(u"detail"_s), QJsonValue(u"Kept in Vuvodozu only"_s));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"list"_s), QJsonValue(u"eventAnnotations"_s));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s),
              QJsonValue(QJsonObject{{u"projectId"_s, QJsonValue::Null}}));
    EXPECT_EQ(record(u"events"_s, u"connected-new"_s), QJsonObject());

    // The annotation stays; only its project goes.
    undoNewest();
    EXPECT_EQ(record(u"eventAnnotations"_s, u"connected-new"_s),
              (QJsonObject{{u"id"_s, u"connected-new"_s}, {u"updatedAt"_s, kNowText}}));
    EXPECT_EQ(eventProjectID(*m_store, u"connected-new"_s), std::nullopt);
    QJsonObject expected = before;
    QJsonArray annotations = expected.value(u"eventAnnotations"_s).toArray();
    annotations.append(QJsonObject{{u"id"_s, u"connected-new"_s}, {u"updatedAt"_s, kNowText}});
    expected.insert(u"eventAnnotations"_s, annotations);
    EXPECT_EQ(records(), expected);
}

TEST_F(ProjectItemsTest, detachingAnOutsideEventKeepsItsAnnotation)
{
    const QJsonObject before = records();

    EXPECT_EQ(setEventProject(*m_store, u"connected-known"_s, std::nullopt), std::nullopt);

    EXPECT_EQ(record(u"eventAnnotations"_s, u"connected-known"_s),
              (QJsonObject{{u"id"_s, u"connected-known"_s}, {u"note"_s, u"Bring slides"_s}, {u"updatedAt"_s, kNowText}}));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Removed an event from its project"_s));
    undoNewest();
    EXPECT_EQ(record(u"eventAnnotations"_s, u"connected-known"_s).value(u"projectId"_s), QJsonValue(u"project-a"_s));
}

TEST_F(ProjectItemsTest, eventProjectChangesAreRefusedOrSkippedWithoutWriting)
{
    struct Row
    {
        const char *name;
        QString target;
        std::optional<QString> project;
        std::optional<QString> refusal;
    };
    const Row rows[] = {
        {"emptyTarget", u"event:"_s, u"project-a"_s, u"That event is gone."_s},
        {"unknownOwnId", u"ev-nobody"_s, u"project-a"_s, u"That event is gone."_s},
        {"projectGone", u"ev-plain"_s, u"project-gone"_s, u"That project is gone."_s},
        {"viewerOfProjectFolder", u"ev-plain"_s, u"project-shared"_s, Store::kViewOnlyRefusal},
        // The event's folder comes from the folder that lists it.
        {"viewerOfEventFolder", u"ev-listed"_s, std::nullopt, Store::kViewOnlyRefusal},
        {"sameProject", u"ev-in"_s, u"project-a"_s, std::nullopt},
        {"detachWithoutProject", u"ev-plain"_s, std::nullopt, std::nullopt},
        {"detachUnannotatedOutside", u"connected-new"_s, std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = data();
        EXPECT_EQ(setEventProject(*m_store, row.target, row.project), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

// ---- Workspace items ------------------------------------------------------------

TEST_F(ProjectItemsTest, anItemIsLinkedOnceAndTheLinkUndoes)
{
    const QJsonObject before = records();

    EXPECT_EQ(addItemToProject(*m_store, u"m-home"_s, u"ws-page"_s, u"project-a"_s, true), std::nullopt);

    const QJsonArray links = linksOf(u"project-a"_s);
    ASSERT_EQ(links.size(), 2);
    QJsonObject link = links.at(1).toObject();
    EXPECT_TRUE(link.value(u"id"_s).toString().startsWith(u"plink-"));
    link.remove(u"id"_s);
    EXPECT_EQ(link, (QJsonObject{{u"kind"_s, u"workspace"_s},
                                 {u"marfoldId"_s, u"m-home"_s},
                                 {u"itemId"_s, u"ws-page"_s},
                                 {u"title"_s, u"Plan"_s},
                                 {u"itemKind"_s, u"page"_s}}));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Garden 10: linked Plan"_s));
    EXPECT_EQ(audit().size(), 1);

    // Linked already: nothing more.
    EXPECT_EQ(addItemToProject(*m_store, u"m-home"_s, u"ws-page"_s, u"project-a"_s, true), std::nullopt);
    EXPECT_EQ(audit().size(), 1);

    // The same item id in another folder is another item.
    EXPECT_EQ(addItemToProject(*m_store, u"m-shared"_s, u"ws-page"_s, u"project-a"_s, true), std::nullopt);
    EXPECT_EQ(linksOf(u"project-a"_s).size(), 3);

    undoNewest();
    EXPECT_EQ(linksOf(u"project-a"_s).size(), 2);
    // The newest entry is now the put-back itself; undo the first link by its own entry.
    EXPECT_TRUE(newestEntry().value(u"summary"_s).toString().startsWith(u"Undid: "));
    const QJsonArray entries = audit();
    const QString firstLink = entries.at(entries.size() - 1).toObject().value(u"id"_s).toString();
    EXPECT_EQ(m_store->undoAuditEntry(firstLink), std::nullopt);
    EXPECT_EQ(records().value(u"projects"_s), before.value(u"projects"_s));
}

TEST_F(ProjectItemsTest, detachingRemovesEveryLinkToTheItemEvenWhenItIsGone)
{
    // Hand-edited data may link one item twice; an item may have been deleted since.
    reopen(u"twice"_s);
    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray projects = data.value(u"projects"_s).toArray();
        QJsonObject project = projects.at(0).toObject();
        QJsonArray links = project.value(u"links"_s).toArray();
        links.append(QJsonObject{{u"id"_s, u"plink-9"_s}, {u"kind"_s, u"workspace"_s}, {u"marfoldId"_s, u"m-home"_s},
                                 {u"itemId"_s, u"ws-board"_s}, {u"title"_s, u"Board"_s}});
        links.append(QJsonObject{{u"id"_s, u"plink-gone"_s}, {u"kind"_s, u"workspace"_s}, {u"marfoldId"_s, u"m-home"_s},
                                 {u"itemId"_s, u"ws-deleted"_s}, {u"title"_s, u"Old"_s}});
        project.insert(u"links"_s, links);
        projects.replace(0, project);
        data.insert(u"projects"_s, projects);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject before = records();

    EXPECT_EQ(addItemToProject(*m_store, u"m-home"_s, u"ws-board"_s, u"project-a"_s, false), std::nullopt);
    EXPECT_EQ(audit().size(), 2);
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Garden 10: removed a link"_s));
    EXPECT_EQ(addItemToProject(*m_store, u"m-home"_s, u"ws-deleted"_s, u"project-a"_s, false), std::nullopt);
    EXPECT_EQ(linksOf(u"project-a"_s), QJsonArray());
    EXPECT_EQ(audit().size(), 3);

    // Detaching what is not linked records nothing.
    EXPECT_EQ(addItemToProject(*m_store, u"m-home"_s, u"ws-page"_s, u"project-a"_s, false), std::nullopt);
    EXPECT_EQ(audit().size(), 3);

    const QJsonArray entries = audit();
    for (const QJsonValue &entry : entries)
        EXPECT_EQ(m_store->undoAuditEntry(entry.toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(ProjectItemsTest, itemChangesAreRefusedWithoutWriting)
{
    struct Row
    {
        const char *name;
        QString marfold;
        QString item;
        QString project;
        bool add;
        std::optional<QString> refusal;
    };
    const Row rows[] = {
        {"projectGone", u"m-home"_s, u"ws-page"_s, u"project-gone"_s, true, u"That project is gone."_s},
        {"viewerAdds", u"m-home"_s, u"ws-page"_s, u"project-shared"_s, true, Store::kViewOnlyRefusal},
        {"viewerRemoves", u"m-home"_s, u"ws-page"_s, u"project-shared"_s, false, Store::kViewOnlyRefusal},
        {"itemGone", u"m-home"_s, u"ws-nothing"_s, u"project-a"_s, true, u"That item is gone."_s},
        {"folderGone", u"m-gone"_s, u"ws-page"_s, u"project-a"_s, true, u"That item is gone."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(addItemToProject(*m_store, row.marfold, row.item, row.project, row.add), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

// ---- Queries ------------------------------------------------------------------

TEST_F(ProjectItemsTest, editableProjectsLeaveOutViewOnlyFoldersAndSortNumbers)
{
    QStringList ids;
    for (const Project &each : editableProjects(*m_store))
        ids.append(each.id);
    EXPECT_EQ(ids, (QStringList{u"project-b"_s, u"project-a"_s}));
}

TEST_F(ProjectItemsTest, linkKeysAndTheWorkspaceIndex)
{
    EXPECT_EQ(projectLinkKeys(*m_store, u"project-b"_s), (QSet<QString>{u"m-home/ws-board"_s, u"m-home/ws-note"_s}));
    EXPECT_EQ(projectLinkKeys(*m_store, u"project-gone"_s), QSet<QString>());

    const QHash<QString, QStringList> index = workspaceLinkIndex(*m_store);
    // Only workspace links, projects in name order.
    EXPECT_EQ(index, (QHash<QString, QStringList>{{u"m-home/ws-board"_s, {u"project-b"_s, u"project-a"_s}}}));
}

TEST(LinkedBoardEntries, keepsLinkedItemsOnceFilteredAndSearched)
{
    const auto itemEntry = [](const char *id, const char *kind, const char *marfold, const char *item,
                              const char *search) {
        WorkspaceItem workspaceItem;
        workspaceItem.id = QString::fromLatin1(item);
        return LinkableBoardEntry{QString::fromLatin1(id), QString::fromLatin1(kind), workspaceItem,
                                  QString::fromLatin1(marfold), QString::fromLatin1(search)};
    };
    const QList<LinkableBoardEntry> entries = {
        itemEntry("e1", "page", "m1", "p1", "Garden plan"),
        itemEntry("e2", "image", "m1", "i1", "Photo of beds"),
        itemEntry("e1", "page", "m1", "p1", "Duplicate id"),
        itemEntry("e3", "page", "m2", "p1", "Other folder"),
        LinkableBoardEntry{u"e4"_s, u"place"_s, std::nullopt, u"m1"_s, u"Not an item"_s},
        LinkableBoardEntry{u"e5"_s, u"page"_s, itemEntry("x", "page", "m1", "p2", "").item, std::nullopt, u"No folder"_s},
        itemEntry("e6", "image", "m1", "p2", "Garden photo"),
    };
    const QSet<QString> keys{u"m1/p1"_s, u"m1/i1"_s, u"m1/p2"_s};
    const auto idsOf = [](const QList<LinkableBoardEntry> &list) {
        QStringList ids;
        for (const LinkableBoardEntry &entry : list)
            ids.append(entry.id);
        return ids;
    };
    const auto imagesOnly = [](const QString &kind) { return kind == u"image"; };

    struct Row
    {
        const char *name;
        std::function<bool(const QString &)> filter;
        QString search;
        QStringList expected;
    };
    const Row rows[] = {
        {"all", {}, u"  \n"_s, {u"e1"_s, u"e2"_s, u"e6"_s}},
        {"filtered", imagesOnly, QString(), {u"e2"_s, u"e6"_s}},
        {"searched", {}, u" GARDEN "_s, {u"e1"_s, u"e6"_s}},
        // The first e1 is dropped by the filter and still hides the second.
        {"filteredThenSearched", imagesOnly, u"duplicate"_s, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(linkedBoardEntries(entries, keys, row.filter, row.search)), row.expected);
    }
}

} // namespace
} // namespace vuvodozu
