#include "accounts/DataVault.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

struct OpenCase
{
    const char *name;
    QByteArray bytes;
    bool sealed;
};

TEST(DataVault, plainBytesPassAndSealedOnesAreLocked)
{
    const QByteArray magic("MFVAULT1");
    const std::vector<OpenCase> cases = {
        {"json", QByteArrayLiteral("{\"schemaVersion\": 58}"), false},
        {"empty", QByteArray(), false},
        {"magicAloneIsTooShort", magic, false},
        {"magicIn52Bytes", magic + QByteArray(44, 'x'), false},
        {"magicIn53Bytes", magic + QByteArray(45, 'x'), true},
        {"magicLaterOn", QByteArray(10, ' ') + magic + QByteArray(60, 'x'), false},
        {"lowerCaseMagic", QByteArray("mfvault1") + QByteArray(60, 'x'), false},
    };
    const DataVault vault;
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataVault::isSealed(c.bytes), c.sealed);
        const auto opened = vault.open(c.bytes);
        if (c.sealed) {
            ASSERT_FALSE(opened.has_value());
            EXPECT_EQ(opened.error(), DataVaultProblem::locked);
        } else {
            EXPECT_EQ(opened, c.bytes);
        }
    }
}

TEST(DataVault, sealingLeavesBytesAsTheyAreWhileEncryptionIsOff)
{
    const DataVault vault;
    const QByteArray bytes("{\"data\": {}}");
    EXPECT_EQ(vault.seal(bytes, QStringLiteral("/tmp/x/state.json")), bytes);
}

} // namespace
} // namespace vuvodozu
