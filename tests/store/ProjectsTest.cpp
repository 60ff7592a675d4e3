#include "store/Projects.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "personal", "taskIds": ["task-listed"], "projectSpace": "space-1"},
    {"id": "m-work", "name": "Work", "category": "work", "taskIds": [], "projectSpace": ""}
  ],
  "projects": [
    {"id": "project-a", "marfoldId": "m-home", "name": "Garden 10",
     "columns": [{"id": "col-1", "name": "To Do"}, {"id": "col-2", "name": "Done"}, {"name": "no id"}]},
    "not an object",
    {"marfoldId": "m-home", "name": "No id"},
    {"id": "project-b", "marfoldId": "m-work", "name": "garden 9"},
    {"id": "project-b", "marfoldId": "m-work", "name": "Second with the same id"},
    {"id": "project-bad", "name": 7}
  ],
  "projectRefs": [
    {"id": "ref-1", "projectId": "project-b", "sourceMarfoldId": "m-work", "marfoldId": "m-home", "memberId": "me"},
    {"id": "ref-2", "projectId": "project-a", "marfoldId": "m-home"},
    {"id": "ref-3", "projectId": "project-gone", "marfoldId": "m-home"},
    {"id": "ref-4", "marfoldId": "m-home"}
  ],
  "tasks": [
    {"id": "task-home", "title": "Home", "category": "personal", "status": "todo", "projectId": "project-a", "marfoldId": "m-home"},
    {"id": "task-listed", "title": "Listed", "category": "personal", "status": "todo", "projectId": "project-a"},
    {"id": "task-away", "title": "Away", "category": "work", "status": "todo", "projectId": "project-a", "marfoldId": "m-work"},
    {"id": "task-other", "title": "Other", "category": "personal", "status": "todo", "projectId": "project-b", "marfoldId": "m-home"}
  ],
  "events": [
    {"id": "ev-late", "title": "Late", "startsAt": "2024-03-09T10:00:00Z", "projectId": "project-a"},
    {"id": "ev-early", "title": "Early", "startsAt": "2024-03-06", "projectId": "project-a"},
    {"id": "ev-off", "title": "Off", "startsAt": "2024-03-07T10:00:00Z", "projectId": "project-a", "status": "cancelled"},
    {"id": "ev-else", "title": "Else", "startsAt": "2024-03-07T10:00:00Z", "projectId": "project-b"}
  ],
  "eventAnnotations": [
    {"id": "connected-1", "projectId": "project-a"},
    {"id": "connected-2", "projectId": "project-a"},
    {"id": "connected-3", "projectId": "project-a"},
    {"id": "connected-4", "projectId": "project-b"}
  ]
})";

class ProjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_store = openStore(u"state.json"_s); }

    std::unique_ptr<Store> openStore(const QString &name)
    {
        return test::openStoreOn(m_dir.filePath(name), test::documentWithData(test::parseObject(kSections)),
                                 [] { return kNow; });
    }

    static QStringList idsOf(const QList<Project> &projects)
    {
        QStringList ids;
        for (const Project &project : projects)
            ids.append(project.id);
        return ids;
    }
    template<typename Record>
    static QStringList recordIds(const QList<Record> &records)
    {
        QStringList ids;
        for (const Record &record : records)
            ids.append(record.id);
        return ids;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(ProjectsTest, readersSkipWhatDoesNotDecodeAndKeepStoredOrder)
{
    EXPECT_EQ(idsOf(projects(*m_store)), (QStringList{u"project-a"_s, u"project-b"_s, u"project-b"_s}));
    EXPECT_EQ(idsOf(projectsOfMarfold(*m_store, u"m-work")), (QStringList{u"project-b"_s, u"project-b"_s}));
    EXPECT_EQ(recordIds(projectRefs(*m_store)), (QStringList{u"ref-1"_s, u"ref-2"_s, u"ref-3"_s}));
    // Elements that cannot be read stay in the document.
    EXPECT_EQ(m_store->rawList(u"projects").size(), 6);
}

TEST_F(ProjectsTest, projectByIdTakesTheFirstElementWithThatId)
{
    struct Row
    {
        const char *name;
        QString id;
        std::optional<QString> expectedName;
    };
    const QList<Row> rows = {
        {"first of two with one id", u"project-b"_s, u"garden 9"_s},
        {"element that does not decode", u"project-bad"_s, std::nullopt},
        {"unknown id", u"project-none"_s, std::nullopt},
        {"empty id", QString(), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto found = project(*m_store, row.id);
        EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, row.expectedName);
    }
}

TEST_F(ProjectsTest, projectsAreDecodedOncePerRevisionAndStore)
{
    (void)projects(*m_store);
    const quint64 afterFirst = projectsDecodeCount();
    (void)projects(*m_store);
    EXPECT_EQ(projectsDecodeCount(), afterFirst);

    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray list = data.value(u"projects"_s).toArray();
        list.append(QJsonObject{{u"id"_s, u"project-new"_s}, {u"name"_s, u"New"_s}});
        data.insert(u"projects"_s, list);
        tree.insert(u"data"_s, data);
    });
    EXPECT_EQ(projects(*m_store).size(), 4);
    EXPECT_EQ(projectsDecodeCount(), afterFirst + 1);

    // Another store with the same revisions must not be served this one's list.
    const auto other = openStore(u"other.json"_s);
    EXPECT_EQ(projects(*other).size(), 3);
    EXPECT_EQ(projectsDecodeCount(), afterFirst + 2);
}

TEST_F(ProjectsTest, projectSpaceIsANonEmptyText)
{
    EXPECT_EQ(projectSpaceID(*m_store, u"m-home"), std::optional<QString>(u"space-1"_s));
    EXPECT_EQ(projectSpaceID(*m_store, u"m-work"), std::nullopt);
    EXPECT_EQ(projectSpaceID(*m_store, u"m-none"), std::nullopt);
}

TEST_F(ProjectsTest, referencedProjectsLeaveOutHomeAndMissingProjects)
{
    const auto pairs = referencedProjects(*m_store, u"m-home");
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs.first().first.id, u"ref-1"_s);
    EXPECT_EQ(pairs.first().second.name, u"garden 9"_s);
    EXPECT_TRUE(referencedProjects(*m_store, u"m-work").isEmpty());
}

TEST_F(ProjectsTest, tasksOfAProjectLiveInItsHomeFolder)
{
    const auto garden = project(*m_store, u"project-a");
    ASSERT_TRUE(garden);
    EXPECT_EQ(recordIds(tasksInProject(*m_store, *garden)), (QStringList{u"task-home"_s, u"task-listed"_s}));
    Project homeless = *garden;
    homeless.marfoldId = u"m-gone"_s;
    EXPECT_TRUE(tasksInProject(*m_store, homeless).isEmpty());
}

CalendarEvent outsideEvent(const QString &id, const QString &title, const QString &start, bool cancelled = false)
{
    CalendarEvent event;
    event.id = id;
    event.title = title;
    event.startsAt = start;
    if (cancelled)
        event.status = u"cancelled"_s;
    return event;
}

TEST_F(ProjectsTest, projectEventsJoinOwnAndAnnotatedOutsideEventsByStart)
{
    const auto garden = project(*m_store, u"project-a");
    ASSERT_TRUE(garden);
    const QList<CalendarEvent> outside = {
        outsideEvent(u"connected-1"_s, u"Undated"_s, u"someday"_s),
        outsideEvent(u"connected-2"_s, u"Cancelled"_s, u"2024-03-06T08:00:00Z"_s, true),
        outsideEvent(u"connected-3"_s, u"Annotated"_s, u"2024-03-08T08:00:00Z"_s),
        outsideEvent(u"connected-4"_s, u"Other project"_s, u"2024-03-08T08:00:00Z"_s),
        outsideEvent(u"connected-5"_s, u"Not annotated"_s, u"2024-03-08T08:00:00Z"_s),
        outsideEvent(u"ev-late"_s, u"Same id as an own event"_s, u"2024-03-01T08:00:00Z"_s),
    };
    const QList<CalendarEvent> events = projectEvents(*m_store, *garden, outside);
    EXPECT_EQ(recordIds(events),
              (QStringList{u"ev-early"_s, u"connected-3"_s, u"ev-late"_s, u"connected-1"_s}));
    EXPECT_EQ(events.at(1).projectId.wrappedValue, std::optional<QString>(u"project-a"_s));
}

TEST(ProjectReading, sortingAndTargets)
{
    QList<Project> list;
    for (const QString &name : {u"garden 10"_s, u"Garden 9"_s, u"apple"_s, u"Garden 9"_s}) {
        Project project;
        project.id = name + QString::number(list.size());
        project.name = name;
        list.append(project);
    }
    sortProjectsByName(list);
    EXPECT_EQ(list.at(0).name, u"apple"_s);
    EXPECT_EQ(list.at(1).id, u"Garden 91"_s);
    EXPECT_EQ(list.at(2).id, u"Garden 93"_s);
    EXPECT_EQ(list.at(3).name, u"garden 10"_s);

    EXPECT_EQ(eventIDFromTarget(u"event:abc"_s), u"abc"_s);
    EXPECT_EQ(eventIDFromTarget(u"event:"_s), QString());
    EXPECT_EQ(eventIDFromTarget(u"connected-1"_s), u"connected-1"_s);
}

TEST(ProjectReading, doneAndFallbackColumns)
{
    struct Row
    {
        const char *name;
        QStringList columns; // names; ids are "c0", "c1", ...
        std::optional<QString> done;
        std::optional<QString> fallback;
    };
    const QList<Row> rows = {
        {"no columns", {}, std::nullopt, std::nullopt},
        {"one column is never done", {u"Done"_s}, std::nullopt, u"c0"_s},
        {"last done-like name wins", {u"Finished"_s, u" CLOSED "_s, u"Later"_s}, u"c1"_s, u"c0"_s},
        {"without a done name the last column", {u"A"_s, u"B"_s}, u"c1"_s, u"c0"_s},
        {"done first", {u"done & dropped"_s, u"Next"_s}, u"c0"_s, u"c1"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Project project;
        for (qsizetype index = 0; index < row.columns.size(); ++index)
            project.columns.append({u"c"_s + QString::number(index), row.columns.at(index)});
        EXPECT_EQ(project.doneColumnID(), row.done);
        EXPECT_EQ(project.fallbackColumnID(), row.fallback);
    }
}

TEST(ProjectReading, decodeReadsEveryField)
{
    const auto decoded = Project::decode(test::parseObject(R"({
      "id": "p", "name": "P", "marfoldId": "m", "summary": "S", "dueAt": "2024-04-01",
      "createdAt": "2024-03-01T10:00:00Z", "createdBy": "me", "webVisible": true, "webEditable": "yes",
      "openCodes": [{"id": "oc-1"}], "phase": "waiting_on_you", "icon": "leaf",
      "links": [{"id": "l1", "kind": "item", "marfoldId": "m", "itemId": "i", "title": "T", "itemKind": "page"}, {"kind": "x"}],
      "milestones": [{"id": "ms", "title": "Launch", "dueAt": "2024-05-01"}],
      "members": [{"memberId": "u1", "name": "Ann", "aliases": ["A", 3]}, {"name": "no id"}]
    })"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->summary, std::optional<QString>(u"S"_s));
    EXPECT_EQ(decoded->phase, std::optional<ProjectPhase>(ProjectPhase::waitingOnYou));
    EXPECT_TRUE(decoded->webVisible);
    EXPECT_FALSE(decoded->webEditable);
    ASSERT_EQ(decoded->links.size(), 1);
    EXPECT_EQ(decoded->links.first().itemKind, std::optional<QString>(u"page"_s));
    ASSERT_EQ(decoded->milestones.size(), 1);
    EXPECT_EQ(decoded->milestones.first().dueAt, std::optional<QString>(u"2024-05-01"_s));
    ASSERT_EQ(decoded->members.size(), 1);
    EXPECT_EQ(decoded->members.first().aliases, QStringList{u"A"_s});
    EXPECT_EQ(decoded->members.first().json(),
              test::parseObject(R"({"memberId": "u1", "name": "Ann", "aliases": ["A"]})"));
    EXPECT_EQ(decoded->openCodes.size(), 1);
    EXPECT_EQ(decoded->icon, std::optional<QString>(u"leaf"_s));
}

} // namespace
} // namespace vuvodozu
