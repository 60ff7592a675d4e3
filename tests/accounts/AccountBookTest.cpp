#include "accounts/AccountBook.h"
#include "accounts/AccountState.h"

#include "platform/Keychain.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vuvodozu {
namespace {

const QString kService = QString::fromLatin1(AccountBook::kService);
const QString kDirectory = QStringLiteral("directory");
const QString kSession = QStringLiteral("session");

AccountIdentity identity(const QString &slot, const QString &email = {}, std::optional<QString> name = {})
{
    return {slot, QStringLiteral("user-") + slot, email, std::move(name), std::nullopt};
}

// The book lives in the facade's memory table, shared by the whole test
// program: every test starts from an empty service.
class AccountBookTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (const auto &account : keychainAccounts(kService))
            keychainDelete(kService, account);
    }
};

TEST_F(AccountBookTest, AnEmptyKeyringGivesAnEmptyBookAndWritesNothing)
{
    const auto book = AccountBook::load();
    EXPECT_EQ(book, AccountBook());
    EXPECT_EQ(keychainAccounts(kService), QStringList());

    AccountState state([] { return AccountBook::load(); });
    EXPECT_EQ(state.current(), std::nullopt);
    EXPECT_FALSE(state.isSignedIn());
}

TEST_F(AccountBookTest, SavedBooksLoadBackAsCompactJson)
{
    const QList<AccountIdentity> accounts{identity(QStringLiteral("apple-1"), QStringLiteral("a@b.cz"),
                                                   QStringLiteral("Ann")),
                                          identity(QStringLiteral("apple-2"))};
    AccountBook::save(QStringLiteral("apple-2"), accounts);

    EXPECT_EQ(AccountBook::load(), (AccountBook{QStringLiteral("apple-2"), accounts}));
    const auto stored = keychainRead(kService, kDirectory);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->contains('\n'));
    // Absent optionals are left out, not written as null.
    EXPECT_FALSE(stored->contains("avatar"));

    AccountBook::save(std::nullopt, accounts);
    EXPECT_FALSE(keychainRead(kService, kDirectory)->contains("current"));
    EXPECT_EQ(AccountBook::load().current, std::nullopt);
}

TEST_F(AccountBookTest, TheSingleSessionItemIsTakenOverOnce)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> directory;
    };
    const std::vector<Row> rows{
        {"no book yet", std::nullopt},
        {"a book that is not JSON", QByteArrayLiteral("not a book")},
        {"a book missing its accounts", QByteArrayLiteral(R"({"current":"x"})")},
        {"an identity missing its email", QByteArrayLiteral(R"({"accounts":[{"slot":"a","userId":"u"}]})")},
    };
    const AccountBook takenOver{kSession, {AccountIdentity{kSession, {}, {}, std::nullopt, std::nullopt}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clear();
        ASSERT_EQ(keychainWrite(QByteArrayLiteral("old token, never read"), kService, kSession), 0);
        if (row.directory) {
            ASSERT_EQ(keychainWrite(*row.directory, kService, kDirectory), 0);
        }

        EXPECT_EQ(AccountBook::load(), takenOver);
        EXPECT_EQ(AccountBook::decode(keychainRead(kService, kDirectory).value_or(QByteArray())), takenOver);
        EXPECT_EQ(keychainRead(kService, kSession), QByteArrayLiteral("old token, never read"));

        // The second load reads the saved book, whatever happens to the old item.
        keychainDelete(kService, kSession);
        EXPECT_EQ(AccountBook::load(), takenOver);
    }
}

TEST_F(AccountBookTest, AnUndecodableBookWithoutASessionItemReadsEmptyAndStays)
{
    ASSERT_EQ(keychainWrite(QByteArrayLiteral("[1,2]"), kService, kDirectory), 0);
    EXPECT_EQ(AccountBook::load(), AccountBook());
    EXPECT_EQ(keychainRead(kService, kDirectory), QByteArrayLiteral("[1,2]"));
}

TEST(AccountIdentityTest, LabelAndInitialsFollowNameAndEmail)
{
    struct Row
    {
        const char *name;
        QString email;
        std::optional<QString> displayName;
        QString label;
        QString initials;
    };
    const std::vector<Row> rows{
        {"two-word name, no email", {}, QStringLiteral("jana novak"), QStringLiteral("jana novak"), QStringLiteral("JN")},
        {"email wins the label, name the initials", QStringLiteral("x@y.cz"), QStringLiteral("Ana Bell"),
         QStringLiteral("x@y.cz"), QStringLiteral("AB")},
        {"email alone", QStringLiteral("petr.svoboda@mail.cz"), std::nullopt, QStringLiteral("petr.svoboda@mail.cz"),
         QStringLiteral("PS")},
        {"empty name falls back to the email", QStringLiteral("q@r.cz"), QString(), QStringLiteral("q@r.cz"),
         QStringLiteral("QR")},
        {"nothing at all", {}, std::nullopt, QStringLiteral("Signed in"), QStringLiteral("?")},
        {"only the first two words count", {}, QStringLiteral("Jean Luc Picard"), QStringLiteral("Jean Luc Picard"),
         QStringLiteral("JL")},
        {"apostrophes stay inside a word", {}, QStringLiteral("O'Brien d\u2019Arc"),
         QStringLiteral("O'Brien d\u2019Arc"), QStringLiteral("OD")},
        {"a word that starts with an apostrophe", {}, QStringLiteral("'til dawn"), QStringLiteral("'til dawn"),
         QStringLiteral("TD")},
        {"digits count", {}, QStringLiteral("7 seas"), QStringLiteral("7 seas"), QStringLiteral("7S")},
        {"letters beyond Latin", {}, QStringLiteral("\u0161imon \u017E\u00E1k"), QStringLiteral("\u0161imon \u017E\u00E1k"),
         QStringLiteral("\u0160\u017D")},
        {"punctuation only", {}, QStringLiteral("-- !!"), QStringLiteral("-- !!"), QStringLiteral("?")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const AccountIdentity person{QStringLiteral("s"), QString(), row.email, row.displayName, std::nullopt};
        EXPECT_EQ(person.label(), row.label);
        EXPECT_EQ(person.initials(), row.initials);
    }
}

TEST(AccountStateTest, CurrentIsTheFirstKnownIdentityWithTheCurrentSlot)
{
    struct Row
    {
        const char *name;
        std::optional<QString> slot;
        std::optional<QString> expectedEmail;
    };
    const QList<AccountIdentity> known{identity(QStringLiteral("a"), QStringLiteral("first@a.cz")),
                                       identity(QStringLiteral("b"), QStringLiteral("b@b.cz")),
                                       identity(QStringLiteral("a"), QStringLiteral("second@a.cz"))};
    const std::vector<Row> rows{
        {"known slot", QStringLiteral("b"), QStringLiteral("b@b.cz")},
        {"duplicate slot takes the first", QStringLiteral("a"), QStringLiteral("first@a.cz")},
        {"unknown slot", QStringLiteral("zz"), std::nullopt},
        {"signed out", std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        AccountState state([&] { return AccountBook{row.slot, known}; });
        EXPECT_EQ(state.current() ? std::optional(state.current()->email) : std::nullopt, row.expectedEmail);
        EXPECT_EQ(state.isSignedIn(), row.expectedEmail.has_value());
    }
}

TEST(AccountStateTest, ReloadSignalsOnlyWhatChanged)
{
    AccountBook book{QStringLiteral("a"), {identity(QStringLiteral("a"))}};
    AccountState state([&book] { return book; });
    QSignalSpy knownSpy(&state, &AccountState::knownChanged);
    QSignalSpy slotSpy(&state, &AccountState::currentSlotChanged);
    QSignalSpy tierSpy(&state, &AccountState::tierChanged);

    state.reload();
    EXPECT_EQ(knownSpy.count(), 0);
    EXPECT_EQ(slotSpy.count(), 0);

    book.current = std::nullopt;
    state.reload();
    EXPECT_EQ(knownSpy.count(), 0);
    EXPECT_EQ(slotSpy.count(), 1);

    book.accounts[0].email = QStringLiteral("new@a.cz");
    state.reload();
    EXPECT_EQ(knownSpy.count(), 1);
    EXPECT_EQ(slotSpy.count(), 1);

    EXPECT_EQ(state.tier(), AccountTier::free);
    state.setTier(AccountTier::free);
    state.setTier(AccountTier::pro);
    EXPECT_EQ(tierSpy.count(), 1);
}

TEST(AccountStateTest, TheSharedStateReadsTheStoredBook)
{
    // The shared instance reloads from the keyring facade like any other.
    AccountBook::save(std::nullopt, {});
    AccountState::shared().reload();
    EXPECT_FALSE(AccountState::shared().isSignedIn());
    AccountBook::save(QStringLiteral("a"), {identity(QStringLiteral("a"))});
    AccountState::shared().reload();
    EXPECT_EQ(AccountState::shared().currentSlot(), QStringLiteral("a"));
    keychainDelete(kService, kDirectory);
}

} // namespace
} // namespace vuvodozu
