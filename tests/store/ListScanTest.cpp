#include "store/ListScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QJsonArray parseArray(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

TEST(ListScan, ReadsTextIdsInPlace)
{
    QJsonArray list = parseArray(R"([{"id":"a","t":1},{"id":7},"x",{},{"title":"b"},{"id":"b"}])");
    list.append(QJsonObject{{u"id"_s, u"čaj"_s}, {u"zz"_s, 1}});

    ASSERT_TRUE(recordIdAt(list, 0).has_value());
    EXPECT_EQ(recordIdAt(list, 0)->toString(), u"a"_s);
    EXPECT_FALSE(recordIdAt(list, 1).has_value()); // a number is no text id
    EXPECT_FALSE(recordIdAt(list, 2).has_value());
    EXPECT_FALSE(recordIdAt(list, 3).has_value());
    EXPECT_FALSE(recordIdAt(list, 4).has_value());
    EXPECT_EQ(recordIdAt(list, 6)->toString(), u"čaj"_s);
    EXPECT_FALSE(recordIdAt(list, 7).has_value());
    EXPECT_FALSE(recordIdAt(list, -1).has_value());

    EXPECT_EQ(indexOfRecordId(list, u"b"), 5);
    EXPECT_EQ(indexOfRecordId(list, u"čaj"), 6);
    EXPECT_EQ(indexOfRecordId(list, u"c"), -1);
    EXPECT_EQ(indexOfRecordId(QJsonArray(), u"a"), -1);
}

TEST(ListScan, FindsEveryPositionOfAFewIds)
{
    const QJsonArray list = parseArray(R"([{"id":"a"},{"id":"b"},{"id":"a"},{"id":"ab"},{"x":"a"}])");
    const auto positions = positionsOfIds(list, {u"a"_s, u"c"_s, u"ab"_s});
    ASSERT_EQ(positions.size(), 3);
    EXPECT_EQ(positions.at(0), (QList<qsizetype>{0, 2}));
    EXPECT_TRUE(positions.at(1).isEmpty());
    EXPECT_EQ(positions.at(2), (QList<qsizetype>{3}));
}

TEST(ListScan, TellsWhetherEveryElementIsAnObject)
{
    EXPECT_TRUE(allObjects(QJsonArray()));
    EXPECT_TRUE(allObjects(parseArray(R"([{},{"id":"a"}])")));
    EXPECT_FALSE(allObjects(parseArray(R"([{},[]])")));
    EXPECT_FALSE(allObjects(parseArray(R"([{"id":"a"},null])")));
}

TEST(ListScan, FindsRecordsHoldingATextUnderTheirKeys)
{
    const QJsonArray list = parseArray(R"([
        {"id":"t1","blockedBy":["t2","t9"]},
        {"id":"t2","title":"t9"},
        {"id":"t3","steps":[{"id":"s","references":[{"kind":"task","itemId":"t9"}]}]},
        {"id":"t4","steps":[{"t9":"key, not value"}]},
        "t9",
        {"id":"t5","blockedBy":"t9"},
        {"id":"t6","blockedBy":["t99","t"]}
    ])");
    EXPECT_EQ(positionsHoldingText(list, {u"blockedBy"_s, u"steps"_s}, u"t9"),
              (QList<qsizetype>{0, 2, 5}));
    EXPECT_EQ(positionsHoldingText(list, {u"title"_s}, u"t9"), (QList<qsizetype>{1}));
    EXPECT_TRUE(positionsHoldingText(list, {u"notes"_s}, u"t9").isEmpty());

    QJsonArray wide;
    wide.append(QJsonObject{{u"taskIds"_s, QJsonArray{u"úkol"_s}}});
    wide.append(QJsonObject{{u"taskIds"_s, QJsonArray{u"ukol"_s}}});
    EXPECT_EQ(positionsHoldingText(wide, {u"taskIds"_s}, u"úkol"), (QList<qsizetype>{0}));
    EXPECT_EQ(positionsHoldingText(wide, {u"taskIds"_s}, u"ukol"), (QList<qsizetype>{1}));
}

TEST(ListScan, LooksForATextAmongTheElementsOnly)
{
    const QJsonArray ids = parseArray(R"(["a",["b"],{"c":"c"},"dd"])");
    EXPECT_TRUE(listHoldsText(ids, u"a"));
    EXPECT_TRUE(listHoldsText(ids, u"dd"));
    EXPECT_FALSE(listHoldsText(ids, u"b"));
    EXPECT_FALSE(listHoldsText(ids, u"c"));
    EXPECT_FALSE(listHoldsText(ids, u"d"));
    EXPECT_FALSE(listHoldsText(QJsonArray(), u"a"));
}

} // namespace
} // namespace vuvodozu
