#include "app/ShellBandMetrics.h"

#include "support/TestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace vuvodozu {
namespace {

TEST(SecondaryColumnProbeTest, RoomHasHysteresis)
{
    struct Row {
        std::string name;
        std::optional<double> available;
        bool current;
        double width;
        double mainMinWidth;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"shown column keeps room at exactly the needed width", 801, true, 300, 500, true},
        {"shown column loses room one point short", 800, true, 300, 500, false},
        {"hidden column gets room 24 points past the needed width", 825, false, 300, 500, true},
        {"hidden column stays hidden one point short of that", 824, false, 300, 500, false},
        {"hidden column stays hidden where a shown one would keep room", 801, false, 300, 500, false},
        {"before measuring a shown column stays shown", std::nullopt, true, 5000, 5000, true},
        {"before measuring a hidden column stays hidden", std::nullopt, false, 0, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SecondaryColumnProbe probe;
        probe.available = row.available;
        EXPECT_EQ(probe.hasRoom(row.current, row.width, row.mainMinWidth), row.expected);
    }
}

} // namespace
} // namespace vuvodozu
