#include "store/RawValues.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <QJsonDocument>

#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using test::parseObject;

// Parsed without test assertions, so it can fill constants before any test runs.
QJsonValue parseJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

const QJsonValue kAbsent(QJsonValue::Undefined);

using test::edited;

// A record holding a value no writer takes. Whoever looks into it finds it
// unsaveable, and unequal to itself, so it shows which records were looked at.
QJsonObject poisonedRecord(int i)
{
    return QJsonObject{{u"id"_s, QStringLiteral("t%1").arg(i)}, {u"score"_s, qQNaN()}};
}

QJsonArray poisonedRecords(int count)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i)
        records.append(poisonedRecord(i));
    return records;
}

TEST(RawValueSharing, anEditLeavesEveryUntouchedSubtreeTheSameStoredValue)
{
    const QJsonObject before = parseObject(R"({"data": {"tasks": [{"id": "a", "title": "A"}, {"id": "b", "title": "B"}],
                                                        "vuvodozu": [{"id": "f"}]}, "settings": {}})");
    const QJsonObject after = edited(before, {u"data"_s, u"tasks"_s, u"#1"_s, u"title"_s}, u"New"_s).toObject();

    const QJsonObject dataBefore = before.value(u"data").toObject();
    const QJsonObject dataAfter = after.value(u"data").toObject();
    EXPECT_TRUE(valuesEqual(before.value(u"settings"), after.value(u"settings")));
    EXPECT_TRUE(valuesEqual(dataBefore.value(u"vuvodozu"), dataAfter.value(u"vuvodozu")));
    EXPECT_TRUE(valuesEqual(dataBefore.value(u"tasks")[0], dataAfter.value(u"tasks")[0]));
    EXPECT_FALSE(valuesEqual(dataBefore.value(u"tasks")[1], dataAfter.value(u"tasks")[1]));
    EXPECT_FALSE(valuesEqual(dataBefore.value(u"tasks"), dataAfter.value(u"tasks")));
    EXPECT_FALSE(valuesEqual(before, after));
    // Wrapping a container in a value and taking it out again keeps its storage.
    EXPECT_TRUE(valuesEqual(QJsonValue(before).toObject(), before));
    EXPECT_TRUE(valuesEqual(QJsonValue(before), QJsonValue(before)));
}

struct EqualCase
{
    const char *name;
    QJsonValue a;
    QJsonValue b;
    bool same;
    bool deepEqual;
};

class RawValueEquality : public ::testing::TestWithParam<EqualCase>
{};

TEST_P(RawValueEquality, tellsTheSameStoredValueFromAnEqualOne)
{
    const EqualCase &c = GetParam();
    EXPECT_EQ(valuesEqual(c.a, c.b), c.same);
    EXPECT_EQ(valuesEqual(c.b, c.a), c.same);
    EXPECT_EQ(valuesDeepEqual(c.a, c.b), c.deepEqual);
    EXPECT_EQ(valuesDeepEqual(c.b, c.a), c.deepEqual);
}

const QJsonValue kSharedObject = parseJson(R"({"id": "a", "list": [1, 2]})");
const QJsonValue kSharedArray = parseJson(R"([{"id": "a"}, "b"])");

INSTANTIATE_TEST_SUITE_P(
    Cases, RawValueEquality,
    ::testing::Values(
        EqualCase{"sameObject", kSharedObject, kSharedObject, true, true},
        EqualCase{"copyOfObject", kSharedObject, QJsonValue(kSharedObject.toObject()), true, true},
        EqualCase{"sameArray", kSharedArray, kSharedArray, true, true},
        EqualCase{"objectsReadSeparately", parseJson(R"({"id": "a"})"), parseJson(R"({"id": "a"})"), false, true},
        EqualCase{"stringsMadeSeparately", QJsonValue(u"text"_s), QJsonValue(u"te"_s + u"xt"_s), false, true},
        EqualCase{"oneStringTwice", QJsonValue(u"text"_s), QJsonValue(u"text"_s), false, true},
        EqualCase{"equalNumbers", QJsonValue(3), QJsonValue(3), false, true},
        EqualCase{"integerAndWholeDouble", QJsonValue(1), QJsonValue(1.0), false, true},
        EqualCase{"nulls", QJsonValue(), QJsonValue(), false, true},
        EqualCase{"booleans", QJsonValue(true), QJsonValue(true), false, true},
        EqualCase{"bothAbsent", kAbsent, kAbsent, false, true},
        EqualCase{"absentAndNull", kAbsent, QJsonValue(), false, false},
        EqualCase{"absentAndObject", kAbsent, kSharedObject, false, false},
        EqualCase{"textAndNumber", QJsonValue(u"1"_s), QJsonValue(1), false, false},
        EqualCase{"falseAndZero", QJsonValue(false), QJsonValue(0), false, false},
        EqualCase{"objectsInAnotherKeyOrder", parseJson(R"({"a": 1, "b": {"c": [true, null]}})"),
                  QJsonObject{{u"b"_s, QJsonObject{{u"c"_s, QJsonArray{true, QJsonValue()}}}}, {u"a"_s, 1.0}},
                  false, true},
        EqualCase{"objectWithAnExtraKey", parseJson(R"({"a": 1})"), parseJson(R"({"a": 1, "b": null})"), false,
                  false},
        EqualCase{"objectsWithOtherKeys", parseJson(R"({"a": 1})"), parseJson(R"({"b": 1})"), false, false},
        EqualCase{"nestedDifference", parseJson(R"({"a": {"b": [1, 2]}})"), parseJson(R"({"a": {"b": [1, 3]}})"),
                  false, false},
        EqualCase{"arraysInAnotherOrder", parseJson("[1, 2]"), parseJson("[2, 1]"), false, false},
        EqualCase{"arraysOfOtherLengths", parseJson("[1, 2]"), parseJson("[1, 2, 2]"), false, false},
        EqualCase{"emptyObjectAndEmptyArray", QJsonObject(), QJsonArray(), false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RawValueEquality, aSharedSubtreeIsEqualWithoutBeingWalked)
{
    // NaN is unequal to itself, so the poisoned subtree is equal only when it
    // is recognised as the same stored value.
    const QJsonObject before{{u"kept"_s, poisonedRecords(3)}, {u"n"_s, 1}};
    const QJsonValue after = edited(before, {u"n"_s}, 1.0);
    EXPECT_TRUE(valuesDeepEqual(before, after));

    const QJsonObject rebuilt{{u"kept"_s, poisonedRecords(3)}, {u"n"_s, 1}};
    EXPECT_FALSE(valuesDeepEqual(before, rebuilt));
}

TEST(W10PerfIdentity, namesTheStorageOfAContainerAndNothingElse)
{
    const QJsonValue object = parseJson(R"({"id": "a"})");
    const QJsonValue array = parseJson("[1]");

    EXPECT_EQ(W10PerfIdentity::of(object), W10PerfIdentity::of(QJsonValue(object.toObject())));
    EXPECT_NE(W10PerfIdentity::of(object), W10PerfIdentity::of(parseJson(R"({"id": "a"})")));
    EXPECT_EQ(W10PerfIdentity::of(object)->kind, QJsonValue::Object);
    EXPECT_EQ(W10PerfIdentity::of(array)->kind, QJsonValue::Array);
    for (const QJsonValue &scalar : {QJsonValue(u"a"_s), QJsonValue(1), QJsonValue(true), QJsonValue(), kAbsent})
        EXPECT_EQ(W10PerfIdentity::of(scalar), std::nullopt) << scalar.type();
}

TEST(W10PerfProblem, describesTheRefusal)
{
    EXPECT_EQ(description(W10PerfProblem::invalid), u"The change contains a value that can't be saved."_s);
}

struct SaveableCase
{
    const char *name;
    QJsonValue value;
    QJsonValue before;
    bool saveable;
};

class IsSaveable : public ::testing::TestWithParam<SaveableCase>
{};

TEST_P(IsSaveable, refusesNumbersJsonCannotHoldInWhatChanged)
{
    const SaveableCase &c = GetParam();
    EXPECT_EQ(isSaveable(c.value, c.before), c.saveable);
}

const QJsonObject kPoisoned = poisonedRecord(0);
const QJsonArray kPoisonedList = poisonedRecords(4);

QJsonArray reversed(const QJsonArray &array)
{
    QJsonArray out;
    for (qsizetype i = array.size() - 1; i >= 0; --i)
        out.append(array.at(i));
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsSaveable,
    ::testing::Values(
        SaveableCase{"text", QJsonValue(u"a"_s), kAbsent, true},
        SaveableCase{"null", QJsonValue(), kAbsent, true},
        SaveableCase{"boolean", QJsonValue(false), kAbsent, true},
        SaveableCase{"integer", QJsonValue(qint64(1) << 60), kAbsent, true},
        SaveableCase{"finiteDouble", QJsonValue(-0.25), kAbsent, true},
        SaveableCase{"largestDouble", QJsonValue(std::numeric_limits<double>::max()), kAbsent, true},
        SaveableCase{"nan", QJsonValue(qQNaN()), kAbsent, false},
        SaveableCase{"infinity", QJsonValue(qInf()), kAbsent, false},
        SaveableCase{"negativeInfinity", QJsonValue(-qInf()), kAbsent, false},
        SaveableCase{"undefined", kAbsent, kAbsent, false},
        SaveableCase{"nanBeforeAndAfterIsStillLookedAt", QJsonValue(qQNaN()), QJsonValue(qQNaN()), false},
        SaveableCase{"nanDeepInANewObject", QJsonObject{{u"a"_s, QJsonArray{1, QJsonObject{{u"b"_s, qInf()}}}}},
                     kAbsent, false},
        SaveableCase{"cleanNewTree", parseJson(R"({"a": [1, {"b": "c"}], "d": null})"), kAbsent, true},
        SaveableCase{"unchangedPoisonIsNotLookedInto", kPoisoned, kPoisoned, true},
        SaveableCase{"poisonUnderANewKey", edited(QJsonObject{{u"a"_s, 1}}, {u"b"_s}, kPoisoned),
                     QJsonObject{{u"a"_s, 1}}, false},
        SaveableCase{"poisonBesideAnEdit", edited(QJsonObject{{u"kept"_s, kPoisoned}}, {u"n"_s}, 1),
                     QJsonObject{{u"kept"_s, kPoisoned}}, true},
        SaveableCase{"nanWrittenBesideOldPoison", edited(QJsonObject{{u"kept"_s, kPoisoned}}, {u"n"_s}, qQNaN()),
                     QJsonObject{{u"kept"_s, kPoisoned}}, false},
        SaveableCase{"reorderedRecordsAreNotLookedInto", reversed(kPoisonedList), kPoisonedList, true},
        SaveableCase{"recordMovedIntoAnotherSlot", edited(kPoisonedList, {u"#0"_s}, kPoisonedList.at(3)),
                     kPoisonedList, true},
        SaveableCase{"equalCopyOfAPoisonedRecordIsLookedAt", QJsonArray{poisonedRecord(0)},
                     QJsonArray{kPoisoned}, false},
        SaveableCase{"poisonAppendedPastTheEnd", QJsonArray{1, qQNaN()}, QJsonArray{1}, false},
        SaveableCase{"poisonedArrayReplacingAScalar", QJsonArray{kPoisoned}, QJsonValue(u"x"_s), false},
        SaveableCase{"cleanArrayReplacingAnObject", QJsonArray{1, 2}, kPoisoned, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IsSaveable, anEditOfOneRecordAmongThousandsLooksAtThatRecordOnly)
{
    const QJsonObject before{{u"data"_s, QJsonObject{{u"tasks"_s, poisonedRecords(5000)}}}};
    const QJsonValue clean = parseJson(R"({"id": "t2500", "score": 1})");
    const QJsonValue after = edited(before, {u"data"_s, u"tasks"_s, u"#2500"_s}, clean);
    EXPECT_TRUE(isSaveable(after, before));

    const QJsonValue broken = edited(after, {u"data"_s, u"tasks"_s, u"#2500"_s, u"score"_s}, qInf());
    EXPECT_FALSE(isSaveable(broken, before));
}

} // namespace
} // namespace vuvodozu
