#include "accounts/DataVault.h"
#include "accounts/VaultConfig.h"
#include "accounts/VaultTestKeyring.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kKeyID = u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s;

void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

VaultConfig sampleConfig()
{
    VaultConfig config;
    config.keyID = kKeyID;
    config.createdAt = test::utc(2026, 3, 1, 9, 30);
    config.check = QByteArray("sealed check value");
    return config;
}

TEST(VaultConfig, writesTheCompactFormAndReadsItBack)
{
    VaultConfig config = sampleConfig();
    config.createdAt = test::utc(2001, 1, 2);
    const QByteArray bytes = config.encode();
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject json = test::parseObject(bytes);
    EXPECT_EQ(json, test::parseObject(R"({"version": 1, "keyID": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
        "createdAt": 86400, "check": "c2VhbGVkIGNoZWNrIHZhbHVl"})"));
    EXPECT_EQ(VaultConfig::decode(bytes), config);

    config.automatic = true;
    config.createdAt = test::utc(2026, 3, 1, 9, 30, 15, 250);
    EXPECT_EQ(test::parseObject(config.encode()).value(u"automatic"_s), QJsonValue(true));
    EXPECT_EQ(VaultConfig::decode(config.encode()), config);
}

TEST(VaultConfig, decodesOnlyWhatIsWellFormed)
{
    struct Row
    {
        const char *name;
        QByteArray json;
        bool decodes;
    };
    const QByteArray base = R"("version": 1, "keyID": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "createdAt": 1.5)";
    const std::vector<Row> rows = {
        {"complete", "{" + base + R"(, "check": "AAEC"})", true},
        {"withWrapped", "{" + base + R"(, "check": "AAEC", "wrapped": "AAEC"})", true},
        {"automaticNull", "{" + base + R"(, "check": "AAEC", "automatic": null})", true},
        {"extraKeys", "{" + base + R"(, "check": "AAEC", "later": [1]})", true},
        {"noCheck", "{" + base + "}", false},
        {"checkNotBase64", "{" + base + R"(, "check": "!!"})", false},
        {"automaticAsText", "{" + base + R"(, "check": "AAEC", "automatic": "yes"})", false},
        {"versionFraction", R"({"version": 1.5, "keyID": "A", "createdAt": 0, "check": ""})", false},
        {"keyIDNumber", R"({"version": 1, "keyID": 7, "createdAt": 0, "check": ""})", false},
        {"dateAsText", R"({"version": 1, "keyID": "A", "createdAt": "2026-01-01", "check": ""})", false},
        {"array", "[]", false},
        {"truncated", "{" + base, false},
        {"empty", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VaultConfig::decode(row.json).has_value(), row.decodes);
    }
}

// ---- Folders with and without encryption -------------------------------------

class VaultFolder : public ::testing::Test
{
protected:
    VaultFolder() { keyring.put(kKeyID, key); }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    void configure(const QString &folder, const QString &keyID = kKeyID)
    {
        VaultConfig config = sampleConfig();
        config.keyID = keyID;
        writeBytes(QDir(folder).filePath(u"vault.json"_s), config.encode());
    }

    QTemporaryDir dir;
    test::TestKeyring keyring;
    DataVault vault{keyring.keys()};
    const QByteArray key = test::testKey(1);
};

TEST_F(VaultFolder, findsTheGoverningFolderAtMostThreeFoldersUp)
{
    configure(path(u"data"_s));
    configure(path(u"Accounts"_s));
    struct Row
    {
        const char *name;
        QString file;
        std::optional<QString> root;
    };
    const std::vector<Row> rows = {
        {"inTheFolder", path(u"data/state.json"_s), path(u"data"_s)},
        {"threeBelow", path(u"data/a/b/c/file.json"_s), path(u"data"_s)},
        {"fourBelow", path(u"data/a/b/c/d/file.json"_s), std::nullopt},
        {"noConfiguration", path(u"other/state.json"_s), std::nullopt},
        {"neverIntoAccounts", path(u"Accounts/local/state.json"_s), std::nullopt},
        {"notTheAccountsFolderItself", path(u"Accounts/state.json"_s), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DataVault::vaultRoot(row.file), row.root);
    }
}

TEST_F(VaultFolder, sealsOnlyWhereEncryptionIsOnAndNeverWritesPlainThere)
{
    const QByteArray plain("{\"data\": {}}");
    struct Row
    {
        const char *name;
        std::function<void(const QString &folder)> arrange;
        test::TestKeyring::Mode keyring;
        // none: plain bytes back; a problem: refused; otherwise sealed.
        std::optional<DataVaultProblem> refused;
        bool sealed;
    };
    const std::vector<Row> rows = {
        {"noConfiguration", [](const QString &) {}, test::TestKeyring::Mode::working, std::nullopt, false},
        {"on", [&](const QString &f) { configure(f); }, test::TestKeyring::Mode::working, std::nullopt, true},
        {"keyMissing", [&](const QString &f) { configure(f, u"11111111-2222-3333-4444-555555555555"_s); },
         test::TestKeyring::Mode::working, DataVaultProblem::locked, false},
        {"keyringLocked", [&](const QString &f) { configure(f); }, test::TestKeyring::Mode::locked,
         DataVaultProblem::locked, false},
        {"keyringUnavailable", [&](const QString &f) { configure(f); }, test::TestKeyring::Mode::unavailable,
         DataVaultProblem::locked, false},
        {"keyIDNotAUuid",
         [&](const QString &f) {
             keyring.put(u"not-a-uuid"_s, key);
             configure(f, u"not-a-uuid"_s);
         },
         test::TestKeyring::Mode::working, DataVaultProblem::locked, false},
        {"configurationGarbled", [](const QString &f) { writeBytes(f + u"/vault.json"_s, "{\"version\": 1, "); },
         test::TestKeyring::Mode::working, DataVaultProblem::locked, false},
        {"configurationEmpty", [](const QString &f) { writeBytes(f + u"/vault.json"_s, ""); },
         test::TestKeyring::Mode::working, DataVaultProblem::locked, false},
        {"configurationIsAFolder", [](const QString &f) { QDir().mkpath(f + u"/vault.json"_s); },
         test::TestKeyring::Mode::working, DataVaultProblem::locked, false},
        {"configurationDanglingLink",
         [](const QString &f) {
             QDir().mkpath(f);
             QFile::link(f + u"/gone.json"_s, f + u"/vault.json"_s);
         },
         test::TestKeyring::Mode::working, DataVaultProblem::locked, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = path(QString::fromLatin1(row.name));
        QDir().mkpath(folder);
        row.arrange(folder);
        keyring.setMode(row.keyring);
        DataVault fresh(keyring.keys()); // nothing cached from earlier rows
        const auto sealed = fresh.seal(plain, folder + u"/state.json"_s);
        keyring.setMode(test::TestKeyring::Mode::working);
        if (row.refused) {
            EXPECT_EQ(sealed, std::unexpected(*row.refused));
            continue;
        }
        ASSERT_TRUE(sealed.has_value());
        EXPECT_EQ(DataVault::isSealed(*sealed), row.sealed);
        EXPECT_EQ(fresh.open(*sealed), plain);
    }
}

TEST_F(VaultFolder, emptyDataStaysEmptyWhereTheKeyIsAtHandAndIsRefusedWhereItIsNot)
{
    configure(path(u"on"_s));
    configure(path(u"locked"_s), u"11111111-2222-3333-4444-555555555555"_s);
    const auto sealed = vault.seal(QByteArray(), path(u"on/inbox.json"_s));
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(vault.open(*sealed), QByteArray());
    EXPECT_EQ(vault.seal(QByteArray(), path(u"locked/inbox.json"_s)), std::unexpected(DataVaultProblem::locked));
}

TEST_F(VaultFolder, reportsItsStatusFromItsOwnConfiguration)
{
    configure(path(u"on"_s));
    configure(path(u"missing"_s), u"11111111-2222-3333-4444-555555555555"_s);
    writeBytes(path(u"garbled/vault.json"_s), "not json");
    QDir().mkpath(path(u"off"_s));
    QDir().mkpath(path(u"on/sub"_s));
    struct Row
    {
        const char *name;
        QString folder;
        DataVault::Status status;
    };
    const std::vector<Row> rows = {
        {"on", path(u"on"_s), DataVault::Status::on},
        {"keyMissing", path(u"missing"_s), DataVault::Status::locked},
        {"unreadable", path(u"garbled"_s), DataVault::Status::locked},
        {"noConfiguration", path(u"off"_s), DataVault::Status::off},
        {"noSearchUpward", path(u"on/sub"_s), DataVault::Status::off},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vault.status(row.folder), row.status);
    }
    keyring.setMode(test::TestKeyring::Mode::locked);
    EXPECT_EQ(DataVault(keyring.keys()).status(path(u"on"_s)), DataVault::Status::locked);
}

TEST_F(VaultFolder, storingAKeyUnlocksTheFolder)
{
    const QString other = u"11111111-2222-3333-4444-555555555555"_s;
    configure(path(u"d"_s), other);
    EXPECT_EQ(vault.status(path(u"d"_s)), DataVault::Status::locked);
    ASSERT_TRUE(vault.storeKey(test::testKey(50), other).has_value());
    EXPECT_EQ(vault.status(path(u"d"_s)), DataVault::Status::on);
    EXPECT_EQ(keyring.item(other), test::testKey(50));
}

TEST_F(VaultFolder, storingAKeyIsVerifiedByReadingItBack)
{
    struct Row
    {
        const char *name;
        test::TestKeyring::Mode mode;
        DataVaultProblem problem;
    };
    const std::vector<Row> rows = {
        {"locked", test::TestKeyring::Mode::locked, DataVaultProblem::keychain(-25308)},
        {"unavailable", test::TestKeyring::Mode::unavailable, DataVaultProblem::keychain(-25291)},
        {"writeVanishes", test::TestKeyring::Mode::writesVanish, DataVaultProblem::keychain(0)},
        {"readBackFails", test::TestKeyring::Mode::readsFail, DataVaultProblem::keychain(0)},
    };
    const QString id = u"11111111-2222-3333-4444-555555555555"_s;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        DataVault fresh(keyring.keys());
        keyring.setMode(row.mode);
        EXPECT_EQ(fresh.storeKey(test::testKey(60), id), std::unexpected(row.problem));
        // Nothing unverified was cached.
        EXPECT_EQ(fresh.key(id), std::nullopt);
        keyring.setMode(test::TestKeyring::Mode::working);
    }
}

TEST_F(VaultFolder, forgettingAKeyRemovesItFromKeyringAndCache)
{
    ASSERT_EQ(vault.key(kKeyID), key);
    vault.forgetKey(kKeyID);
    EXPECT_EQ(keyring.item(kKeyID), std::nullopt);
    EXPECT_EQ(vault.key(kKeyID), std::nullopt);
}

TEST_F(VaultFolder, sealedNamesAreStableKeyedAndRevealNothing)
{
    const QString name = u"logo-example.com.png"_s;
    const QString sealed = DataVault::sealedNameWith(name, key);
    EXPECT_THAT(sealed.toStdString(), ::testing::MatchesRegex("[0-9a-f]{32}\\.mfv"));
    EXPECT_EQ(DataVault::sealedNameWith(name, key), sealed);
    EXPECT_NE(DataVault::sealedNameWith(name, test::testKey(2)), sealed);
    EXPECT_NE(DataVault::sealedNameWith(u"logo-example.org.png"_s, key), sealed);

    configure(path(u"on"_s));
    configure(path(u"locked"_s), u"11111111-2222-3333-4444-555555555555"_s);
    EXPECT_EQ(vault.diskName(path(u"on"_s), name), sealed);
    EXPECT_EQ(vault.sealedName(name, path(u"on/loga/x"_s)), sealed);
    EXPECT_EQ(vault.diskName(path(u"locked"_s), name), std::nullopt);
    EXPECT_EQ(vault.diskName(path(u"plain"_s), name), std::nullopt);
}

TEST_F(VaultFolder, tellsSealedFilesByTheirFirstBytes)
{
    const QUuid id = QUuid::fromString(kKeyID);
    writeBytes(path(u"sealed.json"_s), DataVault::sealWith("{\"a\": 1}", key, id).value());
    writeBytes(path(u"plain.json"_s), QByteArray("MFVAULT1") + QByteArray(44, 'x'));
    EXPECT_TRUE(DataVault::isSealedFile(path(u"sealed.json"_s)));
    EXPECT_FALSE(DataVault::isSealedFile(path(u"plain.json"_s)));
    EXPECT_FALSE(DataVault::isSealedFile(path(u"missing.json"_s)));
}

} // namespace
} // namespace vuvodozu
