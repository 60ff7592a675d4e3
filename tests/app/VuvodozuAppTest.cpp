#include "accounts/DataVault.h"
#include "app/AICloudConnections.h"
#include "app/DockHooks.h"
#include "app/MemoryURLCache.h"
#include "app/VuvodozuApp.h"
#include "platform/Keychain.h"
#include "support/TestSupport.h"

#include <QAbstractNetworkCache>
#include <QHash>
#include <QNetworkAccessManager>

#include <memory>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;

// A keyring in a table, which can be told to refuse writes or to lose them.
struct FakeKeyring
{
    QHash<QString, QByteArray> items;
    int writeStatus = KeychainStatus::success;
    bool losesWrites = false;

    static QString key(const QString &service, const QString &account) { return service + u'|' + account; }

    AICloudConnections::Keyring keyring()
    {
        return {
            .read = [this](const QString &s, const QString &a) -> std::optional<QByteArray> {
                const auto it = items.constFind(key(s, a));
                return it == items.cend() ? std::nullopt : std::optional<QByteArray>(*it);
            },
            .contains = [this](const QString &s, const QString &a) { return items.contains(key(s, a)); },
            .write = [this](const QByteArray &bytes, const QString &s, const QString &a) {
                if (writeStatus == KeychainStatus::success && !losesWrites)
                    items.insert(key(s, a), bytes);
                return writeStatus;
            },
            .remove = [this](const QString &s, const QString &a) { items.remove(key(s, a)); },
        };
    }
};

const QString kService = AICloudConnections::kKeyService;

TEST(AICloudConnectionsTest, keysAreStoredTrimmedUnderEachProvidersAccount)
{
    struct Row
    {
        const char *name;
        AIEngineKind kind;
        QString typed;
        QString account;
    };
    const std::vector<Row> rows = {
        {"anthropic", AIEngineKind::anthropic, u"sk-ant-1\n"_s, u"ai.cloud.anthropic"_s},
        {"openai shares the ChatGPT own-key item", AIEngineKind::openai, u"  sk-oa-2 "_s, u"openai.api-key"_s},
        {"gemini", AIEngineKind::gemini, u"AIza3"_s, u"ai.cloud.gemini"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeKeyring fake;
        const AICloudConnections keys(fake.keyring());

        EXPECT_EQ(keys.storeKey(row.typed, row.kind), std::nullopt);

        EXPECT_EQ(fake.items.value(FakeKeyring::key(kService, row.account)), row.typed.trimmed().toUtf8());
        EXPECT_EQ(keys.apiKey(row.kind), row.typed.trimmed());
        EXPECT_TRUE(keys.hasKey(row.kind));
    }
}

TEST(AICloudConnectionsTest, refusalsAndTheOnDeviceEngine)
{
    struct Row
    {
        const char *name;
        AIEngineKind kind;
        int writeStatus;
        bool losesWrites;
        QString refusal;
    };
    const QString refused = u"The Keychain refused to save the key. Nothing was changed."_s;
    const std::vector<Row> rows = {
        {"on-device engine", AIEngineKind::apple, KeychainStatus::success, false,
         u"Apple Intelligence doesn’t use a key."_s},
        {"keyring refuses", AIEngineKind::openai, KeychainStatus::interactionNotAllowed, false, refused},
        {"keyring says yes but keeps nothing", AIEngineKind::gemini, KeychainStatus::success, true, refused},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeKeyring fake;
        fake.writeStatus = row.writeStatus;
        fake.losesWrites = row.losesWrites;
        const AICloudConnections keys(fake.keyring());

        EXPECT_EQ(keys.storeKey(u"key"_s, row.kind), row.refusal);
        EXPECT_TRUE(fake.items.isEmpty());
        EXPECT_FALSE(keys.hasKey(row.kind));
    }
}

TEST(AICloudConnectionsTest, aBlankItemCountsAsStoredButGivesNoKey)
{
    FakeKeyring fake;
    fake.items.insert(FakeKeyring::key(kService, u"ai.cloud.gemini"_s), " \n");
    const AICloudConnections keys(fake.keyring());

    EXPECT_TRUE(keys.hasKey(AIEngineKind::gemini));
    EXPECT_EQ(keys.apiKey(AIEngineKind::gemini), std::nullopt);
}

TEST(AICloudConnectionsTest, removingTheAnthropicKeyAlsoRemovesTheEarlierProductsCopy)
{
    FakeKeyring fake;
    fake.items.insert(FakeKeyring::key(kService, u"ai.cloud.anthropic"_s), "sk-ant");
    fake.items.insert(FakeKeyring::key(kService, u"ai.cloud.gemini"_s), "AIza");
    fake.items.insert(FakeKeyring::key(u"cz.ozrinvosgrave.quop.apikeys"_s, u"anthropic"_s), "sk-old");
    const AICloudConnections keys(fake.keyring());

    keys.deleteKey(AIEngineKind::anthropic);

    EXPECT_EQ(fake.items.keys(), QStringList{FakeKeyring::key(kService, u"ai.cloud.gemini"_s)});
}

// The hooks as the toolbar module sees them, over the keychain facade's
// in-memory table (tests never run as the program).
class DockHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DockHooks::install(
            applicationDockHooks(std::make_shared<const DataVault>(), std::make_shared<const AICloudConnections>()));
        hooks = DockHooks::installed();
        ASSERT_NE(hooks, nullptr);
    }
    void TearDown() override
    {
        for (const QString &engine : {u"anthropic"_s, u"openai"_s, u"gemini"_s})
            hooks->modelKeyDelete(engine);
        hooks->deleteHook(u"dock-test"_s, u"item"_s);
    }

    std::shared_ptr<const DockHooks> hooks;
};

TEST_F(DockHooksTest, modelKeysByEngineName)
{
    ASSERT_EQ(hooks->modelKeyWrite(u"sk-openai\n"_s, u"openai"_s), std::nullopt);

    struct Row
    {
        const char *name;
        QString engine;
        std::optional<QString> read;
        bool exists;
    };
    const std::vector<Row> rows = {
        {"stored", u"openai"_s, u"sk-openai"_s, true},
        {"not stored", u"gemini"_s, std::nullopt, false},
        {"on-device", u"apple"_s, std::nullopt, false},
        {"unknown name", u"mistral"_s, std::nullopt, false},
        {"names are exact", u"OpenAI"_s, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hooks->modelKeyRead(row.engine), row.read);
        EXPECT_EQ(hooks->modelKeyExists(row.engine), row.exists);
    }

    EXPECT_EQ(hooks->modelKeyWrite(u"sk"_s, u"mistral"_s), u"Unknown provider."_s);
    EXPECT_EQ(hooks->modelKeyWrite(u"sk"_s, u"apple"_s), u"Apple Intelligence doesn’t use a key."_s);
    hooks->modelKeyDelete(u"mistral"_s);
    EXPECT_TRUE(hooks->modelKeyExists(u"openai"_s));
    hooks->modelKeyDelete(u"openai"_s);
    EXPECT_FALSE(hooks->modelKeyExists(u"openai"_s));
}

TEST_F(DockHooksTest, keyringItemsByServiceAndAccount)
{
    EXPECT_EQ(hooks->readHook(u"dock-test"_s, u"item"_s), std::nullopt);
    EXPECT_EQ(hooks->writeHook("secret", u"dock-test"_s, u"item"_s), KeychainStatus::success);
    EXPECT_TRUE(hooks->existsHook(u"dock-test"_s, u"item"_s));
    EXPECT_EQ(keychainRead(u"dock-test"_s, u"item"_s), QByteArray("secret"));
    hooks->deleteHook(u"dock-test"_s, u"item"_s);
    EXPECT_FALSE(hooks->existsHook(u"dock-test"_s, u"item"_s));
}

TEST_F(DockHooksTest, theVaultPassesPlainDataAndItsProblemsUnchanged)
{
    EXPECT_EQ(hooks->openHook("plain"), QByteArray("plain"));
    QByteArray sealed = QByteArray(DataVault::kMagic.data(), DataVault::kMagic.size());
    sealed.append(QByteArray(60, '\x01'));
    const auto opened = hooks->openHook(sealed);
    ASSERT_FALSE(opened.has_value());
    // No key of that identifier exists here.
    EXPECT_EQ(opened.error(), DataVaultProblem::locked);
}

TEST(DockHooksInstallTest, eachInstallReplacesTheWholeSet)
{
    DockHooks first;
    first.modelKeyExists = [](const QString &) { return true; };
    DockHooks::install(first);
    DockHooks::install(DockHooks{});

    const auto installed = DockHooks::installed();
    ASSERT_NE(installed, nullptr);
    EXPECT_FALSE(bool(installed->modelKeyExists));
}

TEST(MemoryURLCacheTest, managersOfTheProgramKeepNothingOnDisk)
{
    installMemoryURLCache();
    const URLCachePolicy policy = currentURLCachePolicy();
    EXPECT_EQ(policy.memoryCapacity, 16777216);
    EXPECT_EQ(policy.diskCapacity, 0);

    const std::unique_ptr<QNetworkAccessManager> manager(makeNetworkAccessManager());
    EXPECT_EQ(manager->cache(), nullptr);
}

} // namespace
} // namespace vuvodozu
