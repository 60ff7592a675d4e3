#include "store/ProjectSpaces.h"

#include "model/TeamIdentity.h"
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
    {"id": "m-home", "name": "Home", "category": "work", "tint": "blue", "taskIds": ["t-listed", "t-other"]},
    {"id": "m-away", "name": "Away", "category": "home", "taskIds": []},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": []},
    {"id": "m-team", "name": "Team", "category": null, "taskIds": []},
    {"id": "m-space", "name": "Spaced", "category": "work", "taskIds": [], "projectSpace": "project-spaced"},
    {"id": "m-elsewhere", "name": "Elsewhere", "category": "work", "taskIds": [], "projectSpace": "project-elsewhere"}
  ],
  "tasks": [
    {"id": "t-own", "title": "Dig", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "project-a"},
    {"id": "t-listed", "title": "Plant", "category": "work", "status": "todo", "projectId": "project-a"},
    {"id": "t-away", "title": "Buy seeds", "category": "work", "status": "todo", "marfoldId": "m-away", "projectId": "project-a"},
    {"id": "t-other", "title": "Unrelated", "category": "work", "status": "todo"},
    {"id": "t-team", "title": "Meet", "category": "work", "status": "todo", "marfoldId": "m-team", "projectId": "project-team"}
  ],
  "projects": [
    {"id": "project-a", "marfoldId": "m-home", "name": "Garden", "columns": []},
    {"id": "project-empty", "marfoldId": "m-home", "name": "", "columns": []},
    {"id": "project-team", "marfoldId": "m-team", "name": "Team work", "columns": []},
    {"id": "project-shared", "marfoldId": "m-shared", "name": "Viewed", "columns": []},
    {"id": "project-spaced", "marfoldId": "m-space", "name": "Spaced", "columns": []},
    {"id": "project-orphan", "marfoldId": "m-gone", "name": "Orphan", "columns": []},
    {"id": "project-elsewhere", "marfoldId": "m-home", "name": "Elsewhere", "columns": []}
  ],
  "projectRefs": [
    {"id": "pref-1", "projectId": "project-a", "sourceMarfoldId": "m-home", "marfoldId": "m-away"},
    {"id": "pref-2", "projectId": "project-team", "sourceMarfoldId": "m-team", "marfoldId": "m-away", "placedVia": "carve"},
    {"id": "pref-3", "projectId": 7, "marfoldId": "m-away"},
    {"id": "pref-viewed", "projectId": "project-a", "sourceMarfoldId": "m-home", "marfoldId": "m-shared"}
  ]
})";

class ProjectSpacesTest : public test::StoreFixture
{
protected:
    ProjectSpacesTest() : test::StoreFixture(kSections, kNow, u"m-shared"_s) {}

    void TearDown() override { TeamIdentity::shared().setMemberId(std::nullopt); }

    void undoNewest()
    {
        EXPECT_EQ(m_store->undoAuditEntry(newestEntry().value(u"id"_s).toString()), std::nullopt);
    }
};

// ---- Making a project space ------------------------------------------------------

TEST_F(ProjectSpacesTest, aProjectSpaceTakesTheProjectAndItsHomeTasks)
{
    TeamIdentity::shared().setMemberId(u"me-1"_s);
    const QJsonObject before = records();

    const std::optional<QString> space = makeProjectSpace(*m_store, u"project-a"_s);

    ASSERT_TRUE(space.has_value());
    EXPECT_TRUE(space->startsWith(u"marfold-"));
    EXPECT_EQ(record(u"vuvodozu"_s, *space), (QJsonObject{{u"id"_s, *space},
                                                            {u"name"_s, u"Garden"_s},
                                                            {u"category"_s, u"work"_s},
                                                            {u"tint"_s, u"blue"_s},
                                                            {u"taskIds"_s, QJsonArray{u"t-own"_s, u"t-listed"_s}},
                                                            {u"projectSpace"_s, u"project-a"_s},
                                                            {u"origin"_s, u"manual"_s},
                                                            {u"createdAt"_s, kNowText},
                                                            {u"carvedFrom"_s, u"m-home"_s}}));
    EXPECT_EQ(record(u"vuvodozu"_s, u"m-home"_s).value(u"taskIds"_s), QJsonValue(QJsonArray{u"t-other"_s}));
    EXPECT_EQ(record(u"tasks"_s, u"t-own"_s).value(u"marfoldId"_s), QJsonValue(*space));
    EXPECT_EQ(record(u"tasks"_s, u"t-listed"_s).value(u"marfoldId"_s), QJsonValue(*space));
    // A project task filed in another folder stays there.
    EXPECT_EQ(record(u"tasks"_s, u"t-away"_s).value(u"marfoldId"_s), QJsonValue(u"m-away"_s));
    EXPECT_FALSE(record(u"tasks"_s, u"t-other"_s).contains(u"marfoldId"_s));
    const QJsonObject project = record(u"projects"_s, u"project-a"_s);
    EXPECT_EQ(project.value(u"marfoldId"_s), QJsonValue(*space));
    EXPECT_EQ(project.value(u"updatedAt"_s), QJsonValue(kNowText));

    const QJsonArray references = data().value(u"projectRefs"_s).toArray();
    ASSERT_EQ(references.size(), 5);
    QJsonObject reference = references.last().toObject();
    EXPECT_TRUE(reference.value(u"id"_s).toString().startsWith(u"pref-"));
    reference.remove(u"id"_s);
    EXPECT_EQ(reference, (QJsonObject{{u"projectId"_s, u"project-a"_s},
                                      {u"sourceMarfoldId"_s, *space},
                                      {u"marfoldId"_s, u"m-home"_s},
                                      {u"createdAt"_s, kNowText},
                                      {u"placedVia"_s, u"carve"_s},
                                      {u"memberId"_s, u"me-1"_s}}));

    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Shared project space for Garden"_s));
    EXPECT_EQ(entry.value(u"detail"_s), QJsonValue(u"2 tasks moved with it"_s));
    EXPECT_EQ(entry.value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, u"project"_s}, {u"id"_s, u"project-a"_s}}));
    EXPECT_TRUE(isProjectSpace(*m_store, *space));

    // Asked again: the same space, nothing written.
    const QJsonObject afterFirst = data();
    EXPECT_EQ(makeProjectSpace(*m_store, u"project-a"_s), space);
    EXPECT_EQ(data(), afterFirst);

    // One step takes it all back.
    undoNewest();
    EXPECT_EQ(records(), before);
}

TEST_F(ProjectSpacesTest, theSpaceIsNamedAndCountedForEveryProject)
{
    struct Row
    {
        const char *name;
        QString project;
        QString spaceName;
        QString category;
        // The source folder's colour, when it has one.
        QJsonValue tint;
        QString summary;
        QString detail;
    };
    const Row rows[] = {
        {"unnamedWithoutTasks", u"project-empty"_s, u"Shared Project"_s, u"work"_s, u"blue"_s,
         u"Shared project space for "_s,
         u"0 tasks moved with it"_s},
        {"oneTaskNoCategory", u"project-team"_s, u"Team work"_s, u"other"_s,
         QJsonValue(QJsonValue::Undefined), u"Shared project space for Team work"_s,
         u"1 task moved with it"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        const std::optional<QString> space = makeProjectSpace(*m_store, row.project);

        ASSERT_TRUE(space.has_value());
        const QJsonObject folder = record(u"vuvodozu"_s, *space);
        EXPECT_EQ(folder.value(u"name"_s), QJsonValue(row.spaceName));
        EXPECT_EQ(folder.value(u"category"_s), QJsonValue(row.category));
        EXPECT_EQ(folder.value(u"tint"_s), row.tint);
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(row.summary));
        EXPECT_EQ(newestEntry().value(u"detail"_s), QJsonValue(row.detail));
        EXPECT_FALSE(data().value(u"projectRefs"_s).toArray().last().toObject().contains(u"memberId"_s));
        undoNewest();
        EXPECT_EQ(records(), before);
    }
}

TEST_F(ProjectSpacesTest, noSpaceIsMadeWhereTheUserMayNotCarve)
{
    const auto roleIn = [](std::optional<FolderShareRole> role) {
        return [role](const std::optional<QString> &folder) -> std::optional<FolderShareRole> {
            return folder == u"m-team" ? role : std::nullopt;
        };
    };
    struct Row
    {
        const char *name;
        QString project;
        FolderShareRoleLookup role;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"projectGone", u"project-gone"_s, {}, std::nullopt},
        // Editing is allowed there, but only the owner may carve.
        {"editor", u"project-team"_s, roleIn(FolderShareRole::editor), std::nullopt},
        {"viewer", u"project-team"_s, roleIn(FolderShareRole::viewer), std::nullopt},
        {"editGateRefuses", u"project-shared"_s, {}, std::nullopt},
        {"homeFolderGone", u"project-orphan"_s, {}, std::nullopt},
        {"spaceElsewhere", u"project-elsewhere"_s, {}, std::nullopt},
        {"alreadyInItsSpace", u"project-spaced"_s, {}, u"m-space"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(makeProjectSpace(*m_store, row.project, row.role), row.expected);
        EXPECT_EQ(data(), before);
    }

    EXPECT_TRUE(makeProjectSpace(*m_store, u"project-team"_s, roleIn(FolderShareRole::owner)).has_value());
}

// ---- References ---------------------------------------------------------------

TEST_F(ProjectSpacesTest, removingAReferenceUndoesToItsFormerPlace)
{
    struct Row
    {
        const char *name;
        QString reference;
        qsizetype at;
        QString target;
    };
    const Row rows[] = {
        {"first", u"pref-1"_s, 0, u"project-a"_s},
        {"middle", u"pref-2"_s, 1, u"project-team"_s},
        // A reference without a text project id names itself.
        {"noProjectId", u"pref-3"_s, 2, u"pref-3"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const QJsonObject removed = record(u"projectRefs"_s, row.reference);

        EXPECT_EQ(removeProjectRef(*m_store, row.reference), std::nullopt);

        EXPECT_TRUE(record(u"projectRefs"_s, row.reference).isEmpty());
        EXPECT_EQ(data().value(u"projectRefs"_s).toArray().size(), 3);
        EXPECT_EQ(record(u"projects"_s, u"project-a"_s), before.value(u"projects"_s).toArray().at(0).toObject());
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Removed a project from a folder"_s));
        EXPECT_FALSE(entry.contains(u"detail"_s));
        EXPECT_EQ(entry.value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, u"project"_s}, {u"id"_s, row.target}}));
        EXPECT_EQ(entry.value(u"undo"_s), QJsonValue(QJsonObject{{u"how"_s, u"record"_s},
                                                                 {u"list"_s, u"projectRefs"_s},
                                                                 {u"id"_s, row.reference},
                                                                 {u"before"_s, removed},
                                                                 {u"at"_s, row.at}}));
        undoNewest();
        EXPECT_EQ(records(), before);
    }
}

TEST_F(ProjectSpacesTest, aMissingOrViewOnlyReferenceStays)
{
    const QJsonObject before = data();
    EXPECT_EQ(removeProjectRef(*m_store, u"pref-nothing"_s), std::nullopt);
    EXPECT_EQ(removeProjectRef(*m_store, u"pref-viewed"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

// ---- Checks -------------------------------------------------------------------

TEST_F(ProjectSpacesTest, foldersAreCheckedForStartingProjects)
{
    struct Row
    {
        const char *name;
        std::optional<QString> folder;
        bool exists;
        bool space;
        bool canStart;
    };
    const Row rows[] = {
        {"ordinary", u"m-home"_s, true, false, true},
        {"projectSpace", u"m-space"_s, true, true, false},
        {"viewOnly", u"m-shared"_s, true, false, false},
        {"gone", u"m-gone"_s, false, false, false},
        {"noId", std::nullopt, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hasMarfold(*m_store, row.folder), row.exists);
        EXPECT_EQ(isProjectSpace(*m_store, row.folder.value_or(QString())), row.space);
        EXPECT_EQ(canStartProject(*m_store, row.folder.value_or(QString())), row.canStart);
    }
}

} // namespace
} // namespace vuvodozu
