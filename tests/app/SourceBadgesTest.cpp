#include "app/SourceBadges.h"

#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const SourceBadge &badge, std::ostream *os)
{
    *os << "{" << badge.key.toStdString() << ", " << badge.label.toStdString() << ", feed "
        << badge.feed.value_or(u"-"_s).toStdString() << "}";
}

namespace {

const ConnectionProviderCatalogue &catalogue()
{
    static const ConnectionProviderCatalogue providers({
        {u"todoist-feed"_s, u"Todoist"_s, u"checklist"_s, u"todoist"_s, u"todoist.com"_s},
        {u"acme"_s, u"Acme Tasks"_s, u"star"_s, std::nullopt, std::nullopt},
    });
    return providers;
}

TEST(SourceBadge, IsMadeFromTheFeedProviderOrTheSourceKind)
{
    struct Row
    {
        const char *name;
        ItemSourceKind source;
        std::optional<QString> feed;
        std::optional<SourceBadge> expected;
    };
    const auto calendar = ItemSourceKind::connected(ConnectedSourceKind::calendar);
    const std::vector<Row> rows = {
        {"feed with a brand wins over the source kind", calendar, u"todoist-feed"_s,
         SourceBadge{u"todoist"_s, u"From Todoist"_s, calendar, u"todoist-feed"_s}},
        {"feed without a brand uses the provider id", ItemSourceKind::manual(), u"acme"_s,
         SourceBadge{u"acme"_s, u"From Acme Tasks"_s, ItemSourceKind::manual(), u"acme"_s}},
        {"unknown feed falls back to the kind", calendar, u"gone-feed"_s,
         SourceBadge{u"applecalendar"_s, u"From Apple Calendar"_s, calendar, std::nullopt}},
        {"reminders", ItemSourceKind::connected(ConnectedSourceKind::reminders), std::nullopt,
         SourceBadge{u"applereminders"_s, u"From Apple Reminders"_s,
                     ItemSourceKind::connected(ConnectedSourceKind::reminders), std::nullopt}},
        {"email", ItemSourceKind::email(), std::nullopt,
         SourceBadge{u"applemail"_s, u"From an email"_s, ItemSourceKind::email(), std::nullopt}},
        {"named service", ItemSourceKind::service(u"Slack"_s), std::nullopt,
         SourceBadge{u"slack"_s, u"From Slack"_s, ItemSourceKind::service(u"Slack"_s), std::nullopt}},
        {"by hand", ItemSourceKind::manual(), std::nullopt, std::nullopt},
        {"starting data", ItemSourceKind::seed(), std::nullopt, std::nullopt},
        {"suggested", ItemSourceKind::suggested(), std::nullopt, std::nullopt},
        {"connected folder", ItemSourceKind::connected(ConnectedSourceKind::folder), std::nullopt, std::nullopt},
        {"service matching no brand", ItemSourceKind::service(u"Acme Portal"_s), std::nullopt, std::nullopt},
        {"unknown feed and no brand", ItemSourceKind::manual(), u"gone-feed"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BrandMatchMemo memo;
        EXPECT_EQ(SourceBadge::make(row.source, row.feed, catalogue(), memo), row.expected);
    }
}

TEST(SourceBadge, BadgesThatDifferOnlyInTheFeedDiffer)
{
    const SourceBadge withFeed{u"todoist"_s, u"From Todoist"_s, ItemSourceKind::manual(), u"todoist-feed"_s};
    SourceBadge withoutFeed = withFeed;
    withoutFeed.feed.reset();
    EXPECT_NE(withFeed, withoutFeed);
    EXPECT_EQ(qHash(withFeed), qHash(SourceBadge(withFeed)));
}

} // namespace
} // namespace vuvodozu
