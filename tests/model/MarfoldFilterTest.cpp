#include "model/MarfoldFilter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace vuvodozu;
using WorkspaceBoard::MarfoldSelection;

namespace {

const QStringList kFolders{u"a"_s, u"b"_s, u"c"_s};

MarfoldSelection only(std::initializer_list<QString> ids)
{
    return QSet<QString>(ids);
}

TEST(MarfoldFilterTest, readsTheStoredChoiceAgainstTheExistingFolders)
{
    struct Row
    {
        const char *name;
        std::optional<QJsonValue> stored;
        std::optional<QString> scope;
        MarfoldSelection expected;
    };
    const std::vector<Row> rows{
        {"nothing stored, general board", std::nullopt, std::nullopt, std::nullopt},
        {"nothing stored, a folder's board", std::nullopt, u"b"_s, only({u"b"_s})},
        {"nothing stored, a folder that is gone", std::nullopt, u"x"_s, std::nullopt},
        {"all", QJsonValue(u"all"_s), u"b"_s, std::nullopt},
        {"a list", test::parseJson(R"(["c", "a"])"), std::nullopt, only({u"a"_s, u"c"_s})},
        {"gone ids and non-texts dropped", test::parseJson(R"(["a", 3, "gone"])"), std::nullopt, only({u"a"_s})},
        {"nothing left falls back to the scope", test::parseJson(R"(["gone"])"), u"c"_s, only({u"c"_s})},
        {"every folder listed is all", test::parseJson(R"(["a", "b", "c"])"), u"a"_s, std::nullopt},
        {"another form is the default", QJsonValue(5), u"a"_s, only({u"a"_s})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WorkspaceBoard::readMarfoldFilter(row.stored, row.scope, kFolders), row.expected);
    }
}

TEST(MarfoldFilterTest, storesNothingForTheDefaultAndListsInFolderOrder)
{
    struct Row
    {
        const char *name;
        MarfoldSelection selection;
        std::optional<QString> scope;
        std::optional<QJsonValue> expected;
    };
    const std::vector<Row> rows{
        {"all on the general board", std::nullopt, std::nullopt, std::nullopt},
        {"all on a folder's board", std::nullopt, u"a"_s, QJsonValue(u"all"_s)},
        {"the scope's folder alone", only({u"a"_s}), u"a"_s, std::nullopt},
        {"a set in folder order", only({u"c"_s, u"a"_s}), u"b"_s, test::parseJson(R"(["a", "c"])")},
        {"every folder is all", only({u"a"_s, u"b"_s, u"c"_s}), std::nullopt, std::nullopt},
        {"only gone folders is all", only({u"gone"_s}), u"b"_s, QJsonValue(u"all"_s)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto stored = WorkspaceBoard::storedMarfoldFilter(row.selection, row.scope, kFolders);
        EXPECT_EQ(stored, row.expected);
        // What is stored reads back as the same choice.
        const MarfoldSelection back = WorkspaceBoard::readMarfoldFilter(stored, row.scope, kFolders);
        EXPECT_EQ(WorkspaceBoard::storedMarfoldFilter(back, row.scope, kFolders), stored);
    }
}

} // namespace
