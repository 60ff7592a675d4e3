#include "store/ProjectMove.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Garden lives in Home. Water is already filed in Target but listed by Home;
// Sow is listed by Stray although it lives in Home; Far and the far event
// live in Stray and stay there. The nameless project has one task and no events.
const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "work", "taskIds": ["t-a", "t-c", "t-loose", "t-plain"], "eventIds": ["e-b"]},
    {"id": "m-target", "name": "Target", "category": "work", "taskIds": ["t-pre"]},
    {"id": "m-stray", "name": "Stray", "category": "work", "taskIds": ["t-b", "t-far"], "eventIds": ["e-far"]},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": []}
  ],
  "tasks": [
    {"id": "t-a", "title": "Dig", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-garden"},
    {"id": "t-b", "title": "Sow", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-garden"},
    {"id": "t-c", "title": "Water", "category": "work", "status": "todo", "marfoldId": "m-target", "projectId": "p-garden"},
    {"id": "t-loose", "title": "Loose", "category": "work", "status": "todo", "marfoldId": "m-home"},
    {"id": "t-far", "title": "Far", "category": "work", "status": "todo", "marfoldId": "m-stray", "projectId": "p-garden"},
    {"id": "t-pre", "title": "Pre", "category": "work", "status": "todo", "marfoldId": "m-target"},
    {"id": "t-plain", "title": "Plain", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-plain"}
  ],
  "events": [
    {"id": "e-a", "title": "Fair", "startsAt": "2024-04-01T10:00:00Z", "marfoldId": "m-home", "projectId": "p-garden"},
    {"id": "e-b", "title": "Call", "startsAt": "2024-04-02T10:00:00Z", "projectId": "p-garden", "status": "cancelled"},
    {"id": "e-far", "title": "Far event", "startsAt": "2024-04-03T10:00:00Z", "marfoldId": "m-stray", "projectId": "p-garden"}
  ],
  "projects": [
    {"id": "p-garden", "marfoldId": "m-home", "name": "Garden", "updatedAt": "2024-01-01T00:00:00Z"},
    {"id": "p-plain", "marfoldId": "m-home"},
    {"id": "p-shared", "marfoldId": "m-shared", "name": "Theirs"}
  ]
})";

class ProjectMoveTest : public test::StoreFixture
{
protected:
    ProjectMoveTest() : StoreFixture(kSections) {}

    void viewOnly(const QString &folder)
    {
        store().setEditGate([folder](const QString &id) -> std::optional<QString> {
            if (id == folder)
                return Store::kViewOnlyRefusal;
            return std::nullopt;
        });
    }
    QJsonObject record(const QString &list, const QString &id) const
    {
        return store().currentRecord(list, id).value_or(QJsonObject());
    }
    QJsonValue value(const QString &list, const QString &id, const QString &key) const
    {
        return record(list, id).value(key);
    }
    QStringList summaries() const
    {
        QStringList out;
        for (const QJsonValue &entry : audit())
            out.append(entry.toObject().value(u"summary"_s).toString());
        return out;
    }
    QString entryId(qsizetype index) const { return audit().at(index).toObject().value(u"id"_s).toString(); }
    Store &store() const { return *m_store; }
};

TEST_F(ProjectMoveTest, movingAProjectCarriesItsTasksAndEventsAndKeepsEveryFolderListInStep)
{
    const auto result = moveProjectToMarfold(store(), u"p-garden"_s, u"m-target"_s);

    EXPECT_EQ(result.refusal, std::nullopt);
    EXPECT_EQ(result.taskIds, (QStringList{u"t-a"_s, u"t-b"_s, u"t-c"_s}));
    EXPECT_EQ(result.eventIds, (QStringList{u"e-a"_s, u"e-b"_s}));

    for (const auto &[list, id] : {std::pair(u"tasks"_s, u"t-a"_s), std::pair(u"tasks"_s, u"t-b"_s),
                                   std::pair(u"tasks"_s, u"t-c"_s), std::pair(u"events"_s, u"e-a"_s),
                                   std::pair(u"events"_s, u"e-b"_s), std::pair(u"projects"_s, u"p-garden"_s)}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(value(list, id, u"marfoldId"_s), QJsonValue(u"m-target"_s));
    }
    EXPECT_EQ(value(u"tasks"_s, u"t-far"_s, u"marfoldId"_s), QJsonValue(u"m-stray"_s));
    EXPECT_EQ(value(u"events"_s, u"e-far"_s, u"marfoldId"_s), QJsonValue(u"m-stray"_s));
    EXPECT_EQ(value(u"projects"_s, u"p-garden"_s, u"updatedAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));

    EXPECT_EQ(value(u"vuvodozu"_s, u"m-home"_s, u"taskIds"_s), test::parseJson(R"(["t-loose", "t-plain"])"));
    EXPECT_EQ(value(u"vuvodozu"_s, u"m-home"_s, u"eventIds"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(value(u"vuvodozu"_s, u"m-target"_s, u"taskIds"_s), test::parseJson(R"(["t-pre", "t-a", "t-b", "t-c"])"));
    EXPECT_EQ(value(u"vuvodozu"_s, u"m-target"_s, u"eventIds"_s), test::parseJson(R"(["e-a", "e-b"])"));
    EXPECT_EQ(value(u"vuvodozu"_s, u"m-stray"_s, u"taskIds"_s), test::parseJson(R"(["t-far"])"));
    EXPECT_EQ(value(u"vuvodozu"_s, u"m-stray"_s, u"eventIds"_s), test::parseJson(R"(["e-far"])"));

    // Water was already in Target: no entry of its own.
    EXPECT_EQ(summaries(), (QStringList{
                               u"Moved project \u201CGarden\u201D to Target"_s,
                               u"Stray: project \u201CGarden\u201D moved out"_s,
                               u"Target: project \u201CGarden\u201D moved in"_s,
                               u"Home: project \u201CGarden\u201D moved out"_s,
                               u"Call: moved with project \u201CGarden\u201D"_s,
                               u"Fair: moved with project \u201CGarden\u201D"_s,
                               u"Sow: moved with project \u201CGarden\u201D"_s,
                               u"Dig: moved with project \u201CGarden\u201D"_s,
                           }));
    const QJsonValue group = audit().first().toObject().value(u"group"_s);
    EXPECT_FALSE(QUuid::fromString(group.toString()).isNull());
    EXPECT_EQ(group.toString(), group.toString().toUpper());
    for (const QJsonValue &entry : audit()) {
        EXPECT_EQ(entry.toObject().value(u"group"_s), group);
        EXPECT_EQ(entry.toObject().value(u"structure"_s), QJsonValue(true));
    }
    EXPECT_EQ(audit().at(4).toObject().value(u"target"_s),
              QJsonValue(QJsonObject{{u"kind"_s, u"event"_s}, {u"id"_s, u"e-b"_s}}));
}

TEST_F(ProjectMoveTest, undoingAnyEntryOfTheMoveRestoresTheWholeMoveExactly)
{
    struct Row
    {
        const char *name;
        const char *project;
        qsizetype entry; // index in the change log, newest first
    };
    for (const Row &row : {Row{"projectEntry", "p-garden", 0}, Row{"folderEntry", "p-garden", 2},
                           Row{"oldestTaskEntry", "p-garden", 7}, Row{"namelessProject", "p-plain", 0}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        ASSERT_EQ(moveProjectToMarfold(store(), QString::fromLatin1(row.project), u"m-target"_s).refusal, std::nullopt);
        ASSERT_NE(records(), before);
        EXPECT_EQ(store().undoAuditEntry(entryId(row.entry)), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(ProjectMoveTest, aNamelessProjectReadsProjectAndATargetGetsNoEventListWithoutEvents)
{
    const auto result = moveProjectToMarfold(store(), u"p-plain"_s, u"m-target"_s);

    EXPECT_EQ(result.refusal, std::nullopt);
    EXPECT_EQ(result.taskIds, QStringList{u"t-plain"_s});
    EXPECT_EQ(result.eventIds, QStringList());
    EXPECT_FALSE(record(u"vuvodozu"_s, u"m-target"_s).contains(u"eventIds"_s));
    EXPECT_EQ(summaries(), (QStringList{
                               u"Moved project \u201CProject\u201D to Target"_s,
                               u"Target: project \u201CProject\u201D moved in"_s,
                               u"Home: project \u201CProject\u201D moved out"_s,
                               u"Plain: moved with project \u201CProject\u201D"_s,
                           }));
}

TEST_F(ProjectMoveTest, refusalsAndAMoveToTheOwnHomeWriteNothing)
{
    struct Row
    {
        const char *name;
        const char *project;
        const char *target;
        const char *viewOnlyFolder; // empty: every folder may be edited
        std::optional<QString> refusal;
    };
    const std::optional<QString> refused = Store::kViewOnlyRefusal;
    for (const Row &row : {
             Row{"unknownProject", "p-none", "m-target", "", u"That project is gone."_s},
             Row{"unknownFolder", "p-garden", "m-none", "", u"That folder is gone."_s},
             Row{"alreadyHome", "p-garden", "m-home", "", std::nullopt},
             Row{"viewOnlyTarget", "p-garden", "m-shared", "m-shared", refused},
             Row{"viewOnlyHome", "p-shared", "m-target", "m-shared", refused},
             Row{"viewOnlyFolderListingATask", "p-garden", "m-target", "m-stray", refused},
         }) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        viewOnly(QString::fromLatin1(row.viewOnlyFolder));
        const QJsonObject before = data();

        const auto result =
            moveProjectToMarfold(store(), QString::fromLatin1(row.project), QString::fromLatin1(row.target));

        EXPECT_EQ(result.refusal, row.refusal);
        EXPECT_EQ(result.taskIds, QStringList());
        EXPECT_EQ(result.eventIds, QStringList());
        EXPECT_EQ(data(), before);
    }
}

TEST_F(ProjectMoveTest, undoIsRefusedOnceAMovedListChangedAgain)
{
    ASSERT_EQ(moveProjectToMarfold(store(), u"p-garden"_s, u"m-target"_s).refusal, std::nullopt);
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        QJsonObject target = folders.at(1).toObject();
        QJsonArray ids = target.value(u"taskIds"_s).toArray();
        ids.append(u"t-loose"_s);
        target.insert(u"taskIds"_s, ids);
        folders.replace(1, target);
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject before = data();

    EXPECT_NE(store().undoAuditEntry(entryId(0)), std::nullopt);
    EXPECT_EQ(data(), before);
}

TEST_F(ProjectMoveTest, aClosedStoreRefusesInsteadOfReportingTheMoveDone)
{
    store().close();

    const auto result = moveProjectToMarfold(store(), u"p-garden"_s, u"m-target"_s);

    EXPECT_NE(result.refusal, std::nullopt);
}

} // namespace
} // namespace vuvodozu
