#include "accounts/KeychainStore.h"

#include "platform/Keychain.h"
#include "platform/MemoryKeychainBackend.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vuvodozu {
namespace {

const QString kVault = QStringLiteral("cz.ozrinvosgrave.vuvodozu.vault");
const QString kClients = QStringLiteral("cz.ozrinvosgrave.vuvodozu.ai-clients");
const QString kTokens = QStringLiteral("cz.ozrinvosgrave.vuvodozu.tokens");
const QString kAccount = QStringLiteral("main");
const QByteArray kSecret = QByteArrayLiteral("s3cret");
const std::optional<KeychainPlacement> kLegacy;

std::optional<KeychainPlacement> placed(const QString &service)
{
    return KeychainPlacement::forService(service);
}

std::optional<QByteArray> bytesOf(const std::optional<MemoryKeychainBackend::Item> &item)
{
    if (!item)
        return std::nullopt;
    return item->bytes;
}

using Op = MemoryKeychainBackend::Operation;

class KeychainStoreTest : public ::testing::Test
{
protected:
    std::shared_ptr<MemoryKeychainBackend> backend = std::make_shared<MemoryKeychainBackend>();
    KeychainStore store{backend, true};

    std::optional<QByteArray> legacyBytes(const QString &service = kTokens, const QString &account = kAccount) const
    {
        return bytesOf(backend->item(kLegacy, service, account));
    }
    std::optional<QByteArray> placedBytes(const QString &service = kTokens, const QString &account = kAccount) const
    {
        return bytesOf(backend->item(placed(service), service, account));
    }
    // Fails every call of `operation` on the given side with `status`.
    void fail(Op operation, bool onPlacement, int status)
    {
        backend->beforeCall = [=](const MemoryKeychainBackend::Call &call) -> std::optional<int> {
            if (call.operation == operation && call.placement.has_value() == onPlacement)
                return status;
            return std::nullopt;
        };
    }
};

TEST(KeychainPlacementTest, ServicesMapToTheirGroups)
{
    struct Row
    {
        const char *name;
        QString service;
        KeychainPlacement expected;
    };
    const QString program = QStringLiteral("R7T2W9M4QZ.cz.ozrinvosgrave.vuvodozu");
    const std::vector<Row> rows{
        {"AI client keys share the relay's group", kClients, {QStringLiteral("R7T2W9M4QZ.vuvodozu"), false, false}},
        {"the vault key is the one portable item", kVault, {program, false, true}},
        {"any other service takes the default", kTokens, {program, false, false}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeychainPlacement::forService(row.service), row.expected);
    }
}

TEST(KeychainDataProtectionSwitchTest, OnlyABooleanTrueTurnsPlacementsOn)
{
    struct Row
    {
        const char *name;
        std::optional<QVariantMap> info;
        bool expected;
    };
    const QString key = QStringLiteral("VuvodozuDataProtectionKeychain");
    const std::vector<Row> rows{
        {"no dictionary", std::nullopt, false},
        {"key absent", QVariantMap{{QStringLiteral("other"), true}}, false},
        {"key as text", QVariantMap{{key, QStringLiteral("true")}}, false},
        {"key as number", QVariantMap{{key, 1}}, false},
        {"Boolean false", QVariantMap{{key, false}}, false},
        {"Boolean true", QVariantMap{{key, true}}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keychainUsesDataProtection(row.info), row.expected);
    }
}

TEST(KeychainStoreWithoutPlacementsTest, EverythingStaysWithTheLegacyItems)
{
    auto backend = std::make_shared<MemoryKeychainBackend>();
    backend->put(kLegacy, kTokens, QStringLiteral("old"), QByteArrayLiteral("1"));
    KeychainStore store(backend, false);

    EXPECT_EQ(store.write(kSecret, kTokens, kAccount, {{QStringLiteral("label"), QStringLiteral("Token")}}), 0);
    EXPECT_EQ(store.read(kTokens, kAccount), kSecret);
    EXPECT_TRUE(store.contains(kTokens, kAccount));
    EXPECT_EQ(store.accounts(kTokens), (QStringList{QStringLiteral("main"), QStringLiteral("old")}));
    EXPECT_EQ(store.remove(kTokens, QStringLiteral("old")), 0);

    EXPECT_EQ(store.placement(kTokens), std::nullopt);
    EXPECT_FALSE(backend->touchedPlacements());
    EXPECT_EQ(backend->item(kLegacy, kTokens, kAccount)->attributes.value(QStringLiteral("label")),
              QStringLiteral("Token"));
}

TEST_F(KeychainStoreTest, ALegacyItemMovesIntoThePlacementOnFirstRead)
{
    backend->put(kLegacy, kTokens, kAccount, kSecret);

    EXPECT_EQ(store.read(kTokens, kAccount), kSecret);

    EXPECT_EQ(placedBytes(), kSecret);
    EXPECT_EQ(legacyBytes(), std::nullopt);
    EXPECT_EQ(store.read(kTokens, kAccount), kSecret);
}

TEST_F(KeychainStoreTest, TheFirstTouchSweepsEveryLegacyItemOfTheServiceOnce)
{
    backend->put(kLegacy, kTokens, QStringLiteral("a"), QByteArrayLiteral("1"));
    backend->put(kLegacy, kTokens, QStringLiteral("b"), QByteArrayLiteral("2"));

    EXPECT_EQ(store.accounts(kTokens), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(placedBytes(kTokens, QStringLiteral("a")), QByteArrayLiteral("1"));
    EXPECT_EQ(placedBytes(kTokens, QStringLiteral("b")), QByteArrayLiteral("2"));
    EXPECT_EQ(legacyBytes(kTokens, QStringLiteral("a")), std::nullopt);

    // A legacy item that appears later in the run is not swept again, but a
    // read still finds and moves it.
    backend->put(kLegacy, kTokens, QStringLiteral("c"), QByteArrayLiteral("3"));
    store.accounts(kTokens);
    EXPECT_EQ(legacyBytes(kTokens, QStringLiteral("c")), QByteArrayLiteral("3"));
    EXPECT_EQ(store.read(kTokens, QStringLiteral("c")), QByteArrayLiteral("3"));
    EXPECT_EQ(legacyBytes(kTokens, QStringLiteral("c")), std::nullopt);
}

TEST_F(KeychainStoreTest, APlacementCopyThatDiffersWinsAndTheLegacyCopyStays)
{
    backend->put(placed(kTokens), kTokens, kAccount, QByteArrayLiteral("new"));
    backend->put(kLegacy, kTokens, kAccount, QByteArrayLiteral("old"));

    EXPECT_EQ(store.read(kTokens, kAccount), QByteArrayLiteral("new"));
    EXPECT_EQ(legacyBytes(), QByteArrayLiteral("old"));
    EXPECT_EQ(placedBytes(), QByteArrayLiteral("new"));
}

TEST_F(KeychainStoreTest, AWriteKeepsTheCallersLabelOnlyWhereLegacyItemsServe)
{
    const QVariantMap label{{QStringLiteral("label"), QStringLiteral("Token")}};

    EXPECT_EQ(store.write(kSecret, kTokens, kAccount, label), 0);
    ASSERT_TRUE(backend->item(placed(kTokens), kTokens, kAccount));
    EXPECT_TRUE(backend->item(placed(kTokens), kTokens, kAccount)->attributes.isEmpty());
    EXPECT_EQ(legacyBytes(), std::nullopt);

    // With the placement out of reach the legacy item carries the label.
    fail(Op::write, true, KeychainStatus::missingEntitlement);
    EXPECT_EQ(store.write(QByteArrayLiteral("other"), kVault, kAccount, label), 0);
    EXPECT_EQ(legacyBytes(kVault), QByteArrayLiteral("other"));
    EXPECT_EQ(backend->item(kLegacy, kVault, kAccount)->attributes, label);
}

TEST_F(KeychainStoreTest, AWriteOverALegacyItemFinishesTheMove)
{
    backend->put(kLegacy, kTokens, kAccount, QByteArrayLiteral("old"));
    // No touch has swept yet: the write itself must not leave two copies.
    EXPECT_EQ(store.write(kSecret, kTokens, kAccount), 0);
    EXPECT_EQ(placedBytes(), kSecret);
    EXPECT_EQ(legacyBytes(), std::nullopt);
}

TEST_F(KeychainStoreTest, AMissingEntitlementSendsThatGroupToLegacyItemsForTheRun)
{
    backend->beforeCall = [](const MemoryKeychainBackend::Call &call) -> std::optional<int> {
        if (call.placement && call.placement->group == QLatin1String("R7T2W9M4QZ.vuvodozu"))
            return KeychainStatus::missingEntitlement;
        return std::nullopt;
    };

    EXPECT_EQ(store.write(kSecret, kClients, kAccount), 0);
    EXPECT_EQ(legacyBytes(kClients), kSecret);
    EXPECT_EQ(store.placement(kClients), std::nullopt);
    EXPECT_EQ(store.read(kClients, kAccount), kSecret);

    backend->beforeCall = nullptr; // the group works again, but not until the next launch
    EXPECT_EQ(store.write(QByteArrayLiteral("v2"), kClients, kAccount), 0);
    EXPECT_EQ(legacyBytes(kClients), QByteArrayLiteral("v2"));
    EXPECT_EQ(placedBytes(kClients), std::nullopt);

    EXPECT_EQ(store.write(kSecret, kVault, kAccount), 0);
    EXPECT_EQ(placedBytes(kVault), kSecret);
}

TEST_F(KeychainStoreTest, RemovingAnItemOnlyInThePlacementReportsTheLegacyAbsence)
{
    backend->put(placed(kTokens), kTokens, kAccount, kSecret);

    EXPECT_EQ(store.remove(kTokens, kAccount), KeychainStatus::itemNotFound);
    EXPECT_EQ(placedBytes(), std::nullopt);
}

TEST_F(KeychainStoreTest, RemovingEverywhereTellsRemovedFromAbsentFromFailed)
{
    struct Row
    {
        const char *name;
        bool inPlacement;
        bool inLegacy;
        std::optional<int> placementFailure;
        int expected;
    };
    const std::vector<Row> rows{
        {"only in the placement", true, false, std::nullopt, 0},
        {"only legacy", false, true, std::nullopt, 0},
        {"in both", true, true, std::nullopt, 0},
        {"nowhere", false, false, std::nullopt, KeychainStatus::itemNotFound},
        {"locked keyring", true, false, KeychainStatus::interactionNotAllowed, KeychainStatus::interactionNotAllowed},
        {"keyring gone", true, false, KeychainStatus::notAvailable, KeychainStatus::notAvailable},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto backend = std::make_shared<MemoryKeychainBackend>();
        KeychainStore store(backend, true);
        if (row.inPlacement)
            backend->put(placed(kTokens), kTokens, kAccount, kSecret);
        if (row.inLegacy)
            backend->put(kLegacy, kTokens, kAccount, kSecret);
        if (row.placementFailure) {
            backend->beforeCall = [&row](const MemoryKeychainBackend::Call &call) -> std::optional<int> {
                if (call.placement && call.operation == Op::remove)
                    return row.placementFailure;
                return std::nullopt;
            };
        }
        EXPECT_EQ(store.removeEverywhere(kTokens, kAccount), row.expected);
    }
}

TEST_F(KeychainStoreTest, AnUnverifiedPlacementWriteFallsBackToLegacyItems)
{
    // The keyring keeps something other than what was written.
    backend->afterCall = [this](const MemoryKeychainBackend::Call &call) {
        if (call.operation == Op::write && call.placement)
            backend->put(call.placement, call.service, call.account, QByteArrayLiteral("garbled"));
    };
    const QVariantMap label{{QStringLiteral("label"), QStringLiteral("Token")}};

    EXPECT_EQ(store.write(kSecret, kTokens, kAccount, label), 0);

    EXPECT_EQ(placedBytes(), std::nullopt);
    EXPECT_EQ(legacyBytes(), kSecret);
    EXPECT_EQ(backend->item(kLegacy, kTokens, kAccount)->attributes, label);
}

TEST_F(KeychainStoreTest, AWriteThatFellBackNeverLeavesAnOlderPlacementCopyToWinReads)
{
    struct Row
    {
        const char *name;
        bool staleRemovable;
        int expected;
    };
    const std::vector<Row> rows{
        {"the older copy is removed", true, 0},
        {"the older copy cannot be removed", false, KeychainStatus::interactionNotAllowed},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto backend = std::make_shared<MemoryKeychainBackend>();
        KeychainStore store(backend, true);
        backend->put(placed(kVault), kVault, kAccount, QByteArrayLiteral("old key"));
        backend->beforeCall = [&row](const MemoryKeychainBackend::Call &call) -> std::optional<int> {
            if (call.placement && call.operation == Op::write)
                return KeychainStatus::notAvailable;
            if (call.placement && call.operation == Op::remove && !row.staleRemovable)
                return KeychainStatus::interactionNotAllowed;
            return std::nullopt;
        };

        const int status = store.write(QByteArrayLiteral("new key"), kVault, kAccount);

        EXPECT_EQ(status, row.expected);
        // Whatever the answer, it matches what a read now returns.
        EXPECT_EQ(store.read(kVault, kAccount),
                  status == 0 ? QByteArrayLiteral("new key") : QByteArrayLiteral("old key"));
    }
}

TEST_F(KeychainStoreTest, APlacementCopyThatVanishesDuringAMoveIsRestoredToLegacyItems)
{
    backend->put(kLegacy, kTokens, kAccount, kSecret);
    backend->afterCall = [this](const MemoryKeychainBackend::Call &call) {
        if (call.operation == Op::remove && !call.placement)
            backend->erase(placed(kTokens), kTokens, kAccount);
    };

    EXPECT_EQ(store.read(kTokens, kAccount), kSecret);

    EXPECT_EQ(legacyBytes(), kSecret);
}

TEST_F(KeychainStoreTest, AMoveThatCannotDeleteTheLegacyCopyKeepsBoth)
{
    backend->put(kLegacy, kTokens, kAccount, kSecret);
    fail(Op::remove, false, KeychainStatus::interactionNotAllowed);

    EXPECT_EQ(store.read(kTokens, kAccount), kSecret);

    EXPECT_EQ(legacyBytes(), kSecret);
    EXPECT_EQ(placedBytes(), kSecret);
}

TEST_F(KeychainStoreTest, ALegacyItemIsNotMovedOverAPlacementThatCouldNotBeRead)
{
    backend->put(placed(kTokens), kTokens, kAccount, QByteArrayLiteral("newer"));
    backend->put(kLegacy, kTokens, kAccount, QByteArrayLiteral("older"));
    fail(Op::read, true, KeychainStatus::interactionNotAllowed);

    EXPECT_EQ(store.read(kTokens, kAccount), QByteArrayLiteral("older"));

    backend->beforeCall = nullptr;
    EXPECT_EQ(placedBytes(), QByteArrayLiteral("newer"));
    EXPECT_EQ(legacyBytes(), QByteArrayLiteral("older"));
}

TEST_F(KeychainStoreTest, ALookupNeverCallsAnUnansweringKeyringAbsent)
{
    struct Row
    {
        const char *name;
        bool stored;
        std::optional<int> failure; // for every read
        int expected;
    };
    const std::vector<Row> rows{
        {"stored", true, std::nullopt, 0},
        {"absent", false, std::nullopt, KeychainStatus::itemNotFound},
        {"locked", true, KeychainStatus::interactionNotAllowed, KeychainStatus::interactionNotAllowed},
        {"locked and empty", false, KeychainStatus::interactionNotAllowed, KeychainStatus::interactionNotAllowed},
        {"no keyring", true, KeychainStatus::notAvailable, KeychainStatus::notAvailable},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto backend = std::make_shared<MemoryKeychainBackend>();
        KeychainStore store(backend, true);
        if (row.stored)
            backend->put(placed(kVault), kVault, kAccount, kSecret);
        if (row.failure) {
            backend->beforeCall = [&row](const MemoryKeychainBackend::Call &call) -> std::optional<int> {
                if (call.operation == Op::read || call.operation == Op::list)
                    return row.failure;
                return std::nullopt;
            };
        }
        const auto lookup = store.lookup(kVault, kAccount);
        EXPECT_EQ(lookup.status, row.expected);
        EXPECT_EQ(lookup.bytes, row.expected == 0 ? kSecret : QByteArray());
        EXPECT_EQ(store.read(kVault, kAccount).has_value(), row.expected == 0);
    }
}

TEST_F(KeychainStoreTest, ASweepThatFoundTheKeyringAwayRunsAgainWhenItReturns)
{
    backend->put(kLegacy, kTokens, kAccount, kSecret);
    fail(Op::list, false, KeychainStatus::notAvailable);
    store.accounts(kTokens);
    EXPECT_EQ(legacyBytes(), kSecret);

    backend->beforeCall = nullptr;
    EXPECT_EQ(store.accounts(kTokens), QStringList{kAccount});
    EXPECT_EQ(legacyBytes(), std::nullopt);
    EXPECT_EQ(placedBytes(), kSecret);
}

TEST_F(KeychainStoreTest, AccountsJoinBothSidesSortedWithoutDuplicates)
{
    backend->put(placed(kTokens), kTokens, QStringLiteral("b"), kSecret);
    backend->put(placed(kTokens), kTokens, QStringLiteral("a"), kSecret);
    backend->put(kLegacy, kTokens, QStringLiteral("a"), QByteArrayLiteral("different"));
    backend->put(kLegacy, kTokens, QStringLiteral("c"), kSecret);
    backend->put(placed(kVault), kVault, QStringLiteral("elsewhere"), kSecret);

    EXPECT_EQ(store.accounts(kTokens), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(KeychainStoreTest, ContainsLooksInThePlacementThenLegacyItemsWithoutMoving)
{
    backend->put(kLegacy, kTokens, kAccount, kSecret);
    EXPECT_TRUE(store.contains(kTokens, kAccount));
    EXPECT_FALSE(store.contains(kTokens, QStringLiteral("nobody")));
    EXPECT_EQ(legacyBytes(), kSecret);
    EXPECT_EQ(placedBytes(), std::nullopt);
}

TEST_F(KeychainStoreTest, MovesAndVerificationsNeverAskTheUser)
{
    backend->put(kLegacy, kTokens, kAccount, kSecret);
    store.read(kTokens, kAccount);
    store.write(QByteArrayLiteral("v2"), kTokens, kAccount);

    // Only the ordinary read may ask; the sweep, the move and the write's
    // read-back and deletion never do.
    int asking = 0;
    for (const auto &call : backend->calls()) {
        if ((call.operation == Op::read || call.operation == Op::remove) && !call.failWithoutInterface)
            ++asking;
    }
    EXPECT_EQ(asking, 1);
}

} // namespace
} // namespace vuvodozu
