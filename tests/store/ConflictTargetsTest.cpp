#include "store/ConflictTargets.h"

#include "store/AppState.h"
#include "store/Discrepancy.h"
#include "store/StoredDate.h"
#include "support/TestSupport.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2025, 3, 1, 12);

// One line per target: its path, then "holds", "kept: <reason>" or "-> <after>".
QString describe(const ConflictTarget &target)
{
    const QString path = target.path.text();
    if (target.holds)
        return path + u" holds"_s;
    if (target.kept)
        return path + u" kept: "_s + *target.kept;
    const QJsonValue after = target.after.toJson();
    return path + u" -> "_s + (after.isString() ? after.toString() : QString::number(after.toDouble()));
}

QStringList describePlan(const QList<ConflictTarget> &plan)
{
    QStringList lines;
    for (const ConflictTarget &target : plan)
        lines.append(describe(target));
    return lines;
}

// The data sections over the two required lists.
AppData dataOf(const char *sections)
{
    QJsonObject data{{u"tasks"_s, QJsonArray()}, {u"vuvodozu"_s, QJsonArray()}};
    const QJsonObject given = test::parseObject(sections);
    for (auto it = given.begin(); it != given.end(); ++it)
        data.insert(it.key(), it.value());
    return AppData::fromJson(data);
}

QList<ConflictTarget> planOf(const char *sections, const char *conflict, const char *source, const char *value)
{
    ConflictFieldCache cache;
    return conflictTargets(Discrepancy::fromJson(test::parseJson(conflict)), QString::fromUtf8(value),
                           QString::fromUtf8(source), dataOf(sections), cache, kNow);
}

constexpr const char *kDueTask =
    R"({"tasks": [{"id": "task-1", "title": "Submit form", "category": "work", "status": "todo", "dueAt": "2025-03-07"}]})";
constexpr const char *kDueConflict =
    R"({"id": "c-1", "label": "Filing deadline", "relatedTaskIds": ["task-1"],
        "versions": [{"source": "Letter", "value": "7.3.2025"}, {"source": "Portal", "value": "10.3.2025"}]})";
constexpr const char *kAmountConflict =
    R"({"id": "c-1", "label": "Nájem bytu", "relatedTaskIds": ["task-1"],
        "versions": [{"source": "Smlouva", "value": "450 Kč"}, {"source": "Banka", "value": "500 Kč"}]})";
constexpr const char *kTaskOnly =
    R"({"tasks": [{"id": "task-1", "title": "Pay rent", "category": "home", "status": "todo"}],)";

struct PlanRow
{
    const char *name;
    const char *sections;
    const char *conflict;
    const char *source;
    const char *value;
    QStringList expected;
};

TEST(ConflictTargetsTest, plansFollowTheFieldsThatStateTheFact)
{
    const std::string amountData = std::string(kTaskOnly);
    const std::string recurring = amountData +
        R"("costs": [{"id": "cost-1", "label": "Rent", "amount": 450, "currency": "CZK", "kind": "recurring", "taskId": "task-1"}]})";
    const std::string paid = amountData +
        R"("costs": [{"id": "cost-1", "label": "Deposit", "amount": 450, "currency": "CZK", "taskId": "task-1", "payment": {"status": "sent"}}]})";
    const std::string open = amountData +
        R"("costs": [{"id": "cost-1", "label": "Deposit", "amount": 450, "currency": "CZK", "taskId": "task-1"}]})";
    const std::string euroCost = amountData +
        R"("costs": [{"id": "cost-1", "label": "Deposit", "amount": 100, "currency": "EUR", "taskId": "task-1"}]})";

    const std::vector<PlanRow> rows = {
        {"losingDueDateIsCorrectedAsADay", kDueTask, kDueConflict, "Portal", "10.3.2025",
         {u"tasks|task-1||||dueAt -> 2025-03-10"_s}},
        {"dueDateOnTheChosenDayHolds", kDueTask, kDueConflict, "Letter", "7.3.2025",
         {u"tasks|task-1||||dueAt holds"_s}},
        {"unknownVersionGivesNoPlan", kDueTask, kDueConflict, "Portal", "7.3.2025", {}},
        {"recurringCostKeepsItsAmount", recurring.c_str(), kAmountConflict, "Banka", "500 Kč",
         {u"costs|cost-1||||amount kept: it's a monthly rule, and one month doesn't change it"_s}},
        {"paidCostKeepsItsAmount", paid.c_str(), kAmountConflict, "Banka", "500 Kč",
         {u"costs|cost-1||||amount kept: it's already paid and records what was sent"_s}},
        {"openCostIsCorrected", open.c_str(), kAmountConflict, "Banka", "500 Kč", {u"costs|cost-1||||amount -> 500"_s}},
        {"chosenAmountInAnotherCurrencyWritesNothing", euroCost.c_str(),
         R"({"id": "c-1", "label": "Deposit", "relatedTaskIds": ["task-1"],
             "versions": [{"source": "A", "value": "100 EUR"}, {"source": "B", "value": "120 USD"}]})",
         "B", "120 USD", {}},
        {"folderCostIsReachedThroughItsLabel",
         R"({"vuvodozu": [{"id": "f-1", "name": "Byt", "category": "home", "taskIds": [], "costIds": ["cost-1", "cost-2"]}],
             "costs": [{"id": "cost-1", "label": "Nájemné za byt", "amount": 450, "currency": "CZK"},
                       {"id": "cost-2", "label": "Parkování", "amount": 450, "currency": "CZK"}]})",
         R"({"id": "c-1", "label": "Nájem bytu",
             "versions": [{"source": "Smlouva", "value": "450 Kč"}, {"source": "Banka", "value": "500 Kč"}]})",
         "Banka", "500 Kč", {u"costs|cost-1||||amount -> 500"_s}},
        {"labelOfStopWordsReachesNoFolderRecord",
         R"({"vuvodozu": [{"id": "f-1", "name": "Byt", "category": "home", "taskIds": [], "costIds": ["cost-1"]}],
             "costs": [{"id": "cost-1", "label": "Měsíční částka", "amount": 450, "currency": "CZK"}]})",
         R"({"id": "c-1", "label": "Částka měsíčně",
             "versions": [{"source": "Smlouva", "value": "450 Kč"}, {"source": "Banka", "value": "500 Kč"}]})",
         "Banka", "500 Kč", {}},
        {"addressInTextModeIsCorrected",
         R"({"vuvodozu": [{"id": "f-1", "name": "Práce", "category": "work", "taskIds": [],
                           "places": [{"id": "p-1", "label": "Kancelář", "address": "na příkopě 12, Praha"}]}]})",
         R"({"id": "c-1", "label": "Adresa",
             "versions": [{"source": "Web", "value": "Na Příkopě 12, Praha"}, {"source": "Dopis", "value": "Na Příkopě 14, Praha"}]})",
         "Dopis", "Na Příkopě 14, Praha", {u"vuvodozu|f-1|places|p-1||address -> Na Příkopě 14, Praha"_s}},
        {"textFoundInNoFolderGivesNoPlan",
         R"({"vuvodozu": [{"id": "f-1", "name": "Práce", "category": "work", "taskIds": [],
                           "places": [{"id": "p-1", "label": "Kancelář", "address": "Jinde 1"}]}]})",
         R"({"id": "c-1", "label": "Adresa",
             "versions": [{"source": "Web", "value": "Na Příkopě 12, Praha"}, {"source": "Dopis", "value": "Na Příkopě 14, Praha"}]})",
         "Dopis", "Na Příkopě 14, Praha", {}},
        {"accountListingBothVersionsKeepsThem",
         R"({"vuvodozu": [{"id": "f-1", "name": "Banka", "category": "finance", "taskIds": [],
                           "accounts": [{"id": "a-1", "service": "Spořitelna", "fields": [
                               {"label": "IBAN old", "value": "CZ65 0800 0000 1920 0014 5399"},
                               {"label": "IBAN new", "value": "CZ65 0800 0000 1920 0014 5400"}]}]}]})",
         R"({"id": "c-1", "label": "Účet",
             "versions": [{"source": "Dopis", "value": "CZ65 0800 0000 1920 0014 5399"},
                          {"source": "Portál", "value": "CZ65 0800 0000 1920 0014 5400"}]})",
         "Portál", "CZ65 0800 0000 1920 0014 5400",
         {u"vuvodozu|f-1|accounts|a-1|IBAN old|value kept: it lists both versions side by side"_s}},
        {"recordNamedLikeTheLosingSourceKeepsItsValue",
         R"({"vuvodozu": [{"id": "f-1", "name": "Pojištění", "category": "finance", "taskIds": [],
                           "facts": [{"label": "Insurance hotline", "value": "800 123 456"}]}]})",
         R"({"id": "c-1", "label": "Insurance hotline number",
             "versions": [{"source": "Insurance letter", "value": "800 123 456"}, {"source": "Website", "value": "800 123 999"}]})",
         "Website", "800 123 999",
         {u"vuvodozu|f-1|facts|Insurance hotline||value kept: it records what the other source said"_s}},
        {"factsWithOneLabelShareOnePath",
         R"({"vuvodozu": [{"id": "f-1", "name": "Auto", "category": "home", "taskIds": [],
                           "facts": [{"label": "Technická kontrola", "value": "7.3.2025 ráno"},
                                     {"label": "Technická kontrola", "value": "7.3.2025 ráno"}]}]})",
         R"({"id": "c-1", "label": "Technická",
             "versions": [{"source": "A", "value": "7.3.2025 ráno"}, {"source": "B", "value": "9.3.2025 večer"}]})",
         "B", "9.3.2025 večer", {u"vuvodozu|f-1|facts|Technická kontrola||value -> 9.3.2025 večer"_s}},
        {"mixedFamiliesReachOnlyFolderTexts",
         R"({"tasks": [{"id": "task-1", "title": "Odevzdat", "category": "work", "status": "todo", "dueAt": "2025-03-07", "marfoldId": "f-1"}],
             "vuvodozu": [{"id": "f-1", "name": "Škola", "category": "work", "taskIds": ["task-1"],
                           "dates": [{"id": "d-1", "label": "Odevzdání práce", "at": "2025-03-07", "kind": "deadline", "note": ""}],
                           "facts": [{"label": "Odevzdání", "value": "7.3.2025"}]}]})",
         R"({"id": "c-1", "label": "Termín odevzdání", "relatedTaskIds": ["task-1"],
             "versions": [{"source": "Web", "value": "7.3.2025"}, {"source": "Učitel", "value": "příští týden"}]})",
         "Učitel", "příští týden", {u"vuvodozu|f-1|facts|Odevzdání||value -> příští týden"_s}},
        {"importantDateIsReachedThroughAWordOfTheLabel",
         R"({"vuvodozu": [{"id": "f-1", "name": "Byt", "category": "home", "taskIds": [],
                           "dates": [{"id": "d-1", "label": "Kolaudační řízení", "at": "2025-03-07", "kind": "", "note": ""},
                                     {"id": "d-2", "label": "Datum", "at": "2025-03-07", "kind": "", "note": ""}]}]})",
         R"({"id": "c-1", "label": "Kolaudace bytu",
             "versions": [{"source": "Úřad", "value": "7.3.2025"}, {"source": "Stavba", "value": "14.3.2025"}]})",
         "Stavba", "14.3.2025", {u"vuvodozu|f-1|dates|d-1||at -> 2025-03-14"_s}},
    };
    for (const PlanRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describePlan(planOf(row.sections, row.conflict, row.source, row.value)), row.expected);
    }
}

// Times of day are those of the readers' zone, so the expectations are built in it.
TEST(ConflictTargetsTest, aNewDayKeepsTheTimeOfDayOfADateWithTime)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString oldStart = storedDateTimeText(QDateTime(QDate(2025, 3, 7), QTime(9, 15), zone));
    const QByteArray sections =
        uR"({"tasks": [{"id": "task-1", "title": "Meet", "category": "work", "status": "todo", "dueAt": "%1"}],
             "events": [{"id": "ev-1", "title": "Meeting", "startsAt": "%1", "taskId": "task-1"}]})"_s.arg(oldStart)
            .toUtf8();
    const QList<ConflictTarget> plan = planOf(sections.constData(), R"({"id": "c-1", "label": "Meeting",
        "relatedTaskIds": ["task-1"],
        "versions": [{"source": "A", "value": "7.3.2025"}, {"source": "B", "value": "10.3.2025"}]})",
                                              "B", "10.3.2025");
    ASSERT_EQ(plan.size(), 2);
    const QDateTime expected(QDate(2025, 3, 10), QTime(9, 15), zone);
    for (const ConflictTarget &target : plan) {
        SCOPED_TRACE(target.path.text().toStdString());
        EXPECT_TRUE(target.isCorrection());
        EXPECT_EQ(parseStoredDate(target.after.string), std::optional(expected.toUTC()));
        EXPECT_EQ(target.before, ConflictScalar::ofString(oldStart));
    }
}

TEST(ConflictTargetsTest, correctionsCarryTheTextsShownBeforehand)
{
    const QList<ConflictTarget> plan = planOf(kDueTask, kDueConflict, "Portal", "10.3.2025");
    ASSERT_EQ(plan.size(), 1);
    EXPECT_EQ(plan.first().record, u"Submit form"_s);
    EXPECT_EQ(plan.first().fieldName, u"Due date"_s);
    EXPECT_TRUE(plan.first().direct);
    EXPECT_EQ(plan.first().current, displayText(ConflictValue::day({2025, 3, 7}), std::nullopt, kNow));
    EXPECT_EQ(plan.first().proposed, displayText(ConflictValue::day({2025, 3, 10}), std::nullopt, kNow));
}

TEST(ConflictTargetsTest, labelWordsDropShortAndStopWords)
{
    EXPECT_EQ(labelWords(u"Termín podání daňového přiznání 2025"_s),
              (QStringList{u"podani"_s, u"danoveho"_s, u"priznani"_s}));
    EXPECT_EQ(labelWords(u"Datum a cena"_s), QStringList());
    EXPECT_TRUE(wordsOverlap({u"najem"_s}, {u"najemne"_s}));
    EXPECT_FALSE(wordsOverlap({u"byty"_s}, {u"bytu"_s}));
    EXPECT_FALSE(wordsOverlap({}, {u"najem"_s}));
}

} // namespace
} // namespace vuvodozu
