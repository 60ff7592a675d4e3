#include "accounts/AccountRegistry.h"

#include "platform/Keychain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vuvodozu {
namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

W6AcctRegistry::Entry ownedBy(const QString &appleUser)
{
    W6AcctRegistry::Entry entry;
    entry.appleUser = appleUser;
    return entry;
}

TEST(AccountFolderNameTest, MapsIdentifiersToFolderNames)
{
    struct Row
    {
        const char *name;
        QString identifier;
        QString folder;
    };
    const QString long200(200, u'a');
    const std::vector<Row> rows{
        {"plain", QStringLiteral("001234.abcdef.0987"), QStringLiteral("apple-001234.abcdef.0987")},
        {"cut to 120 characters", long200, QStringLiteral("apple-") + QString(120, u'a')},
        {"only dots", QStringLiteral("..."), QStringLiteral("apple-unknown")},
        {"empty", QString(), QStringLiteral("apple-unknown")},
        {"space becomes underscore", QStringLiteral("a b"), QStringLiteral("apple-a_b")},
        {"dots hyphens underscores stay", QStringLiteral("a.b-c_d"), QStringLiteral("apple-a.b-c_d")},
        {"leading dots dropped", QStringLiteral("..x.y"), QStringLiteral("apple-x.y")},
        {"accented letter", QStringLiteral("caf\u00e9"), QStringLiteral("apple-caf_")},
        {"slash cannot escape the folder", QStringLiteral("../../etc"), QStringLiteral("apple-_.._etc")},
        {"one underscore per character beyond 16 bits", QStringLiteral("a\U0001F600b"), QStringLiteral("apple-a_b")},
        {"the cut counts characters, not code units",
         QString(119, u'x') + QStringLiteral("\U0001F600") + QStringLiteral("tail"),
         QStringLiteral("apple-") + QString(119, u'x') + u'_'},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W6AcctRegistry::folderName(row.identifier), row.folder);
    }
}

TEST(AccountRegistryIdTest, NeverHandsAnotherUsersFolderToANewUser)
{
    // Both identifiers share their first 120 characters, so their plain
    // folder names are the same.
    const QString prefix(120, u'p');
    const QString first = prefix + QStringLiteral("-first");
    const QString second = prefix + QStringLiteral("-second");
    const QString shared = W6AcctRegistry::folderName(first);
    ASSERT_EQ(shared, W6AcctRegistry::folderName(second));

    W6AcctRegistry registry;
    EXPECT_EQ(registry.accountID(first), shared) << "a free folder name is used as it is";

    registry.accounts.insert(shared, ownedBy(first));
    EXPECT_EQ(registry.accountID(first), shared) << "the owner keeps its folder";
    const QString distinct = registry.accountID(second);
    EXPECT_NE(distinct, shared);
    EXPECT_TRUE(distinct.startsWith(shared + u'-'));
    EXPECT_EQ(registry.accountID(second), distinct) << "the same user always gets the same folder";

    // Even the distinct name taken by someone else gives a third one.
    registry.accounts.insert(distinct, ownedBy(QStringLiteral("someone else")));
    const QString third = registry.accountID(second);
    EXPECT_NE(third, shared);
    EXPECT_NE(third, distinct);

    // An entry written before owners were kept is taken by whoever opens it.
    W6AcctRegistry legacy;
    legacy.accounts.insert(shared, W6AcctRegistry::Entry{});
    EXPECT_EQ(legacy.accountID(second), shared);
}

class AccountRegistryFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString file() const { return W6AcctRegistry::filePath(root()); }
};

TEST_F(AccountRegistryFileTest, SavesSortedPrettyJsonWithReferenceDatesAndPrivateMode)
{
    W6AcctRegistry registry;
    registry.claim = QStringLiteral("apple-1");
    W6AcctRegistry::Entry entry;
    entry.iCloudUser = QStringLiteral("_abc");
    entry.created = test::utc(2001, 1, 1, 0, 1, 40);
    registry.accounts.insert(QStringLiteral("apple-1"), entry);
    ASSERT_EQ(registry.save(root()), std::nullopt);

    const QByteArray bytes = readFile(file());
    EXPECT_TRUE(bytes.contains('\n'));
    const QJsonObject object = test::parseObject(bytes);
    EXPECT_EQ(object, test::parseObject(R"({"accounts":{"apple-1":{"created":100,"iCloudUser":"_abc"}},
                                           "claim":"apple-1"})"));
    EXPECT_LT(bytes.indexOf("\"accounts\""), bytes.indexOf("\"claim\""));
    EXPECT_EQ(QFileInfo(file()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const auto back = W6AcctRegistry::read(root());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, registry);
}

TEST_F(AccountRegistryFileTest, TellsAMissingFileFromOneThatCannotBeUsed)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> contents; // none: no file
        bool readable;
    };
    const std::vector<Row> rows{
        {"missing", std::nullopt, true},
        {"no accounts key", QByteArray(R"({"claim":"local"})"), true},
        {"not JSON", QByteArray("{\"accounts\":"), false},
        {"not an object", QByteArray("[]"), false},
        {"claim of the wrong type", QByteArray(R"({"accounts":{},"claim":3})"), false},
        {"entry of the wrong type", QByteArray(R"({"accounts":{"local":[]}})"), false},
        {"date of the wrong type", QByteArray(R"({"accounts":{"local":{"created":"today"}}})"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(file());
        if (row.contents)
            writeFile(file(), *row.contents);
        const auto read = W6AcctRegistry::read(root());
        EXPECT_EQ(read.has_value(), row.readable);
        if (!read) {
            EXPECT_TRUE(read.error().contains(file()));
            EXPECT_EQ(W6AcctRegistry::load(root()), W6AcctRegistry());
        }
    }
}

TEST_F(AccountRegistryFileTest, AccountRootFollowsTheClaimUntilTheDataHasMoved)
{
    const QString claimer = QStringLiteral("apple-a");
    const QString other = QStringLiteral("apple-b");
    W6AcctRegistry registry;
    registry.claim = claimer;
    ASSERT_EQ(registry.save(root()), std::nullopt);
    writeFile(root() + QStringLiteral("/state.json"), "{}");

    const QString rootPath = QDir::cleanPath(root());
    EXPECT_EQ(W6AcctRegistry::accountRoot(claimer, root()), rootPath);
    EXPECT_EQ(W6AcctRegistry::accountRoot(other, root()), W6AcctRegistry::accountFolder(root(), other));

    writeFile(W6AcctRegistry::accountFolder(root(), claimer) + QStringLiteral("/state.json"), "{}");
    EXPECT_EQ(W6AcctRegistry::accountRoot(claimer, root()), W6AcctRegistry::accountFolder(root(), claimer));

    writeFile(file(), "not json");
    EXPECT_EQ(W6AcctRegistry::accountRoot(other, root()), W6AcctRegistry::accountFolder(root(), other));
}

// The keyring facade keeps items in memory in tests; the services are fixed.
class AccountKeychainClaimTest : public AccountRegistryFileTest
{
protected:
    const QString connections = QStringLiteral("com.brasquent.vantrel.swiftui.connections");
    const QString notion = QStringLiteral("com.brasquent.vantrel.swiftui.notion");
    const QString credentials = QStringLiteral("cz.ozrinvosgrave.vuvodozu.credentials");

    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear()
    {
        for (const QString &service : {connections, notion, credentials}) {
            for (const QString &account : keychainAccounts(service))
                keychainDelete(service, account);
        }
    }
    void claimFor(const QString &accountID)
    {
        W6AcctRegistry registry;
        registry.claim = accountID;
        ASSERT_EQ(registry.save(root()), std::nullopt);
    }
};

TEST_F(AccountKeychainClaimTest, MovesUnscopedItemsOnceAndNeverOverwritesScopedOnes)
{
    const QString id = QStringLiteral("apple-a");
    claimFor(id);
    ASSERT_EQ(keychainWrite("token-1", connections, QStringLiteral("google")), 0);
    ASSERT_EQ(keychainWrite("notion-token", notion, QStringLiteral("workspace")), 0);
    ASSERT_EQ(keychainWrite("already-scoped", credentials, QStringLiteral("other/login")), 0);
    ASSERT_EQ(keychainWrite("old", credentials, QStringLiteral("login")), 0);
    ASSERT_EQ(keychainWrite("newer", credentials, id + QStringLiteral("/login")), 0);

    EXPECT_EQ(W6AcctRegistry::claimKeychain(id, root()), 3);

    EXPECT_EQ(keychainAccounts(connections), QStringList{id + QStringLiteral("/google")});
    EXPECT_EQ(keychainRead(connections, id + QStringLiteral("/google")), QByteArray("token-1"));
    EXPECT_EQ(keychainRead(notion, id + QStringLiteral("/workspace")), QByteArray("notion-token"));
    EXPECT_EQ(keychainRead(credentials, id + QStringLiteral("/login")), QByteArray("newer"));
    EXPECT_EQ(keychainRead(credentials, QStringLiteral("login")), std::nullopt);
    EXPECT_EQ(keychainRead(credentials, QStringLiteral("other/login")), QByteArray("already-scoped"));
    EXPECT_EQ(W6AcctRegistry::read(root())->keychainClaimed, id);

    // A second claim does nothing, even with a new unscoped item.
    ASSERT_EQ(keychainWrite("token-2", connections, QStringLiteral("slack")), 0);
    EXPECT_EQ(W6AcctRegistry::claimKeychain(id, root()), 0);
    EXPECT_EQ(keychainRead(connections, QStringLiteral("slack")), QByteArray("token-2"));
}

TEST_F(AccountKeychainClaimTest, MovesNothingWithoutTheClaim)
{
    ASSERT_EQ(keychainWrite("token", connections, QStringLiteral("google")), 0);
    struct Row
    {
        const char *name;
        std::optional<QByteArray> registry;
    };
    const std::vector<Row> rows{
        {"no registry", std::nullopt},
        {"unreadable registry", QByteArray("{")},
        {"claimed by another account", QByteArray(R"({"accounts":{},"claim":"apple-b"})")},
        {"already taken over", QByteArray(R"({"accounts":{},"claim":"apple-a","keychainClaimed":"apple-a"})")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(file());
        if (row.registry)
            writeFile(file(), *row.registry);
        EXPECT_EQ(W6AcctRegistry::claimKeychain(QStringLiteral("apple-a"), root()), 0);
        EXPECT_EQ(keychainRead(connections, QStringLiteral("google")), QByteArray("token"));
        if (row.registry) {
            EXPECT_EQ(readFile(file()), *row.registry) << "the registry is left as it was";
        }
    }
}

} // namespace
} // namespace vuvodozu
