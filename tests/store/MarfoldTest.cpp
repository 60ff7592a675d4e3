#include "store/JsonRead.h"
#include "store/Marfold.h"
#include "support/TestSupport.h"

namespace vuvodozu {

namespace {

using namespace Qt::StringLiterals;

QJsonObject minimalFolder()
{
    return test::parseObject(test::readFixture(u"marfold-minimal.json"_s));
}

TEST(MarfoldFixture, minimalFolderReadsWithEveryOptionalAbsent)
{
    const Marfold folder = Marfold::fromJson(minimalFolder());
    Marfold expected;
    expected.id = u"mf-home"_s;
    expected.name = u"Home"_s;
    expected.category = Category{u"home"_s};
    EXPECT_EQ(folder, expected);
    EXPECT_EQ(folder.toJson(), minimalFolder());
}

TEST(MarfoldFixture, fullFolderWritesBackEveryKnownKey)
{
    QJsonObject stored = test::parseObject(test::readFixture(u"marfold-full.json"_s));
    const Marfold folder = Marfold::fromJson(stored);

    // Keys the record does not know are left to the raw tree.
    stored.remove("createdAt"_L1);
    stored.remove("order"_L1);
    EXPECT_EQ(folder.toJson(), stored);
    EXPECT_EQ(folder.toJson().size(), 28);
}

TEST(MarfoldFixture, fullFolderReadsNestedRecords)
{
    const Marfold folder = Marfold::fromJson(test::parseObject(test::readFixture(u"marfold-full.json"_s)));
    ASSERT_TRUE(folder.documents);
    EXPECT_EQ(folder.documents->at(1).status, DocumentStatus::notNeeded);
    ASSERT_TRUE(folder.contacts);
    EXPECT_EQ(folder.contacts->at(0).detailsOfKind(u"phone").size(), 1);
    ASSERT_TRUE(folder.facts);
    EXPECT_EQ(folder.facts->at(0).recordID, std::nullopt);
    ASSERT_TRUE(folder.linkedConversations);
    const ConversationLink link{u"gmail"_s, u"slot-1"_s, u"thread-9"_s};
    EXPECT_EQ(folder.linkedConversations->at(0), link);
    EXPECT_EQ(Marfold::fromJson(folder.toJson()), folder);
}

struct KeyCase
{
    const char *name;
    const char *key;
    const char *value; // JSON text set on the minimal folder; nullptr removes the key
    const char *path;  // where reading fails; nullptr when it reads
};

class MarfoldKeys : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(MarfoldKeys, readOrFailTheWholeFolder)
{
    const KeyCase &c = GetParam();
    QJsonObject object = minimalFolder();
    const QLatin1StringView key(c.key);
    if (c.value)
        object.insert(key, test::parseJson(QByteArray("[") + c.value + "]").toArray().at(0));
    else
        object.remove(key);

    const auto result = readRecord<Marfold>(object);
    if (!c.path) {
        EXPECT_TRUE(result.has_value()) << result.error().message().toStdString();
        return;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().path(), QString::fromUtf8(c.path));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MarfoldKeys,
    ::testing::Values(
        KeyCase{"withoutTaskIds", "taskIds", nullptr, "taskIds"},
        KeyCase{"nullTaskIds", "taskIds", "null", "taskIds"},
        KeyCase{"numericTaskId", "taskIds", R"(["t1", 2])", "taskIds[1]"},
        KeyCase{"withoutId", "id", nullptr, "id"},
        KeyCase{"nullName", "name", "null", "name"},
        KeyCase{"withoutCategory", "category", nullptr, "category"},
        KeyCase{"nullCategoryReads", "category", "null", nullptr},
        KeyCase{"nullNotesRead", "notes", "null", nullptr},
        KeyCase{"numericNotes", "notes", "5", "notes"},
        KeyCase{"placeWithoutAddress", "places",
                R"([{"id": "pl-1", "label": "Garage", "address": "Dlouhá 1"}, {"id": "pl-2", "label": "Shop"}])",
                "places[1].address"},
        KeyCase{"contactDetailWithoutLabel", "contacts",
                R"([{"id": "c1", "name": "Jan", "details": [{"id": "d1", "kind": "phone", "value": "1"}]}])",
                "contacts[0].details[0].label"},
        KeyCase{"documentWithNullStatus", "documents", R"([{"id": "d1", "label": "Visa", "status": null}])",
                "documents[0].status"},
        KeyCase{"conversationWithoutKey", "linkedConversations", R"([{"provider": "gmail", "account": "slot-1"}])",
                "linkedConversations[0].key"},
        KeyCase{"conversationNumericAccount", "linkedConversations",
                R"([{"provider": "gmail", "account": 1, "key": "k"}])", "linkedConversations[0].account"},
        KeyCase{"workspaceItemWithoutTitle", "workspace", R"([{"id": "ws-1", "kind": "page"}])",
                "workspace[0].title"},
        KeyCase{"sectionsNotAList", "sections", R"("tasks")", "sections"},
        KeyCase{"numericProjectSpace", "projectSpace", "1", "projectSpace"},
        KeyCase{"emptyListsRead", "facts", "[]", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

struct CategoryCase
{
    const char *name;
    const char *value; // JSON text of "category"
    const char *read;
};

class MarfoldCategory : public ::testing::TestWithParam<CategoryCase>
{};

TEST_P(MarfoldCategory, anythingButANonBlankTextReadsAsOther)
{
    const CategoryCase &c = GetParam();
    QJsonObject object = minimalFolder();
    object.insert("category"_L1, test::parseJson(QByteArray("[") + c.value + "]").toArray().at(0));
    const Marfold folder = Marfold::fromJson(object);
    EXPECT_EQ(folder.category.rawValue, QString::fromUtf8(c.read));
    EXPECT_EQ(folder.toJson().value("category"_L1), QJsonValue(QString::fromUtf8(c.read)));
}

INSTANTIATE_TEST_SUITE_P(
    Values, MarfoldCategory,
    ::testing::Values(CategoryCase{"textKept", R"("health")", "health"},
                      CategoryCase{"textKeptUntrimmed", R"(" health ")", " health "},
                      CategoryCase{"blankText", R"(" \n\t ")", "other"},
                      CategoryCase{"emptyText", R"("")", "other"},
                      CategoryCase{"number", "3", "other"},
                      CategoryCase{"null", "null", "other"},
                      CategoryCase{"object", R"({"id": "home"})", "other"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarfoldEquality, sameIdWithOtherContentDiffers)
{
    const Marfold folder = Marfold::fromJson(minimalFolder());
    Marfold renamed = folder;
    renamed.notes = QString();
    EXPECT_NE(folder, renamed);
    Marfold reordered = folder;
    reordered.taskIds = {u"t2"_s, u"t1"_s};
    Marfold ordered = folder;
    ordered.taskIds = {u"t1"_s, u"t2"_s};
    EXPECT_NE(reordered, ordered);
}

TEST(ConversationLinkRecord, writesExactlyItsThreeTexts)
{
    const QJsonObject stored =
        test::parseObject(R"({"provider": "beeper", "account": "slot-2", "key": "!room:x", "extra": 1})");
    const ConversationLink link = ConversationLink::fromJson(stored);
    EXPECT_EQ(link.toJson(), test::parseObject(R"({"provider": "beeper", "account": "slot-2", "key": "!room:x"})"));
    EXPECT_THROW(ConversationLink::fromJson(QJsonValue(u"beeper"_s)), JsonReadError);
}

} // namespace
} // namespace vuvodozu
