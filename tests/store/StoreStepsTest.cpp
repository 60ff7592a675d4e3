#include "store/StoreSteps.h"

#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using StoreSteps::StepInfo;

const char *const kTasks = R"({
    "tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo"},
              {"id": "task-2", "title": "Call Eva", "category": "work", "status": "todo"},
              {"id": "task-3", "title": "Pay rent", "category": "personal", "status": "todo"}],
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                  "workspace": [{"id": "ws-page", "kind": "page", "title": "Notes"},
                                {"id": "ws-link", "kind": "url", "title": "Shop"},
                                {"id": "ws-odd", "kind": "whiteboard", "title": "Odd"}]}]})";

class StoreStepsTest : public test::StoreFixture
{
protected:
    StoreStepsTest() : StoreFixture(kTasks) {}
    void TearDown() override { StoreSteps::setTypingInTextView(false); }

    QString title(const QString &taskId) const
    {
        for (const QJsonValue &task : data().value(u"tasks"_s).toArray()) {
            if (task.toObject().value(u"id"_s) == QJsonValue(taskId))
                return task.toObject().value(u"title"_s).toString();
        }
        return {};
    }

    // One edit of a task title with its own change-log entry, with or
    // without an undo record of its own.
    void rename(const QString &taskId, const QString &title, bool ownUndo = true)
    {
        m_store->change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            QString old;
            for (qsizetype i = 0; i < tasks.size(); ++i) {
                QJsonObject task = tasks.at(i).toObject();
                if (task.value(u"id"_s) != QJsonValue(taskId))
                    continue;
                old = task.value(u"title"_s).toString();
                task.insert(u"title"_s, title);
                tasks.replace(i, task);
            }
            data.insert(u"tasks"_s, tasks);
            std::optional<QJsonObject> undo;
            if (ownUndo)
                undo = QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId},
                                   {u"before"_s, QJsonObject{{u"title"_s, old}}}};
            m_store->makeAuditEntry(u"Renamed task: "_s + title, std::nullopt, u"task"_s, taskId, undo,
                                    Store::kUndoSizeLimit, true, data);
            tree.insert(u"data"_s, data);
        });
    }
    void setTheme(const QString &theme) { m_store->setSetting({u"theme"_s}, QJsonValue(theme)); }
};

StepInfo renameStep(const std::optional<QString> &coalesce = std::nullopt)
{
    return {u"Rename Tasks"_s, std::nullopt, EntryTarget{u"task"_s, u"task-1"_s}, coalesce};
}

// ---- Recording -------------------------------------------------------------

TEST_F(StoreStepsTest, aSingleEditWithItsOwnUndoLeavesTheChangeLogAsItWrote)
{
    StoreSteps::record(store(), renameStep(), [&] { rename(u"task-1"_s, u"Buy gouda"_s); });

    ASSERT_EQ(audit().size(), 1);
    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"field"_s));
    EXPECT_FALSE(entry.contains(u"menuUndo"_s));
    EXPECT_EQ(entry.value(u"action"_s), QJsonValue(u"Rename Tasks"_s));
    EXPECT_TRUE(store().sessionHistory().isEmpty());
}

TEST_F(StoreStepsTest, severalEditsBecomeOneEntryThatHidesTheirOwn)
{
    const QJsonObject before = records();
    StoreSteps::record(store(), renameStep(), [&] {
        rename(u"task-1"_s, u"Buy gouda"_s);
        rename(u"task-2"_s, u"Call Eva at six"_s);
        rename(u"task-3"_s, u"Pay the rent"_s);
    });
    const QJsonObject after = records();

    ASSERT_EQ(audit().size(), 4);
    const QJsonObject step = audit().first().toObject();
    EXPECT_EQ(step.value(u"summary"_s), QJsonValue(u"Rename Tasks"_s));
    EXPECT_EQ(step.value(u"action"_s), QJsonValue(u"Rename Tasks"_s));
    EXPECT_EQ(step.value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"step"_s));
    EXPECT_EQ(step.value(u"undo"_s).toObject().value(u"ops"_s).toArray().size(), 3);
    for (qsizetype i = 1; i < 4; ++i)
        EXPECT_EQ(audit().at(i).toObject().value(u"menuUndo"_s), QJsonValue(false)) << i;

    // Undo restores every record exactly; redo brings the action back and
    // can itself be undone.
    ASSERT_EQ(store().undoAuditEntry(step.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
    const QJsonObject undone = audit().at(1).toObject();
    EXPECT_TRUE(undone.contains(u"undoneAt"_s));
    EXPECT_FALSE(undone.contains(u"undo"_s));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Undid: Rename Tasks"_s));

    ASSERT_EQ(StoreSteps::redoStep(store(), u"Rename Tasks"_s, EntryTarget{u"task"_s, u"task-1"_s},
                                   step.value(u"undo"_s).toObject()),
              std::nullopt);
    EXPECT_EQ(records(), after);
    const QJsonObject redid = audit().first().toObject();
    EXPECT_EQ(redid.value(u"summary"_s), QJsonValue(u"Redid: Rename Tasks"_s));
    EXPECT_EQ(redid.value(u"undo"_s), step.value(u"undo"_s));
    EXPECT_EQ(redid.value(u"action"_s), QJsonValue(u"Rename Tasks"_s));
    EXPECT_EQ(store().undoAuditEntry(redid.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(StoreStepsTest, aRecordGoesOntoTheOnlyEntryWhenThatHasNone)
{
    StoreSteps::record(store(), renameStep(), [&] { rename(u"task-1"_s, u"Buy gouda"_s, false); });

    ASSERT_EQ(audit().size(), 1);
    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"step"_s));
    EXPECT_EQ(entry.value(u"action"_s), QJsonValue(u"Rename Tasks"_s));
}

TEST_F(StoreStepsTest, aRecordTooLargeToKeepIsMarkedSo)
{
    StoreSteps::record(store(), renameStep(), [&] { rename(u"task-1"_s, QString(200'100, u'x'), false); });

    EXPECT_EQ(audit().first().toObject().value(u"undo"_s).toObject(),
              test::parseObject(R"({"how": "none", "why": "too-large"})"));
}

TEST_F(StoreStepsTest, nothingChangedRecordsNothing)
{
    StoreSteps::record(store(), renameStep(), [] {});
    EXPECT_TRUE(audit().isEmpty());
    EXPECT_TRUE(store().sessionHistory().isEmpty());
}

TEST_F(StoreStepsTest, anInnerRecordJoinsTheOuterStep)
{
    StoreSteps::record(store(), renameStep(), [&] {
        rename(u"task-1"_s, u"Buy gouda"_s, false);
        StoreSteps::record(store(), {u"Inner"_s, {}, {}, {}}, [&] { rename(u"task-2"_s, u"Call Eva at six"_s, false); });
    });

    ASSERT_EQ(audit().size(), 3);
    const QJsonObject step = audit().first().toObject();
    EXPECT_EQ(step.value(u"summary"_s), QJsonValue(u"Rename Tasks"_s));
    EXPECT_EQ(step.value(u"undo"_s).toObject().value(u"ops"_s).toArray().size(), 2);
    EXPECT_EQ(audit().at(1).toObject().value(u"action"_s), QJsonValue(u"Rename Tasks"_s));
}

TEST_F(StoreStepsTest, anErrorPassesThroughAfterTheStepClosed)
{
    EXPECT_THROW(StoreSteps::record(store(), renameStep(),
                                    [&] {
                                        rename(u"task-1"_s, u"Buy gouda"_s, false);
                                        throw std::runtime_error("interrupted");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(audit().first().toObject().value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"step"_s));
    // The next action is a step of its own.
    StoreSteps::record(store(), renameStep(), [&] { rename(u"task-2"_s, u"Call Eva at six"_s, false); });
    EXPECT_EQ(audit().first().toObject().value(u"undo"_s).toObject().value(u"ops"_s).toArray().size(), 1);
}

TEST_F(StoreStepsTest, typingWithOneKeyMakesOneStepAndOtherwiseOnePerEdit)
{
    struct Row
    {
        const char *name;
        bool typing;
        qsizetype steps;
    };
    for (const Row &row : {Row{"typing", true, 1}, Row{"focusElsewhere", false, 2}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        StoreSteps::setTypingInTextView(row.typing);
        for (const QString &title : {u"Buy g"_s, u"Buy gouda"_s})
            StoreSteps::record(store(), renameStep(u"page:task-1"_s), [&] { rename(u"task-1"_s, title, false); });
        StoreSteps::commitAllPending();

        qsizetype steps = 0;
        for (const QJsonValue &entry : audit())
            steps += entry.toObject().value(u"undo"_s).toObject().value(u"how"_s) == QJsonValue(u"step"_s);
        EXPECT_EQ(steps, row.steps);
    }
}

TEST_F(StoreStepsTest, anEditOutsideTheTypingRunEndsItFirst)
{
    StoreSteps::setTypingInTextView(true);
    StoreSteps::record(store(), renameStep(u"page:task-1"_s), [&] { rename(u"task-1"_s, u"Buy gouda"_s); });
    StoreSteps::record(store(), renameStep(u"page:task-1"_s), [&] { rename(u"task-1"_s, u"Buy gouda!"_s); });
    ASSERT_EQ(audit().size(), 2); // still held back

    rename(u"task-2"_s, u"Call Eva at six"_s);

    // The run's step was written before the edit that ended it.
    ASSERT_EQ(audit().size(), 4);
    EXPECT_EQ(audit().at(1).toObject().value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"step"_s));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Renamed task: Call Eva at six"_s));
}

// A write outside any step made in the middle of one, or of a typing run,
// is neither taken into the step nor undone with it.
TEST_F(StoreStepsTest, anUnrecordedWriteStaysOutOfTheStepsAroundIt)
{
    StoreSteps::setTypingInTextView(true);
    StoreSteps::record(store(), renameStep(u"page:task-1"_s), [&] { rename(u"task-1"_s, u"Buy g"_s, false); });
    StoreSteps::runUnrecorded(store(), [&] { setTheme(u"dark"_s); });
    StoreSteps::record(store(), renameStep(u"page:task-1"_s), [&] {
        rename(u"task-1"_s, u"Buy gouda"_s, false);
        StoreSteps::runUnrecorded(store(), [&] { rename(u"task-3"_s, u"Pay the rent"_s, false); });
    });
    StoreSteps::commitAllPending();

    QJsonArray steps;
    for (const QJsonValue &entry : audit()) {
        if (entry.toObject().value(u"undo"_s)[u"how"_s] == QJsonValue(u"step"_s))
            steps.append(entry);
    }
    ASSERT_EQ(steps.size(), 1); // one typing run, not ended by the writes between
    const QJsonObject step = steps.first().toObject();
    ASSERT_EQ(store().undoAuditEntry(step.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(title(u"task-1"_s), u"Buy cheese"_s);
    EXPECT_EQ(title(u"task-3"_s), u"Pay the rent"_s);
    EXPECT_EQ(store().setting({u"theme"_s}), QJsonValue(u"dark"_s));
}

TEST_F(StoreStepsTest, aSettingsOnlyStepLivesInTheSessionHistory)
{
    const QJsonObject settingsBefore = store().settings();
    StoreSteps::record(store(), {u"Change Theme"_s, {}, {}, {}}, [&] { setTheme(u"dark"_s); });

    EXPECT_TRUE(audit().isEmpty());
    ASSERT_EQ(store().sessionHistory().size(), 1);
    const QJsonObject entry = store().sessionHistory().first().toObject();
    EXPECT_EQ(entry.value(u"session"_s), QJsonValue(true));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"session"_s), QJsonValue(true));
    EXPECT_EQ(entry.value(u"action"_s), QJsonValue(u"Change Theme"_s));

    const qint64 dataRevision = store().dataRevision();
    ASSERT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(store().settings(), settingsBefore);
    EXPECT_EQ(store().dataRevision(), dataRevision); // put back by a settings-only edit
    EXPECT_TRUE(audit().isEmpty());
    ASSERT_EQ(store().sessionHistory().size(), 2);
    EXPECT_EQ(store().sessionHistory().first().toObject().value(u"summary"_s), QJsonValue(u"Undid: Change Theme"_s));
    EXPECT_TRUE(store().sessionHistory().at(1).toObject().contains(u"undoneAt"_s));

    ASSERT_EQ(StoreSteps::redoStep(store(), u"Change Theme"_s, std::nullopt, entry.value(u"undo"_s).toObject()),
              std::nullopt);
    EXPECT_EQ(store().setting({u"theme"_s}), QJsonValue(u"dark"_s));
    EXPECT_EQ(store().sessionHistory().first().toObject().value(u"summary"_s), QJsonValue(u"Redid: Change Theme"_s));
}

TEST_F(StoreStepsTest, aStepChangedAgainSinceIsRefusedAndChangesNothing)
{
    StoreSteps::record(store(), renameStep(), [&] {
        rename(u"task-1"_s, u"Buy gouda"_s, false);
        rename(u"task-2"_s, u"Call Eva at six"_s, false);
    });
    const QJsonObject step = audit().first().toObject();
    rename(u"task-1"_s, u"Buy brie"_s);
    const QJsonObject tree = store().raw();

    EXPECT_EQ(store().undoAuditEntry(step.value(u"id"_s).toString()),
              u"It was changed again since. Undoing would overwrite that."_s);
    EXPECT_EQ(store().raw(), tree);
    EXPECT_EQ(StoreSteps::redoStep(store(), u"Rename Tasks"_s, std::nullopt, step.value(u"undo"_s).toObject()),
              u"It was changed again since. Redoing would overwrite that."_s);
    EXPECT_EQ(store().raw(), tree);
}

TEST_F(StoreStepsTest, anIrreversibleActionIsRefusedWithItsReason)
{
    StoreSteps::markIrreversible(store(), {u"Send Mail"_s, {}, {}, {}}, u"The mail was sent."_s);

    ASSERT_EQ(store().sessionHistory().size(), 1);
    const QJsonObject entry = store().sessionHistory().first().toObject();
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"ops"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(store().undoRefusal(entry), Store::UndoDecision::refused(u"The mail was sent."_s));
}

TEST_F(StoreStepsTest, quietWorkIsLoggedButNeverOffered)
{
    StoreSteps::quietly(store(), [&] {
        EXPECT_TRUE(StoreSteps::isGrouping(store()));
        StoreSteps::record(store(), renameStep(), [&] { rename(u"task-1"_s, u"Buy gouda"_s); });
        StoreSteps::markIrreversible(store(), renameStep(), u"No."_s);
    });

    EXPECT_FALSE(StoreSteps::isGrouping(store()));
    ASSERT_EQ(audit().size(), 1);
    EXPECT_EQ(audit().first().toObject().value(u"menuUndo"_s), QJsonValue(false));
    EXPECT_TRUE(store().sessionHistory().isEmpty());
}

TEST_F(StoreStepsTest, theSessionHistoryKeepsTheNewest200)
{
    for (int i = 0; i < 201; ++i)
        StoreSteps::addSessionEntry(store(), QString::number(i), std::nullopt, std::nullopt, std::nullopt);

    ASSERT_EQ(store().sessionHistory().size(), 200);
    EXPECT_EQ(store().sessionHistory().first().toObject().value(u"summary"_s), QJsonValue(u"200"_s));
    EXPECT_EQ(store().sessionHistory().last().toObject().value(u"summary"_s), QJsonValue(u"1"_s));
}

TEST_F(StoreStepsTest, entriesBuiltLaterHaveAHigherRecordingOrder)
{
    rename(u"task-1"_s, u"Buy gouda"_s);
    rename(u"task-2"_s, u"Call Eva at six"_s);
    const auto older = StoreSteps::recordingOrder(audit().at(1).toObject().value(u"id"_s).toString());
    const auto newer = StoreSteps::recordingOrder(audit().at(0).toObject().value(u"id"_s).toString());
    ASSERT_TRUE(older && newer);
    EXPECT_LT(*older, *newer);
    EXPECT_EQ(StoreSteps::recordingOrder(u"log-from-another-run"_s), std::nullopt);
}

TEST_F(StoreStepsTest, workspaceItemNouns)
{
    const std::pair<const char *, const char *> rows[] = {
        {"ws-page", "Page"}, {"ws-link", "Link"}, {"ws-odd", "Item"}, {"ws-missing", "Item"}};
    for (const auto &[item, noun] : rows)
        EXPECT_EQ(StoreSteps::workspaceItemNoun(store(), u"mf-a"_s, QString::fromLatin1(item)), QString::fromLatin1(noun))
            << item;
}

// ---- Outside writes ----------------------------------------------------------

class StoreStepsOutsideTest : public StoreStepsTest
{
protected:
    void reopen(const QString &name) override
    {
        StoreStepsTest::reopen(name);
        m_sent.clear();
        store().setExternalTaskStatus([this](const QString &taskId, TaskStatus status) -> std::optional<QString> {
            m_sent.append(taskId + u'=' + rawValue(status));
            return m_failure;
        });
    }

    static UndoExternalWrite statusWrite(const QString &taskId, const QString &before, const QString &after)
    {
        return {u"task-status"_s, taskId, u"status"_s, before, after, u"Notion"_s};
    }

    QStringList m_sent;
    std::optional<QString> m_failure;
};

TEST_F(StoreStepsOutsideTest, undoSendsOldValuesNewestFirstAndRedoNewValuesInOrder)
{
    StoreSteps::record(store(), renameStep(), [&] {
        rename(u"task-1"_s, u"Buy gouda"_s, false);
        StoreSteps::recordOutsideWrites(store(), renameStep(),
                                        {statusWrite(u"task-1"_s, u"cancelled"_s, u"todo"_s),
                                         statusWrite(u"task-2"_s, u"todo"_s, u"done"_s)});
    });
    // Outside writes keep the step out of the document.
    ASSERT_EQ(store().sessionHistory().size(), 1);
    const QJsonObject entry = store().sessionHistory().first().toObject();

    ASSERT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(title(u"task-1"_s), u"Buy cheese"_s);
    EXPECT_EQ(m_sent, (QStringList{u"task-2=todo"_s, u"task-1=cancelled"_s}));

    m_sent.clear();
    ASSERT_EQ(StoreSteps::redoStep(store(), u"Rename Tasks"_s, std::nullopt, entry.value(u"undo"_s).toObject()),
              std::nullopt);
    EXPECT_EQ(title(u"task-1"_s), u"Buy gouda"_s);
    EXPECT_EQ(m_sent, (QStringList{u"task-1=todo"_s, u"task-2=done"_s}));
    // Sending back records no new step.
    EXPECT_EQ(store().sessionHistory().size(), 3);
}

TEST_F(StoreStepsOutsideTest, aWriteThatCannotGoBackBlocksTheWholeUndo)
{
    struct Row
    {
        const char *name;
        UndoExternalWrite write;
        bool disconnect;
        QString refusal;
    };
    const Row rows[] = {
        {"unknownService", {u"fax"_s, u"f-1"_s, u"page"_s, {}, {}, u"the other app"_s}, false,
         u"It was written to the other app, and Vuvodozu can’t write it back."_s},
        {"sourceGone", statusWrite(u"task-2"_s, u"todo"_s, u"done"_s), true, u"Notion is not connected any more."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        StoreSteps::record(store(), renameStep(), [&] {
            rename(u"task-1"_s, u"Buy gouda"_s, false);
            StoreSteps::recordOutsideWrites(store(), renameStep(), {statusWrite(u"task-1"_s, u"todo"_s, u"done"_s), row.write});
        });
        if (row.disconnect)
            store().setExternalTaskStatus({});
        const QJsonObject tree = store().raw();
        const QString id = store().sessionHistory().first().toObject().value(u"id"_s).toString();

        EXPECT_EQ(store().undoAuditEntry(id), row.refusal);
        EXPECT_EQ(store().raw(), tree);
        EXPECT_TRUE(m_sent.isEmpty());
    }
}

TEST_F(StoreStepsOutsideTest, aValueTheServiceDidNotTakeIsReportedNotHidden)
{
    StoreSteps::recordOutsideWrites(store(), renameStep(), {statusWrite(u"task-1"_s, u"cancelled"_s, u"todo"_s)});
    m_failure = u"Notion did not answer."_s;
    QSignalSpy failures(&store(), &Store::writeBackFailed);

    const QString id = store().sessionHistory().first().toObject().value(u"id"_s).toString();
    ASSERT_EQ(store().undoAuditEntry(id), std::nullopt);

    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().first().toString().contains(u"Notion did not answer."_s));
}

} // namespace
} // namespace vuvodozu
