#include "store/ProjectWidgetMemo.h"

#include "store/Projects.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kData = R"({
  "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []}],
  "projects": [{"id": "prj-a", "marfoldId": "mf-a", "name": "Garden"}],
  "tasks": [
    {"id": "task-1", "title": "Dig", "category": "personal", "status": "todo", "marfoldId": "mf-a",
     "projectId": "prj-a"},
    {"id": "task-2", "title": "Plant", "category": "personal", "status": "todo", "marfoldId": "mf-a",
     "projectId": "prj-a"}],
  "events": [
    {"id": "ev-1", "title": "Delivery", "startsAt": "2024-03-06T09:00:00Z", "projectId": "prj-a"}],
  "eventAnnotations": [
    {"id": "connected-x", "projectId": "prj-a", "note": "first"},
    {"id": "connected-x", "projectId": "prj-a", "note": "second"}]
})";

CalendarEvent event(const QString &id, const QString &title, const QString &startsAt)
{
    CalendarEvent made;
    made.id = id;
    made.title = title;
    made.startsAt = startsAt;
    return made;
}

class FakeConnections : public ConnectedEvents
{
public:
    quint64 instance() const override { return 77; }
    qint64 itemsRevision() const override { return revision; }
    QList<CalendarEvent> events() const override { return calendar; }
    QList<CalendarEvent> feedEvents() const override { return feed; }

    qint64 revision = 1;
    QList<CalendarEvent> calendar{event(u"connected-x"_s, u"Site visit"_s, u"2024-03-07T09:00:00Z"_s)};
    QList<CalendarEvent> feed;
};

class ProjectWidgetMemoTest : public test::StoreFixture
{
protected:
    ProjectWidgetMemoTest() : StoreFixture(kData) {}

    void SetUp() override
    {
        StoreFixture::SetUp();
        ProjectWidgetMemo::clear();
    }
    void TearDown() override { ProjectWidgetMemo::clear(); }

    Project garden() const { return project(*m_store, u"prj-a").value_or(Project()); }
    static Project named(const QString &id)
    {
        Project made;
        made.id = id;
        return made;
    }
    void touchStore()
    {
        store().change([](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            data.insert(u"note"_s, data.value(u"note"_s).toInt() + 1);
            tree.insert(u"data"_s, data);
        });
    }
};

TEST_F(ProjectWidgetMemoTest, theSameInputsGiveTheCachedSourceUntilTheStoreChanges)
{
    FakeConnections connections;
    const QList<WorkTask> tasks = tasksInProject(store(), garden());

    const ProjectDaySource first = ProjectWidgetMemo::source(store(), &connections, garden(), tasks);
    ASSERT_TRUE(first.stamp.has_value());
    EXPECT_EQ(ProjectWidgetMemo::source(store(), &connections, garden(), tasks), first);
    // An equal list in other storage is the same input.
    EXPECT_EQ(ProjectWidgetMemo::source(store(), &connections, garden(), QList<WorkTask>(tasks.begin(), tasks.end())).stamp,
              first.stamp);

    touchStore();
    const ProjectDaySource after = ProjectWidgetMemo::source(store(), &connections, garden(), tasks);
    ASSERT_TRUE(after.stamp.has_value());
    EXPECT_GT(*after.stamp, *first.stamp);
}

TEST_F(ProjectWidgetMemoTest, otherTasksOfTheSameCountOrChangedConnectedItemsMakeANewSource)
{
    FakeConnections connections;
    const QList<WorkTask> tasks = tasksInProject(store(), garden());
    const ProjectDaySource first = ProjectWidgetMemo::source(store(), &connections, garden(), tasks);

    QList<WorkTask> renamed = tasks;
    renamed[0].title = u"Dig deeper"_s;
    const ProjectDaySource other = ProjectWidgetMemo::source(store(), &connections, garden(), renamed);
    EXPECT_NE(other.stamp, first.stamp);
    EXPECT_EQ(other.tasks, renamed);

    connections.revision = 2;
    connections.calendar.clear();
    const ProjectDaySource moved = ProjectWidgetMemo::source(store(), &connections, garden(), renamed);
    EXPECT_NE(moved.stamp, other.stamp);
    EXPECT_EQ(moved.events.size(), 1);
}

TEST_F(ProjectWidgetMemoTest, eventsComeFromTheStoreAloneWithoutConnectedSources)
{
    EXPECT_EQ(ProjectWidgetMemo::events(store(), nullptr, garden()), projectEvents(store(), garden(), {}));

    FakeConnections connections;
    const QList<CalendarEvent> withOutside = ProjectWidgetMemo::events(store(), &connections, garden());
    QStringList ids;
    for (const CalendarEvent &each : withOutside)
        ids.append(each.id);
    EXPECT_EQ(ids, (QStringList{u"ev-1"_s, u"connected-x"_s}));
    EXPECT_EQ(ProjectWidgetMemo::eventsCacheSize(), 2);
}

TEST_F(ProjectWidgetMemoTest, aFullCacheDropsEntriesOfOlderDataFirstAndElseEmptiesItself)
{
    for (int i = 0; i < 8; ++i)
        ProjectWidgetMemo::events(store(), nullptr, named(u"prj-"_s + QString::number(i)));
    ASSERT_EQ(ProjectWidgetMemo::eventsCacheSize(), 8);

    touchStore();
    ProjectWidgetMemo::events(store(), nullptr, named(u"prj-new"_s));
    EXPECT_EQ(ProjectWidgetMemo::eventsCacheSize(), 1);

    for (int i = 0; i < 7; ++i)
        ProjectWidgetMemo::events(store(), nullptr, named(u"prj-"_s + QString::number(i)));
    ASSERT_EQ(ProjectWidgetMemo::eventsCacheSize(), 8);
    ProjectWidgetMemo::events(store(), nullptr, named(u"prj-last"_s));
    EXPECT_EQ(ProjectWidgetMemo::eventsCacheSize(), 1);
}

TEST_F(ProjectWidgetMemoTest, theFirstAnnotationOfAnIdIsKept)
{
    const QHash<QString, EventAnnotation> annotations = annotationsByID(store());
    ASSERT_EQ(annotations.size(), 1);
    EXPECT_EQ(annotations.value(u"connected-x"_s).note, u"first"_s);
}

TEST_F(ProjectWidgetMemoTest, theUncachedSourceHasTheProjectsTasksAndEventsAndNoStamp)
{
    const QList<CalendarEvent> outside{event(u"connected-x"_s, u"Site visit"_s, u"2024-03-07T09:00:00Z"_s)};
    const ProjectDaySource source = projectDaySource(store(), garden(), outside);
    EXPECT_EQ(source, ProjectDaySource::make(tasksInProject(store(), garden()), projectEvents(store(), garden(), outside),
                                             annotationsByID(store())));
    EXPECT_EQ(source.tasks.size(), 2);
    EXPECT_EQ(source.events.size(), 2);
    EXPECT_FALSE(source.stamp.has_value());
}

TEST(ProjectDaySourceTest, eachRecordOnceAndOutsideCopiesOfOwnEventsLeftOut)
{
    WorkTask task;
    task.id = u"task-1"_s;
    WorkTask repeated = task;
    repeated.title = u"later copy"_s;

    const CalendarEvent own = event(u"ev-1"_s, u"Team Lunch"_s, u"2024-03-06T12:00:00Z"_s);
    CalendarEvent marked = event(u"connected-m"_s, u"Lunch"_s, u"2024-03-06T13:00:00Z"_s);
    marked.duplicateOf = u"ev-1"_s;
    const CalendarEvent mirrored = event(u"connected-c"_s, u" team lunch "_s, u"2024-03-06T12:00:00.000Z"_s);
    const CalendarEvent annotatedCopy = event(u"connected-a"_s, u"Other"_s, u"2024-03-08T12:00:00Z"_s);
    const CalendarEvent unrelated = event(u"connected-u"_s, u"Team Lunch"_s, u"2024-03-07T12:00:00Z"_s);
    CalendarEvent ownAgain = own;
    ownAgain.title = u"later copy"_s;
    EventAnnotation annotation;
    annotation.id = u"connected-a"_s;
    annotation.duplicateOf = u"ev-1"_s;

    const ProjectDaySource source =
        ProjectDaySource::make({task, repeated}, {own, marked, mirrored, annotatedCopy, unrelated, ownAgain},
                               {{annotation.id, annotation}});
    EXPECT_EQ(source.tasks, QList<WorkTask>{task});
    EXPECT_EQ(source.events, (QList<CalendarEvent>{own, unrelated}));
    EXPECT_FALSE(source.stamp.has_value());

    // Without an own event nothing counts as a copy.
    EXPECT_EQ(ProjectDaySource::make({}, {marked, mirrored}, {}).events, (QList<CalendarEvent>{marked, mirrored}));
}

} // namespace
} // namespace vuvodozu
