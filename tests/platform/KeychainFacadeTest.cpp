#include "platform/Keychain.h"

#include "accounts/KeychainStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vuvodozu {
namespace {

// The test program does not run as the program itself, so the facade keeps
// items in its table in memory. Each test uses services of its own.
class KeychainFacadeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(useRealKeychain()); }
};

TEST_F(KeychainFacadeTest, ItemsRoundTripThroughTheMemoryTable)
{
    const QString service = QStringLiteral("test.facade.roundtrip");
    const QString account = QStringLiteral("a");

    EXPECT_EQ(keychainWrite(QByteArrayLiteral("one"), service, account, {{QStringLiteral("label"), QStringLiteral("L")}}),
              0);
    EXPECT_EQ(keychainRead(service, account), QByteArrayLiteral("one"));
    EXPECT_TRUE(keychainContains(service, account));
    EXPECT_EQ(keychainWrite(QByteArrayLiteral("two"), service, account), 0);
    EXPECT_EQ(keychainLookup(service, account).bytes, QByteArrayLiteral("two"));

    keychainDelete(service, account);
    EXPECT_EQ(keychainRead(service, account), std::nullopt);
    EXPECT_FALSE(keychainContains(service, account));
}

TEST_F(KeychainFacadeTest, EmptyDataIsAnItemNotAnAbsence)
{
    const QString service = QStringLiteral("test.facade.empty");
    ASSERT_EQ(keychainWrite(QByteArray(), service, QStringLiteral("a")), 0);
    EXPECT_EQ(keychainRead(service, QStringLiteral("a")), QByteArray());
    EXPECT_TRUE(keychainLookup(service, QStringLiteral("a")).found());
}

TEST_F(KeychainFacadeTest, LookupAndRemovalTellPresentFromAbsent)
{
    struct Row
    {
        const char *name;
        bool stored;
        int lookupStatus;
        int removeStatus;
    };
    const std::vector<Row> rows{
        {"stored", true, KeychainStatus::success, KeychainStatus::success},
        {"absent", false, KeychainStatus::itemNotFound, KeychainStatus::itemNotFound},
    };
    const QString service = QStringLiteral("test.facade.lookup");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stored) {
            ASSERT_EQ(keychainWrite(QByteArrayLiteral("x"), service, QStringLiteral("a")), 0);
        }
        EXPECT_EQ(keychainLookup(service, QStringLiteral("a")).status, row.lookupStatus);
        EXPECT_EQ(keychainRemove(service, QStringLiteral("a")), row.removeStatus);
    }
}

TEST_F(KeychainFacadeTest, AccountsListOnlyTheServicesOwnSortedWithoutTheServicePrefix)
{
    const QString service = QStringLiteral("test.facade.list");
    for (const auto *account : {"b", "a/scoped", "c", "a"})
        ASSERT_EQ(keychainWrite(QByteArrayLiteral("x"), service, QString::fromLatin1(account)), 0);
    // A service whose name begins with the other's must not leak into it.
    ASSERT_EQ(keychainWrite(QByteArrayLiteral("x"), service + QStringLiteral("2"), QStringLiteral("z")), 0);
    ASSERT_EQ(keychainWrite(QByteArrayLiteral("x"), QStringLiteral("test.facade"), QStringLiteral("list")), 0);

    EXPECT_EQ(keychainAccounts(service), (QStringList{QStringLiteral("a"), QStringLiteral("a/scoped"),
                                                      QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(keychainAccounts(QStringLiteral("test.facade.none")), QStringList());
}

} // namespace
} // namespace vuvodozu
