#include "accounts/FolderLogins.h"

#include "accounts/KeychainStore.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychainBackend.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTest>

#include <gtest/gtest.h>

namespace vuvodozu {

// Failures print the login's description, never its secrets.
void PrintTo(const W9SrcCredential &login, std::ostream *os)
{
    *os << login.description().toStdString();
}

namespace {

const QString kService = QString::fromLatin1(W9SrcCredential::kService);

W9SrcCredential login(const QString &id, const QString &app = QStringLiteral("a1"),
                      const QString &marfold = QStringLiteral("m1"))
{
    W9SrcCredential login;
    login.id = id;
    login.marfold = marfold;
    login.app = app;
    login.label = QStringLiteral("Bank");
    login.username = QStringLiteral("jana");
    login.password = QStringLiteral("hunter2");
    login.note = QStringLiteral("the old card");
    login.url = QStringLiteral("https://bank.example/login");
    login.updatedAt = test::utc(2026, 3, 1, 12);
    return login;
}

class FolderLoginsTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (const auto &account : keychainAccounts(kService))
            keychainDelete(kService, account);
    }

    FolderLoginEnvironment environment(std::optional<QString> scope = std::nullopt)
    {
        FolderLoginEnvironment environment;
        environment.currentScope = [scope] { return scope; };
        environment.cloudSharingAvailable = [this] { return cloudSharing; };
        environment.allowsEditing = [this](const QString &marfold) { return !viewerOf.contains(marfold); };
        environment.now = [this] { return now; };
        return environment;
    }
    // Writes straight into the keyring under the given account name.
    static void store(const QString &name, const W9SrcCredential &login)
    {
        ASSERT_EQ(keychainWrite(login.encoded(), kService, name), 0);
    }

    bool cloudSharing = true;
    QStringList viewerOf;
    QDateTime now = test::utc(2026, 4, 2, 9, 30, 15, 250);
};

TEST_F(FolderLoginsTest, BlankMeansNoUserNameAndNoPassword)
{
    struct Row
    {
        const char *name;
        QString username;
        QString password;
        bool blank;
    };
    const std::vector<Row> rows{
        {"spaces and no password", QStringLiteral("   "), QString(), true},
        {"nothing", QString(), QString(), true},
        {"password only", QString(), QStringLiteral("pw"), false},
        {"user name only", QStringLiteral("jana"), QString(), false},
        {"a space as password", QString(), QStringLiteral(" "), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto candidate = login(QStringLiteral("cred-1"));
        candidate.username = row.username;
        candidate.password = row.password;
        EXPECT_EQ(W9SrcCredential::isBlank(candidate), row.blank);
    }
}

TEST_F(FolderLoginsTest, RecordsRoundTripTheirJson)
{
    auto original = login(QStringLiteral("cred-1"));
    original.updatedAt = test::utc(2026, 3, 1, 12, 0, 0, 125);
    auto fromFolder = original;
    fromFolder.fromFolder = true;
    for (const auto &record : {original, fromFolder}) {
        SCOPED_TRACE(record.fromFolder ? "from the folder" : "made here");
        EXPECT_EQ(W9SrcCredential::decode(record.encoded()), record);
    }
    // Stored times count seconds from the start of 2001.
    EXPECT_DOUBLE_EQ(login(QStringLiteral("c")).toJson().value(QStringLiteral("updatedAt")).toDouble(),
                     test::utc(2026, 3, 1, 12).toSecsSinceEpoch() - 978307200.0);
    EXPECT_FALSE(original.toJson().contains(QStringLiteral("fromFolder")));
}

TEST_F(FolderLoginsTest, DecodingRequiresEveryKeyButFromFolder)
{
    const QJsonObject good = login(QStringLiteral("cred-1")).toJson();
    for (const auto &key : good.keys()) {
        SCOPED_TRACE(key.toStdString());
        auto missing = good;
        missing.remove(key);
        EXPECT_EQ(W9SrcCredential::fromJson(missing), std::nullopt);
    }
    auto wrongType = good;
    wrongType.insert(QStringLiteral("shareWithMembers"), QStringLiteral("yes"));
    EXPECT_EQ(W9SrcCredential::fromJson(wrongType), std::nullopt);
}

TEST_F(FolderLoginsTest, DescriptionsNeverShowSecrets)
{
    const auto secretive = login(QStringLiteral("cred-9"), QStringLiteral("app-7"));
    const QString description = secretive.description();
    EXPECT_EQ(description, QStringLiteral("W9SrcCredential(cred-9, app: app-7, \u2039redacted\u203A)"));
    QString logged;
    QDebug(&logged) << secretive;
    for (const auto &secret : {secretive.username, secretive.password, secretive.note, secretive.url}) {
        EXPECT_FALSE(description.contains(secret));
        EXPECT_FALSE(logged.contains(secret));
    }
}

TEST_F(FolderLoginsTest, NewIdsAreCredAndEightLowercaseHexDigits)
{
    const QString first = W9SrcCredential::makeId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^cred-[0-9a-f]{8}$")).match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, W9SrcCredential::makeId());
}

TEST_F(FolderLoginsTest, ListingKeepsToTheScopeTheFolderAndTheApp)
{
    struct Row
    {
        const char *name;
        std::optional<QString> scope;
        QStringList expectedIds;
    };
    const auto key = [](const W9SrcCredential &l) { return W9SrcCredential::keychainAccount(l.marfold, l.app, l.id); };
    store(key(login(QStringLiteral("bare"))), login(QStringLiteral("bare")));
    store(QStringLiteral("apple-x/") + key(login(QStringLiteral("scoped"))), login(QStringLiteral("scoped")));
    store(QStringLiteral("apple-y/") + key(login(QStringLiteral("other"))), login(QStringLiteral("other")));
    store(key(login(QStringLiteral("a10"), QStringLiteral("a10"))), login(QStringLiteral("a10"), QStringLiteral("a10")));
    store(key(login(QStringLiteral("m10"), QStringLiteral("a1"), QStringLiteral("m10"))),
          login(QStringLiteral("m10"), QStringLiteral("a1"), QStringLiteral("m10")));
    ASSERT_EQ(keychainWrite(QByteArrayLiteral("{not json"), kService, QStringLiteral("cred|m1|a1|broken")), 0);

    const std::vector<Row> rows{
        {"no scope: bare names only, a1 not a10, m1 not m10", std::nullopt, {QStringLiteral("bare")}},
        {"scope: only that scope's names", QStringLiteral("apple-x"), {QStringLiteral("scoped")}},
        {"an unknown scope", QStringLiteral("apple-z"), {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList ids;
        for (const auto &found : W9SrcCredential::appLogins(QStringLiteral("m1"), QStringLiteral("a1"),
                                                             environment(row.scope)))
            ids.append(found.id);
        EXPECT_EQ(ids, row.expectedIds);
    }
    QStringList folderIds;
    for (const auto &found : W9SrcCredential::folderLogins(QStringLiteral("m1"), environment()))
        folderIds.append(found.id);
    EXPECT_EQ(folderIds, (QStringList{QStringLiteral("a10"), QStringLiteral("bare")}));
}

TEST_F(FolderLoginsTest, AppLoginsComeNewestFirst)
{
    auto older = login(QStringLiteral("cred-a"));
    auto newer = login(QStringLiteral("cred-b"));
    auto alsoOlder = login(QStringLiteral("cred-c"));
    newer.updatedAt = older.updatedAt.addSecs(60);
    for (const auto &each : {older, newer, alsoOlder})
        ASSERT_TRUE(W9SrcCredential::put(each, environment()));

    QStringList ids;
    for (const auto &found : W9SrcCredential::appLogins(QStringLiteral("m1"), QStringLiteral("a1"), environment()))
        ids.append(found.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("cred-b"), QStringLiteral("cred-a"), QStringLiteral("cred-c")}));
}

TEST_F(FolderLoginsTest, LoadingAppLoginsHandsTheListBackOnTheCallersThread)
{
    ASSERT_TRUE(W9SrcCredential::put(login(QStringLiteral("cred-a")), environment()));
    QObject context;
    std::optional<QList<W9SrcCredential>> result;
    W9SrcCredential::loadAppLogins(
        QStringLiteral("m1"), QStringLiteral("a1"), &context,
        [&result, &context](QList<W9SrcCredential> logins) {
            EXPECT_EQ(QThread::currentThread(), context.thread());
            result = std::move(logins);
        },
        environment());
    EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1);
    EXPECT_EQ(result->first().id, QStringLiteral("cred-a"));
}

TEST_F(FolderLoginsTest, SavingStampsTheTimeAndKeepsTheStoredOrigin)
{
    struct Row
    {
        const char *name;
        std::optional<bool> storedOrigin; // none: nothing stored before
        std::optional<bool> passedOrigin;
        std::optional<bool> expectedOrigin;
    };
    const std::vector<Row> rows{
        {"new login ignores the passed origin", std::nullopt, true, std::nullopt},
        {"a login from the folder stays from the folder", true, std::nullopt, true},
        {"a login made here stays made here", std::nullopt, false, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clear();
        auto edited = login(QStringLiteral("cred-1"));
        if (row.name != std::string_view("new login ignores the passed origin")) {
            auto before = edited;
            before.fromFolder = row.storedOrigin;
            ASSERT_TRUE(W9SrcCredential::put(before, environment()));
        }
        edited.fromFolder = row.passedOrigin;
        edited.password = QStringLiteral("changed");
        ASSERT_TRUE(W9SrcCredential::save(edited, environment()));

        const auto stored = W9SrcCredential::stored(edited, environment());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->fromFolder, row.expectedOrigin);
        EXPECT_EQ(stored->updatedAt, now);
        EXPECT_EQ(stored->password, QStringLiteral("changed"));
    }
}

TEST_F(FolderLoginsTest, PutWritesTheRecordExactlyAsGiven)
{
    auto pulled = login(QStringLiteral("cred-1"));
    pulled.fromFolder = true;
    pulled.shareWithMembers = true;
    viewerOf = {QStringLiteral("m1")};
    ASSERT_TRUE(W9SrcCredential::put(pulled, environment()));
    EXPECT_EQ(W9SrcCredential::stored(pulled, environment()), pulled);
}

TEST_F(FolderLoginsTest, AViewerCannotChangeSharedLogins)
{
    struct Row
    {
        const char *name;
        bool storedShared;
        bool newShared;
        bool saved;
    };
    const std::vector<Row> rows{
        {"sharing a login", false, true, false},
        {"editing a shared login", true, true, false},
        {"unsharing a shared login", true, false, false},
        {"editing a private login", false, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clear();
        viewerOf = {QStringLiteral("m1")};
        auto before = login(QStringLiteral("cred-1"));
        before.shareWithMembers = row.storedShared;
        ASSERT_TRUE(W9SrcCredential::put(before, environment()));
        auto edited = before;
        edited.shareWithMembers = row.newShared;
        edited.password = QStringLiteral("changed");

        EXPECT_EQ(W9SrcCredential::save(edited, environment()), row.saved);
        EXPECT_EQ(W9SrcCredential::stored(before, environment())->password,
                  row.saved ? QStringLiteral("changed") : before.password);
        // Removing is refused exactly when the stored login is shared.
        EXPECT_EQ(W9SrcCredential::remove(before, environment()), !row.storedShared);
        EXPECT_EQ(W9SrcCredential::stored(before, environment()).has_value(), row.storedShared);
    }
}

TEST_F(FolderLoginsTest, WithoutCloudSharingSavedLoginsAreNotShared)
{
    cloudSharing = false;
    auto shared = login(QStringLiteral("cred-1"));
    shared.shareWithMembers = true;
    ASSERT_TRUE(W9SrcCredential::save(shared, environment()));
    EXPECT_FALSE(W9SrcCredential::stored(shared, environment())->shareWithMembers);
}

TEST_F(FolderLoginsTest, SavedLoginsLandUnderTheScopedName)
{
    ASSERT_TRUE(W9SrcCredential::save(login(QStringLiteral("cred-1")), environment(QStringLiteral("apple-x"))));
    EXPECT_EQ(keychainAccounts(kService), QStringList{QStringLiteral("apple-x/cred|m1|a1|cred-1")});
    EXPECT_EQ(W9SrcCredential::stored(login(QStringLiteral("cred-1")), environment()), std::nullopt);
}

TEST_F(FolderLoginsTest, RemovingAnAbsentLoginSucceeds)
{
    EXPECT_TRUE(W9SrcCredential::remove(login(QStringLiteral("cred-404")), environment()));
}

TEST_F(FolderLoginsTest, AKeyringThatCannotRemoveOrWriteAnswersFalse)
{
    struct Row
    {
        const char *name;
        int failure;
    };
    const std::vector<Row> rows{
        {"locked keyring", KeychainStatus::interactionNotAllowed},
        {"no keyring", KeychainStatus::notAvailable},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto backend = std::make_shared<MemoryKeychainBackend>();
        auto setting = environment();
        setting.keychain = std::make_shared<KeychainStore>(backend, true);
        const auto kept = login(QStringLiteral("cred-1"));
        ASSERT_TRUE(W9SrcCredential::put(kept, setting));
        backend->beforeCall = [&row](const MemoryKeychainBackend::Call &call) -> std::optional<int> {
            if (call.operation == MemoryKeychainBackend::Operation::remove
                || call.operation == MemoryKeychainBackend::Operation::write)
                return row.failure;
            return std::nullopt;
        };

        EXPECT_FALSE(W9SrcCredential::remove(kept, setting));
        auto edited = kept;
        edited.password = QStringLiteral("changed");
        EXPECT_FALSE(W9SrcCredential::save(edited, setting));

        backend->beforeCall = nullptr;
        EXPECT_EQ(W9SrcCredential::stored(kept, setting), kept);
        EXPECT_TRUE(W9SrcCredential::remove(kept, setting));
        EXPECT_EQ(W9SrcCredential::stored(kept, setting), std::nullopt);
    }
}

TEST(FolderLoginSharingLineTest, SaysWhoSeesTheLogins)
{
    struct Row
    {
        const char *name;
        bool shared;
        int members;
        bool folderShared;
        bool cloudReady;
        QString expected;
    };
    const QString onlyYou = QStringLiteral("Only you on this Mac");
    const std::vector<Row> rows{
        {"three members", true, 3, true, true, QStringLiteral("You and 3 folder members (end-to-end encrypted in iCloud)")},
        {"one member", true, 1, true, true, QStringLiteral("You and 1 folder member (end-to-end encrypted in iCloud)")},
        {"no members", true, 0, true, true, onlyYou},
        {"login not shared", false, 3, true, true, onlyYou},
        {"folder not shared", true, 3, false, true, onlyYou},
        {"cloud not ready", true, 3, true, false, onlyYou},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W9SrcCredential::sharingLine(row.shared, row.members, row.folderShared, row.cloudReady), row.expected);
    }
}

} // namespace
} // namespace vuvodozu
