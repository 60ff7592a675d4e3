#include "store/RecordList.h"

#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

struct Number
{
    int n = 0;
    QJsonObject toJson() const { return {{u"n"_s, n}}; }
    friend bool operator==(const Number &, const Number &) = default;
    friend void PrintTo(const Number &number, std::ostream *os) { *os << number.n; }
};

// Records put in front and at the end in any mix read back in order, and
// lists with the same records are equal however their records are laid out.
TEST(RecordList, recordsPutInFrontAndBehindKeepTheirOrder)
{
    struct Row
    {
        const char *name;
        int front; // put in front one by one, the last one first
        int behind;
    };
    const Row rows[] = {{"frontOnly", 200, 0}, {"behindOnly", 0, 200}, {"mixed", 130, 70}, {"oneChunk", 5, 3}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordList<Number> mixed;
        for (int i = 0; i < row.behind; ++i)
            mixed.append({i});
        for (int i = -1; i >= -row.front; --i)
            mixed.prepend({i});
        RecordList<Number> plain;
        for (int i = -row.front; i < row.behind; ++i)
            plain.append({i});

        ASSERT_EQ(mixed.size(), row.front + row.behind);
        EXPECT_EQ(mixed, plain);
        EXPECT_EQ(QList<Number>(mixed.begin(), mixed.end()), plain.toList());

        // A copy shares its records; changing or growing one leaves the other.
        RecordList<Number> copy = mixed;
        copy.replace(copy.size() / 2, {1000});
        copy.prepend({-1000});
        copy.append({2000});
        EXPECT_EQ(mixed, plain);
        EXPECT_EQ(copy.at(0).n, -1000);
        EXPECT_EQ(copy.at(mixed.size() / 2 + 1).n, 1000);
        EXPECT_EQ(copy.last().n, 2000);
        EXPECT_NE(copy, mixed);
    }
}

} // namespace
} // namespace vuvodozu
