#include "accounts/CloudAccountService.h"

#include "accounts/AccountState.h"
#include "platform/Keychain.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const CloudUser &user, std::ostream *os)
{
    *os << "CloudUser{" << user.id.toStdString() << ", " << user.email.toStdString() << ", "
        << user.name.value_or(u"<none>"_s).toStdString() << ", " << user.avatar.value_or(u"<none>"_s).toStdString()
        << ", " << user.provider.value_or(u"<none>"_s).toStdString() << "}";
}

namespace {

AccountIdentity identity(const QString &slot, const QString &userId, const QString &email = {},
                         std::optional<QString> name = {}, std::optional<QString> avatar = {})
{
    return {slot, userId, email, std::move(name), std::move(avatar)};
}

const QString kAnnId = u"001234.ABCDEF0123.0042"_s;
const QString kAnnSlot = u"apple-001234.a"_s;
const AccountIdentity kAnn = identity(kAnnSlot, kAnnId, u"ann@example.cz"_s, u"Ann Novak"_s, u"https://pic.example/a"_s);
const AccountIdentity kBob = identity(u"acct-0b0b0b0b"_s, u"bob-id"_s, u"bob@example.cz"_s);
const AccountIdentity kCyril = identity(u"apple-77777777"_s, u"77777777.x"_s, {}, u"Cyril"_s);

// The book the service reads and writes, kept here instead of the keyring.
class CloudAccountServiceTest : public ::testing::Test
{
protected:
    CloudAccountService &makeService()
    {
        state = std::make_unique<AccountState>([this] { return book; });
        service = std::make_unique<CloudAccountService>(CloudAccountDependencies{
            .load = [this] { return book; },
            .save =
                [this](const std::optional<QString> &current, const QList<AccountIdentity> &accounts) {
                    book = {current, accounts};
                    ++saves;
                },
            .accounts = state.get(),
            .appleSetup = [this] { return setup; },
            .newUuid = [] { return QUuid(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s); },
        });
        return *service;
    }

    AccountBook book;
    int saves = 0;
    W5AcctAppleSetup setup = W5AcctAppleSetup::needsSetup;
    std::unique_ptr<AccountState> state;
    std::unique_ptr<CloudAccountService> service;
};

TEST_F(CloudAccountServiceTest, ASignInLandsInTheSlotItsRulesPick)
{
    struct Row
    {
        const char *name;
        AccountBook before;
        bool adding;
        AppleIDCredential credential;
        AccountBook after;
        CloudUser user;
    };
    const std::vector<Row> rows{
        {"the first sign-in makes an apple slot of eight lower-cased characters",
         {},
         false,
         {kAnnId, u"ann@example.cz"_s, u"Ann"_s, u"Novak"_s},
         {kAnnSlot, {identity(kAnnSlot, kAnnId, u"ann@example.cz"_s, u"Ann Novak"_s)}},
         {kAnnId, u"ann@example.cz"_s, u"Ann Novak"_s, std::nullopt, u"apple"_s}},
        {"signing in again without e-mail or name keeps the stored ones and the picture",
         {kBob.slot, {kAnn, kBob}},
         false,
         {kAnnId, std::nullopt, std::nullopt, std::nullopt},
         {kAnnSlot, {kAnn, kBob}},
         {kAnnId, {}, std::nullopt, std::nullopt, u"apple"_s}},
        {"signing in again with a new e-mail and name replaces them, the picture stays",
         {kAnnSlot, {kAnn}},
         false,
         {kAnnId, u"ann@new.cz"_s, u"Anna"_s, std::nullopt},
         {kAnnSlot, {identity(kAnnSlot, kAnnId, u"ann@new.cz"_s, u"Anna"_s, u"https://pic.example/a"_s)}},
         {kAnnId, u"ann@new.cz"_s, u"Anna"_s, std::nullopt, u"apple"_s}},
        {"a sign-in while adding an account lands in the new acct slot",
         {kAnnSlot, {kAnn}},
         true,
         {kAnnId, u"other@example.cz"_s, std::nullopt, u"Novak"_s},
         {u"acct-e621e1f8"_s, {kAnn, identity(u"acct-e621e1f8"_s, kAnnId, u"other@example.cz"_s, u"Novak"_s)}},
         {kAnnId, u"other@example.cz"_s, u"Novak"_s, std::nullopt, u"apple"_s}},
        {"an empty given name is left out of the name",
         {},
         false,
         {u"abc"_s, std::nullopt, u""_s, u"Novak"_s},
         {u"apple-abc"_s, {identity(u"apple-abc"_s, u"abc"_s, {}, u"Novak"_s)}},
         {u"abc"_s, {}, u"Novak"_s, std::nullopt, u"apple"_s}},
        {"another person whose identifier begins alike never takes over the slot",
         {kAnnSlot, {kAnn}},
         false,
         {u"001234.AB99999999.0001"_s, u"dan@example.cz"_s, u"Dan"_s, std::nullopt},
         {kAnnSlot + u"-2"_s,
          {kAnn, identity(kAnnSlot + u"-2"_s, u"001234.AB99999999.0001"_s, u"dan@example.cz"_s, u"Dan"_s)}},
         {u"001234.AB99999999.0001"_s, u"dan@example.cz"_s, u"Dan"_s, std::nullopt, u"apple"_s}},
        {"that person finds their own slot again",
         {kAnnSlot, {kAnn, identity(kAnnSlot + u"-2"_s, u"001234.AB99999999.0001"_s, u"dan@example.cz"_s)}},
         false,
         {u"001234.AB99999999.0001"_s, std::nullopt, u"Dan"_s, std::nullopt},
         {kAnnSlot + u"-2"_s,
          {kAnn, identity(kAnnSlot + u"-2"_s, u"001234.AB99999999.0001"_s, u"dan@example.cz"_s, u"Dan"_s)}},
         {u"001234.AB99999999.0001"_s, {}, u"Dan"_s, std::nullopt, u"apple"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        book = row.before;
        auto &accounts = makeService();
        if (row.adding)
            accounts.beginAddingAccount();

        EXPECT_EQ(accounts.signIn(row.credential), row.user);
        EXPECT_EQ(book, row.after);
        EXPECT_EQ(accounts.writingTo(), std::nullopt);
        EXPECT_EQ(state->currentSlot(), row.after.current);
    }
}

TEST_F(CloudAccountServiceTest, AddingAnAccountWritesNothingUntilASignIn)
{
    book = {kAnnSlot, {kAnn}};
    auto &accounts = makeService();
    QSignalSpy writing(&accounts, &CloudAccountService::writingToChanged);

    accounts.beginAddingAccount();

    EXPECT_EQ(accounts.writingTo(), u"acct-e621e1f8"_s);
    EXPECT_EQ(accounts.currentSlot(), u"acct-e621e1f8"_s);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(state->currentSlot(), kAnnSlot);
    EXPECT_EQ(writing.count(), 1);
    // While the new slot is unsigned, the provider line only follows the
    // provider that is passed in.
    EXPECT_EQ(CloudAccountService::providerLabel(std::nullopt, accounts.currentSlot()), std::nullopt);
}

TEST_F(CloudAccountServiceTest, SelectMakesOnlyAKnownIdentityCurrent)
{
    struct Row
    {
        const char *name;
        QString slot;
        std::optional<QString> current;
        int saves;
    };
    const std::vector<Row> rows{
        {"a known slot becomes current", kBob.slot, kBob.slot, 1},
        {"an unknown slot changes nothing", u"acct-ffffffff"_s, kAnnSlot, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        book = {kAnnSlot, {kAnn, kBob}};
        saves = 0;
        auto &accounts = makeService();
        accounts.setWritingTo(u"acct-12345678"_s);

        accounts.select(row.slot);

        EXPECT_EQ(book, (AccountBook{row.current, {kAnn, kBob}}));
        EXPECT_EQ(saves, row.saves);
        EXPECT_EQ(state->currentSlot(), row.current);
        EXPECT_EQ(accounts.writingTo(), u"acct-12345678"_s);
    }
}

TEST_F(CloudAccountServiceTest, RemovingTheCurrentAccountPicksTheNextOneOnlyWithoutSignInWithApple)
{
    struct Row
    {
        const char *name;
        AccountBook before;
        W5AcctAppleSetup setup;
        std::optional<QString> answer;
        AccountBook after;
        int saves;
    };
    const std::vector<Row> rows{
        {"no current slot changes nothing", {std::nullopt, {kAnn, kBob}}, W5AcctAppleSetup::needsSetup,
         std::nullopt, {std::nullopt, {kAnn, kBob}}, 0},
        {"without Sign in with Apple the first remaining identity becomes current",
         {kBob.slot, {kAnn, kBob, kCyril}}, W5AcctAppleSetup::needsSetup, kBob.slot, {kAnn.slot, {kAnn, kCyril}}, 1},
        {"with Sign in with Apple nobody is current afterwards", {kAnnSlot, {kAnn, kBob}}, W5AcctAppleSetup::ready,
         kAnnSlot, {std::nullopt, {kBob}}, 1},
        {"removing the last identity leaves nobody current", {kAnnSlot, {kAnn}}, W5AcctAppleSetup::needsSetup,
         kAnnSlot, {std::nullopt, {}}, 1},
        {"every identity with the slot goes, the others keep their order",
         {kBob.slot, {kCyril, kBob, kAnn, kBob}}, W5AcctAppleSetup::needsSetup, kBob.slot,
         {kCyril.slot, {kCyril, kAnn}}, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        book = row.before;
        setup = row.setup;
        saves = 0;
        auto &accounts = makeService();

        EXPECT_EQ(accounts.removeCurrent(), row.answer);
        EXPECT_EQ(book, row.after);
        EXPECT_EQ(saves, row.saves);
        EXPECT_EQ(state->currentSlot(), row.after.current);
    }
}

TEST_F(CloudAccountServiceTest, RemovingWhileAddingDropsThePendingSlot)
{
    book = {kAnnSlot, {kAnn}};
    auto &accounts = makeService();
    accounts.beginAddingAccount();

    EXPECT_EQ(accounts.removeCurrent(), u"acct-e621e1f8"_s);
    EXPECT_EQ(accounts.writingTo(), std::nullopt);
    EXPECT_EQ(book.accounts, QList<AccountIdentity>{kAnn});
}

TEST_F(CloudAccountServiceTest, ForgettingReportsTheRemovalInOneOrTwoSentences)
{
    const QString appleNote = u"Vuvodozu kept no Apple token, so there is nothing to revoke here. To disconnect "
                              u"Vuvodozu from your Apple Account, open System Settings › Apple Account › "
                              u"Sign-In & Security › Sign in with Apple."_s;
    struct Row
    {
        const char *name;
        AccountBook before;
        QString report;
    };
    const std::vector<Row> rows{
        {"an added account is named by its e-mail", {kBob.slot, {kAnn, kBob}},
         u"The account bob@example.cz was removed from this Mac."_s},
        {"an Apple account adds where to disconnect it", {kAnnSlot, {kAnn, kBob}},
         u"The account ann@example.cz was removed from this Mac. "_s + appleNote},
        {"an account without an e-mail is named by its name", {kCyril.slot, {kCyril}},
         u"The account Cyril was removed from this Mac. "_s + appleNote},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        book = row.before;
        auto &accounts = makeService();

        EXPECT_EQ(accounts.forgetCurrent(), row.report);
        EXPECT_EQ(book.accounts.size(), row.before.accounts.size() - 1);
    }
}

TEST_F(CloudAccountServiceTest, TheCurrentUserComesFromTheDirectory)
{
    book = {std::nullopt, {kAnn}};
    auto &accounts = makeService();
    EXPECT_EQ(accounts.currentUser(), std::nullopt);

    accounts.select(kAnnSlot);
    EXPECT_EQ(accounts.currentUser(),
              (CloudUser{kAnnId, u"ann@example.cz"_s, u"Ann Novak"_s, u"https://pic.example/a"_s, u"apple"_s}));
}

TEST(CloudAccountProviderLabel, NamesOnlySignInWithApple)
{
    struct Row
    {
        const char *name;
        std::optional<QString> provider;
        std::optional<QString> slot;
        std::optional<QString> label;
    };
    const std::optional<QString> apple = u"Using Sign in with Apple"_s;
    const std::vector<Row> rows{
        {"apple provider", u"apple"_s, u"acct-12345678"_s, apple},
        {"apple slot before the user is known", std::nullopt, u"apple-12345678"_s, apple},
        {"added slot without provider", std::nullopt, u"acct-12345678"_s, std::nullopt},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"another provider beats the slot", u"google"_s, u"apple-12345678"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CloudAccountService::providerLabel(row.provider, row.slot), row.label);
    }
}

TEST(CloudUserInitials, TakesTheFirstTwoPiecesOfTheNameElseTheAddress)
{
    struct Row
    {
        const char *name;
        std::optional<QString> personName;
        QString email;
        QString initials;
    };
    const std::vector<Row> rows{
        {"a hyphen does not split", u"jean-luc picard"_s, {}, u"JP"_s},
        {"only two words count", u"Anna Marie Novak"_s, {}, u"AM"_s},
        {"runs of spaces are one split", u"  ann   novak "_s, {}, u"AN"_s},
        {"accented letters are upper-cased", u"émile zola"_s, {}, u"ÉZ"_s},
        {"no name uses the address split at full stops", std::nullopt, u"ann.novak@example.cz"_s, u"AN"_s},
        {"an empty name uses the address split at the at sign", u""_s, u"ann@example.cz"_s, u"AE"_s},
        {"nothing at all", u""_s, {}, u"?"_s},
        {"only separators", std::nullopt, u" .@ "_s, u"?"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((CloudUser{u"id"_s, row.email, row.personName, std::nullopt, std::nullopt}.initials()),
                  row.initials);
    }
}

TEST(AccountDisplayName, FallsBackFromTheNameToTheFullNameToTheLabel)
{
    struct Row
    {
        const char *name;
        std::optional<AccountIdentity> identity;
        QString fullName;
        std::optional<AccountDisplayName> shown;
    };
    const std::vector<Row> rows{
        {"no identity", std::nullopt, u"Eva Svobodová"_s, std::nullopt},
        {"the identity's trimmed name", identity(u"s"_s, u"u"_s, u"a@b.cz"_s, u" Ann Novak\n"_s), u"Eva"_s,
         AccountDisplayName{u"Ann Novak"_s, u"AN"_s}},
        {"a blank name falls to the full name", identity(u"s"_s, u"u"_s, u"a@b.cz"_s, u"  "_s), u" Eva Svobodová "_s,
         AccountDisplayName{u"Eva Svobodová"_s, u"ES"_s}},
        {"then to the e-mail", identity(u"s"_s, u"u"_s, u"ann@b.cz"_s), u""_s,
         AccountDisplayName{u"ann@b.cz"_s, u"AB"_s}},
        {"then to Signed in", identity(u"s"_s, u"u"_s), u""_s, AccountDisplayName{u"Signed in"_s, u"SI"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accountDisplayName(row.identity, row.fullName), row.shown);
    }
}

TEST(AppleSetup, IsReadyOnlyForAListOfTextsHoldingDefault)
{
    struct Row
    {
        const char *name;
        QVariant entitlement;
        W5AcctAppleSetup setup;
    };
    const std::vector<Row> rows{
        {"list holding Default", QStringList{u"Default"_s}, W5AcctAppleSetup::ready},
        {"list without it", QStringList{u"Other"_s}, W5AcctAppleSetup::needsSetup},
        {"a bare text", u"Default"_s, W5AcctAppleSetup::needsSetup},
        {"no entitlement", QVariant(), W5AcctAppleSetup::needsSetup},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(appleSetupOf(row.entitlement), row.setup);
    }
    EXPECT_EQ(currentAppleSetup(), W5AcctAppleSetup::needsSetup);
}

// The shared service works on the book in the keyring facade and the shared
// directory the views observe.
TEST(CloudAccountServiceShared, StoresTheBookThroughTheKeyringAndReloadsTheSharedDirectory)
{
    const QString service = QString::fromLatin1(AccountBook::kService);
    const auto clear = [&] {
        for (const auto &account : keychainAccounts(service))
            keychainDelete(service, account);
        AccountState::shared().reload();
    };
    clear();
    auto &accounts = CloudAccountService::shared();
    EXPECT_EQ(&accounts, &CloudAccountService::shared());
    QSignalSpy current(&AccountState::shared(), &AccountState::currentSlotChanged);

    accounts.signIn({kAnnId, u"ann@example.cz"_s, std::nullopt, std::nullopt});

    EXPECT_EQ(AccountBook::load().current, kAnnSlot);
    EXPECT_EQ(AccountState::shared().currentSlot(), kAnnSlot);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(accounts.removeCurrent(), kAnnSlot);
    EXPECT_EQ(AccountBook::load(), AccountBook());
    clear();
}

} // namespace
} // namespace vuvodozu
