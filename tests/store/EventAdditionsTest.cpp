#include "store/EventAdditions.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kStart = test::utc(2024, 3, 5, 14, 7);

QJsonObject folder(const QString &id, const QJsonArray &eventIds = {})
{
    return QJsonObject{{u"id"_s, id},
                       {u"name"_s, id},
                       {u"category"_s, u"personal"_s},
                       {u"taskIds"_s, QJsonArray()},
                       {u"eventIds"_s, eventIds}};
}

// Two folders, an own event filed in "home" and nothing for outside events.
class EventAdditionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{{u"vuvodozu"_s, QJsonArray{folder(u"home"_s, {u"ev-1"_s}), folder(u"work"_s)}},
                                   {u"events"_s, QJsonArray{QJsonObject{{u"id"_s, u"ev-1"_s},
                                                                        {u"title"_s, u"Dentist"_s},
                                                                        {u"startsAt"_s, u"2024-03-06T09:00:00Z"_s},
                                                                        {u"location"_s, u"Old street"_s},
                                                                        {u"marfoldId"_s, u"home"_s}}}},
                                   {u"eventAnnotations"_s, QJsonArray()}};
        m_store = test::openStoreOn(m_dir.filePath(u"a/state.json"_s), test::documentWithData(sections),
                                    [this] { return m_now; });
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject dataWithoutLog() const
    {
        QJsonObject d = data();
        d.remove(u"audit"_s);
        return d;
    }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonObject newest() const { return audit().first().toObject(); }
    QJsonObject event() const { return *m_store->currentRecord(u"events", u"ev-1"); }
    QString newestId() const { return newest().value(u"id"_s).toString(); }

    QTemporaryDir m_dir;
    QDateTime m_now = kStart;
    std::unique_ptr<Store> m_store;
};

TEST(EventSourceTest, KindAndNameFollowThePrefix)
{
    struct Row
    {
        const char *name;
        QString id;
        std::optional<QString> calendar;
        EventSourceKind kind;
        QString sourceName;
    };
    const std::vector<Row> rows{
        {"luma", u"connected-luma-1"_s, u"Talks"_s, EventSourceKind::luma, u"Luma · Talks"_s},
        {"vivuv", u"connected-vivuv-1"_s, {}, EventSourceKind::vivuv, u"Vivuv"_s},
        {"google", u"connected-googlecalendar-x"_s, u"Work"_s, EventSourceKind::google, u"Google Calendar · Work"_s},
        {"outlook", u"connected-outlookcalendar-x"_s, u""_s, EventSourceKind::outlook, u"Outlook Calendar"_s},
        {"system", u"connected-calendar-x"_s, u"Home"_s, EventSourceKind::systemCalendar, u"Apple Calendar · Home"_s},
        {"other", u"connected-ics-x"_s, {}, EventSourceKind::otherCalendar, u"another calendar"_s},
        {"own ignores calendar", u"ev-1"_s, u"Home"_s, EventSourceKind::own, u"Vuvodozu"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(eventSourceKind(row.id), row.kind);
        EXPECT_EQ(eventSourceName(row.id, row.calendar), row.sourceName);
    }
    EXPECT_EQ(eventIDFromItemID(u"event-ev-1"_s), std::optional<QString>(u"ev-1"_s));
    EXPECT_EQ(eventIDFromItemID(u"task-1"_s), std::nullopt);
}

TEST(EventAdditionValueTest, NormalizedFormsDropBlankValues)
{
    struct Row
    {
        const char *name;
        AdditionField field;
        std::optional<QJsonValue> given;
        std::optional<QJsonValue> stored;
    };
    const std::vector<Row> rows{
        {"text kept as given", AdditionField::note, QJsonValue(u" hi\n"_s), QJsonValue(u" hi\n"_s)},
        {"blank text", AdditionField::note, QJsonValue(u" \n\t"_s), std::nullopt},
        {"nothing", AdditionField::place, std::nullopt, std::nullopt},
        {"links without url dropped", AdditionField::links,
         test::parseJson(R"([{"label":"a","url":" "},{"label":"","url":" https://x.cz "}])"),
         test::parseJson(R"([{"label":" https://x.cz ","url":"https://x.cz"}])")},
        {"empty links", AdditionField::links, QJsonArray(), std::nullopt},
        {"people trimmed, nameless dropped", AdditionField::people,
         test::parseJson(
             R"([{"name":"  Ann ","email":""},{"name":" ","contactId":"c"},{"name":"Bo","contactId":"c2"}])"),
         test::parseJson(R"([{"name":"Ann"},{"name":"Bo","contactId":"c2"}])")},
        {"only nameless people", AdditionField::people, test::parseJson(R"([{"name":""}])"), std::nullopt},
        {"ids", AdditionField::distinctFrom, test::parseJson(R"(["a"])"), test::parseJson(R"(["a"])")},
        {"no ids", AdditionField::distinctFrom, QJsonArray(), std::nullopt},
        {"flag", AdditionField::plannerAvailable, QJsonValue(false), QJsonValue(false)},
        {"wrong type", AdditionField::place, QJsonValue(3), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalizedAdditionValue(row.field, row.given), row.stored);
    }
}

TEST_F(EventAdditionsTest, ReadsOwnFieldsAnnotationsAndUnknownEvents)
{
    const EventAdditions own = eventAdditions(*m_store, u"ev-1"_s);
    EXPECT_EQ(own.place, std::optional<QString>(u"Old street"_s));
    EXPECT_EQ(own.marfoldId, std::optional<QString>(u"home"_s));
    EXPECT_EQ(own.links, std::optional<QList<TaskLink>>(QList<TaskLink>()));
    EXPECT_EQ(own.plannerAvailable, std::nullopt);

    const EventAdditions unknown = eventAdditions(*m_store, u"connected-calendar-9"_s);
    EXPECT_EQ(unknown.distinctFrom, std::optional<QStringList>(QStringList()));
    EXPECT_EQ(unknown.place, std::nullopt);
}

TEST_F(EventAdditionsTest, WritesEachKindOfEventUnderItsOwnKeys)
{
    struct Row
    {
        const char *name;
        QString id;
        QString list;
        QString placeKey;
        QString summary;
    };
    const std::vector<Row> rows{
        {"own event", u"ev-1"_s, u"events"_s, u"location"_s, u"Set the place of an event"_s},
        {"connected event", u"connected-googlecalendar-7"_s, u"eventAnnotations"_s, u"place"_s,
         u"Set the place of an outside event"_s},
        {"unknown plain id", u"ev-gone"_s, u"eventAnnotations"_s, u"place"_s, u"Set the place of an outside event"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = dataWithoutLog();
        ASSERT_TRUE(setEventAdditions(*m_store, row.id, {{AdditionField::place, QJsonValue(u"Main square"_s)}}));
        const QJsonObject record = *m_store->currentRecord(row.list, row.id);
        EXPECT_EQ(record.value(row.placeKey), QJsonValue(u"Main square"_s));
        EXPECT_EQ(record.contains(u"updatedAt"_s), row.list == u"eventAnnotations"_s);
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(row.summary));
        EXPECT_EQ(newest().value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, u"event"_s}, {u"id"_s, row.id}}));

        // The annotation the edit had to make goes away again.
        ASSERT_EQ(m_store->undoAuditEntry(newestId()), std::nullopt);
        EXPECT_EQ(dataWithoutLog(), before);
    }
}

TEST_F(EventAdditionsTest, BlankNoteRemovesTheKeyWithTheNoteSummary)
{
    ASSERT_TRUE(setEventAdditions(*m_store, u"ev-1"_s, {{AdditionField::note, QJsonValue(u"Bring card"_s)}}));
    m_now = m_now.addSecs(120);
    ASSERT_TRUE(setEventAdditions(*m_store, u"ev-1"_s, {{AdditionField::note, QJsonValue(u"  \n"_s)}}));
    EXPECT_FALSE(event().contains(u"notes"_s));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Edited the note on an event"_s));
}

TEST_F(EventAdditionsTest, RefilingMovesTheIdBetweenFolderListsAndUndoesExactly)
{
    const QJsonObject before = dataWithoutLog();
    ASSERT_TRUE(setEventAdditions(*m_store, u"ev-1"_s, {{AdditionField::marfold, QJsonValue(u"work"_s)}}));
    const QJsonArray folders = data().value(u"vuvodozu"_s).toArray();
    EXPECT_EQ(folders.at(0).toObject().value(u"eventIds"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(folders.at(1).toObject().value(u"eventIds"_s), QJsonValue(QJsonArray{u"ev-1"_s}));
    EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"relink"_s),
              test::parseJson(R"([{"key":"eventIds","value":"ev-1","from":"home","to":"work"}])"));

    ASSERT_EQ(m_store->undoAuditEntry(newestId()), std::nullopt);
    EXPECT_EQ(dataWithoutLog(), before);
}

TEST_F(EventAdditionsTest, OutsideEventsGetNoRelink)
{
    ASSERT_TRUE(
        setEventAdditions(*m_store, u"connected-calendar-1"_s, {{AdditionField::marfold, QJsonValue(u"work"_s)}}));
    EXPECT_FALSE(newest().value(u"undo"_s).toObject().contains(u"relink"_s));
    EXPECT_EQ(data().value(u"vuvodozu"_s).toArray().at(1).toObject().value(u"eventIds"_s), QJsonValue(QJsonArray()));
}

TEST_F(EventAdditionsTest, QuickNoteEditsFoldIntoOneEntryWithinAMinute)
{
    const qsizetype start = audit().size();
    for (const char *text : {"a", "ab", "abc"}) {
        ASSERT_TRUE(
            setEventAdditions(*m_store, u"ev-1"_s, {{AdditionField::note, QJsonValue(QString::fromLatin1(text))}}));
        m_now = m_now.addSecs(20);
    }
    ASSERT_EQ(audit().size(), start + 1);
    const QJsonObject undo = newest().value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"before"_s), test::parseJson(R"({"notes":null})"));
    EXPECT_EQ(undo.value(u"after"_s), test::parseJson(R"({"notes":"abc"})"));
    EXPECT_EQ(newest().value(u"at"_s), QJsonValue(u"2024-03-05T14:07:40Z"_s));

    struct Row
    {
        const char *name;
        int waitSeconds;
        AdditionField field;
        QString value;
        bool undoFirst;
    };
    const std::vector<Row> rows{
        {"after 90 seconds", 90, AdditionField::note, u"late"_s, false},
        {"a different key", 1, AdditionField::place, u"Here"_s, false},
        {"after an undo", 1, AdditionField::place, u"There"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.undoFirst) {
            ASSERT_EQ(m_store->undoAuditEntry(newestId()), std::nullopt);
        }
        const qsizetype count = audit().size();
        m_now = m_now.addSecs(row.waitSeconds);
        ASSERT_TRUE(setEventAdditions(*m_store, u"ev-1"_s, {{row.field, QJsonValue(row.value)}}));
        EXPECT_EQ(audit().size(), count + 1);
    }
}

TEST_F(EventAdditionsTest, OneUndoTakesBackEveryFoldedStep)
{
    const QJsonObject before = dataWithoutLog();
    for (const char *text : {"Gate", "Gate 4"}) {
        ASSERT_TRUE(
            setEventAdditions(*m_store, u"ev-1"_s, {{AdditionField::place, QJsonValue(QString::fromLatin1(text))}}));
        m_now = m_now.addSecs(59);
    }
    ASSERT_EQ(m_store->undoAuditEntry(newestId()), std::nullopt);
    EXPECT_EQ(dataWithoutLog(), before);
}

TEST_F(EventAdditionsTest, UnchangedValuesAndEmptyChangesWriteNothing)
{
    ASSERT_TRUE(setEventAdditions(
        *m_store, u"ev-1"_s, {{AdditionField::links, test::parseJson(R"([{"label":"Site","url":"https://a.cz"}])")}}));
    const QJsonObject before = data();
    EXPECT_FALSE(setEventAdditions(*m_store, u"ev-1"_s, {}));
    EXPECT_FALSE(
        setEventAdditions(*m_store, u"ev-1"_s,
                          {{AdditionField::links,
                            test::parseJson(R"([{"label":"Site","url":" https://a.cz "},{"label":"x","url":""}])")}}));
    EXPECT_FALSE(setEventAdditions(*m_store, u"ev-1"_s, {{AdditionField::place, QJsonValue(u"Old street"_s)}}));
    EXPECT_EQ(data(), before);
}

TEST_F(EventAdditionsTest, KeepingApartTwiceChangesTheStoreOnce)
{
    EXPECT_TRUE(keepEventsApart(*m_store, u"ev-1"_s, u"ev-2"_s));
    const QJsonObject once = data();
    EXPECT_FALSE(keepEventsApart(*m_store, u"ev-1"_s, u"ev-2"_s));
    EXPECT_EQ(data(), once);
    EXPECT_EQ(event().value(u"distinctFrom"_s), QJsonValue(QJsonArray{u"ev-2"_s}));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Kept two similar events apart"_s));
}

TEST_F(EventAdditionsTest, ViewOnlyFoldersRefuseEveryAddition)
{
    m_store->setEditGate([](const QString &folderId) -> std::optional<QString> {
        if (folderId == u"home"_s || folderId == u"locked"_s)
            return Store::kViewOnlyRefusal;
        return std::nullopt;
    });
    ASSERT_TRUE(
        setEventAdditions(*m_store, u"connected-calendar-1"_s, {{AdditionField::marfold, QJsonValue(u"work"_s)}}));
    const QJsonObject before = data();
    struct Row
    {
        const char *name;
        QString id;
        AdditionField field;
        QJsonValue value;
    };
    const std::vector<Row> rows{
        {"note of an event in a view-only folder", u"ev-1"_s, AdditionField::note, QJsonValue(u"x"_s)},
        {"planner flag", u"ev-1"_s, AdditionField::plannerAvailable, QJsonValue(true)},
        {"filing into a view-only folder", u"connected-calendar-1"_s, AdditionField::marfold, QJsonValue(u"locked"_s)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(setEventAdditions(*m_store, row.id, {{row.field, row.value}}));
        EXPECT_EQ(data(), before);
    }
    EXPECT_TRUE(setEventAdditions(*m_store, u"connected-calendar-1"_s, {{AdditionField::note, QJsonValue(u"ok"_s)}}));
}

} // namespace
} // namespace vuvodozu
