#include "store/DuplicateEvents.h"

#include "store/CalendarEvent.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 6, 3, 9, 30);
const QString kStamp = u"2024-06-03T09:30:00Z"_s;

const char *const kEvents = R"({
    "events": [{"id": "ev-own", "title": "Dentist", "startsAt": "2024-06-10T08:00:00Z",
                "endsAt": "2024-06-10T09:00:00Z", "location": "Clinic", "marfoldId": "mf-a"},
               {"id": "ev-two", "title": "Dentist visit", "startsAt": "2024-06-10T08:00:00Z",
                "notes": "Bring card", "marfoldId": "mf-b"},
               {"id": "ev-shared", "title": "Dentist", "startsAt": "2024-06-10T08:00:00Z", "marfoldId": "mf-shared"}],
    "eventAnnotations": [],
    "vuvodozu": [{"id": "mf-a", "name": "Health", "category": "personal", "taskIds": [], "eventIds": ["ev-own"]},
                 {"id": "mf-b", "name": "Family", "category": "personal", "taskIds": [], "eventIds": ["ev-two"]},
                 {"id": "mf-shared", "name": "Club", "category": "personal", "taskIds": [], "eventIds": ["ev-shared"]}]})";

CalendarEvent eventFrom(const char *json)
{
    return CalendarEvent::fromJson(test::parseJson(json));
}

CalendarEvent outsideEvent()
{
    return eventFrom(R"({"id": "connected-g1", "title": "Dentist appt", "startsAt": "2024-06-10T08:15:00Z",
                         "location": "Main St 5", "notes": "Bring card", "externalSource": "Work"})");
}

class DuplicateEventsTest : public ::testing::Test
{
public:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore()
    {
        auto store = test::openStoreOn(m_dir.filePath(u"state.json"_s),
                                       test::documentWithData(test::parseObject(kEvents)), &clock);
        store->setEditGate([](const QString &folder) -> std::optional<QString> {
            return folder == u"mf-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        return store;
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

    QJsonObject newestEntry() const { return m_store->data().value(u"audit"_s).toArray().first().toObject(); }

    void SetUp() override { m_store = openStore(); }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(DuplicateEventsTest, KeepingOverAnOutsideEventWithoutAnnotationCreatesTheMark)
{
    const QJsonObject before = withoutAudit();

    const auto outcome = keepDuplicateEvent(*m_store, own(u"ev-own"_s), outsideEvent(), {});

    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    EXPECT_EQ(record(u"eventAnnotations"_s, u"connected-g1"_s),
              (QJsonObject{{u"id"_s, u"connected-g1"_s}, {u"duplicateOf"_s, u"ev-own"_s}, {u"updatedAt"_s, kStamp}}));
    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), u"Kept one of two duplicate events"_s);
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s), u"created"_s);
    EXPECT_EQ(entry.value(u"target"_s).toObject().value(u"id"_s), u"connected-g1"_s);

    EXPECT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(withoutAudit(), before);
}

TEST_F(DuplicateEventsTest, MovedValuesGoBackOnSeparatingOrUndoing)
{
    struct Row
    {
        const char *name;
        bool separate; // else undo the newest entry of the merge
    };
    const MergeChoices choices = {{u"place"_s, MergeChoice::other},
                                  {u"note"_s, MergeChoice::other},
                                  {u"time"_s, MergeChoice::other},
                                  {u"marfoldId"_s, MergeChoice::other}};
    for (const Row &row : {Row{"separating", true}, Row{"undoing the merge", false}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        m_store = test::openStoreOn(dir.filePath(u"state.json"_s),
                                    test::documentWithData(test::parseObject(kEvents)), &clock);
        const QJsonObject before = withoutAudit();

        ASSERT_TRUE(keepDuplicateEvent(*m_store, own(u"ev-own"_s), own(u"ev-two"_s), choices).has_value());
        const QJsonObject kept = record(u"events"_s, u"ev-own"_s);
        EXPECT_EQ(kept.value(u"notes"_s), u"Bring card"_s);
        EXPECT_FALSE(kept.contains(u"location"_s));
        EXPECT_FALSE(kept.contains(u"endsAt"_s));
        EXPECT_EQ(kept.value(u"marfoldId"_s), u"mf-b"_s);
        EXPECT_EQ(record(u"vuvodozu"_s, u"mf-b"_s).value(u"eventIds"_s), test::parseJson(R"(["ev-two", "ev-own"])"));
        EXPECT_EQ(kept.value(u"mergeMoved"_s).toObject().value(u"ev-two"_s).toObject().value(u"before"_s),
                  test::parseJson(R"({"location": "Clinic", "notes": null, "marfoldId": "mf-a",
                                      "startsAt": "2024-06-10T08:00:00Z", "endsAt": "2024-06-10T09:00:00Z",
                                      "allDay": null})"));
        EXPECT_EQ(record(u"events"_s, u"ev-two"_s).value(u"duplicateOf"_s), u"ev-own"_s);

        if (row.separate) {
            const auto outcome = separateMergedEvents(*m_store, u"ev-two"_s);
            ASSERT_TRUE(outcome.has_value() && outcome->has_value());
            EXPECT_EQ(newestEntry().value(u"summary"_s), u"Separated two merged events"_s);
        } else {
            EXPECT_EQ(m_store->undoAuditEntry(newestEntry().value(u"id"_s).toString()), std::nullopt);
        }
        // The folder lists are restored as lists of links, not necessarily in order.
        QJsonObject after = withoutAudit();
        EXPECT_EQ(after.value(u"events"_s), before.value(u"events"_s));
        EXPECT_EQ(record(u"vuvodozu"_s, u"mf-a"_s).value(u"eventIds"_s), test::parseJson(R"(["ev-own"])"));
        EXPECT_EQ(record(u"vuvodozu"_s, u"mf-b"_s).value(u"eventIds"_s), test::parseJson(R"(["ev-two"])"));
    }
}

TEST_F(DuplicateEventsTest, SeparatingLeavesAPlaceTheUserChangedSince)
{
    ASSERT_TRUE(keepDuplicateEvent(*m_store, own(u"ev-own"_s), outsideEvent(), {{u"place"_s, MergeChoice::other}})
                    .has_value());
    ASSERT_EQ(record(u"events"_s, u"ev-own"_s).value(u"location"_s), u"Main St 5"_s);
    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray events = data.value(u"events"_s).toArray();
        QJsonObject event = events.at(0).toObject();
        event.insert(u"location"_s, u"Main St 7"_s);
        events.replace(0, event);
        data.insert(u"events"_s, events);
        tree.insert(u"data"_s, data);
    });

    ASSERT_TRUE(separateMergedEvents(*m_store, u"connected-g1"_s).value_or(std::nullopt).has_value());

    const QJsonObject kept = record(u"events"_s, u"ev-own"_s);
    EXPECT_EQ(kept.value(u"location"_s), u"Main St 7"_s);
    EXPECT_FALSE(kept.contains(u"mergeMoved"_s));
    EXPECT_FALSE(record(u"eventAnnotations"_s, u"connected-g1"_s).contains(u"duplicateOf"_s));
}

TEST_F(DuplicateEventsTest, KeepingTheOtherWayRoundPutsBackTheFirstKeep)
{
    ASSERT_TRUE(keepDuplicateEvent(*m_store, own(u"ev-own"_s), own(u"ev-two"_s), {{u"note"_s, MergeChoice::other}})
                    .has_value());

    ASSERT_TRUE(keepDuplicateEvent(*m_store, own(u"ev-two"_s), own(u"ev-own"_s), {}).has_value());

    const QJsonObject first = record(u"events"_s, u"ev-own"_s);
    EXPECT_FALSE(first.contains(u"notes"_s));
    EXPECT_FALSE(first.contains(u"mergeMoved"_s));
    EXPECT_EQ(first.value(u"duplicateOf"_s), u"ev-two"_s);
    EXPECT_FALSE(record(u"events"_s, u"ev-two"_s).contains(u"duplicateOf"_s));
}

TEST_F(DuplicateEventsTest, WritesToAnOutsideKeptEventGoToItsAnnotationWithoutTime)
{
    const CalendarEvent other = eventFrom(R"({"id": "connected-g2", "title": "Dentist", "startsAt": "2024-06-11T08:00:00Z",
                                              "location": "   "})");
    ASSERT_TRUE(keepDuplicateEvent(*m_store, outsideEvent(), other,
                                   {{u"place"_s, MergeChoice::other}, {u"time"_s, MergeChoice::other}})
                    .has_value());

    const QJsonObject annotation = record(u"eventAnnotations"_s, u"connected-g1"_s);
    EXPECT_FALSE(annotation.contains(u"place"_s));
    EXPECT_FALSE(annotation.contains(u"startsAt"_s));
    EXPECT_EQ(annotation.value(u"mergeMoved"_s).toObject().value(u"connected-g2"_s).toObject().value(u"after"_s),
              test::parseJson(R"({"place": null})"));
}

TEST_F(DuplicateEventsTest, RowsShowThePairAsBeforeAnyMerge)
{
    const QList<MergeRow> fresh = eventMergeRows(*m_store, own(u"ev-own"_s), own(u"ev-two"_s));
    ASSERT_TRUE(keepDuplicateEvent(*m_store, own(u"ev-two"_s), own(u"ev-own"_s), {{u"place"_s, MergeChoice::other}})
                    .has_value());
    const QJsonObject stored = m_store->data();

    EXPECT_EQ(eventMergeRows(*m_store, own(u"ev-own"_s), own(u"ev-two"_s)), fresh);
    EXPECT_EQ(m_store->data(), stored);
    QStringList ids;
    for (const MergeRow &row : fresh)
        ids.append(row.id);
    EXPECT_EQ(ids, (QStringList{u"time"_s, u"place"_s, u"note"_s, u"marfoldId"_s}));
}

TEST_F(DuplicateEventsTest, RefusesOrDoesNothing)
{
    struct Row
    {
        const char *name;
        std::function<MergeOutcome(Store &, const DuplicateEventsTest &)> run;
        MergeOutcome expected;
    };
    const std::vector<Row> rows = {
        {"an event kept over itself",
         [](Store &s, const DuplicateEventsTest &t) { return keepDuplicateEvent(s, t.own(u"ev-own"_s), t.own(u"ev-own"_s), {}); },
         std::nullopt},
        {"a folder you only view",
         [](Store &s, const DuplicateEventsTest &t) {
             return keepDuplicateEvent(s, t.own(u"ev-own"_s), t.own(u"ev-shared"_s), {});
         },
         std::unexpected(Store::kViewOnlyRefusal)},
        {"separating an event that is no duplicate",
         [](Store &s, const DuplicateEventsTest &) { return separateMergedEvents(s, u"ev-two"_s); }, std::nullopt},
        {"separating an unknown event",
         [](Store &s, const DuplicateEventsTest &) { return separateMergedEvents(s, u"connected-zz"_s); },
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = m_store->data();
        EXPECT_EQ(row.run(*m_store, *this), row.expected);
        EXPECT_EQ(m_store->data(), before);
    }
}

} // namespace
} // namespace vuvodozu
