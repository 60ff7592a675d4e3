#include "platform/SecureRandom.h"

#include <gtest/gtest.h>

#include <QSet>

namespace vuvodozu {
namespace {

TEST(SecureRandomTest, GivesExactlyTheBytesAskedFor)
{
    struct Row
    {
        const char *name;
        qsizetype count;
        qsizetype expected;
    };
    const Row rows[] = {
        {"one byte", 1, 1},
        {"a key's worth", 32, 32},
        {"a large block", 4096, 4096},
        {"nothing asked", 0, 0},
        {"a negative count", -5, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(secureRandomBytes(row.count).size(), row.expected);
    }
}

TEST(SecureRandomTest, DrawsDifferFromEachOther)
{
    QSet<QByteArray> draws;
    for (int draw = 0; draw < 100; ++draw)
        draws.insert(secureRandomBytes(16));
    EXPECT_EQ(draws.size(), 100);
}

TEST(SecureRandomTest, EveryByteValueTurnsUpInALargeDraw)
{
    // 64 KiB of uniform bytes miss a given value with odds of about e^-256.
    const QByteArray bytes = secureRandomBytes(65536);
    QSet<char> seen(bytes.begin(), bytes.end());
    EXPECT_EQ(seen.size(), 256);
}

} // namespace
} // namespace vuvodozu
