#include "store/FolderDuplicate.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const DuplicateOutcome &outcome, std::ostream *os)
{
    *os << "new=" << outcome.newId.value_or(u"-"_s).toStdString()
        << " refusal=" << outcome.refusal.value_or(u"-"_s).toStdString();
}

namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

QJsonObject withoutAudit(QJsonObject data)
{
    data.remove(u"audit"_s);
    return data;
}

const char *const kHome = R"({"id": "fold-a", "name": "Home", "category": "personal", "tint": "blue",
    "description": "Our flat", "origin": "imported", "taskIds": ["task-1"], "costIds": ["cost-1"],
    "workspace": [{"id": "page-1", "kind": "page", "title": "Notes"}], "shared": {"owner": "x"},
    "sync": {"on": true}, "paperId": "paper-1", "projectSpace": "proj-1", "carvedFrom": "fold-z",
    "places": [{"id": "place-1a2b", "label": "Flat", "address": "Main St 1", "taskId": "task-1", "threadId": "th-1"},
               {"id": "garage", "label": "Garage", "address": "Yard", "attachments": ["a"]}],
    "checklist": [{"id": "-", "label": "Keys"}, {"label": "no id", "eventId": "ev-1"}, "loose"],
    "extras": [{"label": "Bins", "taskId": "task-1"}]})";

class FolderDuplicateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{
            {u"vuvodozu"_s, QJsonArray{test::parseObject(kHome),
                                       test::parseObject(R"({"id": "fold-b", "name": "Garden", "category": "personal",
                                                             "taskIds": []})")}},
        };
        m_store = test::openStoreOn(m_dir.filePath(u"acct/state.json"_s), test::documentWithData(sections),
                                    [] { return kNow; });
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonArray folders() const { return data().value(u"vuvodozu"_s).toArray(); }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(FolderDuplicateTest, copyKeepsDescriptionLookAndSourcesOnly)
{
    const QJsonObject before = data();
    const DuplicateOutcome outcome = duplicateMarfold(*m_store, u"fold-a"_s);
    ASSERT_EQ(outcome.refusal, std::nullopt);
    ASSERT_TRUE(outcome.newId);
    EXPECT_TRUE(outcome.newId->startsWith(u"marfold-"_s));

    ASSERT_EQ(folders().size(), 3);
    EXPECT_EQ(folders().at(0).toObject(), test::parseObject(kHome));
    const QJsonObject copy = folders().at(1).toObject();
    EXPECT_EQ(copy.value(u"id"_s), QJsonValue(*outcome.newId));
    EXPECT_EQ(copy.value(u"name"_s), QJsonValue(u"Home Copy"_s));
    EXPECT_EQ(copy.value(u"origin"_s), QJsonValue(u"manual"_s));
    EXPECT_EQ(copy.value(u"tint"_s), QJsonValue(u"blue"_s));
    EXPECT_EQ(copy.value(u"description"_s), QJsonValue(u"Our flat"_s));
    EXPECT_EQ(copy.value(u"taskIds"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(copy.value(u"costIds"_s), QJsonValue(QJsonArray()));
    for (const auto key : {"eventIds", "workspace", "shared", "sync", "paperId", "projectSpace", "carvedFrom"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(copy.contains(QLatin1StringView(key)));
    }

    const QJsonArray places = copy.value(u"places"_s).toArray();
    ASSERT_EQ(places.size(), 2);
    EXPECT_TRUE(QRegularExpression(u"^place-[0-9a-f]{8}$"_s).match(places.at(0).toObject().value(u"id"_s).toString()).hasMatch());
    EXPECT_NE(places.at(0).toObject().value(u"id"_s), QJsonValue(u"place-1a2b"_s));
    EXPECT_TRUE(places.at(1).toObject().value(u"id"_s).toString().startsWith(u"garage-"_s));
    EXPECT_EQ(places.at(0).toObject().keys(), (QStringList{u"address"_s, u"id"_s, u"label"_s}));
    EXPECT_EQ(places.at(1).toObject().keys(), (QStringList{u"address"_s, u"id"_s, u"label"_s}));
    // An id without a usable segment takes the array's key; other elements keep their form.
    const QJsonArray checklist = copy.value(u"checklist"_s).toArray();
    ASSERT_EQ(checklist.size(), 3);
    EXPECT_TRUE(checklist.at(0).toObject().value(u"id"_s).toString().startsWith(u"checklist-"_s));
    EXPECT_EQ(checklist.at(1), test::parseJson(R"({"label": "no id"})"));
    EXPECT_EQ(checklist.at(2), QJsonValue(u"loose"_s));
    // No element has an id, so the array is copied as it is, tie and all.
    EXPECT_EQ(copy.value(u"extras"_s), test::parseJson(R"([{"label": "Bins", "taskId": "task-1"}])"));

    const QJsonObject entry = data().value(u"audit"_s).toArray().first().toObject();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Duplicated folder: Home → Home Copy"_s));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"after"_s), QJsonValue(copy));
    ASSERT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
}

TEST_F(FolderDuplicateTest, copyNamesCountUpPastTakenNames)
{
    ASSERT_TRUE(duplicateMarfold(*m_store, u"fold-a"_s).newId);
    ASSERT_TRUE(duplicateMarfold(*m_store, u"fold-a"_s).newId);
    EXPECT_EQ(folders().at(1).toObject().value(u"name"_s), QJsonValue(u"Home Copy 2"_s));
    EXPECT_EQ(folders().at(2).toObject().value(u"name"_s), QJsonValue(u"Home Copy"_s));

    struct Row
    {
        const char *name;
        QString source;
        QString expected;
    };
    const QList<Row> rows{
        {"takenNamesSkipped", u"Home"_s, u"Home Copy 3"_s},
        {"letterCaseCountsAsTaken", u"HOME"_s, u"HOME Copy 3"_s},
        {"freeName", u"Garden"_s, u"Garden Copy"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(marfoldCopyName(*m_store, row.source), row.expected);
    }
}

TEST_F(FolderDuplicateTest, refusalsWriteNothing)
{
    const QJsonObject before = data();
    EXPECT_EQ(duplicateMarfold(*m_store, u"fold-x"_s), (DuplicateOutcome{std::nullopt, u"That folder is gone."_s}));
    m_store->setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    EXPECT_EQ(duplicateMarfold(*m_store, u"fold-a"_s), (DuplicateOutcome{std::nullopt, Store::kViewOnlyRefusal}));
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
