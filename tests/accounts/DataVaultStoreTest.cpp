#include "accounts/DataVault.h"
#include "accounts/VaultRewrite.h"
#include "accounts/VaultTestKeyring.h"
#include "store/JsonDocumentWriter.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using Mode = test::TestKeyring::Mode;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A store over a data folder, with the vault of its own keyring.
class StoreThroughVault : public ::testing::Test
{
protected:
    StoreThroughVault()
    {
        QDir().mkpath(folder());
        QFile out(stateFile());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(writeJsonDocument(test::documentWithData({{u"tasks"_s, QJsonArray()}})).value());
    }

    QString folder() const { return dir.filePath(u"data"_s); }
    QString stateFile() const { return folder() + u"/state.json"_s; }

    void switchOn()
    {
        ASSERT_EQ(VaultRewrite(keyring.keys()).enable(folder(), test::testKey(1), QUuid::createUuid(),
                                                       test::utc(2026, 1, 1), false, false),
                  QStringList());
        ASSERT_TRUE(DataVault::isSealedFile(stateFile()));
    }

    std::unique_ptr<Store> open(std::shared_ptr<DataVault> vault)
    {
        StoreEnvironment environment;
        environment.saveDelayMs = 5;
        environment.searchMirror = false;
        environment.dailyBackups = false;
        environment.vault = std::move(vault);
        return std::make_unique<Store>(stateFile(), environment);
    }

    static void rename(Store &store, const QString &title)
    {
        store.change([title](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            data.insert(u"title"_s, title);
            tree.insert(u"data"_s, data);
        });
        store.flush();
    }

    QTemporaryDir dir;
    test::TestKeyring keyring;
};

TEST_F(StoreThroughVault, aPlainFolderStaysPlain)
{
    auto store = open(std::make_shared<DataVault>(keyring.keys()));
    ASSERT_TRUE(store->hasState());
    rename(*store, u"plain"_s);
    EXPECT_FALSE(DataVault::isSealedFile(stateFile()));
    EXPECT_TRUE(readBytes(stateFile()).contains("\"plain\""));
}

TEST_F(StoreThroughVault, anEncryptedFolderIsReadAndWrittenSealed)
{
    switchOn();
    auto store = open(std::make_shared<DataVault>(keyring.keys()));
    ASSERT_TRUE(store->hasState()) << store->problem().value_or(QString()).toStdString();
    rename(*store, u"secret title"_s);
    store->close();

    const QByteArray disk = readBytes(stateFile());
    EXPECT_TRUE(DataVault::isSealed(disk));
    EXPECT_FALSE(disk.contains("secret title"));
    const auto plain = DataVault(keyring.keys()).open(disk);
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->contains("secret title"));

    auto again = open(std::make_shared<DataVault>(keyring.keys()));
    ASSERT_TRUE(again->hasState());
    EXPECT_EQ(again->data().value(u"title"_s), QJsonValue(u"secret title"_s));
}

TEST_F(StoreThroughVault, aLockedVaultNeverWritesPlainData)
{
    switchOn();
    auto store = open(std::make_shared<DataVault>(keyring.keys()));
    ASSERT_TRUE(store->hasState());
    const QByteArray before = readBytes(stateFile());

    struct Row
    {
        const char *name;
        std::function<void()> arrange;
    };
    const std::vector<Row> rows = {
        {"keyringLocked", [&] { keyring.setMode(Mode::locked); }},
        {"keyringUnavailable", [&] { keyring.setMode(Mode::unavailable); }},
        {"configurationUnreadable", [&] {
             QFile config(folder() + u"/vault.json"_s);
             ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
             config.write("{not json");
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        // A new run: nothing cached yet.
        auto locked = open(std::make_shared<DataVault>(keyring.keys()));
        EXPECT_FALSE(locked->hasState());
        rename(*locked, u"must not land in the clear"_s);
        locked->close();
        EXPECT_EQ(readBytes(stateFile()), before);
        const QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_FALSE(readBytes(folder() + u'/' + name).contains("must not land"));
        }
    }
}

TEST_F(StoreThroughVault, aStoreMadeWithoutAVaultUsesTheRealOne)
{
    // The test binary's keyring is the facade's table in memory.
    ASSERT_EQ(VaultRewrite().enable(folder(), test::testKey(3), QUuid::createUuid(), test::utc(2026, 1, 1), false,
                                    true),
              QStringList());
    auto store = test::openStoreOn(stateFile(), test::documentWithData({{u"title"_s, u"through the keyring"_s}}));
    ASSERT_TRUE(store->hasState());
    rename(*store, u"through the keyring"_s);
    store->close();
    EXPECT_TRUE(DataVault::isSealedFile(stateFile()));
    EXPECT_EQ(DataVault().open(readBytes(stateFile())).value_or(QByteArray()).contains("through the keyring"), true);
}

} // namespace
} // namespace vuvodozu
