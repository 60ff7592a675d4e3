#include "accounts/DataVault.h"
#include "accounts/VaultRewrite.h"
#include "platform/Keychain.h"
#include "platform/SecretServiceBackend.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// The password tests/tools/with-keyring.sh unlocks the private keyring with.
const QByteArray kKeyringPassword = QByteArrayLiteral("vuvodozu-test");

// The vault's keyring calls, straight to the Secret Service.
VaultKeychain secretService(const std::shared_ptr<SecretServiceBackend> &backend)
{
    return {
        [backend](const QString &service, const QString &account) {
            const KeychainItemRead read = backend->readItem(std::nullopt, service, account, true);
            return KeychainLookup{read.status, read.bytes.value_or(QByteArray())};
        },
        [backend](const QByteArray &bytes, const QString &service, const QString &account) {
            return backend->writeItem(std::nullopt, bytes, service, account, {});
        },
        [backend](const QString &service, const QString &account) {
            (void)backend->deleteItem(std::nullopt, service, account, true);
        },
    };
}

TEST(DataVaultKeyring, aLockedKeyringLocksTheFolderUntilItIsUnlockedAgain)
{
    if (qEnvironmentVariableIsEmpty("VUVODOZU_KEYRING_READY"))
        GTEST_SKIP() << "run through tests/tools/with-keyring.sh";
    SecretServiceBackend::Options options;
    options.timeout = std::chrono::seconds(3);
    const auto backend = std::make_shared<SecretServiceBackend>(false, options);

    QTemporaryDir dir;
    const QString state = dir.filePath(u"state.json"_s);
    {
        QFile out(state);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{\"data\": {}}");
    }
    QByteArray key(32, '\x2a');
    ASSERT_EQ(VaultRewrite(std::make_shared<VaultKeys>(secretService(backend)))
                  .enable(dir.path(), key, QUuid::createUuid(), test::utc(2026, 1, 1), false, false),
              QStringList());
    QFile sealedFile(state);
    ASSERT_TRUE(sealedFile.open(QIODevice::ReadOnly));
    const QByteArray sealed = sealedFile.readAll();
    ASSERT_TRUE(DataVault::isSealed(sealed));

    ASSERT_EQ(backend->lockCollection(), KeychainStatus::success);
    // A new run: nothing cached.
    const DataVault vault(std::make_shared<VaultKeys>(secretService(backend)));
    EXPECT_EQ(vault.status(dir.path()), DataVault::Status::locked);
    EXPECT_EQ(vault.open(sealed), std::unexpected(DataVaultProblem::locked));
    EXPECT_EQ(vault.seal("{\"plain\": true}", state), std::unexpected(DataVaultProblem::locked));

    ASSERT_EQ(backend->unlockCollectionWithPassword(kKeyringPassword), KeychainStatus::success);
    EXPECT_EQ(vault.status(dir.path()), DataVault::Status::on);
    EXPECT_EQ(vault.open(sealed), QByteArray("{\"data\": {}}"));
}

} // namespace
} // namespace vuvodozu
