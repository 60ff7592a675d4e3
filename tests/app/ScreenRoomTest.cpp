#include "app/ScreenRoom.h"

#include "support/TestSupport.h"

#include <QJsonDocument>

#include <optional>
#include <string>
#include <vector>

// QRectF prints its bytes otherwise.
static void PrintTo(const QRectF &rect, std::ostream *os)
{
    *os << "(x " << rect.x() << ", y " << rect.y() << ", w " << rect.width() << ", h " << rect.height() << ")";
}

namespace vuvodozu {
namespace {

using ScreenRoom::Window;

// Compares exactly, and prints both sides on failure.
void expectFrame(const std::optional<QRectF> &actual, const std::optional<QRectF> &expected)
{
    ASSERT_EQ(actual.has_value(), expected.has_value())
        << "actual " << ::testing::PrintToString(actual) << ", expected " << ::testing::PrintToString(expected);
    if (actual) {
        EXPECT_TRUE(ScreenRoom::sameRect(*actual, *expected))
            << "actual " << ::testing::PrintToString(*actual) << ", expected " << ::testing::PrintToString(*expected);
    }
}

// A window spanning x from left to right, y from 100 to 700.
Window window(double left, double right, bool resizable, bool movable)
{
    Window result;
    result.id = QStringLiteral("w");
    result.frame = QRectF(left, 100, right - left, 600);
    result.resizable = resizable;
    result.movable = movable;
    result.standard = true;
    return result;
}

Window tallWindow(double top, double bottom, bool resizable, bool movable)
{
    Window result = window(200, 900, resizable, movable);
    result.frame = QRectF(200, top, 700, bottom - top);
    return result;
}

const QRectF leftPanel(0, 0, 300, 1000);
const QRectF rightPanel(1140, 0, 300, 1000);
const QRectF topPanel(0, 0, 1440, 100);
const QRectF wideArea(0, 0, 1440, 900);

TEST(ScreenRoomTest, RoomFrameShrinksOrMovesCoveredWindows)
{
    struct Row {
        std::string name;
        Window window;
        const char *edge;
        QRectF panel;
        QRectF area;
        std::optional<QRectF> expected;
    };
    const std::vector<Row> rows = {
        {"overlap of 2 points across is left alone", window(298, 1000, true, true), "left", leftPanel, wideArea,
         std::nullopt},
        {"overlap of 2.5 points across is fitted", window(297.5, 1000, true, true), "left", leftPanel, wideArea,
         QRectF(300, 100, 700, 600)},
        {"overlap of 2 points down is left alone", tallWindow(998, 1400, true, true), "left", leftPanel, wideArea,
         std::nullopt},
        {"left: a wide resizable window loses its left part", window(100, 1000, true, false), "left", leftPanel,
         wideArea, QRectF(300, 100, 700, 600)},
        {"left: too narrow after shrinking, moves and keeps its width", window(100, 600, true, true), "left",
         leftPanel, QRectF(0, 0, 800, 900), QRectF(300, 100, 500, 600)},
        {"left: moves and takes the room left", window(100, 600, true, true), "left", leftPanel,
         QRectF(0, 0, 700, 900), QRectF(300, 100, 400, 600)},
        {"left: room left below the minimum", window(100, 600, true, true), "left", leftPanel,
         QRectF(0, 0, 659, 900), std::nullopt},
        {"left: a fixed-size window moves when it fits", window(100, 600, false, true), "left", leftPanel, wideArea,
         QRectF(300, 100, 500, 600)},
        {"left: a fixed-size window that does not fit stays", window(100, 600, false, true), "left", leftPanel,
         QRectF(0, 0, 700, 900), std::nullopt},
        {"left: a small fixed-size window moves though under the minimum", window(100, 300, false, true), "left",
         leftPanel, wideArea, QRectF(300, 100, 200, 600)},
        {"a window neither resizable nor movable stays", window(100, 1000, false, false), "left", leftPanel,
         wideArea, std::nullopt},
        {"top: a tall resizable window loses its top part", tallWindow(50, 800, true, false), "top", topPanel,
         wideArea, QRectF(200, 100, 700, 700)},
        {"top: too short after shrinking, moves below the panel", tallWindow(50, 300, true, true), "top", topPanel,
         wideArea, QRectF(200, 100, 700, 250)},
        {"top: moves and takes the room left", tallWindow(50, 330, true, true), "top", topPanel,
         QRectF(0, 0, 1440, 350), QRectF(200, 100, 700, 250)},
        {"top: room left below the minimum", tallWindow(50, 330, true, true), "top", topPanel,
         QRectF(0, 0, 1440, 339), std::nullopt},
        {"right: a wide resizable window loses its right part", window(200, 1300, true, false), "right", rightPanel,
         wideArea, QRectF(200, 100, 940, 600)},
        {"right: a fixed-size window moves left of the panel", window(1000, 1300, false, true), "right", rightPanel,
         wideArea, QRectF(840, 100, 300, 600)},
        {"right: moving keeps the width when the area allows", window(1000, 1400, true, true), "right", rightPanel,
         QRectF(700, 0, 740, 900), QRectF(740, 100, 400, 600)},
        {"right: room left below the minimum", window(1000, 1400, true, true), "right", rightPanel,
         QRectF(900, 0, 540, 900), std::nullopt},
        {"any other edge is the right edge", window(200, 1300, true, false), "bottom", rightPanel, wideArea,
         QRectF(200, 100, 940, 600)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expectFrame(ScreenRoom::roomFrame(row.window, QString::fromLatin1(row.edge), row.panel, row.area, 360, 240),
                    row.expected);
    }
}

TEST(ScreenRoomTest, FramesMatchWithinTwoPoints)
{
    struct Row {
        std::string name;
        QRectF other;
        bool expected;
    };
    const QRectF base(100, 100, 800, 600);
    const std::vector<Row> rows = {
        {"identical", base, true},
        {"2 points off in every part", QRectF(102, 98, 802, 598), true},
        {"2.5 points off across", QRectF(102.5, 100, 800, 600), false},
        {"2.5 points off in height", QRectF(100, 100, 800, 602.5), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenRoom::framesMatch(base, row.other), row.expected);
    }
}

TEST(ScreenRoomTest, ScreenFramePicksTheScreenHoldingMostOfTheWindow)
{
    const QRectF left(0, 0, 1440, 900);
    const QRectF right(1440, 0, 1920, 1080);
    struct Row {
        std::string name;
        QRectF window;
        QList<QRectF> screens;
        std::optional<QRectF> expected;
    };
    const std::vector<Row> rows = {
        {"mostly on the second screen", QRectF(1300, 100, 800, 600), {left, right}, right},
        {"mostly on the first screen", QRectF(1000, 100, 800, 600), {left, right}, left},
        {"split evenly keeps the earlier screen", QRectF(1040, 100, 800, 600), {left, right}, left},
        {"touching a screen's edge only", QRectF(-800, 0, 800, 600), {left, right}, std::nullopt},
        {"on no screen", QRectF(5000, 5000, 100, 100), {left, right}, std::nullopt},
        {"no screens at all", QRectF(0, 0, 100, 100), {}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expectFrame(ScreenRoom::screenFrame(row.window, row.screens), row.expected);
    }
}

TEST(ScreenRoomTest, SettingReadsOnlyABooleanSwitch)
{
    struct Row {
        std::string name;
        QByteArray settings;
        std::optional<bool> expected;
    };
    const std::vector<Row> rows = {
        {"no toolbar record", R"({"nav": {}})", std::nullopt},
        {"toolbar record of another kind", R"({"vantrel": true})", std::nullopt},
        {"switch missing", R"({"vantrel": {"hidden": false}})", std::nullopt},
        {"switch stored as text", R"({"vantrel": {"makeRoomInOtherApps": "true"}})", std::nullopt},
        {"switch stored as a number", R"({"vantrel": {"makeRoomInOtherApps": 1}})", std::nullopt},
        {"switched on", R"({"vantrel": {"makeRoomInOtherApps": true}})", true},
        {"switched off", R"({"vantrel": {"makeRoomInOtherApps": false}})", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenRoom::setting(test::parseObject(row.settings)), row.expected);
    }
}

TEST(ScreenRoomTest, WindowsAndRecordsCompareFramesExactly)
{
    const Window first = window(100, 600, true, true);
    Window nudged = first;
    nudged.frame.translate(1e-9, 0);
    EXPECT_FALSE(first == nudged);

    const ScreenRoom::Record record{first.frame, QRectF(300, 100, 500, 600), 1};
    ScreenRoom::Record other = record;
    other.applied.setWidth(500 + 1e-9);
    EXPECT_FALSE(record == other);
}

} // namespace
} // namespace vuvodozu
