#include "store/JsonDocumentWriter.h"
#include "store/RawValues.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

#include <limits>

namespace vuvodozu {
namespace {

QJsonObject parseDocument(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

TEST(JsonDocumentWriter, writesTheReferenceForm)
{
    const QJsonObject tree = parseDocument(test::readFixture(QStringLiteral("writer-input.json")));
    const auto written = writeJsonDocument(tree);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, test::readFixture(QStringLiteral("writer-expected.json")));
}

TEST(JsonDocumentWriter, secondWriteOfWhatItWroteIsByteIdentical)
{
    const QJsonObject tree = parseDocument(test::readFixture(QStringLiteral("writer-input.json")));
    const auto first = writeJsonDocument(tree);
    ASSERT_TRUE(first);
    const auto second = writeJsonDocument(parseDocument(*first));
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
}

TEST(JsonDocumentWriter, doublesRoundTripExactly)
{
    const double values[] = {0.1, 1.0 / 3.0, 123456.789, 1e-300, 5e-324, 1.7976931348623157e308, -2.5, 4503599627370497.5};
    for (double value : values) {
        SCOPED_TRACE(value);
        const auto written = writeCompactJson(QJsonArray{value});
        ASSERT_TRUE(written);
        EXPECT_EQ(QJsonDocument::fromJson(*written).array().at(0).toDouble(), value);
    }
}

TEST(JsonDocumentWriter, refusesValuesJsonCannotCarry)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        SCOPED_TRACE(value);
        QJsonObject tree{{QStringLiteral("data"), QJsonObject{{QStringLiteral("amount"), value}}}};
        const auto written = writeJsonDocument(tree);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), QStringLiteral("The change contains a value that can't be saved."));
        EXPECT_FALSE(isSaveable(tree, QJsonValue(QJsonValue::Undefined)));
    }
    EXPECT_TRUE(isSaveable(parseDocument(test::readFixture(QStringLiteral("writer-input.json"))),
                           QJsonValue(QJsonValue::Undefined)));
}

TEST(JsonDocumentWriter, longListsWrittenInPartsReadBackTheSame)
{
    // Long lists inside "data" are written on several threads and joined.
    QJsonArray tasks;
    for (int i = 0; i < 5000; ++i)
        tasks.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("t-%1").arg(i)},
                                 {QStringLiteral("title"), QStringLiteral("Zaplatit nájem č. %1 \"teď\"").arg(i)},
                                 {QStringLiteral("n"), i * 0.5}});
    const QJsonObject tree{{QStringLiteral("data"), QJsonObject{{QStringLiteral("tasks"), tasks}}}};
    const auto written = writeJsonDocument(tree);
    ASSERT_TRUE(written);
    EXPECT_EQ(parseDocument(*written), tree);
    EXPECT_EQ(writeJsonDocument(parseDocument(*written)).value(), *written);
}

TEST(JsonDocumentWriter, textsOfEveryKindAreWrittenAsUtf8)
{
    struct Row
    {
        QString text;
        QByteArray json;
    };
    const Row rows[] = {
        {QStringLiteral("plain"), R"(["plain"])"},
        {QString::fromUtf8("Čau 👋"), "[\"Čau 👋\"]"},
        {QString(QChar(0xD800)), "[\"\xEF\xBF\xBD\"]"}, // a lone surrogate
        {QStringLiteral("a/b\\c\u0007"), R"(["a/b\\c\u0007"])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json.toStdString());
        EXPECT_EQ(writeCompactJson(QJsonArray{row.text}).value(), row.json);
        EXPECT_EQ(writeCompactJson(QJsonValue(row.text)).value(), row.json.mid(1, row.json.size() - 2));
    }
}

TEST(JsonDocumentWriter, compactFormHasNoWhiteSpace)
{
    const auto written = writeCompactJson(test::parseJson(R"({"b": [1, {"c": "x y"}], "a": null})"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, QByteArray(R"({"a":null,"b":[1,{"c":"x y"}]})"));
}

} // namespace
} // namespace vuvodozu
