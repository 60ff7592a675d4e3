#include "store/Projects.h"

#include "model/TeamIdentity.h"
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

TEST(ProjectReading, linksToAnItemMatchBothFolderAndItem)
{
    Project project;
    project.links = {{u"l1"_s, u"workspace"_s, u"m"_s, u"i"_s, u"A"_s, u"page"_s},
                     {u"l2"_s, u"workspace"_s, u"other"_s, u"i"_s, u"B"_s, u"page"_s},
                     {u"l3"_s, u"file"_s, u"m"_s, u"j"_s, u"C"_s, std::nullopt},
                     {u"l4"_s, u"workspace"_s, u"m"_s, u"i"_s, u"D"_s, u"board"_s},
                     {u"l5"_s, u"workspace"_s, std::nullopt, u"i"_s, u"E"_s, std::nullopt}};
    QStringList ids;
    for (const ProjectLink &link : project.linksToItem(u"m", u"i"))
        ids.append(link.id);
    EXPECT_EQ(ids, (QStringList{u"l1"_s, u"l4"_s}));
    EXPECT_TRUE(project.linksToItem(u"m", u"none").isEmpty());
}

TEST(ProjectReading, sharingFollowsTheHomeFolderShare)
{
    using Status = ProjectFolderShare::Status;
    using Role = ProjectFolderShare::Role;
    struct Row
    {
        const char *name;
        ProjectFolderShare share;
        bool shared;
        bool withOthers;
    };
    const QList<Row> rows = {
        {"not shared", {Status::notShared, Role::none, u"me"_s, {}}, false, false},
        {"shared, members not known yet", {Status::shared, Role::owner, u"me"_s, {}}, true, true},
        {"shared with the user alone", {Status::shared, Role::owner, u"me"_s, {u"me"_s}}, true, false},
        {"shared with someone else", {Status::shared, Role::owner, u"me"_s, {u"me"_s, u"ann"_s}}, true, true},
        {"being set up with a role", {Status::working, Role::editor, u"me"_s, {u"me"_s, u"ann"_s}}, true, true},
        {"ended share", {Status::ended, Role::viewer, u"me"_s, {u"me"_s, u"ann"_s}}, false, false},
        {"failed share without a role", {Status::failed, Role::none, u"me"_s, {u"ann"_s}}, false, false},
        {"unknown user counts every member", {Status::shared, Role::owner, std::nullopt, {u"me"_s}}, true, true},
    };
    Project project;
    project.marfoldId = u"m"_s;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList asked;
        const ProjectFolderShareLookup lookup = [&](const QString &marfoldId) {
            asked.append(marfoldId);
            return row.share;
        };
        EXPECT_EQ(project.isShared(lookup), row.shared);
        EXPECT_EQ(projectSharedWithOthers(project, lookup), row.withOthers);
        EXPECT_EQ(asked.first(), u"m"_s);
    }
    Project homeless;
    EXPECT_FALSE(homeless.isShared([](const QString &) {
        return ProjectFolderShare{ProjectFolderShare::Status::shared, ProjectFolderShare::Role::owner, {}, {}};
    }));
}

QStringList recordIdsOf(const QList<WorkTask> &tasks)
{
    QStringList ids;
    for (const WorkTask &task : tasks)
        ids.append(task.id);
    return ids;
}

const char *const kReferencedSections = R"({
  "vuvodozu": [
    {"id": "m-here", "name": "Here", "category": "work", "taskIds": []},
    {"id": "m-away", "name": "Away", "category": "work", "taskIds": []}
  ],
  "projects": [
    {"id": "p-away", "marfoldId": "m-away", "name": "Away"},
    {"id": "p-shared", "marfoldId": "m-away", "name": "Shared"},
    {"id": "p-here", "marfoldId": "m-here", "name": "Here"},
    {"id": "p-unfiled", "marfoldId": "m-away", "name": "Unfiled"}
  ],
  "projectRefs": [
    {"id": "r1", "projectId": "p-away", "marfoldId": "m-here"},
    {"id": "r2", "projectId": "p-shared", "marfoldId": "m-here"},
    {"id": "r3", "projectId": "p-here", "marfoldId": "m-here"}
  ],
  "tasks": [
    {"id": "t-mine", "title": "Mine", "category": "work", "status": "todo", "projectId": "p-away", "marfoldId": "m-away"},
    {"id": "t-other", "title": "Other", "category": "work", "status": "todo", "projectId": "p-away", "marfoldId": "m-away"},
    {"id": "t-elsewhere", "title": "Mine elsewhere", "category": "work", "status": "todo", "projectId": "p-away", "marfoldId": "m-here"},
    {"id": "t-listed", "title": "Mine listed", "category": "work", "status": "todo", "projectId": "p-away", "marfoldId": "m-away"},
    {"id": "t-shared", "title": "Shared", "category": "work", "status": "todo", "projectId": "p-shared", "marfoldId": "m-away"},
    {"id": "t-here", "title": "Mine here", "category": "work", "status": "todo", "projectId": "p-here", "marfoldId": "m-here"},
    {"id": "t-unfiled", "title": "Mine unfiled", "category": "work", "status": "todo", "projectId": "p-unfiled", "marfoldId": "m-away"}
  ]
})";

TEST(ProjectReading, referencedProjectTasksShowTheUsersTasksOfFiledProjects)
{
    QTemporaryDir dir;
    const auto store = test::openStoreOn(dir.filePath(u"state.json"_s),
                                         test::documentWithData(test::parseObject(kReferencedSections)),
                                         [] { return kNow; });
    const QSet<QString> mine{u"t-mine"_s, u"t-elsewhere"_s, u"t-listed"_s, u"t-here"_s, u"t-unfiled"_s};
    WorkTask listedTask;
    listedTask.id = u"t-listed"_s;
    struct Row
    {
        const char *name;
        QString folder;
        std::optional<QString> me;
        bool countShared;
        std::optional<QString> showsAllOf;
        QStringList expected;
    };
    const QList<Row> rows = {
        {"the user's own tasks", u"m-here"_s, u"me"_s, false, std::nullopt, {u"t-mine"_s}},
        {"every task of a shared project", u"m-here"_s, u"me"_s, true, std::nullopt, {u"t-mine"_s, u"t-shared"_s}},
        {"every task of the shown project", u"m-here"_s, u"me"_s, false, u"p-away"_s, {u"t-mine"_s, u"t-other"_s}},
        {"unknown identity", u"m-here"_s, std::nullopt, true, u"p-away"_s, {}},
        {"a folder without references", u"m-away"_s, u"me"_s, true, u"p-away"_s, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TeamIdentity::shared().setMemberId(row.me);
        const auto scope = [&](const QString &me) {
            EXPECT_EQ(me, u"me"_s);
            return ReferencedTaskScope{{u"p-shared"_s}, row.showsAllOf,
                                       [&mine](const WorkTask &task) { return mine.contains(task.id); }};
        };
        EXPECT_EQ(recordIdsOf(referencedProjectTasks(*store, row.folder, {listedTask}, row.countShared, scope)),
                  row.expected);
    }
    TeamIdentity::shared().setMemberId(std::nullopt);
}

TEST(ProjectReading, boardSourceIsTheProjectObject)
{
    QTemporaryDir dir;
    const auto store = test::openStoreOn(dir.filePath(u"state.json"_s),
                                         test::documentWithData(test::parseObject(R"({"projects": [
                                             {"id": "p", "name": "P", "board": {"groups": []}}]})")),
                                         [] { return kNow; });
    const auto boardOf = [](const QJsonObject &project) { return project.value(u"board"_s); };
    EXPECT_EQ(projectBoardLayout(*store, u"p", boardOf), test::parseJson(R"({"groups": []})"));
    EXPECT_EQ(projectBoardSource(*store, u"missing"), QJsonObject());
}

TEST(ProjectReading, tasksForProjectAreListedOrPointingInTaskOrder)
{
    const char *const tasks = R"([
      {"id": "t-a", "title": "A", "category": "work", "status": "todo", "projectId": "p", "marfoldId": "m-1"},
      {"id": "t-b", "title": "B", "category": "work", "status": "todo"},
      {"id": "t-c", "title": "C", "category": "work", "status": "todo", "projectId": "q", "marfoldId": "m-2"},
      {"id": "t-d", "title": "D", "category": "work", "status": "done", "projectId": "p", "marfoldId": "m-2"}
    ])";
    struct Row
    {
        const char *name;
        const char *projects;
        QStringList expected;
    };
    const Row rows[] = {
        {"pointingOnly", R"([{"id": "p", "name": "P"}])", {u"t-a"_s, u"t-d"_s}},
        {"listedJoinInTaskOrder", R"([{"id": "p", "name": "P", "taskIds": ["t-c", "t-gone", "t-b"]}])",
         {u"t-a"_s, u"t-b"_s, u"t-c"_s, u"t-d"_s}},
        {"malformedListIgnored", R"([{"id": "p", "name": "P", "taskIds": "t-b"}])", {u"t-a"_s, u"t-d"_s}},
        {"firstRecordWins", R"([{"id": "p", "name": "P"}, {"id": "p", "name": "P", "taskIds": ["t-b"]}])",
         {u"t-a"_s, u"t-d"_s}},
        {"recordMissing", R"([])", {u"t-a"_s, u"t-d"_s}},
    };
    QTemporaryDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject sections{{u"tasks"_s, test::parseJson(tasks)}, {u"projects"_s, test::parseJson(row.projects)}};
        const auto store = test::openStoreOn(dir.filePath(QString::fromLatin1(row.name) + u"/state.json"_s),
                                             test::documentWithData(sections), [] { return kNow; });
        Project wanted;
        wanted.id = u"p"_s;
        QStringList ids;
        for (const WorkTask &task : tasksForProject(*store, wanted))
            ids.append(task.id);
        EXPECT_EQ(ids, row.expected);
    }
}

} // namespace
} // namespace vuvodozu
