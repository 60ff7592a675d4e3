#include "platform/SecretServiceBackend.h"

#include "accounts/KeychainStore.h"
#include "platform/Keychain.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>

namespace vuvodozu {
namespace {

// These tests run on a private session bus with a keyring daemon of their
// own, unlocked with this password (tests/tools/with-keyring.sh).
const QByteArray kKeyringPassword = QByteArrayLiteral("vuvodozu-test");
const QString kAccount = QStringLiteral("main");
const std::optional<KeychainPlacement> kLegacy;

// The process that owns the Secret Service name on the session bus.
qint64 keyringProcess()
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                 QStringLiteral("org.freedesktop.secrets")});
    if (!gdbus.waitForFinished() || gdbus.exitCode() != 0)
        return 0;
    const auto match = QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(QString::fromUtf8(gdbus.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

std::optional<KeychainPlacement> placement(const QString &service)
{
    return KeychainPlacement::forService(service);
}

class SecretServiceBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("VUVODOZU_KEYRING_READY"))
            GTEST_SKIP() << "run through tests/tools/with-keyring.sh";
        // Each test has services of its own, so tests sharing one daemon
        // do not see each other's items.
        service = QStringLiteral("test.keyring.")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    SecretServiceBackend backend;
    QString service;
};

TEST_F(SecretServiceBackendTest, ItemsRoundTripOnBothSidesWithoutSeeingEachOther)
{
    struct Row
    {
        const char *name;
        std::optional<KeychainPlacement> side;
        std::optional<KeychainPlacement> otherSide;
    };
    const std::vector<Row> rows{
        {"placement", placement(service), kLegacy},
        {"legacy", kLegacy, placement(service)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(backend.writeItem(row.side, QByteArrayLiteral("s3cret"), service, kAccount, {}), 0);

        const auto read = backend.readItem(row.side, service, kAccount, true);
        EXPECT_EQ(read.status, 0);
        EXPECT_EQ(read.bytes, QByteArrayLiteral("s3cret"));
        EXPECT_EQ(backend.itemExists(row.side, service, kAccount), 0);
        EXPECT_EQ(backend.listAccounts(row.side, service).accounts, QStringList{kAccount});

        EXPECT_EQ(backend.readItem(row.otherSide, service, kAccount, true).status, KeychainStatus::itemNotFound);
        EXPECT_EQ(backend.itemExists(row.otherSide, service, kAccount), KeychainStatus::itemNotFound);
        EXPECT_EQ(backend.listAccounts(row.otherSide, service).accounts, QStringList());
        EXPECT_EQ(backend.deleteItem(row.otherSide, service, kAccount, true), KeychainStatus::itemNotFound);

        EXPECT_EQ(backend.deleteItem(row.side, service, kAccount, true), 0);
        EXPECT_EQ(backend.readItem(row.side, service, kAccount, true).status, KeychainStatus::itemNotFound);
        EXPECT_EQ(backend.deleteItem(row.side, service, kAccount, true), KeychainStatus::itemNotFound);
    }
}

TEST_F(SecretServiceBackendTest, WritingAgainUpdatesTheOneItemInPlace)
{
    ASSERT_EQ(backend.writeItem(placement(service), QByteArrayLiteral("one"), service, kAccount, {}), 0);
    ASSERT_EQ(backend.writeItem(placement(service), QByteArrayLiteral("two"), service, kAccount, {}), 0);
    ASSERT_EQ(backend.writeItem(placement(service), QByteArrayLiteral("x"), service, QStringLiteral("other"), {}), 0);

    EXPECT_EQ(backend.readItem(placement(service), service, kAccount, true).bytes, QByteArrayLiteral("two"));
    auto accounts = backend.listAccounts(placement(service), service).accounts;
    std::sort(accounts.begin(), accounts.end());
    EXPECT_EQ(accounts, (QStringList{kAccount, QStringLiteral("other")}));
}

TEST_F(SecretServiceBackendTest, DataOfAnyBytesAndNoBytesRoundTrips)
{
    for (const auto &bytes : {QByteArray(), QByteArray("\x00\xff\x01 bin\n", 8), QByteArray(4096, 'k')}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_EQ(backend.writeItem(kLegacy, bytes, service, kAccount, {}), 0);
        const auto read = backend.readItem(kLegacy, service, kAccount, true);
        EXPECT_EQ(read.status, 0);
        EXPECT_EQ(read.bytes.value_or(QByteArray("absent")), bytes);
    }
}

TEST_F(SecretServiceBackendTest, LegacyItemsKeepTheCallersLabelAndAreReplacedWhole)
{
    ASSERT_EQ(backend.writeItem(kLegacy, QByteArrayLiteral("1"), service, kAccount,
                                {{QStringLiteral("label"), QStringLiteral("Old token")},
                                 {QStringLiteral("comment"), QStringLiteral("first")}}),
              0);
    ASSERT_EQ(backend.writeItem(kLegacy, QByteArrayLiteral("2"), service, kAccount,
                                {{QStringLiteral("label"), QStringLiteral("New token")},
                                 {QStringLiteral("service"), QStringLiteral("must not win")}}),
              0);

    const auto details = backend.details(kLegacy, service, kAccount);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->label, QStringLiteral("New token"));
    EXPECT_EQ(details->attributes.value(QStringLiteral("service")), service);
    EXPECT_EQ(details->attributes.value(QStringLiteral("legacy")), QStringLiteral("1"));
    EXPECT_FALSE(details->attributes.contains(QStringLiteral("comment")));
    EXPECT_EQ(backend.listAccounts(kLegacy, service).accounts, QStringList{kAccount});
}

TEST_F(SecretServiceBackendTest, PlacedItemsCarryTheirPlacementAndNoCallerAttributes)
{
    const QString vault = service + QStringLiteral(".vault");
    const KeychainPlacement portable{QStringLiteral("R7T2W9M4QZ.cz.ozrinvosgrave.vuvodozu"), false, true};
    ASSERT_EQ(backend.writeItem(portable, QByteArrayLiteral("k"), vault, kAccount,
                                {{QStringLiteral("label"), QStringLiteral("ignored")}}),
              0);

    const auto details = backend.details(portable, vault, kAccount);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->attributes.value(QStringLiteral("group")), portable.group);
    EXPECT_EQ(details->attributes.value(QStringLiteral("portable")), QStringLiteral("1"));
    EXPECT_EQ(details->attributes.value(QStringLiteral("synced")), QStringLiteral("0"));
    EXPECT_FALSE(details->attributes.contains(QStringLiteral("legacy")));
    EXPECT_NE(details->label, QStringLiteral("ignored"));
    // Another group of the same service is another place.
    const KeychainPlacement relay{QStringLiteral("R7T2W9M4QZ.vuvodozu"), false, false};
    EXPECT_EQ(backend.readItem(relay, vault, kAccount, true).status, KeychainStatus::itemNotFound);
}

TEST_F(SecretServiceBackendTest, ALockedCollectionAnswersWithoutPromptingAndStaysLocked)
{
    ASSERT_EQ(backend.writeItem(placement(service), QByteArrayLiteral("kept"), service, kAccount, {}), 0);
    ASSERT_EQ(backend.lockCollection(), 0);
    const auto unlock = qScopeGuard([this] { EXPECT_EQ(backend.unlockCollectionWithPassword(kKeyringPassword), 0); });

    const int locked = KeychainStatus::interactionNotAllowed;
    EXPECT_EQ(backend.readItem(placement(service), service, kAccount, false).status, locked);
    EXPECT_EQ(backend.readItem(placement(service), service, QStringLiteral("never-written"), false).status, locked);
    EXPECT_EQ(backend.writeItem(placement(service), QByteArrayLiteral("new"), service, kAccount, {}), locked);
    EXPECT_EQ(backend.writeItem(kLegacy, QByteArrayLiteral("new"), service, QStringLiteral("fresh"), {}), locked);
    EXPECT_EQ(backend.deleteItem(placement(service), service, kAccount, false), locked);
    EXPECT_EQ(backend.listAccounts(placement(service), service).status, locked);

    // A store over the locked keyring never calls the key absent.
    KeychainStore store(std::make_shared<SecretServiceBackend>(true), true);
    EXPECT_EQ(store.lookup(service, kAccount).status, locked);
    EXPECT_EQ(store.lookup(service, QStringLiteral("never-written")).status, locked);
}

TEST_F(SecretServiceBackendTest, AnUnlockedCollectionServesAgain)
{
    ASSERT_EQ(backend.writeItem(kLegacy, QByteArrayLiteral("kept"), service, kAccount, {}), 0);
    ASSERT_EQ(backend.lockCollection(), 0);
    ASSERT_EQ(backend.readItem(kLegacy, service, kAccount, true).status, KeychainStatus::interactionNotAllowed);
    ASSERT_EQ(backend.unlockCollectionWithPassword(kKeyringPassword), 0);

    EXPECT_EQ(backend.readItem(kLegacy, service, kAccount, true).bytes, QByteArrayLiteral("kept"));
}

TEST_F(SecretServiceBackendTest, AKeyringThatDoesNotAnswerInTimeIsUnavailableUntilItAnswersAgain)
{
    ASSERT_EQ(backend.itemExists(kLegacy, service, kAccount), KeychainStatus::itemNotFound); // daemon is up
    const pid_t pid = pid_t(keyringProcess());
    if (pid <= 0)
        GTEST_SKIP() << "the keyring daemon's process is not known";
    ASSERT_EQ(backend.writeItem(kLegacy, QByteArrayLiteral("kept"), service, kAccount, {}), 0);

    SecretServiceBackend impatient(false, {std::chrono::milliseconds(300), std::chrono::milliseconds(0),
                                           QStringLiteral("default")});
    // Waits out no second timeout once one call has run out of time.
    SecretServiceBackend wary(false, {std::chrono::milliseconds(300), std::chrono::hours(1), QStringLiteral("default")});
    ASSERT_EQ(wary.itemExists(kLegacy, service, kAccount), 0);
    ASSERT_EQ(impatient.itemExists(kLegacy, service, kAccount), 0); // connected before the stall
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
    const auto stalled = impatient.readItem(kLegacy, service, kAccount, true);
    const int stalledWrite = impatient.writeItem(kLegacy, QByteArrayLiteral("lost"), service, kAccount, {});
    const int waryStalled = wary.itemExists(kLegacy, service, kAccount);
    resume.dismiss();
    ::kill(pid, SIGCONT);

    EXPECT_EQ(stalled.status, KeychainStatus::notAvailable);
    EXPECT_EQ(stalled.bytes, std::nullopt);
    EXPECT_EQ(stalledWrite, KeychainStatus::notAvailable);
    EXPECT_EQ(impatient.readItem(kLegacy, service, kAccount, true).bytes, QByteArrayLiteral("kept"));
    EXPECT_EQ(waryStalled, KeychainStatus::notAvailable);
    EXPECT_EQ(wary.readItem(kLegacy, service, kAccount, true).status, KeychainStatus::notAvailable);
}

TEST_F(SecretServiceBackendTest, TheStoreMovesALegacyItemIntoItsPlacement)
{
    ASSERT_EQ(backend.writeItem(kLegacy, QByteArrayLiteral("old"), service, kAccount, {}), 0);
    KeychainStore store(std::make_shared<SecretServiceBackend>(true), true);

    EXPECT_EQ(store.read(service, kAccount), QByteArrayLiteral("old"));

    EXPECT_EQ(backend.readItem(placement(service), service, kAccount, true).bytes, QByteArrayLiteral("old"));
    EXPECT_EQ(backend.itemExists(kLegacy, service, kAccount), KeychainStatus::itemNotFound);
    EXPECT_EQ(store.accounts(service), QStringList{kAccount});
    EXPECT_EQ(store.removeEverywhere(service, kAccount), 0);
    EXPECT_FALSE(store.contains(service, kAccount));
}

} // namespace
} // namespace vuvodozu
