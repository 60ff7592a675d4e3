#include "accounts/DataVault.h"
#include "accounts/VaultTestKeyring.h"
#include "platform/Crypto.h"
#include "support/TestSupport.h"

#include <QUuid>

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

// ---- The sealed format with keys ---------------------------------------------

class SealedFormat : public ::testing::Test
{
protected:
    SealedFormat()
    {
        keyring.put(DataVault::keyIDText(id), key);
        keyring.put(DataVault::keyIDText(otherId), otherKey);
    }

    QByteArray sealed(const QByteArray &plain) const { return DataVault::sealWith(plain, key, id).value(); }

    test::TestKeyring keyring;
    DataVault vault{keyring.keys()};
    const QByteArray key = test::testKey(1);
    const QByteArray otherKey = test::testKey(101);
    const QUuid id = QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    const QUuid otherId = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
};

TEST_F(SealedFormat, laysOutMagicKeyIdNonceCipherTextAndTag)
{
    const QByteArray plain("{\"schemaVersion\": 58}");
    const QByteArray bytes = sealed(plain);
    ASSERT_EQ(bytes.size(), 8 + 16 + 12 + plain.size() + 16);
    EXPECT_EQ(bytes.first(8), "MFVAULT1");
    EXPECT_EQ(bytes.sliced(8, 16), QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
    EXPECT_EQ(DataVault::keyID(bytes), id);
    EXPECT_EQ(DataVault::keyIDText(id), QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    // Bytes 24 on are the combined box, with the header as associated data.
    EXPECT_EQ(AesGcm::open(key, bytes.sliced(24), bytes.first(24)), plain);
    EXPECT_EQ(AesGcm::open(key, bytes.sliced(24)), std::nullopt);
    EXPECT_TRUE(DataVault::isSealed(bytes));
}

TEST_F(SealedFormat, opensWhatItSealedAndRefusesWhatWasTamperedWith)
{
    const QByteArray plain = QByteArray("one line of user data, long enough to matter");
    const QByteArray good = sealed(plain);
    const auto changed = [&](qsizetype at, char mask = 0x01) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ mask);
        return bytes;
    };
    // The key id names the other key, which is in the keyring: the header is
    // authenticated, so the box does not open.
    QByteArray namesOtherKey = good;
    namesOtherKey.replace(8, 16, otherId.toRfc4122());
    // The key id names a key nobody has.
    const QByteArray namesUnknownKey = changed(8, 0x40);

    struct Row
    {
        const char *name;
        QByteArray bytes;
        std::expected<QByteArray, DataVaultProblem> opened;
    };
    const std::vector<Row> rows = {
        {"intact", good, plain},
        {"nonceFlipped", changed(24), std::unexpected(DataVaultProblem::damaged)},
        {"cipherTextFlipped", changed(40), std::unexpected(DataVaultProblem::damaged)},
        {"tagFlipped", changed(good.size() - 1), std::unexpected(DataVaultProblem::damaged)},
        {"truncated", good.chopped(1), std::unexpected(DataVaultProblem::damaged)},
        {"keyIdOfAnotherAvailableKey", namesOtherKey, std::unexpected(DataVaultProblem::damaged)},
        {"keyIdOfNoKnownKey", namesUnknownKey, std::unexpected(DataVaultProblem::locked)},
        {"magicAltered", changed(0, 0x20), changed(0, 0x20)},
        {"magicIn52Bytes", good.first(52), good.first(52)},
        {"magicIn53BytesBadTag", good.first(53), std::unexpected(DataVaultProblem::damaged)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vault.open(row.bytes), row.opened);
    }
}

TEST_F(SealedFormat, opensWithTheKeyTheHeaderNamesNotTheFoldersKey)
{
    const QByteArray plain("sealed under an earlier key");
    const QByteArray bytes = DataVault::sealWith(plain, otherKey, otherId).value();
    EXPECT_EQ(vault.open(bytes), plain);
    EXPECT_EQ(DataVault::openWith(bytes, key), std::unexpected(DataVaultProblem::damaged));
}

TEST_F(SealedFormat, emptyDataSealsToSomethingThatOpensAsEmpty)
{
    const auto bytes = DataVault::sealWith(QByteArray(), key, id);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(vault.open(*bytes), QByteArray());
    EXPECT_EQ(DataVault::openWith(*bytes, key), QByteArray());
}

TEST_F(SealedFormat, aMissingKeyIsLockedUntilTheKeyringHasItAgain)
{
    const QByteArray bytes = sealed("needs its key");
    keyring.setMode(test::TestKeyring::Mode::locked);
    EXPECT_EQ(vault.open(bytes), std::unexpected(DataVaultProblem::locked));
    keyring.setMode(test::TestKeyring::Mode::unavailable);
    EXPECT_EQ(vault.open(bytes), std::unexpected(DataVaultProblem::locked));
    keyring.setMode(test::TestKeyring::Mode::working);
    EXPECT_EQ(vault.open(bytes), QByteArray("needs its key"));
}

TEST_F(SealedFormat, asksTheKeyringOncePerKey)
{
    const QByteArray bytes = sealed("cached");
    ASSERT_TRUE(vault.open(bytes).has_value());
    const int asked = keyring.lookups();
    keyring.setMode(test::TestKeyring::Mode::unavailable);
    EXPECT_EQ(vault.open(bytes), QByteArray("cached"));
    EXPECT_EQ(keyring.lookups(), asked);
}

TEST_F(SealedFormat, aKeyOfTheWrongLengthIsNoKey)
{
    keyring.put(DataVault::keyIDText(otherId), QByteArray(31, 'k'));
    EXPECT_EQ(vault.key(DataVault::keyIDText(otherId)), std::nullopt);
}

TEST(DataVaultProblem, describesEachProblemInASentence)
{
    EXPECT_EQ(description(DataVaultProblem::keychain(-25308)),
              QStringLiteral("The keyring couldn’t store the encryption key (-25308)."));
    EXPECT_EQ(description(DataVaultProblem::damaged),
              QStringLiteral("An encrypted data file couldn’t be read. It may be damaged."));
    EXPECT_EQ(description(DataVaultProblem::wrongRecoveryKey),
              QStringLiteral("That recovery key doesn’t match this data."));
}

} // namespace
} // namespace vuvodozu
