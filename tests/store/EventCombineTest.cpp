#include "store/EventCombine.h"

#include "store/CalendarEvent.h"
#include "store/DuplicateEvents.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 6, 3, 9, 30);

const char *const kEvents = R"({
    "events": [{"id": "ev-own", "title": "Dentist", "startsAt": "2024-06-10T08:00:00Z", "marfoldId": "mf-a",
                "description": "Check-up"},
               {"id": "ev-noted", "title": "Dentist", "startsAt": "2024-06-10T08:00:00Z",
                "notes": "Bring card and insurance"},
               {"id": "ev-shared", "title": "Dentist", "startsAt": "2024-06-10T08:00:00Z", "marfoldId": "mf-shared"}],
    "eventAnnotations": [],
    "vuvodozu": [{"id": "mf-a", "name": "Health", "category": "personal", "taskIds": [], "eventIds": ["ev-own"]},
                 {"id": "mf-shared", "name": "Club", "category": "personal", "taskIds": [], "eventIds": ["ev-shared"]}]})";

CalendarEvent outsideEvent(const char *title = "Dentist appointment")
{
    QJsonObject event = test::parseObject(R"({"id": "connected-g1", "startsAt": "2024-06-10T08:00:00Z",
        "location": "Main St 5", "notes": "Bring card", "description": "From the clinic", "externalSource": "Work"})");
    event.insert(u"title"_s, QString::fromUtf8(title));
    return CalendarEvent::fromJson(event);
}

QStringList idsOf(const QList<MergeRow> &rows)
{
    QStringList ids;
    for (const MergeRow &row : rows)
        ids.append(row.id);
    return ids;
}

class EventCombineTest : public ::testing::Test
{
public:
    static QDateTime clock() { return kNow; }

    void SetUp() override
    {
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s),
                                    test::documentWithData(test::parseObject(kEvents)), &clock);
        m_store->setEditGate([](const QString &folder) -> std::optional<QString> {
            return folder == u"mf-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }

    CalendarEvent own(const QString &id) const
    {
        return CalendarEvent::fromJson(*Store::rawRecord(u"events", id, m_store->data()));
    }

    QJsonObject record(const QString &list, const QString &id) const
    {
        return Store::rawRecord(list, id, m_store->data()).value_or(QJsonObject());
    }

    QJsonObject withoutAudit() const
    {
        QJsonObject data = m_store->data();
        data.remove(u"audit"_s);
        return data;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(EventCombineTest, AnOwnEventTakesTheOutsideTitleAndDescriptionAndCanGiveThemBack)
{
    const QJsonObject before = withoutAudit();
    const MergeChoices choices = {{u"title"_s, MergeChoice::other}, {u"description"_s, MergeChoice::both}};
    const auto preview = previewEventCombine(*m_store, own(u"ev-own"_s), outsideEvent(), choices);

    const auto outcome = combineDuplicateEvents(*m_store, own(u"ev-own"_s), outsideEvent(), choices);

    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    const QJsonObject kept = record(u"events"_s, u"ev-own"_s);
    EXPECT_EQ(kept.value(u"title"_s), u"Dentist appointment"_s);
    EXPECT_EQ(kept.value(u"description"_s), u"Check-up\n\nFrom the clinic"_s);
    // Without a place or note of its own, the kept event takes the other's.
    EXPECT_EQ(kept.value(u"location"_s), u"Main St 5"_s);
    EXPECT_EQ(kept.value(u"notes"_s), u"Bring card"_s);
    EXPECT_EQ(kept.value(u"mergeMoved"_s).toObject().value(u"connected-g1"_s).toObject().value(u"before"_s),
              test::parseJson(R"({"title": "Dentist", "description": "Check-up", "location": null, "notes": null})"));
    EXPECT_EQ(record(u"eventAnnotations"_s, u"connected-g1"_s).value(u"duplicateOf"_s), u"ev-own"_s);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(*preview, kept);
    const QJsonObject newest = m_store->data().value(u"audit"_s).toArray().first().toObject();
    EXPECT_EQ(newest.value(u"summary"_s), u"Combined two duplicate events"_s);

    EXPECT_EQ(m_store->undoAuditEntry(newest.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(withoutAudit(), before);
}

TEST_F(EventCombineTest, AnOutsideKeptEventIsNeverRenamed)
{
    const QList<MergeRow> rows = eventCombineRows(*m_store, outsideEvent(), own(u"ev-own"_s));

    ASSERT_TRUE(idsOf(rows).contains(u"title"_s));
    const MergeRow title = rows.first();
    EXPECT_EQ(title.id, u"title"_s);
    EXPECT_TRUE(title.options.isEmpty());
    EXPECT_EQ(title.note, u"The title stays as in "_s + mergeSide(outsideEvent(), m_store->data()).source
                              + u" — Vuvodozu doesn’t rename an event in another calendar."_s);

    ASSERT_TRUE(combineDuplicateEvents(*m_store, outsideEvent(), own(u"ev-own"_s), {{u"title"_s, MergeChoice::other}})
                    .has_value());
    const QJsonObject annotation = record(u"eventAnnotations"_s, u"connected-g1"_s);
    EXPECT_FALSE(annotation.contains(u"title"_s));
    EXPECT_EQ(record(u"events"_s, u"ev-own"_s).value(u"duplicateOf"_s), u"connected-g1"_s);
}

TEST_F(EventCombineTest, RowsLeaveOutWhatNeedsNoDecision)
{
    struct Row
    {
        const char *name;
        std::function<QList<MergeRow>(const EventCombineTest &)> rows;
        QStringList expected;
    };
    const std::vector<Row> cases = {
        {"titles that differ only by spaces give no title row",
         [](const EventCombineTest &t) {
             return eventCombineRows(*t.m_store, outsideEvent("  Dentist\n"), t.own(u"ev-own"_s));
         },
         {u"place"_s, u"note"_s}},
        {"a kept note that already holds the other's",
         [](const EventCombineTest &t) {
             return eventCombineRows(*t.m_store, t.own(u"ev-noted"_s), outsideEvent("Dentist"));
         },
         {u"description"_s}},
        {"an own pair differing in folder and description",
         [](const EventCombineTest &t) { return eventCombineRows(*t.m_store, t.own(u"ev-own"_s), t.own(u"ev-noted"_s)); },
         {u"marfoldId"_s, u"description"_s}},
    };
    for (const Row &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(row.rows(*this)), row.expected);
    }
}

TEST_F(EventCombineTest, RefusesOrDoesNothing)
{
    const QJsonObject before = m_store->data();

    EXPECT_EQ(combineDuplicateEvents(*m_store, own(u"ev-own"_s), own(u"ev-own"_s), {}), MergeOutcome(std::nullopt));
    EXPECT_EQ(combineDuplicateEvents(*m_store, own(u"ev-own"_s), own(u"ev-shared"_s), {}),
              MergeOutcome(std::unexpected(Store::kViewOnlyRefusal)));
    EXPECT_EQ(previewEventCombine(*m_store, own(u"ev-own"_s), own(u"ev-own"_s), {}), std::nullopt);
    EXPECT_EQ(m_store->data(), before);
}

} // namespace
} // namespace vuvodozu
