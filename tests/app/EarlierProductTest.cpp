#include "app/EarlierProduct.h"
#include "platform/BundleInfo.h"
#include "platform/FileOps.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <map>

#include <sys/stat.h>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;

const QDateTime kNow = test::utc(2024, 5, 1, 12);

// --- preferences

BundleInfo bundleNamed(const QString &identifier)
{
    BundleInfo bundle;
    bundle.identifier = identifier;
    return bundle;
}

struct LogRecorder
{
    QStringList lines;
    LogLine logger()
    {
        return [this](const QString &line) { lines.append(line); };
    }
};

TEST(AdoptEarlierPreferencesTest, copiesMissingKeysByTheRulesOfEachEarlierDomain)
{
    struct Row
    {
        const char *name;
        QVariantMap own;
        QVariantMap swiftUI;
        QVariantMap vantrel;
        QVariantMap expected; // keys that must hold these values afterwards
        QStringList absent;   // keys that must not be there
        int copied;
    };
    const QString marker = kDefaultsMigratedKey;
    const std::vector<Row> rows = {
        {"every key of the first domain but the marker",
         {},
         {{u"sidebar.width"_s, 240}, {u"vantrel.theme"_s, u"dark"_s}, {marker, u"old"_s}},
         {},
         {{u"sidebar.width"_s, 240}, {u"vantrel.theme"_s, u"dark"_s}},
         {},
         2},
        {"only vantrel. keys of the second domain",
         {},
         {},
         {{u"vantrel.dock"_s, true}, {u"sidebar.width"_s, 300}, {u"xvantrel.other"_s, 1}},
         {{u"vantrel.dock"_s, true}},
         {u"sidebar.width"_s, u"xvantrel.other"_s},
         1},
        {"our own value wins",
         {{u"vantrel.theme"_s, u"light"_s}},
         {{u"vantrel.theme"_s, u"dark"_s}},
         {{u"vantrel.theme"_s, u"gray"_s}},
         {{u"vantrel.theme"_s, u"light"_s}},
         {},
         0},
        {"the first domain wins over the second",
         {},
         {{u"vantrel.theme"_s, u"dark"_s}},
         {{u"vantrel.theme"_s, u"gray"_s}},
         {{u"vantrel.theme"_s, u"dark"_s}},
         {},
         1},
        {"the marker stops everything",
         {{marker, kNow.addDays(-3)}},
         {{u"sidebar.width"_s, 240}},
         {{u"vantrel.dock"_s, true}},
         {{marker, kNow.addDays(-3)}},
         {u"sidebar.width"_s, u"vantrel.dock"_s},
         0},
        {"the installed copy's information is not a preference",
         {},
         {{u"info/VuvodozuCheckInURL"_s, u"https://example.org/in"_s}},
         {},
         {},
         {u"info/VuvodozuCheckInURL"_s},
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto own = UserDefaults::inMemory();
        for (auto it = row.own.cbegin(); it != row.own.cend(); ++it)
            own->setValue(it.key(), it.value());
        LogRecorder log;

        EXPECT_EQ(adoptEarlierPreferences(*own, row.swiftUI, row.vantrel, kNow, log.logger()), row.copied);

        for (auto it = row.expected.cbegin(); it != row.expected.cend(); ++it)
            EXPECT_EQ(own->value(it.key()), it.value()) << it.key().toStdString();
        for (const QString &key : row.absent)
            EXPECT_FALSE(own->contains(key)) << key.toStdString();
        if (!row.own.contains(marker)) {
            EXPECT_EQ(own->value(marker).toDateTime(), kNow);
        }
        const QStringList expectedLog = row.copied > 0
            ? QStringList{u"Vuvodozu: %1 předvoleb převzato ze starého bundle ID"_s.arg(row.copied)}
            : QStringList{};
        EXPECT_EQ(log.lines, expectedLog);
    }
}

// Points the configuration folder and the standard preferences at a
// temporary place for one test.
class ProgramPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        UserDefaults::setStandardForTesting(own.get());
    }
    void TearDown() override
    {
        UserDefaults::setStandardForTesting(nullptr);
        if (m_savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }
    static void writeDomain(const QString &domain, const QVariantMap &values)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(earlierPreferenceFile(domain)).path()));
        QSettings file(earlierPreferenceFile(domain), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            file.setValue(it.key(), it.value());
    }

    QTemporaryDir config;
    std::unique_ptr<UserDefaults> own = UserDefaults::inMemory();

private:
    QByteArray m_savedConfig;
};

TEST_F(ProgramPreferencesTest, theProgramTakesOverTheEarlierFilesBesideItsOwnPreferences)
{
    writeDomain(kEarlierSwiftUIDomain, {{u"sidebar.width"_s, 240}});
    writeDomain(kEarlierVantrelDomain, {{u"vantrel.dock"_s, true}, {u"other"_s, 1}});
    EXPECT_TRUE(earlierPreferenceFile(kEarlierSwiftUIDomain).startsWith(config.path() + u"/Vuvodozu/"_s));

    adoptEarlierPreferences(bundleNamed(QString::fromLatin1(BundleInfo::kProgramIdentifier)));

    EXPECT_EQ(own->integerValue(u"sidebar.width"_s), 240);
    EXPECT_EQ(own->boolValue(u"vantrel.dock"_s), true);
    EXPECT_FALSE(own->contains(u"other"_s));
    EXPECT_TRUE(own->contains(kDefaultsMigratedKey));
}

TEST_F(ProgramPreferencesTest, anotherIdentifierTakesOverNothing)
{
    writeDomain(kEarlierSwiftUIDomain, {{u"sidebar.width"_s, 240}});

    adoptEarlierPreferences(bundleNamed(u"com.brasquent.vantrel.swiftui"_s));

    EXPECT_FALSE(own->contains(u"sidebar.width"_s));
    EXPECT_FALSE(own->contains(kDefaultsMigratedKey));
}

// --- the data folder

// Every path below a folder with what it is: a file's bytes, a link's
// target, or "<folder>".
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(folder).relativeFilePath(path);
        if (info.isSymLink()) {
            entries[relative] = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            entries[relative] = "<folder>";
        } else {
            QFile file(path);
            entries[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
    }
    return entries;
}

int modeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The real file system, except that writes into files whose name ends with
// `suffix` arrive with their first byte changed, as a bad disk would do.
class CorruptingFileOps final : public FileOps
{
public:
    explicit CorruptingFileOps(QString suffix)
        : m_suffix(std::move(suffix))
    {
    }

    std::expected<bool, FileError> exists(const QString &p) override { return m_real.exists(p); }
    std::expected<QByteArray, FileError> readFile(const QString &p) override { return m_real.readFile(p); }
    std::expected<OpenFile, FileError> createExclusive(const QString &p) override { return m_real.createExclusive(p); }
    FileResult write(const OpenFile &file, QByteArrayView bytes) override
    {
        if (!file.path.endsWith(m_suffix) || bytes.isEmpty())
            return m_real.write(file, bytes);
        QByteArray changed = bytes.toByteArray();
        changed[0] = char(changed[0] ^ 0x20);
        return m_real.write(file, changed);
    }
    FileResult syncData(const OpenFile &f) override { return m_real.syncData(f); }
    FileResult close(const OpenFile &f) override { return m_real.close(f); }
    FileResult rename(const QString &a, const QString &b) override { return m_real.rename(a, b); }
    FileResult renameNoReplace(const QString &a, const QString &b) override { return m_real.renameNoReplace(a, b); }
    FileResult exchange(const QString &a, const QString &b) override { return m_real.exchange(a, b); }
    FileResult syncFolder(const QString &p) override { return m_real.syncFolder(p); }
    FileResult remove(const QString &p) override { return m_real.remove(p); }
    FileResult makeFolder(const QString &p) override { return m_real.makeFolder(p); }
    std::expected<QStringList, FileError> listFolder(const QString &p) override { return m_real.listFolder(p); }
    FileResult setPrivateMode(const QString &p) override { return m_real.setPrivateMode(p); }

private:
    QString m_suffix;
    PosixFileOps m_real;
};

const QByteArray kState = R"({"schemaVersion": 58, "data": {"tasks": []}})";

// An earlier data folder with a state file, a backup, a document and a link
// to a folder that is not ours, in a base folder of its own.
struct EarlierData
{
    void prepare()
    {
        ASSERT_TRUE(QDir().mkpath(earlier() + u"/zalohy"_s));
        ASSERT_TRUE(QDir().mkpath(earlier() + u"/soubory/Banka"_s));
        ASSERT_TRUE(QDir().mkpath(path(u"outside"_s)));
        write(earlier() + u"/state.json"_s, kState);
        write(earlier() + u"/zalohy/state-2024-04-30.json"_s, "{}");
        write(earlier() + u"/soubory/Banka/vypis.pdf"_s, "%PDF-1.7 statement");
        write(path(u"outside/shared.txt"_s), "not ours");
        ASSERT_TRUE(QFile::link(path(u"outside"_s), earlier() + u"/sdilene"_s));
    }

    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write(bytes);
    }
    QString path(const QString &name) const { return base.filePath(name); }
    QString earlier() const { return path(u"Vantrel"_s); }
    QString ours() const { return path(u"Vuvodozu"_s); }
    // Names in the base folder: no staging folder may be left behind.
    QStringList baseNames() const
    {
        return QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    DataFolderMove move(FileOps &files = posixFileOps())
    {
        return moveEarlierDataFolder(base.path(), kNow, files, log.logger());
    }

    QTemporaryDir base;
    LogRecorder log;
};

class MoveEarlierDataFolderTest : public ::testing::Test, protected EarlierData
{
protected:
    void SetUp() override { prepare(); }
};

TEST_F(MoveEarlierDataFolderTest, movesEverythingVerifiedKeepsABackupAndRemovesTheEarlierFolder)
{
    const std::map<QString, QByteArray> before = snapshot(earlier());

    const DataFolderMove outcome = move();

    EXPECT_EQ(outcome.kind, DataFolderMove::Kind::moved);
    EXPECT_EQ(outcome.entries, 4);
    EXPECT_EQ(log.lines, QStringList{u"Vuvodozu: data přestěhována z Vantrel/ do Vuvodozu/ (4 položek)"_s});
    std::map<QString, QByteArray> expected = before;
    expected[u"zalohy/pred-presunem-do-Vuvodozu-2024-05-01-120000.json"_s] = kState;
    EXPECT_EQ(snapshot(ours()), expected);
    EXPECT_EQ((QStringList{u"Vuvodozu"_s, u"outside"_s}), baseNames());
    EXPECT_EQ(modeOf(ours()), 0700);
    EXPECT_EQ(modeOf(ours() + u"/state.json"_s), 0600);
    EXPECT_EQ(snapshot(path(u"outside"_s)).at(u"shared.txt"_s), "not ours");
}

TEST_F(MoveEarlierDataFolderTest, movesInBesideWhatOurFolderAlreadyHolds)
{
    ASSERT_TRUE(QDir().mkdir(ours()));
    write(ours() + u"/poznamka.txt"_s, "mine");

    const DataFolderMove outcome = move();

    EXPECT_EQ(outcome.kind, DataFolderMove::Kind::moved);
    const auto after = snapshot(ours());
    EXPECT_EQ(after.at(u"poznamka.txt"_s), "mine");
    EXPECT_EQ(after.at(u"state.json"_s), kState);
    EXPECT_FALSE(QFileInfo::exists(earlier()));
    EXPECT_EQ((QStringList{u"Vuvodozu"_s, u"outside"_s}), baseNames());
}

TEST(MoveEarlierDataFolderCasesTest, doesNothingWithoutAnEarlierStateFileOrWhenOursExists)
{
    struct Row
    {
        const char *name;
        std::function<void(EarlierData &)> prepare;
    };
    const std::vector<Row> rows = {
        {"earlier folder without a state file",
         [](EarlierData &t) { ASSERT_TRUE(QFile::remove(t.earlier() + u"/state.json"_s)); }},
        {"our state file already there",
         [](EarlierData &t) {
             ASSERT_TRUE(QDir().mkdir(t.ours()));
             EarlierData::write(t.ours() + u"/state.json"_s, "{}");
         }},
        {"no earlier folder at all",
         [](EarlierData &t) { ASSERT_TRUE(QDir(t.earlier()).removeRecursively()); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EarlierData fresh;
        fresh.prepare();
        row.prepare(fresh);
        const auto earlierBefore = snapshot(fresh.earlier());
        const auto oursBefore = snapshot(fresh.ours());

        const DataFolderMove outcome = fresh.move();

        EXPECT_EQ(outcome.kind, DataFolderMove::Kind::nothingToMove);
        EXPECT_TRUE(fresh.log.lines.isEmpty());
        EXPECT_EQ(snapshot(fresh.earlier()), earlierBefore);
        EXPECT_EQ(snapshot(fresh.ours()), oursBefore);
    }
}

TEST(MoveEarlierDataFolderCasesTest, anyFailureLeavesTheEarlierFolderUntouchedAndNoCopyBehind)
{
    struct Row
    {
        const char *name;
        std::function<std::unique_ptr<FileOps>()> files;
        std::function<void(EarlierData &)> prepare;
        QString failure; // exact when not empty; "%1" is our folder
        bool oursExisted;
    };
    const auto none = [](EarlierData &) {};
    const std::vector<Row> rows = {
        {"the copied state file differs",
         [] { return std::make_unique<CorruptingFileOps>(u"/state.json"_s); }, none,
         u"verify: state.json differs after copy"_s, false},
        {"another copied file differs",
         [] { return std::make_unique<CorruptingFileOps>(u"/vypis.pdf"_s); }, none,
         u"verify: soubory/Banka/vypis.pdf differs after copy"_s, false},
        {"the disk is full",
         [] {
             auto faulty = std::make_unique<FaultyFileOps>(posixFileOps());
             faulty->failCall(FileOpKind::write, 2, ENOSPC);
             return faulty;
         },
         none, QString(), false},
        {"putting the copy in place fails",
         [] {
             auto faulty = std::make_unique<FaultyFileOps>(posixFileOps());
             faulty->failEvery(FileOpKind::renameNoReplace, EXDEV);
             return faulty;
         },
         none, QString(), false},
        {"our folder already holds an entry of the same name",
         [] { return std::make_unique<PosixFileOps>(); },
         [](EarlierData &t) {
             ASSERT_TRUE(QDir().mkpath(t.ours() + u"/soubory"_s));
             EarlierData::write(t.ours() + u"/soubory/moje.txt"_s, "mine");
         },
         u"%1/soubory already exists"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EarlierData fresh;
        fresh.prepare();
        row.prepare(fresh);
        const auto earlierBefore = snapshot(fresh.earlier());
        const auto oursBefore = snapshot(fresh.ours());
        const auto files = row.files();

        const DataFolderMove outcome = fresh.move(*files);

        EXPECT_EQ(outcome.kind, DataFolderMove::Kind::failed);
        if (!row.failure.isEmpty()) {
            EXPECT_EQ(outcome.failure, row.failure.arg(fresh.ours()));
        }
        EXPECT_FALSE(outcome.failure.isEmpty());
        EXPECT_EQ(fresh.log.lines,
                  QStringList{u"Vuvodozu: přestěhování dat se nepovedlo, zůstávají v Vantrel/ — "_s + outcome.failure});
        EXPECT_EQ(snapshot(fresh.earlier()), earlierBefore);
        EXPECT_EQ(snapshot(fresh.ours()), oursBefore);
        const QStringList expectedNames = row.oursExisted ? QStringList{u"Vantrel"_s, u"Vuvodozu"_s, u"outside"_s}
                                                          : QStringList{u"Vantrel"_s, u"outside"_s};
        EXPECT_EQ(fresh.baseNames(), expectedNames);
    }
}

TEST(MoveEarlierDataFolderProgramTest, anotherIdentifierMovesNothing)
{
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    ASSERT_TRUE(QDir().mkpath(data.filePath(u"Vantrel"_s)));
    {
        QFile state(data.filePath(u"Vantrel/state.json"_s));
        ASSERT_TRUE(state.open(QIODevice::WriteOnly));
        state.write(kState);
    }

    moveEarlierDataFolder(bundleNamed(u"cz.ozrinvosgrave.vantrel"_s));

    EXPECT_TRUE(QFileInfo::exists(data.filePath(u"Vantrel/state.json"_s)));
    EXPECT_FALSE(QFileInfo::exists(data.filePath(u"Vuvodozu"_s)));
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

} // namespace
} // namespace vuvodozu
