#include "model/Brand.h"

#include "support/TestSupport.h"

#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

std::optional<QString> idOf(const std::optional<Brand> &brand)
{
    if (!brand)
        return std::nullopt;
    return brand->id;
}

TEST(BrandCatalogue, HoldsSeventyTwoBrandsUniqueByIdWithTheFamilyCounts)
{
    const auto &brands = Brand::catalogue();
    ASSERT_EQ(brands.size(), 72);
    QSet<QString> ids;
    QHash<Brand::Family, int> perFamily;
    for (const Brand &brand : brands) {
        SCOPED_TRACE(brand.id.toStdString());
        ids.insert(brand.id);
        ++perFamily[brand.family];
        EXPECT_EQ(brand.text, std::nullopt);
        EXPECT_EQ(brand.textColor, u"currentColor"_s);
        EXPECT_FALSE(brand.paths.isEmpty());
        if (brand.tint) {
            EXPECT_TRUE(QRegularExpression(u"^#[0-9A-F]{6}$"_s).match(*brand.tint).hasMatch());
        }
    }
    EXPECT_EQ(ids.size(), 72);
    const QList<std::pair<Brand::Family, int>> counts = {
        {Brand::Family::apple, 9},     {Brand::Family::work, 19},     {Brand::Family::storage, 4},
        {Brand::Family::mail, 7},      {Brand::Family::social, 10},   {Brand::Family::money, 8},
        {Brand::Family::analytics, 6}, {Brand::Family::school, 3},    {Brand::Family::transport, 3},
        {Brand::Family::other, 3}};
    for (const auto &[family, count] : counts)
        EXPECT_EQ(perFamily.value(family), count) << rawValue(family).toStdString();
}

TEST(BrandCatalogue, ViewBoxesFollowTheMarginRuleAndTheArtworkFrames)
{
    struct Row
    {
        const char *name;
        QString id;
        QRectF box;
    };
    const std::vector<Row> rows = {
        {"grid mark", u"slack"_s, QRectF(-3, -3, 30, 30)},
        {"system app tile", u"applemail"_s, QRectF(0, 0, 24, 24)},
        {"government tile", u"government"_s, QRectF(0, 0, 24, 24)},
        {"google", u"google"_s, QRectF(1, 1, 22, 22)},
        {"gmail", u"gmail"_s, QRectF(41, 20, 110, 110)},
        {"figma", u"figma"_s, QRectF(-87.5, -37.5, 375, 375)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto brand = Brand::withID(row.id);
        ASSERT_TRUE(brand);
        EXPECT_EQ(brand->box, row.box);
    }
    EXPECT_EQ(Brand::paddedBox(133, 134), QRectF(-16.75, -16.75, 166.5, 167.5));
}

TEST(BrandCatalogue, TheDriveWearsTheCloudsMarkUnderItsOwnNameAndFamily)
{
    const auto cloud = Brand::withID(u"icloud");
    const auto drive = Brand::withID(u"iclouddrive");
    ASSERT_TRUE(cloud && drive);
    EXPECT_EQ(drive->box, cloud->box);
    EXPECT_EQ(drive->paths, cloud->paths);
    EXPECT_EQ(drive->tint, cloud->tint);
    EXPECT_EQ(drive->label, u"iCloud Drive"_s);
    EXPECT_EQ(drive->family, Brand::Family::storage);
    EXPECT_NE(*drive, *cloud);
}

TEST(BrandCatalogue, NotionHasNoTintAndDrawsInTheForegroundColour)
{
    const auto notion = Brand::withID(u"notion");
    ASSERT_TRUE(notion);
    EXPECT_EQ(notion->tint, std::nullopt);
    EXPECT_EQ(notion->paths.first().fill, u"currentColor"_s);
}

TEST(BrandFamily, RawValuesRoundTripAndUnknownTextGivesNone)
{
    for (const Brand::Family family : kBrandFamilies)
        EXPECT_EQ(brandFamilyFromRaw(rawValue(family)), family);
    EXPECT_EQ(rawValue(Brand::Family::analytics), u"analytics"_s);
    EXPECT_EQ(brandFamilyFromRaw(u"Work"), std::nullopt);
    EXPECT_EQ(brandFamilyFromRaw(u""), std::nullopt);
}

TEST(BrandEquality, EveryFieldCountsAndEqualBrandsHashAlike)
{
    const Brand slack = *Brand::withID(u"slack");
    Brand same = slack;
    EXPECT_EQ(qHash(same), qHash(slack));
    // A box written with a negative size is the same box once standardised.
    same.box = QRectF(slack.box.right(), slack.box.bottom(), -slack.box.width(), -slack.box.height());
    EXPECT_EQ(qHash(same), qHash(slack));

    struct Row
    {
        const char *name;
        std::function<void(Brand &)> change;
    };
    const std::vector<Row> rows = {
        {"label", [](Brand &b) { b.label = u"Slack!"_s; }},
        {"text present", [](Brand &b) { b.text = QString(); }},
        {"tint absent", [](Brand &b) { b.tint.reset(); }},
        {"family", [](Brand &b) { b.family = Brand::Family::social; }},
        {"path fill", [](Brand &b) { b.paths[0].fill = u"#000000"_s; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Brand changed = slack;
        row.change(changed);
        EXPECT_NE(changed, slack);
    }
}

TEST(BrandWithID, MatchesIdsExactlyAfterTheAliases)
{
    struct Row
    {
        const char *name;
        QString id;
        std::optional<QString> expected;
    };
    const std::vector<Row> rows = {
        {"plain id", u"slack"_s, u"slack"_s},
        {"ids are case-sensitive", u"Slack"_s, std::nullopt},
        {"no trimming", u" slack"_s, std::nullopt},
        {"yahoo alias", u"yahoo"_s, u"yahoomail"_s},
        {"teams alias", u"microsoftteams"_s, u"teams"_s},
        {"search console alias", u"googlesearchconsole"_s, u"searchconsole"_s},
        {"rail alias", u"deutschebahn"_s, u"bahn"_s},
        {"university alias", u"code"_s, u"codeuniversity"_s},
        {"found by id alone", u"apple"_s, u"apple"_s},
        {"unknown", u"myspace"_s, std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idOf(Brand::withID(row.id)), row.expected);
    }
}

TEST(BrandMatch, FindsTheBrandForNamesAddressesDomainsAndAppIds)
{
    struct Row
    {
        const char *name;
        std::optional<QString> bundleID, url, domain, serviceName;
        std::optional<QString> expected;
    };
    const std::nullopt_t none = std::nullopt;
    const std::vector<Row> rows = {
        {"name by keyword", none, none, none, u"Slack"_s, u"slack"_s},
        {"name that is an id beats the address", none, u"https://discord.com/channels/1"_s, none, u"github"_s,
         u"github"_s},
        {"bare domain", none, none, u"notion.so"_s, none, u"notion"_s},
        {"www domain", none, none, u"www.notion.so"_s, none, u"notion"_s},
        {"full address with path in capitals", none, u"HTTPS://WWW.NOTION.SO/Team/Page"_s, none, none, u"notion"_s},
        {"domain with path but no scheme", none, none, u"notion.so/team"_s, none, u"notion"_s},
        {"subdomain", none, u"https://acme.slack.com/archives"_s, none, none, u"slack"_s},
        {"specific host before the broader domain", none, u"https://teams.live.com/meet/1"_s, none, none,
         u"teams"_s},
        {"the broader domain itself", none, u"https://live.com"_s, none, none, u"outlook"_s},
        {"mail host of the provider", none, u"https://mail.google.com/mail/u/0"_s, none, none, u"gmail"_s},
        {"table domain only inside the host: no domain match, keyword decides", none, none, u"notslack.com"_s, none,
         u"slack"_s},
        {"tabs and spaces trimmed", none, none, u" \tfigma.com\t "_s, none, u"figma"_s},
        {"bundle id lower-cased", u"com.apple.iCal"_s, none, none, none, u"applecalendar"_s},
        {"bundle id of the chat app", u"com.apple.MobileSMS"_s, none, none, none, u"imessage"_s},
        {"keyword is a substring", none, none, none, u"Ruby on Rails meetup"_s, u"railway"_s},
        {"earlier keyword wins", none, none, none, u"slack and notion"_s, u"slack"_s},
        {"keyword with diacritics", none, none, none, u"Termin im Bürgeramt"_s, u"government"_s},
        {"found by domain only", none, none, u"x.com"_s, none, u"x"_s},
        {"no keyword for x", none, none, none, u"X"_s, none},
        {"space: no host, no keyword", none, none, u"my notes"_s, none, none},
        {"no dot: no host", none, none, u"localhost"_s, none, none},
        {"nothing given", none, none, none, none, none},
        {"empty texts", QString(), QString(), QString(), QString(), none},
        {"unknown service", none, u"https://example.org"_s, none, u"Example"_s, none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idOf(Brand::match(row.bundleID, row.url, row.domain, row.serviceName)), row.expected);
    }
}

TEST(BrandCandidateHost, ReducesAddressesAndDomainsToOneHost)
{
    struct Row
    {
        const char *name;
        QString candidate;
        std::optional<QString> expected;
    };
    const std::vector<Row> rows = {
        {"bare", u"example.com"_s, u"example.com"_s},
        {"www", u"www.example.com"_s, u"example.com"_s},
        {"address", u"https://www.Example.com/a/b?c"_s, u"example.com"_s},
        {"path without scheme", u"example.com/a"_s, u"example.com"_s},
        {"line breaks are not trimmed", u"example.com\n"_s, u"example.com\n"_s},
        {"no dot", u"example"_s, std::nullopt},
        {"space inside", u"exa mple.com"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Brand::candidateHost(row.candidate), row.expected);
    }
}

TEST(BrandMatchMemo, AnswersNotAskedThenTheRememberedBrandOrMiss)
{
    BrandMatchMemo memo;
    const BrandMatchMemo::Key slackKey{std::nullopt, std::nullopt, std::nullopt, u"Slack"_s};
    const BrandMatchMemo::Key missKey{std::nullopt, std::nullopt, std::nullopt, u"Nothing"_s};
    EXPECT_EQ(memo.cached(slackKey), std::nullopt);

    EXPECT_EQ(idOf(memo.lookup(slackKey)), u"slack"_s);
    EXPECT_EQ(memo.lookup(missKey), std::nullopt);
    ASSERT_TRUE(memo.cached(slackKey));
    EXPECT_EQ(idOf(*memo.cached(slackKey)), u"slack"_s);
    ASSERT_TRUE(memo.cached(missKey));
    EXPECT_EQ(*memo.cached(missKey), std::nullopt);
}

TEST(BrandMatchMemo, AnswersFromMemoryWithoutMatchingAgain)
{
    BrandMatchMemo memo;
    const BrandMatchMemo::Key key{std::nullopt, std::nullopt, std::nullopt, u"Slack"_s};
    // A remembered miss stands even where a match would find a brand.
    memo.remember(key, std::nullopt);
    EXPECT_EQ(memo.lookup(key), std::nullopt);
    memo.remember(key, Brand::withID(u"github"));
    EXPECT_EQ(idOf(memo.lookup(key)), u"github"_s);
}

TEST(BrandMatchMemo, KeysDifferByPresenceAsWellAsValue)
{
    BrandMatchMemo memo;
    memo.remember({std::nullopt, std::nullopt, std::nullopt, QString()}, std::nullopt);
    EXPECT_EQ(memo.cached({std::nullopt, std::nullopt, std::nullopt, std::nullopt}), std::nullopt);
    EXPECT_EQ(memo.cached({QString(), std::nullopt, std::nullopt, QString()}), std::nullopt);
    EXPECT_TRUE(memo.cached({std::nullopt, std::nullopt, std::nullopt, QString()}));
}

TEST(BrandMatchMemo, EmptiesItselfWholeWhenFull)
{
    BrandMatchMemo memo;
    const auto key = [](std::size_t n) {
        return BrandMatchMemo::Key{std::nullopt, std::nullopt, std::nullopt, QString::number(n)};
    };
    for (std::size_t n = 0; n < BrandMatchMemo::kCapacity; ++n)
        memo.remember(key(n), std::nullopt);
    EXPECT_EQ(memo.count(), BrandMatchMemo::kCapacity);
    // Replacing a value when full still starts over.
    memo.remember(key(7), Brand::withID(u"slack"));
    EXPECT_EQ(memo.count(), 1u);
    EXPECT_TRUE(memo.cached(key(7)));
    EXPECT_EQ(memo.cached(key(0)), std::nullopt);
}

TEST(BrandMatchMemo, ManyThreadsStayWithinTheCapAndAgree)
{
    BrandMatchMemo memo;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&memo, &wrong, t] {
            for (int n = 0; n < 3000; ++n) {
                const auto brand = memo.lookup({std::nullopt, std::nullopt, std::nullopt,
                                                 n % 2 ? u"slack"_s : QString::number(t * 10000 + n)});
                if (brand.has_value() != bool(n % 2))
                    ++wrong;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(memo.count(), BrandMatchMemo::kCapacity);
}

TEST(ItemSourceKind, GivesEachSourceItsBrandAndLine)
{
    struct Row
    {
        const char *name;
        ItemSourceKind source;
        std::optional<QString> brand;
        QString label;
    };
    const std::vector<Row> rows = {
        {"calendar", ItemSourceKind::connected(ConnectedSourceKind::calendar), u"applecalendar"_s,
         u"From Apple Calendar"_s},
        {"reminders", ItemSourceKind::connected(ConnectedSourceKind::reminders), u"applereminders"_s,
         u"From Apple Reminders"_s},
        {"folder", ItemSourceKind::connected(ConnectedSourceKind::folder), std::nullopt,
         u"From a connected folder"_s},
        {"notion", ItemSourceKind::connected(ConnectedSourceKind::notion), u"notion"_s, u"From Notion"_s},
        {"named service", ItemSourceKind::service(u"Slack"_s), u"slack"_s, u"From Slack"_s},
        {"service by address", ItemSourceKind::service(u"https://app.asana.com"_s), u"asana"_s, u"From Asana"_s},
        {"unknown service", ItemSourceKind::service(u"Acme Portal"_s), std::nullopt, u"From Acme Portal"_s},
        {"email", ItemSourceKind::email(), u"applemail"_s, u"From an email"_s},
        {"suggested", ItemSourceKind::suggested(), std::nullopt, u"Suggested by Vantrel"_s},
        {"seed", ItemSourceKind::seed(), std::nullopt, u"Came with your starting data"_s},
        {"manual", ItemSourceKind::manual(), std::nullopt, u"Added by you"_s},
    };
    BrandMatchMemo memo;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.source.brandID(memo), row.brand);
        EXPECT_EQ(row.source.label(memo), row.label);
    }
}

TEST(ItemSourceKind, EqualityLooksAtTheCaseAndItsOwnPayload)
{
    EXPECT_EQ(ItemSourceKind::service(u"Slack"_s), ItemSourceKind::service(u"Slack"_s));
    EXPECT_NE(ItemSourceKind::service(u"Slack"_s), ItemSourceKind::service(u"slack"_s));
    EXPECT_NE(ItemSourceKind::connected(ConnectedSourceKind::calendar), ItemSourceKind::email());
    EXPECT_NE(ItemSourceKind::connected(ConnectedSourceKind::calendar),
              ItemSourceKind::connected(ConnectedSourceKind::notion));
    EXPECT_EQ(qHash(ItemSourceKind::seed()), qHash(ItemSourceKind::seed()));
}

} // namespace
} // namespace vuvodozu
