#include "store/ConflictResolution.h"

#include "store/ConflictBoard.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2025, 3, 1, 12);
const QString kNowText = u"2025-03-01T12:00:00Z"_s;

class ConflictResolutionTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const char *sections)
    {
        return test::openStoreOn(m_dir.filePath(u"state/state.json"_s),
                                 test::documentWithData(test::parseObject(sections)), &clock);
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonObject dataWithoutLog(const Store &store)
    {
        QJsonObject copy = data(store);
        copy.remove(u"audit"_s);
        return copy;
    }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }
    static QJsonObject conflict(const Store &store)
    {
        return data(store).value(u"discrepancies"_s).toArray().first().toObject();
    }
    static QJsonObject entryWithSummaryStart(const Store &store, const QString &start)
    {
        for (const QJsonValue &entry : audit(store)) {
            if (entry.toObject().value(u"summary"_s).toString().startsWith(start))
                return entry.toObject();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

constexpr const char *kDueDate = R"({
    "tasks": [{"id": "task-1", "title": "Submit form", "category": "work", "status": "todo", "dueAt": "2025-03-07"}],
    "discrepancies": [{"id": "c-1", "label": "Filing deadline", "relatedTaskIds": ["task-1"],
        "versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]}]})";

TEST_F(ConflictResolutionTest, correctsADueDateAsOneUndoableStep)
{
    const auto store = openStore(kDueDate);
    const QJsonObject before = dataWithoutLog(*store);

    const ConflictOutcome outcome = resolveConflict(*store, u"c-1"_s, u"10.3.2025"_s, u"Portal"_s);

    EXPECT_EQ(outcome.problem, std::nullopt);
    ASSERT_EQ(outcome.updated.size(), 1);
    EXPECT_EQ(outcome.updated.first().after, ConflictScalar::ofString(u"2025-03-10"_s));
    EXPECT_EQ(outcome.holding, 0);
    EXPECT_FALSE(outcome.pending);
    EXPECT_EQ(store->task(u"task-1")->dueAt, std::optional(u"2025-03-10"_s));

    const QJsonObject decided = conflict(*store);
    EXPECT_EQ(decided.value(u"chosen"_s), QJsonValue(u"Portal|10.3.2025"_s));
    EXPECT_EQ(decided.value(u"chosenAt"_s), QJsonValue(kNowText));
    EXPECT_EQ(decided.value(u"resolvedAt"_s), QJsonValue(kNowText));
    EXPECT_EQ(decided.value(u"resolution"_s), QJsonValue(u"10.3.2025 — from Portal."_s));
    EXPECT_EQ(decided.value(u"resolutionBy"_s), QJsonValue(u"vuvodozu"_s));
    EXPECT_EQ(decided.value(u"applied"_s), test::parseJson(R"([{"list": "tasks", "id": "task-1", "key": "dueAt",
        "record": "Submit form", "before": "2025-03-07", "after": "2025-03-10"}])"));
    EXPECT_FALSE(decided.contains(u"applyPending"_s));

    // The task's entry and the conflict's entry share one group; one step entry puts both back.
    const QJsonObject taskEntry = entryWithSummaryStart(*store, u"Corrected from a resolved conflict: "_s);
    const QJsonObject conflictEntry = entryWithSummaryStart(*store, u"Resolved conflict: "_s);
    EXPECT_EQ(taskEntry.value(u"summary"_s), QJsonValue(u"Corrected from a resolved conflict: Submit form"_s));
    EXPECT_EQ(taskEntry.value(u"target"_s), test::parseJson(R"({"kind": "task", "id": "task-1"})"));
    EXPECT_EQ(taskEntry.value(u"undo"_s).toObject().value(u"before"_s), test::parseJson(R"({"dueAt": "2025-03-07"})"));
    EXPECT_EQ(taskEntry.value(u"conflict"_s), QJsonValue(u"c-1"_s));
    EXPECT_TRUE(taskEntry.value(u"group"_s).toString().startsWith(u"resolve-"_s));
    EXPECT_EQ(conflictEntry.value(u"group"_s), taskEntry.value(u"group"_s));
    EXPECT_EQ(conflictEntry.value(u"detail"_s), QJsonValue(u"10.3.2025 — from Portal · updated 1 field"_s));
    EXPECT_EQ(conflictEntry.value(u"target"_s), test::parseJson(R"({"kind": "discrepancy", "id": "c-1"})"));

    const QJsonObject step = audit(*store).first().toObject();
    EXPECT_EQ(step.value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"step"_s));
    EXPECT_EQ(store->undoAuditEntry(step.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(dataWithoutLog(*store), before);
}

TEST_F(ConflictResolutionTest, choosingWhatEveryRecordHoldsOnlyRecordsTheDecision)
{
    const auto store = openStore(R"({
        "tasks": [{"id": "task-1", "title": "Submit form", "category": "work", "status": "todo", "dueAt": "2025-03-10"}],
        "discrepancies": [{"id": "c-1", "label": "Filing deadline", "relatedTaskIds": ["task-1"], "applyPending": true,
            "versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]}]})");
    const QJsonObject before = dataWithoutLog(*store);

    const ConflictOutcome outcome = resolveConflict(*store, u"c-1"_s, u"10.3.2025"_s, u"Portal"_s);

    EXPECT_EQ(outcome.updated, QList<ConflictTarget>());
    EXPECT_EQ(outcome.holding, 1);
    EXPECT_FALSE(outcome.pending);
    EXPECT_FALSE(conflict(*store).contains(u"applyPending"_s));
    const QJsonObject entry = audit(*store).first().toObject();
    EXPECT_EQ(entry.value(u"detail"_s), QJsonValue(u"10.3.2025 — from Portal · already matched"_s));

    // A single entry is its own undo.
    EXPECT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(dataWithoutLog(*store), before);
}

TEST_F(ConflictResolutionTest, aValueNoRecordHoldsIsADecisionOnly)
{
    const auto store = openStore(R"({
        "discrepancies": [{"id": "c-1", "label": "Opening hours",
            "versions": [{"source": "Web", "value": "8-16"}, {"source": "Phone", "value": "9-17"}]}]})");

    const ConflictOutcome outcome = resolveConflict(*store, u"c-1"_s, u"9-17"_s, u"Phone"_s);

    EXPECT_TRUE(outcome.pending);
    EXPECT_EQ(conflict(*store).value(u"applyPending"_s), QJsonValue(true));
    EXPECT_EQ(audit(*store).first().toObject().value(u"detail"_s),
              QJsonValue(u"9-17 — from Phone · decision only, no record holds this value"_s));
}

TEST_F(ConflictResolutionTest, correctionsInOneFolderShareOneEntry)
{
    const auto store = openStore(R"({
        "vuvodozu": [{"id": "f-1", "name": "Práce", "category": "work", "taskIds": [],
            "places": [{"id": "p-1", "label": "Kancelář", "address": "Na Příkopě 12, Praha"}],
            "facts": [{"label": "Sídlo", "value": "na příkopě 12, praha"}]}],
        "discrepancies": [{"id": "c-1", "label": "Adresa",
            "versions": [{"source": "Web", "value": "Na Příkopě 12, Praha"}, {"source": "Dopis", "value": "Na Příkopě 14, Praha"}]}]})");
    const QJsonObject before = dataWithoutLog(*store);
    const QJsonObject folderBefore = data(*store).value(u"vuvodozu"_s).toArray().first().toObject();

    const ConflictOutcome outcome = resolveConflict(*store, u"c-1"_s, u"Na Příkopě 14, Praha"_s, u"Dopis"_s);

    ASSERT_EQ(outcome.updated.size(), 2);
    const QJsonObject entry = entryWithSummaryStart(*store, u"Corrected"_s);
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Corrected from a resolved conflict: Práce"_s));
    EXPECT_EQ(entry.value(u"detail"_s),
              QJsonValue(u"Kancelář · Address: Na Příkopě 12, Praha → Na Příkopě 14, Praha; "
                         u"Sídlo · Value: na příkopě 12, praha → Na Příkopě 14, Praha"_s));
    EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "marfold", "id": "f-1"})"));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s),
              QJsonValue(QJsonObject{{u"places"_s, folderBefore.value(u"places"_s)},
                                     {u"facts"_s, folderBefore.value(u"facts"_s)}}));
    EXPECT_EQ(entryWithSummaryStart(*store, u"Resolved"_s).value(u"detail"_s),
              QJsonValue(u"Na Příkopě 14, Praha — from Dopis · updated 2 fields"_s));

    EXPECT_EQ(store->undoAuditEntry(audit(*store).first().toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(dataWithoutLog(*store), before);
}

TEST_F(ConflictResolutionTest, movingAnEventKeepsItsLengthAndItsAllDayEnd)
{
    const auto store = openStore(R"({
        "tasks": [{"id": "task-1", "title": "Trip", "category": "home", "status": "todo"}],
        "events": [{"id": "ev-1", "title": "Trip", "startsAt": "2025-03-07", "endsAt": "2025-03-09", "taskId": "task-1"}],
        "discrepancies": [{"id": "c-1", "label": "Trip", "relatedTaskIds": ["task-1"],
            "versions": [{"source": "A", "value": "7.3.2025"}, {"source": "B", "value": "10.3.2025"}]}]})");

    const ConflictOutcome outcome = resolveConflict(*store, u"c-1"_s, u"10.3.2025"_s, u"B"_s);

    ASSERT_EQ(outcome.updated.size(), 1);
    const QJsonObject event = data(*store).value(u"events"_s).toArray().first().toObject();
    EXPECT_EQ(event.value(u"startsAt"_s), QJsonValue(u"2025-03-10"_s));
    EXPECT_EQ(event.value(u"endsAt"_s), QJsonValue(u"2025-03-12"_s));
    EXPECT_EQ(entryWithSummaryStart(*store, u"Corrected"_s).value(u"undo"_s).toObject().value(u"before"_s),
              test::parseJson(R"({"startsAt": "2025-03-07", "endsAt": "2025-03-09"})"));
}

TEST_F(ConflictResolutionTest, aResolutionSomeoneElseWroteStays)
{
    const struct
    {
        const char *name;
        const char *resolution;
        QJsonValue expectedResolution;
        QJsonValue expectedBy;
    } rows[] = {
        {"otherAuthorKeepsIt", R"("resolution": "Agreed by phone", "resolutionBy": "Jana",)",
         u"Agreed by phone"_s, u"Jana"_s},
        {"noAuthorKeepsIt", R"("resolution": "Agreed by phone",)", u"Agreed by phone"_s, QJsonValue::Undefined},
        {"ownIsReplaced", R"("resolution": "7.3.2025 — from Letter.", "resolutionBy": "vuvodozu", "chosen": "Letter|7.3.2025",)",
         u"10.3.2025 — from Portal."_s, u"vuvodozu"_s},
        {"emptyIsReplaced", R"("resolution": "",)", u"10.3.2025 — from Portal."_s, u"vuvodozu"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray sections = QByteArray(R"({"discrepancies": [{"id": "c-1", "label": "Deadline", )") +
                                    row.resolution +
                                    R"("versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]}]})";
        QTemporaryDir dir;
        const auto store = test::openStoreOn(dir.filePath(u"state.json"_s),
                                             test::documentWithData(test::parseObject(sections)), &clock);
        const ConflictOutcome outcome = resolveConflict(*store, u"c-1"_s, u"10.3.2025"_s, u"Portal"_s);
        EXPECT_EQ(outcome.problem, std::nullopt);
        const QJsonObject decided = conflict(*store);
        EXPECT_EQ(decided.value(u"resolution"_s), row.expectedResolution);
        EXPECT_EQ(decided.value(u"resolutionBy"_s), row.expectedBy);
        EXPECT_EQ(decided.value(u"chosen"_s), QJsonValue(u"Portal|10.3.2025"_s));
        EXPECT_EQ(decided.value(u"applied"_s), QJsonValue(QJsonArray()));
    }
}

TEST_F(ConflictResolutionTest, resolvingAgainCorrectsBack)
{
    const auto store = openStore(kDueDate);
    ASSERT_EQ(resolveConflict(*store, u"c-1"_s, u"10.3.2025"_s, u"Portal"_s).updated.size(), 1);

    const ConflictOutcome again = resolveConflict(*store, u"c-1"_s, u"7.3.2025"_s, u"Letter"_s);

    ASSERT_EQ(again.updated.size(), 1);
    EXPECT_EQ(store->task(u"task-1")->dueAt, std::optional(u"2025-03-07"_s));
    EXPECT_EQ(conflict(*store).value(u"chosen"_s), QJsonValue(u"Letter|7.3.2025"_s));
    EXPECT_EQ(conflict(*store).value(u"resolution"_s), QJsonValue(u"7.3.2025 — from Letter."_s));
}

TEST_F(ConflictResolutionTest, refusesWhatIsNoLongerThereOrMayOnlyBeViewed)
{
    const auto store = openStore(R"({
        "tasks": [{"id": "task-1", "title": "Submit form", "category": "work", "status": "todo", "dueAt": "2025-03-07"}],
        "vuvodozu": [{"id": "f-1", "name": "Shared", "category": "work", "taskIds": ["task-1"]}],
        "discrepancies": [{"id": "c-1", "label": "Filing deadline", "relatedTaskIds": ["task-1"],
            "versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]}]})");
    store->setEditGate([](const QString &folder) -> std::optional<QString> {
        return folder == u"f-1" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const QJsonObject before = store->raw();

    const struct
    {
        const char *name;
        QString id;
        QString value;
        QString source;
        QString problem;
    } rows[] = {
        {"unknownConflict", u"c-9"_s, u"10.3.2025"_s, u"Portal"_s, u"That conflict is no longer in your data."_s},
        {"unknownVersion", u"c-1"_s, u"10.3.2025"_s, u"Letter"_s, u"That conflict is no longer in your data."_s},
        {"viewOnlyFolder", u"c-1"_s, u"10.3.2025"_s, u"Portal"_s, Store::kViewOnlyRefusal},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ConflictOutcome outcome = resolveConflict(*store, row.id, row.value, row.source);
        EXPECT_EQ(outcome.problem, std::optional(row.problem));
        EXPECT_EQ(outcome.updated, QList<ConflictTarget>());
        EXPECT_EQ(store->raw(), before);
    }
}

TEST_F(ConflictResolutionTest, aFieldChangedSinceThePlanIsLeftAlone)
{
    // Facts are found by label, so the second fact's correction lands on the first, which holds another value.
    const auto store = openStore(R"({
        "vuvodozu": [{"id": "f-1", "name": "Auto", "category": "home", "taskIds": [],
            "facts": [{"label": "STK", "value": "leden"}, {"label": "STK", "value": "7.3.2025 ráno"}]}],
        "discrepancies": [{"id": "c-1", "label": "STK auta",
            "versions": [{"source": "A", "value": "7.3.2025 ráno"}, {"source": "B", "value": "9.3.2025 večer"}]}]})");
    const QJsonArray factsBefore = data(*store).value(u"vuvodozu"_s).toArray().first().toObject().value(u"facts"_s).toArray();

    const ConflictOutcome outcome = resolveConflict(*store, u"c-1"_s, u"9.3.2025 večer"_s, u"B"_s);

    EXPECT_EQ(outcome.updated, QList<ConflictTarget>());
    EXPECT_EQ(data(*store).value(u"vuvodozu"_s).toArray().first().toObject().value(u"facts"_s).toArray(), factsBefore);
    const QList<ConflictRow> rows = ConflictBoard::rows(*store);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().state, ConflictRow::State::needsCorrection);
}

TEST(ConflictWritingTest, appliesOnlyOverTheValueThePlanSaw)
{
    ConflictTarget target;
    target.path = {u"costs"_s, u"cost-1"_s, std::nullopt, std::nullopt, std::nullopt, u"amount"_s};
    target.before = ConflictScalar::ofNumber(450);
    target.after = ConflictScalar::ofNumber(500);

    QJsonObject integer{{u"amount"_s, 450}};
    EXPECT_TRUE(applyConflictTarget(target, integer));
    EXPECT_EQ(integer.value(u"amount"_s), QJsonValue(500));

    QJsonObject text{{u"amount"_s, u"450"_s}};
    EXPECT_FALSE(applyConflictTarget(target, text));
    QJsonObject missing;
    EXPECT_FALSE(applyConflictTarget(target, missing));
    EXPECT_EQ(missing, QJsonObject());

    EXPECT_TRUE(storedScalarMatches(QJsonValue(450.0000004), ConflictScalar::ofNumber(450)));
    EXPECT_FALSE(storedScalarMatches(QJsonValue(450.01), ConflictScalar::ofNumber(450)));
    EXPECT_EQ(auditKind(u"vuvodozu"), u"marfold"_s);
    EXPECT_EQ(auditKind(u"accounts"), u"accounts"_s);
}

TEST(ConflictWritingTest, writesAnAccountFieldInsideItsEntry)
{
    ConflictTarget target;
    target.path = {u"vuvodozu"_s, u"f-1"_s, u"accounts"_s, u"a-1"_s, u"IBAN"_s, u"value"_s};
    target.before = ConflictScalar::ofString(u"CZ01"_s);
    target.after = ConflictScalar::ofString(u"CZ02"_s);
    QJsonObject folder = test::parseObject(R"({"id": "f-1", "accounts": [{"id": "a-0", "fields": []},
        {"id": "a-1", "fields": [{"label": "Owner", "value": "CZ01"}, {"label": "IBAN", "value": "CZ01"}]}]})");

    EXPECT_TRUE(applyConflictTarget(target, folder));
    EXPECT_EQ(folder, test::parseObject(R"({"id": "f-1", "accounts": [{"id": "a-0", "fields": []},
        {"id": "a-1", "fields": [{"label": "Owner", "value": "CZ01"}, {"label": "IBAN", "value": "CZ02"}]}]})"));
}

} // namespace
} // namespace vuvodozu
