#include "store/ShellUndo.h"
#include "store/StoreSteps.h"

#include "store/Store.h"

#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kChangedAgain = u"It was changed again since. Undoing would overwrite that."_s;

// One task whose title went from "Buy cheese" to "Buy gouda".
const char *const kTasks = R"([{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo"}])";

// Entries in the rows name their undo record "ok" (it can be undone) or
// "stale" (the task was changed again since); anything else stays as written.
QJsonValue expandUndo(const QJsonValue &undo)
{
    const QJsonObject ok{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, u"task-1"_s},
                         {u"before"_s, QJsonObject{{u"title"_s, u"Buy cheese"_s}}},
                         {u"after"_s, QJsonObject{{u"title"_s, u"Buy gouda"_s}}}};
    if (undo == QJsonValue(u"ok"_s))
        return ok;
    if (undo == QJsonValue(u"stale"_s)) {
        QJsonObject stale = ok;
        stale.insert(u"after"_s, QJsonObject{{u"title"_s, u"Buy brie"_s}});
        return stale;
    }
    return undo;
}

QJsonArray expandEntries(const char *text)
{
    QJsonArray entries = test::parseJson(text).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries.at(i).toObject();
        if (entry.contains(u"undo"_s))
            entry.insert(u"undo"_s, expandUndo(entry.value(u"undo"_s)));
        entries.replace(i, entry);
    }
    return entries;
}

// A store over its own file with a clock half a second into 14:07:00, and
// its controller.
class ShellUndoTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7, 0, 500); }

    ShellUndo &open(const QString &name, const QJsonArray &session, const QJsonArray &audit)
    {
        m_store = test::openStoreOn(m_dir.filePath(name + u"/state.json"_s),
                                    test::documentWithData({{u"tasks"_s, test::parseJson(kTasks)},
                                                            {u"audit"_s, audit}}),
                                    &clock);
        m_store->setSessionHistory(session);
        return ShellUndo::forStore(*m_store, &clock);
    }

    QJsonObject task() const
    {
        return m_store->raw().value(u"data"_s).toObject().value(u"tasks"_s).toArray().at(0).toObject();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

// ---- Planning ----------------------------------------------------------------------

struct PlanRow
{
    const char *name;
    const char *session;
    const char *audit;
    QHash<QString, qint64> orders;
    const char *expectedEntry; // "" when the plan offers none
    QStringList expectedSkipped;
};

const PlanRow kPlanRows[] = {
    {"newestDateFirst", "[]",
     R"([{"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "undo": "ok"},
         {"id": "log-b", "at": "2024-03-05T14:07:10Z", "summary": "B", "undo": "ok"}])",
     {}, "log-b", {}},
    {"equalDatesByRecordingOrder", "[]",
     R"([{"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "undo": "ok"},
         {"id": "log-b", "at": "2024-03-05T14:07:05Z", "summary": "B", "undo": "ok"}])",
     {{u"log-a"_s, 1}, {u"log-b"_s, 2}}, "log-b", {}},
    {"equalDatesWithoutOrderSessionHistoryFirst",
     R"([{"id": "ses-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "undo": "ok"}])",
     R"([{"id": "log-b", "at": "2024-03-05T14:07:05Z", "summary": "B", "undo": "ok"}])", {}, "ses-a", {}},
    {"equalDatesWithoutOrderInListOrder", "[]",
     R"([{"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "undo": "ok"},
         {"id": "log-b", "at": "2024-03-05T14:07:05Z", "summary": "B", "undo": "ok"}])",
     {}, "log-a", {}},
    {"entryWithinTheCreatingSecondIsOffered", "[]",
     R"([{"id": "log-a", "at": "2024-03-05T14:07:00Z", "summary": "A", "undo": "ok"}])", {}, "log-a", {}},
    {"entryBeforeTheControllerIsNeverOffered", "[]",
     R"([{"id": "log-a", "at": "2024-03-05T14:06:59Z", "summary": "A", "undo": "ok"}])", {}, "", {}},
    {"hiddenUndoneOrRecordlessEntriesNeitherShowNorBlock", "[]",
     R"([{"id": "log-m", "at": "2024-03-05T14:07:40Z", "summary": "M", "menuUndo": false, "undo": "stale"},
         {"id": "log-u", "at": "2024-03-05T14:07:30Z", "summary": "U", "undoneAt": "2024-03-05T14:07:31Z", "undo": "stale"},
         {"id": "log-n", "at": "2024-03-05T14:07:20Z", "summary": "N"},
         {"id": "log-d", "at": "not a date", "summary": "D", "undo": "stale"},
         {"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "undo": "ok"}])",
     {}, "log-a", {}},
    {"menuUndoOtherThanFalseKeepsTheEntry", "[]",
     R"([{"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "menuUndo": "no", "undo": "ok"}])", {},
     "log-a", {}},
    {"refusedNewestEntryBlocks", "[]",
     R"([{"id": "log-s", "at": "2024-03-05T14:07:10Z", "summary": "S", "undo": "stale"},
         {"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "undo": "ok"}])",
     {}, "", {u"S"_s}},
    {"unreadableUndoRecordIsPassedOver", "[]",
     R"([{"id": "log-x", "at": "2024-03-05T14:07:10Z", "summary": "X", "undo": 7},
         {"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "A", "undo": "ok"}])",
     {}, "log-a", {}},
};

TEST_F(ShellUndoTest, plansTheNewestEntryThatCanBeUndone)
{
    for (const PlanRow &row : kPlanRows) {
        SCOPED_TRACE(row.name);
        ShellUndo &shell = open(QString::fromLatin1(row.name), expandEntries(row.session), expandEntries(row.audit));
        shell.setRecordingOrder([orders = row.orders](const QString &id) -> std::optional<qint64> {
            if (orders.contains(id))
                return orders.value(id);
            return std::nullopt;
        });

        const ShellUndo::Plan plan = shell.plan();
        const QString entryId = plan.entry ? plan.entry->value(u"id"_s).toString() : QString();
        EXPECT_EQ(entryId, QString::fromLatin1(row.expectedEntry));
        QStringList skipped;
        for (const auto &element : plan.skipped)
            skipped.append(element.summary);
        EXPECT_EQ(skipped, row.expectedSkipped);
    }
}

TEST_F(ShellUndoTest, sinceIsTheCreatingMomentInWholeSecondsAndTheControllerIsKeptPerStore)
{
    ShellUndo &shell = open(u"since"_s, {}, {});
    EXPECT_EQ(shell.since(), test::utc(2024, 3, 5, 14, 7));
    EXPECT_EQ(&ShellUndo::forStore(*m_store), &shell);

    // A forgotten store starts afresh, here on the system clock.
    ShellUndo::forget(*m_store);
    EXPECT_GT(ShellUndo::forStore(*m_store).since(), test::utc(2025, 1, 1));
}

// ---- Undo ------------------------------------------------------------------------------

TEST_F(ShellUndoTest, aBlockedNewestEntryIsReportedFirstThenPassedOver)
{
    ShellUndo &shell = open(u"blocked"_s, {}, expandEntries(R"([
        {"id": "log-s", "at": "2024-03-05T14:07:10Z", "summary": "Edited task: Buy bread", "undo": "stale"},
        {"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "Edited task: Buy gouda", "undo": "ok"}])"));

    EXPECT_EQ(shell.undoMenuItem(), (ShellUndo::MenuItem{u"Can’t Undo “Edited task: Buy bread”"_s, true}));

    const QString blocked = u"Can't undo “Edited task: Buy bread”: "_s + kChangedAgain
                            + u" Press ⌘Z again to undo “Edited task: Buy gouda” instead."_s;
    EXPECT_EQ(shell.undo(), blocked);
    EXPECT_EQ(shell.note(), blocked);
    EXPECT_EQ(task().value(u"title"_s), QJsonValue(u"Buy gouda"_s));
    EXPECT_EQ(shell.redoStack().size(), 0);

    EXPECT_EQ(shell.undo(), std::nullopt);
    EXPECT_EQ(task().value(u"title"_s), QJsonValue(u"Buy cheese"_s));
    EXPECT_EQ(shell.note(), u"Skipped “Edited task: Buy bread”: "_s + kChangedAgain);
    EXPECT_EQ(shell.mark(), m_store->dataRevision());
    EXPECT_TRUE(shell.canRedo());

    // Only the acknowledged refusal is left: shown, but nothing to choose.
    EXPECT_EQ(shell.undoMenuItem(), (ShellUndo::MenuItem{u"Can’t Undo “Edited task: Buy bread”"_s, false}));
    EXPECT_EQ(shell.undo(), u"Can't undo “Edited task: Buy bread”: "_s + kChangedAgain);
}

TEST_F(ShellUndoTest, nothingToUndoWithAnEmptyHistory)
{
    ShellUndo &shell = open(u"empty"_s, {}, {});
    EXPECT_EQ(shell.undo(), u"Nothing to undo."_s);
    EXPECT_EQ(shell.note(), u"Nothing to undo."_s);
    EXPECT_EQ(shell.undoMenuItem(), (ShellUndo::MenuItem{u"Undo"_s, false}));
    EXPECT_EQ(shell.redoMenuItem(), (ShellUndo::MenuItem{u"Redo"_s, false}));
}

TEST_F(ShellUndoTest, aKindThatCannotBeRedoneEndsRedoWithARemark)
{
    ShellUndo &shell = open(u"unredoable"_s, {}, test::parseJson(R"([
        {"id": "log-a", "at": "2024-03-05T14:07:05Z", "summary": "Migrated plans", "undo": {"how": "plans-migration"}}])")
                                                     .toArray());
    Store &store = *m_store;
    store.undoHandlers().checkByHow.insert(u"plans-migration"_s, [](const Store &, const QJsonObject &) {
        return std::optional(Store::UndoDecision::canUndo());
    });
    store.undoHandlers().undoByHow.insert(u"plans-migration"_s, [](Store &owner, const QJsonObject &entry) {
        owner.change([&owner, entry](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            owner.recordPutBack(u"log-a"_s, entry, data);
            tree.insert(u"data"_s, data);
        });
        return std::optional(Store::UndoPutBack{});
    });

    EXPECT_EQ(shell.undo(), std::nullopt);
    EXPECT_EQ(shell.note(), u"Undid “Migrated plans”. This kind of change can't be redone."_s);
    EXPECT_TRUE(shell.redoStack().isEmpty());
    EXPECT_FALSE(shell.canRedo());
}

TEST_F(ShellUndoTest, aFailedPutBackIsReportedAndKeepsTheRedoState)
{
    ShellUndo &shell = open(u"failed"_s, {}, expandEntries(R"([
        {"id": "log-a", "at": "2024-03-05T14:07:10Z", "summary": "Edited task: Buy gouda", "undo": "ok"},
        {"id": "log-p", "at": "2024-03-05T14:07:05Z", "summary": "Migrated plans", "undo": {"how": "plans-migration"}}])"));
    m_store->undoHandlers().checkByHow.insert(u"plans-migration"_s, [](const Store &, const QJsonObject &) {
        return std::optional(Store::UndoDecision::canUndo());
    });
    m_store->undoHandlers().undoByHow.insert(u"plans-migration"_s, [](Store &, const QJsonObject &) {
        return std::optional(Store::UndoPutBack{u"The plans moved on."_s});
    });
    ASSERT_EQ(shell.undo(), std::nullopt);
    const auto mark = shell.mark();

    EXPECT_EQ(shell.undo(), u"The plans moved on."_s);
    EXPECT_EQ(shell.note(), u"The plans moved on."_s);
    EXPECT_EQ(shell.mark(), mark);
    EXPECT_EQ(shell.redoStack().size(), 1);
    EXPECT_TRUE(shell.canRedo());
}

// ---- Notes --------------------------------------------------------------------------------

TEST_F(ShellUndoTest, aValueThatDidNotReachAnOutsideServiceEndsUpInTheNote)
{
    ShellUndo &shell = open(u"writeback"_s, {}, {});
    int notified = 0;
    QObject::connect(&shell, &ShellUndo::noteChanged, [&] { ++notified; });

    m_store->reportWriteBackFailure(u"Reminders did not take the change."_s);
    EXPECT_EQ(shell.note(), u"Reminders did not take the change."_s);
    EXPECT_EQ(notified, 1);

    // The same value again is no change.
    m_store->reportWriteBackFailure(u"Reminders did not take the change."_s);
    EXPECT_EQ(notified, 1);
}

TEST_F(ShellUndoTest, anUndoWhoseValueDidNotGoBackSaysSoInsteadOfSucceedingQuietly)
{
    ShellUndo &shell = open(u"failedSend"_s, {}, {});
    m_store->setExternalTaskStatus([](const QString &, TaskStatus) -> std::optional<QString> {
        return u"Notion did not answer."_s;
    });
    StoreSteps::recordOutsideWrites(*m_store, {u"Tick Task"_s, {}, {}, {}},
                                    {{u"task-status"_s, u"task-1"_s, u"status"_s, u"todo"_s, u"done"_s, u"Notion"_s}});

    EXPECT_EQ(shell.undo(), std::nullopt);
    ASSERT_TRUE(shell.note());
    EXPECT_TRUE(shell.note()->contains(u"Notion did not answer."_s)) << shell.note()->toStdString();
}

// ---- Menu texts ------------------------------------------------------------------------------

struct LabelRow
{
    const char *name;
    QString summary;
    QString label;
};

const LabelRow kLabelRows[] = {
    {"plainSummaryIsQuoted", u"Renamed folder"_s, u"“Renamed folder”"_s},
    {"doneWithTickedSteps", u"Buy milk: done — remaining steps ticked"_s, u"Tick “Buy milk”"_s},
    {"done", u"Buy milk: done"_s, u"Tick “Buy milk”"_s},
    {"todo", u"Buy milk: todo"_s, u"Untick “Buy milk”"_s},
    {"cancelled", u"Buy milk: cancelled"_s, u"Cancel “Buy milk”"_s},
    {"waiting", u"Buy milk: waiting"_s, u"Mark Waiting “Buy milk”"_s},
    {"inProgress", u"Buy milk: in_progress"_s, u"Start “Buy milk”"_s},
    {"addedTask", u"Added task: Buy milk"_s, u"Add “Buy milk”"_s},
    {"addedPaymentHasNoColon", u"Added payment Rent"_s, u"Add “Rent”"_s},
    {"addedToWorkspace", u"Added to workspace: Notes"_s, u"Add “Notes”"_s},
    {"deletedConversation", u"Deleted conversation: Lunch"_s, u"Delete “Lunch”"_s},
    {"deletedContact", u"Deleted contact: Ada"_s, u"Delete “Ada”"_s},
    {"undidAdditionIsAnAddition", u"Undid: Added task: Buy milk"_s, u"Add “Buy milk”"_s},
    {"redidDeletion", u"Redid: Deleted task: Buy milk"_s, u"Delete “Buy milk”"_s},
    {"endingWinsOverBeginning", u"Added task: Buy milk: done"_s, u"Tick “Added task: Buy milk”"_s},
    {"longRestIsShortened", u"Added task: "_s + QString(41, u'x'), u"Add “"_s + QString(39, u'x') + u"…”"_s},
};

TEST_F(ShellUndoTest, menuLabelsNameTheChange)
{
    for (const LabelRow &row : kLabelRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShellUndo::menuLabel(row.summary), row.label);
    }
}

TEST_F(ShellUndoTest, textsLongerThanFortyCharactersAreShortened)
{
    const QString forty(40, u'a');
    EXPECT_EQ(ShellUndo::shortened(forty), forty);
    EXPECT_EQ(ShellUndo::shortened(forty + u'b'), QString(39, u'a') + u"…"_s);
    // A letter with a combining accent counts once.
    const QString accented = QString(39, u'a') + u"e\u0301"_s;
    EXPECT_EQ(ShellUndo::shortened(accented), accented);
    EXPECT_EQ(ShellUndo::quoted(u"Buy milk"_s), u"“Buy milk”"_s);
    EXPECT_EQ(ShellUndo::pressAgainNote(u"Buy milk"_s), u" Press ⌘Z again to undo “Buy milk” instead."_s);
}

struct TitleRow
{
    const char *name;
    std::optional<QString> summary;
    std::optional<QString> action;
    QString title;
};

const TitleRow kTitleRows[] = {
    {"actionWins", u"Added task: Buy milk"_s, u"Rename Page"_s, u"Undo Rename Page"_s},
    {"emptyActionFallsBackToTheSummary", u"Added task: Buy milk"_s, u""_s, u"Undo Add “Buy milk”"_s},
    {"noSummaryNoAction", std::nullopt, std::nullopt, u"Undo"_s},
};

TEST_F(ShellUndoTest, menuTitlesPreferTheActionWording)
{
    for (const TitleRow &row : kTitleRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShellUndo::menuTitle(u"Undo"_s, row.summary, row.action), row.title);
    }
}

TEST_F(ShellUndoTest, entryActionComesFromTheEntryThenItsUndoRecord)
{
    EXPECT_EQ(ShellUndo::entryAction(test::parseObject(R"({"action": "Move Card", "undo": {"action": "Other"}})")),
              u"Move Card"_s);
    EXPECT_EQ(ShellUndo::entryAction(test::parseObject(R"({"action": "", "undo": {"action": "Other"}})")),
              u"Other"_s);
    EXPECT_EQ(ShellUndo::entryAction(test::parseObject(R"({"undo": {"how": "field"}})")), std::nullopt);
}

} // namespace
} // namespace vuvodozu
