#include "accounts/RecoveryKey.h"
#include "accounts/VaultConfig.h"
#include "accounts/VaultRewrite.h"
#include "accounts/VaultTestKeyring.h"
#include "platform/FileOps.h"
#include "platform/SerialQueue.h"
#include "store/StateWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using Mode = test::TestKeyring::Mode;

void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The real file system, with a hook before swaps and failures for chosen paths.
class HookedFileOps final : public FileOps
{
public:
    std::function<void(const QString &first, const QString &second)> beforeExchange;
    std::function<bool(const QString &path)> failCreating;
    std::atomic<int> callsOffQueue = 0;
    std::atomic<int> callsOnQueue = 0;
    std::shared_ptr<SerialQueue> queue;

    std::expected<bool, FileError> exists(const QString &p) override { return note(), real.exists(p); }
    std::expected<QByteArray, FileError> readFile(const QString &p) override { return note(), real.readFile(p); }
    std::expected<OpenFile, FileError> createExclusive(const QString &p) override
    {
        note();
        if (failCreating && failCreating(p))
            return std::unexpected(fileError(FileOpKind::createExclusive, ENOSPC, p));
        return real.createExclusive(p);
    }
    FileResult write(const OpenFile &f, QByteArrayView b) override { return note(), real.write(f, b); }
    FileResult syncData(const OpenFile &f) override { return note(), real.syncData(f); }
    FileResult close(const OpenFile &f) override { return note(), real.close(f); }
    FileResult rename(const QString &a, const QString &b) override { return note(), real.rename(a, b); }
    FileResult renameNoReplace(const QString &a, const QString &b) override
    {
        return note(), real.renameNoReplace(a, b);
    }
    FileResult exchange(const QString &a, const QString &b) override
    {
        note();
        if (beforeExchange)
            beforeExchange(a, b);
        return real.exchange(a, b);
    }
    FileResult syncFolder(const QString &f) override { return note(), real.syncFolder(f); }
    FileResult remove(const QString &p) override { return note(), real.remove(p); }
    FileResult makeFolder(const QString &p) override { return note(), real.makeFolder(p); }
    std::expected<QStringList, FileError> listFolder(const QString &p) override
    {
        return note(), real.listFolder(p);
    }
    FileResult setPrivateMode(const QString &p) override { return note(), real.setPrivateMode(p); }

private:
    void note()
    {
        if (queue && !queue->isCurrent())
            ++callsOffQueue;
        else
            ++callsOnQueue;
    }
    PosixFileOps &real = posixFileOps();
};

// A data folder with a file of every kind the rewriting tells apart.
class VaultRewriteTest : public ::testing::Test
{
protected:
    VaultRewriteTest()
    {
        files.queue = stateWriteQueue();
        for (const auto &[name, bytes] : contents())
            writeBytes(path(name), bytes);
    }

    static std::vector<std::pair<QString, QByteArray>> contents()
    {
        return {
            {u"state.json"_s, "{\"schemaVersion\": 58, \"data\": {}}"},
            {u"inbox.json"_s, "[{\"id\": \"n1\", \"text\": \"call the bank\"}]"},
            {u"memory.json"_s, ""},
            {u"AI/policy.json"_s, "{\"allow\": []}"},
            {u"zalohy/state-2026-01-01.json"_s, "{\"old\": true}"},
            {u"zalohy/pred-ucty-1.tgz"_s, "tar bytes"},
            {u"zalohy/labels.plist"_s, "<plist/>"},
            {u"zalohy/notes.txt"_s, "not a backup"},
            {u"zalohy/.hidden.json"_s, "{\"hidden\": 1}"},
            {u"shots/a.png"_s, "png a"},
            {u"shots/deeper/b.png"_s, "png b"},
            {u"shots/.hidden.png"_s, "hidden png"},
            {u"shots/empty.png"_s, ""},
            {u"loga/logo.png"_s, "logo bytes"},
            {u"loga/missing.png"_s, ""},
            {u"Caches/preview.bin"_s, "cache"},
            {u"soubory/contract.pdf"_s, "a document"},
        };
    }

    QString folder() const { return dir.filePath(u"data"_s); }
    QString path(const QString &relative) const { return folder() + u'/' + relative; }
    VaultRewrite rewrite() { return VaultRewrite(keyring.keys(), &files); }
    DataVault vault() { return DataVault(keyring.keys()); }

    std::expected<QStringList, VaultError> enable(bool coreOnly = false)
    {
        return rewrite().enable(folder(), key, id, test::utc(2026, 5, 1), false, coreOnly);
    }

    // The file opened through a vault that knows the key; none when missing
    // or it does not open.
    std::optional<QByteArray> opened(const QString &relative)
    {
        const auto bytes = readBytes(path(relative));
        if (!bytes)
            return std::nullopt;
        const auto plain = DataVault::openWith(*bytes, key);
        if (!plain)
            return std::nullopt;
        return *plain;
    }
    bool sealed(const QString &relative) { return DataVault::isSealedFile(path(relative)); }
    QString logoName(const QString &name) const { return u"loga/"_s + DataVault::sealedNameWith(name, key); }

    QTemporaryDir dir;
    test::TestKeyring keyring;
    HookedFileOps files;
    const QByteArray key = test::testKey(1);
    const QUuid id = QUuid::fromString(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s);
};

TEST_F(VaultRewriteTest, listsTheFilesItRewrites)
{
    const auto relative = [&](QStringList paths) {
        for (QString &p : paths)
            p = QDir(folder()).relativeFilePath(p);
        return paths;
    };
    EXPECT_EQ(relative(VaultRewrite::coreFiles(folder())),
              (QStringList{u"state.json"_s, u"inbox.json"_s, u"memory.json"_s, u"AI/policy.json"_s}));
    QStringList extra = relative(VaultRewrite::extraFiles(folder()));
    std::ranges::sort(extra);
    EXPECT_EQ(extra, (QStringList{u"Caches/preview.bin"_s, u"loga/logo.png"_s, u"loga/missing.png"_s,
                                  u"shots/a.png"_s, u"shots/deeper/b.png"_s, u"zalohy/labels.plist"_s,
                                  u"zalohy/pred-ucty-1.tgz"_s, u"zalohy/state-2026-01-01.json"_s}));
}

TEST_F(VaultRewriteTest, enablingSealsEveryDataFileAndLeavesTheRestAlone)
{
    const auto failed = enable();
    ASSERT_EQ(failed, QStringList());

    const auto config = VaultConfig::decode(readBytes(path(u"vault.json"_s)).value());
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->keyID, u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s);
    EXPECT_EQ(config->automatic, std::nullopt);
    EXPECT_EQ(config->createdAt, test::utc(2026, 5, 1));
    EXPECT_EQ(keyring.item(config->keyID), key);
    EXPECT_EQ(vault().status(folder()), DataVault::Status::on);

    struct Row
    {
        QString file;
        bool sealed;
    };
    const std::vector<Row> rows = {
        {u"state.json"_s, true},          {u"inbox.json"_s, true},
        {u"AI/policy.json"_s, true},      {u"zalohy/state-2026-01-01.json"_s, true},
        {u"zalohy/pred-ucty-1.tgz"_s, true}, {u"zalohy/labels.plist"_s, true},
        {u"shots/a.png"_s, true},         {u"shots/deeper/b.png"_s, true},
        {u"Caches/preview.bin"_s, true},  {u"memory.json"_s, false},
        {u"zalohy/notes.txt"_s, false},   {u"zalohy/.hidden.json"_s, false},
        {u"shots/.hidden.png"_s, false},  {u"shots/empty.png"_s, false},
        {u"soubory/contract.pdf"_s, false},
    };
    std::map<QString, QByteArray> before;
    for (const auto &[name, bytes] : contents())
        before[name] = bytes;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        EXPECT_EQ(sealed(row.file), row.sealed);
        EXPECT_EQ(opened(row.file), before[row.file]);
    }
    // Logos move to names that say nothing; an empty one holds "none".
    EXPECT_FALSE(QFileInfo::exists(path(u"loga/logo.png"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"loga/missing.png"_s)));
    EXPECT_TRUE(sealed(logoName(u"logo.png"_s)));
    EXPECT_EQ(opened(logoName(u"logo.png"_s)), QByteArray("logo bytes"));
    EXPECT_EQ(opened(logoName(u"missing.png"_s)), QByteArray("none"));
    // No temporary file is left behind.
    QDirIterator walk(folder(), {u".vault-*"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(walk.hasNext());
}

TEST_F(VaultRewriteTest, runsItsFileWorkOnTheStateWriteQueue)
{
    ASSERT_EQ(VaultRewrite(keyring.keys(), &files).enable(folder(), key, id, test::utc(2026, 5, 1), false, false),
              QStringList());
    ASSERT_EQ(VaultRewrite(keyring.keys(), &files).disable(folder()), QStringList());
    (void)VaultRewrite(keyring.keys(), &files).prepare(folder(), test::utc(2026, 5, 2));
    (void)VaultRewrite(keyring.keys(), &files).sealRemaining(folder());
    EXPECT_EQ(files.callsOffQueue, 0);
    EXPECT_GT(files.callsOnQueue, 20);
}

TEST_F(VaultRewriteTest, sealingWhatRemainsLaterRunsOnTheQueue)
{
    ASSERT_EQ(enable(true), QStringList());
    EXPECT_FALSE(sealed(u"shots/a.png"_s));
    std::atomic<bool> onQueue = false;
    QStringList failed{u"not yet"_s};
    rewrite().sealRemainingLater(folder(), [&](const QStringList &names) {
        onQueue = stateWriteQueue()->isCurrent();
        failed = names;
    });
    stateWriteQueue()->drain();
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(failed, QStringList());
    EXPECT_TRUE(sealed(u"shots/a.png"_s));
}

TEST_F(VaultRewriteTest, aFileChangedDuringTheRewriteKeepsTheOtherWritersBytes)
{
    files.beforeExchange = [&](const QString &, const QString &target) {
        if (target.endsWith(u"/inbox.json"_s))
            writeBytes(target, "[{\"id\": \"n2\"}]");
    };
    ASSERT_EQ(enable(), QStringList());
    EXPECT_EQ(readBytes(path(u"inbox.json"_s)), QByteArray("[{\"id\": \"n2\"}]"));
    EXPECT_TRUE(sealed(u"state.json"_s));
}

TEST_F(VaultRewriteTest, namesTheFilesThatCouldNotBeSealedAndKeepsEncryptionOn)
{
    files.failCreating = [](const QString &p) { return p.contains(u"/shots/"_s); };
    const auto failed = enable();
    ASSERT_TRUE(failed.has_value());
    QStringList names = *failed;
    std::ranges::sort(names);
    EXPECT_EQ(names, (QStringList{u"a.png"_s, u"b.png"_s}));
    EXPECT_EQ(readBytes(path(u"shots/a.png"_s)), QByteArray("png a"));
    EXPECT_TRUE(sealed(u"state.json"_s));
    EXPECT_TRUE(QFileInfo::exists(path(u"vault.json"_s)));

    files.failCreating = {};
    EXPECT_EQ(rewrite().sealRemaining(folder()), QStringList());
    EXPECT_TRUE(sealed(u"shots/a.png"_s));
}

TEST_F(VaultRewriteTest, enablingChangesNothingWhenTheKeyringRefusesTheKey)
{
    for (const Mode mode : {Mode::locked, Mode::unavailable, Mode::writesVanish}) {
        SCOPED_TRACE(int(mode));
        keyring.setMode(mode);
        const auto enabled = enable();
        keyring.setMode(Mode::working);
        ASSERT_FALSE(enabled.has_value());
        EXPECT_EQ(enabled.error().problem->kind, DataVaultProblem::Kind::keychain);
        EXPECT_FALSE(QFileInfo::exists(path(u"vault.json"_s)));
        EXPECT_FALSE(sealed(u"state.json"_s));
    }
}

TEST_F(VaultRewriteTest, enablingNeverReplacesAConfigurationItCannotUse)
{
    ASSERT_EQ(enable(), QStringList());
    const QByteArray config = readBytes(path(u"vault.json"_s)).value();
    keyring.setMode(Mode::locked);
    const auto again = VaultRewrite(keyring.keys(), &files)
                           .enable(folder(), test::testKey(70), QUuid::createUuid(), test::utc(2026, 6, 1), false, false);
    keyring.setMode(Mode::working);
    EXPECT_EQ(again, std::unexpected(VaultError::from(DataVaultProblem::locked)));
    EXPECT_EQ(readBytes(path(u"vault.json"_s)), config);
    EXPECT_EQ(keyring.items().size(), 1);
}

TEST_F(VaultRewriteTest, disablingOpensEverythingAndForgetsTheKey)
{
    ASSERT_EQ(enable(), QStringList());
    ASSERT_EQ(rewrite().disable(folder()), QStringList());

    EXPECT_EQ(readBytes(path(u"vault-off.json"_s)), QByteArray("{\"off\":true}"));
    EXPECT_FALSE(QFileInfo::exists(path(u"vault.json"_s)));
    EXPECT_EQ(keyring.item(DataVault::keyIDText(id)), std::nullopt);
    EXPECT_EQ(vault().status(folder()), DataVault::Status::off);
    for (const auto &[name, bytes] : contents()) {
        if (name.startsWith(u"loga/"_s) || name.startsWith(u"Caches/"_s))
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readBytes(path(name)), bytes);
    }
    // Sealed logos and caches are thrown away rather than opened.
    EXPECT_FALSE(QFileInfo::exists(path(logoName(u"logo.png"_s))));
    EXPECT_FALSE(QFileInfo::exists(path(u"Caches/preview.bin"_s)));
    // Account opening leaves a folder the person switched off alone.
    EXPECT_EQ(rewrite().prepare(folder(), test::utc(2026, 6, 1)).kind, VaultPreparation::Kind::switchedOff);
    EXPECT_FALSE(QFileInfo::exists(path(u"vault.json"_s)));
    // Switching on again from the settings removes the marker.
    ASSERT_EQ(enable(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(path(u"vault-off.json"_s)));
}

TEST_F(VaultRewriteTest, disablingStopsAtADamagedFileAndKeepsEncryptionOn)
{
    ASSERT_EQ(enable(), QStringList());
    QByteArray inbox = readBytes(path(u"inbox.json"_s)).value();
    inbox[40] = char(inbox[40] ^ 0x01);
    writeBytes(path(u"inbox.json"_s), inbox);

    EXPECT_EQ(rewrite().disable(folder()), QStringList{u"inbox.json"_s});
    EXPECT_TRUE(QFileInfo::exists(path(u"vault.json"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"vault-off.json"_s)));
    EXPECT_EQ(keyring.item(DataVault::keyIDText(id)), key);
    EXPECT_EQ(readBytes(path(u"state.json"_s)), QByteArray("{\"schemaVersion\": 58, \"data\": {}}"));
}

TEST_F(VaultRewriteTest, disablingAFolderItCannotReadIsLocked)
{
    ASSERT_EQ(enable(), QStringList());
    const QByteArray state = readBytes(path(u"state.json"_s)).value();
    struct Row
    {
        const char *name;
        std::function<void()> arrange;
    };
    const std::vector<Row> rows = {
        {"keyringLocked", [&] { keyring.setMode(Mode::locked); }},
        {"configurationUnreadable", [&] { writeBytes(path(u"vault.json"_s), "{garbled"); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        const auto disabled = VaultRewrite(std::make_shared<VaultKeys>(keyring.keychain()), &files).disable(folder());
        keyring.setMode(Mode::working);
        EXPECT_EQ(disabled, std::unexpected(VaultError::from(DataVaultProblem::locked)));
        EXPECT_EQ(readBytes(path(u"state.json"_s)), state);
        EXPECT_TRUE(QFileInfo::exists(path(u"vault.json"_s)));
        EXPECT_FALSE(QFileInfo::exists(path(u"vault-off.json"_s)));
    }
}

TEST_F(VaultRewriteTest, unlocksOnlyWithTheRightRecoveryKey)
{
    ASSERT_EQ(enable(), QStringList());
    const QString keyID = DataVault::keyIDText(id);
    keyring.setMode(Mode::working);
    const QString right = recoveryKeyText(key);
    QString typo = right;
    typo[0] = typo[0] == u'1' ? u'2' : u'1';

    // The key is gone from this computer's keyring.
    VaultKeys(keyring.keychain()).forgetKey(keyID);
    struct Row
    {
        const char *name;
        QString typed;
        DataVaultProblem problem;
    };
    const std::vector<Row> wrong = {
        {"anotherKey", recoveryKeyText(test::testKey(90)), DataVaultProblem::wrongRecoveryKey},
        {"oneCharacterOff", typo, DataVaultProblem::wrongRecoveryKey},
        {"notAKey", u"hello"_s, DataVaultProblem::wrongRecoveryKey},
        {"empty", QString(), DataVaultProblem::wrongRecoveryKey},
    };
    for (const Row &row : wrong) {
        SCOPED_TRACE(row.name);
        const int writes = keyring.writes();
        EXPECT_EQ(rewrite().unlock(folder(), row.typed), std::unexpected(row.problem));
        EXPECT_EQ(keyring.writes(), writes);
        EXPECT_TRUE(keyring.items().isEmpty());
    }

    const auto fresh = keyring.keys();
    EXPECT_EQ(DataVault(fresh).status(folder()), DataVault::Status::locked);
    ASSERT_TRUE(VaultRewrite(fresh, &files).unlock(folder(), right.toLower().replace(u'-', u' ')).has_value());
    EXPECT_EQ(keyring.item(keyID), key);
    EXPECT_EQ(DataVault(fresh).status(folder()), DataVault::Status::on);
    EXPECT_EQ(DataVault(fresh).open(readBytes(path(u"state.json"_s)).value()),
              QByteArray("{\"schemaVersion\": 58, \"data\": {}}"));
}

TEST_F(VaultRewriteTest, unlockingNeedsAReadableConfigurationAndAWorkingKeyring)
{
    struct Row
    {
        const char *name;
        std::function<void()> arrange;
        Mode mode;
        std::expected<void, DataVaultProblem> answer;
    };
    const std::vector<Row> rows = {
        {"noConfiguration", [] {}, Mode::working, {}},
        {"configurationUnreadable", [&] { writeBytes(path(u"vault.json"_s), "{garbled"); }, Mode::working,
         std::unexpected(DataVaultProblem::damaged)},
        {"keyringRefuses",
         [&] {
             QFile::remove(path(u"vault.json"_s));
             ASSERT_EQ(enable(), QStringList());
             VaultKeys(keyring.keychain()).forgetKey(DataVault::keyIDText(id));
         },
         Mode::locked, std::unexpected(DataVaultProblem::keychain(-25308))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        keyring.setMode(row.mode);
        EXPECT_EQ(rewrite().unlock(folder(), recoveryKeyText(key)), row.answer);
        keyring.setMode(Mode::working);
    }
}

TEST_F(VaultRewriteTest, preparingAtAccountOpening)
{
    using Kind = VaultPreparation::Kind;
    const QString otherID = u"11111111-2222-3333-4444-555555555555"_s;
    struct Row
    {
        const char *name;
        std::function<void()> arrange;
        Mode mode;
        Kind kind;
        int count;
        bool stateSealed;
    };
    const std::vector<Row> rows = {
        {"neverConfigured", [] {}, Mode::working, Kind::created, 0, true},
        {"switchedOff", [&] { writeBytes(path(u"vault-off.json"_s), "{\"off\":true}"); }, Mode::working,
         Kind::switchedOff, 0, false},
        {"onWithPlainCoreFiles",
         [&] {
             ASSERT_EQ(enable(), QStringList());
             writeBytes(path(u"state.json"_s), "{\"again\": 1}");
             writeBytes(path(u"inbox.json"_s), "[]");
         },
         Mode::working, Kind::sealed, 3, true}, // memory.json is empty: collected, and stays plain
        {"keyMissing",
         [&] {
             ASSERT_EQ(enable(), QStringList());
             VaultKeys(keyring.keychain()).forgetKey(DataVault::keyIDText(id));
             writeBytes(path(u"state.json"_s), "{\"plain\": 1}");
         },
         Mode::working, Kind::locked, 0, false},
        {"keyringLocked", [&] { ASSERT_EQ(enable(), QStringList()); }, Mode::locked, Kind::locked, 0, true},
        {"keyIDNotAUuid",
         [&] {
             VaultConfig config;
             config.keyID = u"nope"_s;
             config.createdAt = test::utc(2026, 1, 1);
             keyring.put(u"nope"_s, key);
             writeBytes(path(u"vault.json"_s), config.encode());
         },
         Mode::working, Kind::locked, 0, false},
        {"configurationUnreadable", [&] { writeBytes(path(u"vault.json"_s), "{\"version\": 1, \"keyID\""); },
         Mode::working, Kind::locked, 0, false},
        {"keyringRefusesANewKey", [] {}, Mode::unavailable, Kind::failed, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder and keyring for each row.
        QDir(folder()).removeRecursively();
        for (const auto &[name, bytes] : contents())
            writeBytes(path(name), bytes);
        const auto ring = keyring.items();
        for (auto it = ring.cbegin(); it != ring.cend(); ++it)
            VaultKeys(keyring.keychain()).forgetKey(it.key());
        row.arrange();
        const auto configBefore = readBytes(path(u"vault.json"_s));
        const auto itemsBefore = keyring.items();

        keyring.setMode(row.mode);
        const auto keys = std::make_shared<VaultKeys>(keyring.keychain());
        const VaultPreparation outcome = VaultRewrite(keys, &files).prepare(folder(), test::utc(2026, 7, 1));
        keyring.setMode(Mode::working);

        EXPECT_EQ(outcome.kind, row.kind);
        EXPECT_EQ(outcome.count, row.count);
        EXPECT_EQ(DataVault::isSealedFile(path(u"state.json"_s)), row.stateSealed);
        if (row.kind == Kind::created) {
            const auto config = VaultConfig::decode(readBytes(path(u"vault.json"_s)).value());
            ASSERT_TRUE(config.has_value());
            EXPECT_EQ(config->automatic, true);
            EXPECT_EQ(config->createdAt, test::utc(2026, 7, 1));
            EXPECT_TRUE(keyring.item(config->keyID).has_value());
            // Only the core files at account opening; the rest follows later.
            EXPECT_FALSE(sealed(u"shots/a.png"_s));
        } else {
            // Never a new key over what was there.
            EXPECT_EQ(readBytes(path(u"vault.json"_s)), configBefore);
            EXPECT_EQ(keyring.items(), itemsBefore);
        }
        if (row.kind == Kind::failed) {
            EXPECT_EQ(outcome.message, u"The keyring couldn’t store the encryption key (-25291)."_s);
        }
    }
}

TEST_F(VaultRewriteTest, reportsWhereEntriesAreSealed)
{
    using DataPlacement::Sealing;
    const QUuid other = QUuid::createUuid();
    for (const char *name : {"one", "two", "three"})
        writeBytes(path(u"soubory/sealed/"_s + QString::fromLatin1(name)),
                   DataVault::sealWith("content", key, other).value());
    writeBytes(path(u"all/.hidden"_s), DataVault::sealWith("content", key, other).value());
    writeBytes(path(u"all/shown"_s), DataVault::sealWith("content", key, other).value());
    struct Row
    {
        const char *entry;
        Sealing sealing;
    };
    const std::vector<Row> rows = {
        {"soubory", Sealing::partly}, // three sealed, one plain
        {"all", Sealing::yes},
        {"state.json", Sealing::no},
        {"missing", Sealing::no},
        {"intelligence.store", Sealing::fields},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_EQ(DataPlacement::sealing(folder(), QString::fromLatin1(row.entry)), row.sealing);
    }
    EXPECT_EQ(DataPlacement::rawValue(Sealing::partly), u"partly"_s);
}

TEST(VaultRewritePaths, tellsDisposableFilesAndManagedFolders)
{
    EXPECT_TRUE(VaultRewrite::isDisposable(u"/d/data/loga/x.mfv"_s, u"/d/data"_s));
    EXPECT_TRUE(VaultRewrite::isDisposable(u"/d/data/Caches/a/b"_s, u"/d/data/"_s));
    EXPECT_FALSE(VaultRewrite::isDisposable(u"/d/data/shots/x.png"_s, u"/d/data"_s));
    EXPECT_FALSE(VaultRewrite::isDisposable(u"/d/data-2/loga/x.mfv"_s, u"/d/data"_s));

    EXPECT_TRUE(VaultRewrite::isManagedFolder(u"/d/root"_s, u"/d/root"_s, true));
    EXPECT_TRUE(VaultRewrite::isManagedFolder(u"/d/root/Accounts/local"_s, u"/d/root/"_s, true));
    EXPECT_FALSE(VaultRewrite::isManagedFolder(u"/d/rooted"_s, u"/d/root"_s, true));
    EXPECT_FALSE(VaultRewrite::isManagedFolder(u"/d/root"_s, u"/d/root"_s, false));
}

// Nothing secret reaches the log, whatever goes wrong.
QStringList *g_messages = nullptr;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_messages)
        g_messages->append(message);
}

TEST_F(VaultRewriteTest, neverLogsKeyMaterial)
{
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QLoggingCategory::setFilterRules(u"vuvodozu.*=true"_s);

    ASSERT_EQ(enable(), QStringList());
    VaultKeys(keyring.keychain()).forgetKey(DataVault::keyIDText(id));
    keyring.put(DataVault::keyIDText(id), key.first(20)); // malformed
    (void)rewrite().unlock(folder(), recoveryKeyText(test::testKey(90)));
    keyring.setMode(Mode::unavailable);
    (void)rewrite().prepare(folder(), test::utc(2026, 7, 1));
    (void)rewrite().unlock(folder(), recoveryKeyText(key));
    (void)vault().seal("x", path(u"state.json"_s));
    keyring.setMode(Mode::working);
    keyring.put(DataVault::keyIDText(id), key);
    writeBytes(path(u"vault.json"_s), "{broken");
    (void)vault().seal("x", path(u"state.json"_s));

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    g_messages = nullptr;

    EXPECT_FALSE(messages.isEmpty()); // the failures were logged
    const QByteArray recovery = recoveryKeyText(key).toLatin1();
    for (const QString &message : std::as_const(messages)) {
        SCOPED_TRACE(message.toStdString());
        const QByteArray text = message.toUtf8();
        EXPECT_FALSE(text.contains(key.toHex()));
        EXPECT_FALSE(text.contains(key.toBase64()));
        EXPECT_FALSE(text.contains(key.first(20)));
        EXPECT_FALSE(text.contains(recovery.first(14)));
    }
}

} // namespace
} // namespace vuvodozu
