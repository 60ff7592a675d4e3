#include "accounts/AccountMove.h"

#include "accounts/AccountRegistry.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace vuvodozu {

void PrintTo(const W6AcctMigration::Outcome &outcome, std::ostream *os)
{
    *os << "kind " << int(outcome.kind) << " owner " << outcome.owner.toStdString() << " names ["
        << outcome.names.join(u',').toStdString() << "] message " << outcome.message.toStdString();
}

namespace {

using Outcome = W6AcctMigration::Outcome;

const QString kAccount = QStringLiteral("apple-first");
const QDateTime kTime = test::utc(2025, 3, 4, 10, 11, 12);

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

// Every path below the folder with the contents of its files, "/" for folders.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        const QFileInfo info(path);
        if (info.isSymLink())
            tree.insert(relative, "@" + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            tree.insert(relative, "/");
        else if (std::filesystem::is_regular_file(QFile::encodeName(path).toStdString()))
            tree.insert(relative, readFile(path));
        else
            tree.insert(relative, "?"); // a pipe: never opened, it would block
    }
    return tree;
}

QStringList archiveListing(const QString &archive)
{
    QProcess tar;
    tar.start(QStringLiteral("/usr/bin/tar"), {QStringLiteral("-tzf"), archive});
    tar.waitForFinished(-1);
    QStringList names = QString::fromUtf8(tar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (QString &name : names) {
        if (name.endsWith(u'/'))
            name.chop(1);
    }
    names.sort();
    return names;
}

class AccountMoveTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString root() const { return dir.path(); }
    QString at(const QString &relative) const { return root() + u'/' + relative; }
    QString account(const QString &relative = {}) const
    {
        const QString folder = W6AcctRegistry::accountFolder(root(), kAccount);
        return relative.isEmpty() ? folder : folder + u'/' + relative;
    }
    QString archive() const { return QStringLiteral("zalohy/") + W6AcctMigration::archiveName(kTime); }

    void fillRoot()
    {
        writeFile(at(QStringLiteral("state.json")), R"({"schemaVersion":1})");
        writeFile(at(QStringLiteral("logos/a.png")), "png bytes");
        writeFile(at(QStringLiteral("vault.json")), "{}");
        writeFile(at(QStringLiteral(".DS_Store")), "finder");
        writeFile(at(QStringLiteral(".state.1234.json")), "half written");
        writeFile(at(QStringLiteral("draft.tmp")), "scratch");
    }

    Outcome move(const QString &accountID = kAccount)
    {
        return W6AcctMigration::moveIntoAccount(accountID, root(), kTime);
    }

    QStringList leftStaging() const
    {
        return QDir(at(QStringLiteral("Accounts")))
            .entryList({u'.' + kAccount + QStringLiteral("-move-*")}, QDir::AllEntries | QDir::Hidden);
    }
};

TEST(AccountMoveNamesTest, NamesTheArchiveAfterTheUtcTime)
{
    EXPECT_EQ(W6AcctMigration::archiveName(test::utc(2025, 3, 4, 10, 11, 12)),
              QStringLiteral("pred-ucty-2025-03-04T10-11-12Z.tgz"));
}

TEST_F(AccountMoveTest, ListsTheEntriesThatTakePartSorted)
{
    fillRoot();
    writeFile(at(QStringLiteral("Accounts/accounts.json")), "{}");
    EXPECT_EQ(W6AcctMigration::listEntries(root()),
              (QStringList{QStringLiteral("logos"), QStringLiteral("state.json"), QStringLiteral("vault.json")}));
    EXPECT_EQ(W6AcctMigration::listEntries(at(QStringLiteral("missing"))), QStringList());
}

TEST_F(AccountMoveTest, MovesVerifiedDataIntoTheAccountAndKeepsTheArchive)
{
    fillRoot();
    const auto before = treeOf(root());

    const auto outcome = move();

    EXPECT_EQ(outcome, Outcome::moved({QStringLiteral("logos"), QStringLiteral("vault.json"), QStringLiteral("zalohy"),
                                       QStringLiteral("state.json")}));
    // The account folder holds exactly what the root held, plus the archive.
    const auto moved = treeOf(account());
    for (const QString &name : {QStringLiteral("state.json"), QStringLiteral("logos/a.png"), QStringLiteral("vault.json")})
        EXPECT_EQ(moved.value(name), before.value(name)) << name.toStdString();
    EXPECT_FALSE(moved.contains(QStringLiteral(".DS_Store")));
    ASSERT_TRUE(moved.contains(archive()));
    EXPECT_EQ(archiveListing(account(archive())),
              (QStringList{QStringLiteral("logos"), QStringLiteral("logos/a.png"), QStringLiteral("state.json"),
                           QStringLiteral("vault.json")}));
    // The root keeps only what never took part.
    EXPECT_EQ(W6AcctMigration::listEntries(root()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral(".DS_Store"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("draft.tmp"))));
    EXPECT_EQ(leftStaging(), QStringList());
    EXPECT_EQ(W6AcctRegistry::read(root())->claim, kAccount);
    EXPECT_EQ(W6AcctRegistry::accountRoot(kAccount, root()), account());

    // Running again changes nothing.
    const auto afterFirst = treeOf(root());
    EXPECT_EQ(move(), Outcome::nothingToDo());
    EXPECT_EQ(treeOf(root()), afterFirst);
}

TEST_F(AccountMoveTest, ARootWithOnlyStateMovesItWithTheNewArchive)
{
    writeFile(at(QStringLiteral("state.json")), "{}");
    EXPECT_EQ(move(), Outcome::moved({QStringLiteral("zalohy"), QStringLiteral("state.json")}));
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Accounts")});
}

TEST_F(AccountMoveTest, LaterAccountsAndEmptyRootsOnlyClaim)
{
    // The first account claims even when there is nothing to move.
    EXPECT_EQ(move(), Outcome::nothingToDo());
    EXPECT_EQ(W6AcctRegistry::read(root())->claim, kAccount);

    fillRoot();
    const auto before = treeOf(root());
    EXPECT_EQ(move(QStringLiteral("apple-second")), Outcome::notFirst(kAccount));
    EXPECT_EQ(treeOf(root()), before);
}

TEST_F(AccountMoveTest, AnUnreadableRegistryStopsTheMoveAndIsKept)
{
    fillRoot();
    writeFile(at(QStringLiteral("Accounts/accounts.json")), "{\"claim\":");
    const auto before = treeOf(root());

    const auto outcome = move();

    EXPECT_EQ(outcome.kind, Outcome::Kind::failed);
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("registry: ")));
    EXPECT_EQ(treeOf(root()), before);
}

TEST_F(AccountMoveTest, AFailedCopyLeavesTheRootAsItWasAndTheNextRunFinishes)
{
    fillRoot();
    // A named pipe cannot be copied.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe"))).constData(), 0600), 0);
    const auto before = treeOf(root());

    const auto failed = move();

    EXPECT_EQ(failed.kind, Outcome::Kind::failed);
    EXPECT_TRUE(failed.message.startsWith(QStringLiteral("copy: "))) << failed.message.toStdString();
    EXPECT_EQ(leftStaging(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(account()));
    auto expected = before;
    expected.insert(QStringLiteral("zalohy"), "/");
    expected.insert(archive(), readFile(at(archive())));
    expected.insert(QStringLiteral("Accounts"), "/");
    expected.insert(QStringLiteral("Accounts/accounts.json"), readFile(at(QStringLiteral("Accounts/accounts.json"))));
    EXPECT_EQ(treeOf(root()), expected) << "only the claim and the archive were added";

    QFile::remove(at(QStringLiteral("pipe")));
    EXPECT_EQ(move().kind, Outcome::Kind::moved);
    EXPECT_EQ(readFile(account(QStringLiteral("state.json"))), QByteArray(R"({"schemaVersion":1})"));
}

TEST_F(AccountMoveTest, AnInterruptedRunIsCleanedUpAndCompletedOnTheNextStart)
{
    fillRoot();
    // A run stopped during the copy, and one stopped half-way through the
    // commit; the root changed since.
    const QString staging = at(QStringLiteral("Accounts/.") + kAccount + QStringLiteral("-move-OLD"));
    writeFile(staging + QStringLiteral("/vault.json"), "partial");
    writeFile(account(QStringLiteral("logos/a.png")), "stale png");
    writeFile(at(QStringLiteral("logos/a.png")), "fresh png");

    EXPECT_EQ(move().kind, Outcome::Kind::moved);

    EXPECT_EQ(leftStaging(), QStringList());
    EXPECT_EQ(readFile(account(QStringLiteral("logos/a.png"))), QByteArray("fresh png"));
    EXPECT_EQ(W6AcctMigration::listEntries(root()), QStringList());
}

TEST_F(AccountMoveTest, ACommittedRunThatStoppedBeforeCleaningIsFinished)
{
    struct Row
    {
        const char *name;
        QByteArray accountState;
        Outcome expected;
        bool rootKeepsState;
    };
    const std::vector<Row> rows{
        {"same data: the root's copies go", R"({"schemaVersion":1})",
         Outcome::moved({QStringLiteral("state.json"), QStringLiteral("logos")}), false},
        {"other data: nothing is merged", R"({"other":true})",
         Outcome::failed(QStringLiteral("the account folder already has other data; nothing was merged")), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        writeFile(at(QStringLiteral("state.json")), R"({"schemaVersion":1})");
        writeFile(at(QStringLiteral("logos/a.png")), "png");
        writeFile(at(QStringLiteral("notes.txt")), "only in the root");
        writeFile(account(QStringLiteral("state.json")), row.accountState);
        writeFile(account(QStringLiteral("logos/a.png")), "png");

        EXPECT_EQ(move(), row.expected);
        EXPECT_EQ(QFileInfo::exists(at(QStringLiteral("state.json"))), row.rootKeepsState);
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("notes.txt")))) << "no copy, so it stays";
    }
}

TEST_F(AccountMoveTest, ReusesAnArchiveOfTheSameSecond)
{
    fillRoot();
    writeFile(at(archive()), "an earlier archive");
    EXPECT_EQ(move().kind, Outcome::Kind::moved);
    EXPECT_EQ(readFile(account(archive())), QByteArray("an earlier archive"));
}

TEST_F(AccountMoveTest, AnEmptyArchiveStopsTheMove)
{
    fillRoot();
    writeFile(at(archive()), "");
    EXPECT_EQ(move(), Outcome::failed(QStringLiteral("backup: the archive is empty")));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("state.json"))));
}

TEST_F(AccountMoveTest, EntryNamesNeverBecomeArchiverOptions)
{
    writeFile(at(QStringLiteral("state.json")), "{}");
    writeFile(at(QStringLiteral("--checkpoint=1")), "a");
    writeFile(at(QStringLiteral("--checkpoint-action=exec=touch injected")), "b");
    QTemporaryDir elsewhere;
    const QString archivePath = elsewhere.filePath(QStringLiteral("backup.tgz"));

    ASSERT_EQ(W6AcctMigration::tarBackup(root(), W6AcctMigration::listEntries(root()), archivePath), std::nullopt);

    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("injected"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("injected"))));
    EXPECT_EQ(archiveListing(archivePath),
              (QStringList{QStringLiteral("--checkpoint-action=exec=touch injected"), QStringLiteral("--checkpoint=1"),
                           QStringLiteral("state.json")}));
}

TEST_F(AccountMoveTest, ArchivesOfNothingAndFailuresOfTar)
{
    const QString empty = at(QStringLiteral("empty.tgz"));
    EXPECT_EQ(W6AcctMigration::tarBackup(root(), {}, empty), std::nullopt);
    EXPECT_EQ(readFile(empty), QByteArray("empty\n"));

    const QString broken = at(QStringLiteral("broken.tgz"));
    const auto failure = W6AcctMigration::tarBackup(root(), {QStringLiteral("no-such-entry")}, broken);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("tar exited with "))) << failure->toStdString();
    EXPECT_FALSE(QFileInfo::exists(broken));
}

TEST_F(AccountMoveTest, ContentManifestsTellEqualCopiesFromChangedOnes)
{
    writeFile(at(QStringLiteral("a/x.txt")), "same size");
    writeFile(at(QStringLiteral("b/x.txt")), "same size");
    writeFile(at(QStringLiteral("c/x.txt")), "SAME SIZE");
    QFile::link(QStringLiteral("x.txt"), at(QStringLiteral("a/link")));
    QFile::link(QStringLiteral("x.txt"), at(QStringLiteral("b/link")));
    QFile::link(QStringLiteral("x.txt"), at(QStringLiteral("c/link")));

    EXPECT_TRUE(W6AcctMigration::sameContent(at(QStringLiteral("a")), at(QStringLiteral("b"))));
    EXPECT_FALSE(W6AcctMigration::sameContent(at(QStringLiteral("a")), at(QStringLiteral("c"))))
        << "equal sizes are not enough";
    EXPECT_FALSE(W6AcctMigration::sameContent(at(QStringLiteral("missing")), at(QStringLiteral("missing"))));
}

} // namespace
} // namespace vuvodozu
