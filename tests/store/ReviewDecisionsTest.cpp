#include "store/ReviewDecisions.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kSections = R"({
  "tasks": [{"id": "task-a", "title": "Pack", "category": "personal", "status": "todo"}]
})";

class ReviewDecisionsTest : public test::StoreFixture
{
protected:
    ReviewDecisionsTest() : StoreFixture(kSections) {}

    QJsonObject review() const { return m_store->settings().value(u"review"_s).toObject(); }
    // Decisions change only the settings, so their steps live in the session history.
    const QJsonArray &steps() const { return m_store->sessionHistory(); }
    QJsonObject newest() const { return steps().first().toObject(); }
    QString newestSummary() const { return newest().value(u"summary"_s).toString(); }
    void undoNewest() { ASSERT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt); }
};

TEST_F(ReviewDecisionsTest, SkippingAgainReplacesTheMarkAndUndoPutsItBack)
{
    skipReviewItem(store(), {u"i1"_s, u"Invoice"_s, u"sig-1"_s}, std::nullopt, test::utc(2024, 3, 1, 9, 0));
    const QJsonObject first = store().settings();

    skipReviewItem(store(), {u"i1"_s, u"Invoice"_s, u"sig-2"_s}, std::nullopt, test::utc(2024, 3, 2, 9, 0));

    EXPECT_EQ(review().value(u"skipped"_s),
              test::parseJson(R"({"i1": {"sig": "sig-2", "at": "2024-03-02T09:00:00Z"}})"));
    EXPECT_EQ(newestSummary(), u"Skipped “Invoice” in Review"_s);
    undoNewest();
    EXPECT_EQ(store().settings(), first);
}

TEST_F(ReviewDecisionsTest, SkippingWithListedIdsDropsMarksNoLongerListed)
{
    skipReviewItem(store(), {u"old"_s, u"Old"_s, u"s"_s}, std::nullopt, test::utc(2024, 3, 1));
    skipReviewItem(store(), {u"kept"_s, u"Kept"_s, u"s"_s}, std::nullopt, test::utc(2024, 3, 1));

    skipReviewItem(store(), {u"new"_s, u"New"_s, u"s"_s}, QSet<QString>{u"kept"_s}, test::utc(2024, 3, 1));

    EXPECT_EQ(ReviewSkips::fromJson(review().value(u"skipped"_s)).marks.keys().size(), 2);
    EXPECT_TRUE(review().value(u"skipped"_s).toObject().contains(u"kept"_s));
    EXPECT_TRUE(review().value(u"skipped"_s).toObject().contains(u"new"_s));
}

TEST_F(ReviewDecisionsTest, BringingBackIsAStepEvenForAnItemNotSkipped)
{
    bringBackReviewItems(store(), {});
    EXPECT_EQ(steps().size(), 0);

    bringBackReviewItem(store(), u"never"_s);
    EXPECT_EQ(newestSummary(), u"Brought back a skipped item in Review"_s);
    EXPECT_EQ(review().value(u"skipped"_s), QJsonValue(QJsonObject()));

    skipReviewItem(store(), {u"a"_s, u"A"_s, u"s"_s}, std::nullopt, test::utc(2024, 3, 1));
    skipReviewItem(store(), {u"b"_s, u"B"_s, u"s"_s}, std::nullopt, test::utc(2024, 3, 1));
    bringBackReviewItems(store(), {u"a"_s, u"b"_s});
    EXPECT_EQ(newestSummary(), u"Brought back 2 skipped items in Review"_s);
    EXPECT_EQ(review().value(u"skipped"_s), QJsonValue(QJsonObject()));
}

TEST_F(ReviewDecisionsTest, KeepingApartStoresOnePairKeyInEitherOrder)
{
    keepReviewItemsApart(store(), u"b"_s, u"a"_s);
    keepReviewItemsApart(store(), u"a"_s, u"b"_s);

    EXPECT_EQ(steps().size(), 1); // the second time there was nothing to add
    EXPECT_EQ(review().value(u"tasksApart"_s), QJsonValue(QJsonArray{u"a|b"_s}));
    EXPECT_EQ(reviewKeptApart(store()), QSet<QString>{u"a|b"_s});
    EXPECT_EQ(newestSummary(), u"Kept two items apart in Review"_s);
}

TEST_F(ReviewDecisionsTest, RejectingAGroupIsOneStep)
{
    const QList<ReviewFinding> findings{
        {{u"Invoice"_s}, u"prop-1"_s}, {{u"Receipt"_s}, std::nullopt}, {{}, u"prop-3"_s}};

    rejectSuggestions(store(), findings);

    EXPECT_EQ(reviewRejected(store()), (QSet<QString>{u"prop-1"_s, u"prop-3"_s}));
    EXPECT_EQ(review().value(u"rejected"_s).toObject().value(u"prop-1"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
    ASSERT_EQ(steps().size(), 1);
    EXPECT_TRUE(audit().isEmpty());
    EXPECT_EQ(newestSummary(), u"Rejected 3 suggestions"_s);
    undoNewest();
    EXPECT_EQ(reviewRejected(store()), QSet<QString>());
}

TEST_F(ReviewDecisionsTest, RejectingOneSuggestionNamesItsItem)
{
    rejectSuggestion(store(), u"prop-9"_s, QString());

    EXPECT_EQ(newestSummary(), u"Rejected the suggestion for “”"_s);
    EXPECT_EQ(reviewRejected(store()), QSet<QString>{u"prop-9"_s});
}

TEST_F(ReviewDecisionsTest, DismissedSendersMoveToTheEndAndKeepTheLast500)
{
    store().setSetting({u"review"_s, u"newSenders"_s, u"dismissed"_s}, QJsonArray{u"x"_s, 7, u"y"_s, u"x"_s});

    dismissNewSender(store(), u"x"_s, u"Xena"_s);
    EXPECT_EQ(review().value(u"newSenders"_s).toObject().value(u"dismissed"_s), QJsonValue(QJsonArray{u"y"_s, u"x"_s}));
    EXPECT_EQ(newestSummary(), u"Stopped suggesting “Xena” as a new sender"_s);

    QJsonArray full;
    for (int i = 0; i < kDismissedSendersLimit; ++i)
        full.append(u"s"_s + QString::number(i));
    store().setSetting({u"review"_s, u"newSenders"_s, u"dismissed"_s}, full);
    dismissNewSender(store(), u"new"_s, u"New"_s);
    const QJsonArray dismissed = review().value(u"newSenders"_s).toObject().value(u"dismissed"_s).toArray();
    EXPECT_EQ(dismissed.size(), kDismissedSendersLimit);
    EXPECT_EQ(dismissed.first(), QJsonValue(u"s1"_s));
    EXPECT_EQ(dismissed.last(), QJsonValue(u"new"_s));
}

TEST(ReviewSettingPaths, WritingMakesObjectsOnTheWayAndNoneRemoves)
{
    QJsonObject settings = test::parseObject(R"({"review": {"skipped": 3}})");

    setSettingAt(settings, {u"review"_s, u"skipped"_s, u"i1"_s}, QJsonValue(u"v"_s));
    EXPECT_EQ(settingAt(settings, {u"review"_s, u"skipped"_s, u"i1"_s}), QJsonValue(u"v"_s));

    setSettingAt(settings, {u"review"_s, u"skipped"_s, u"i1"_s}, QJsonValue(QJsonValue::Null));
    EXPECT_EQ(settings, test::parseObject(R"({"review": {"skipped": {}}})"));
    EXPECT_EQ(settingAt(settings, {u"review"_s, u"skipped"_s, u"i1"_s, u"deeper"_s}), std::nullopt);
}

TEST(ReviewSkipsReading, PassesOverMarksWithoutASignature)
{
    const ReviewSkips skips =
        ReviewSkips::fromJson(test::parseJson(R"({"a": {"sig": "s"}, "b": {"at": "t"}, "c": 4})"));

    EXPECT_EQ(skips.marks.size(), 1);
    EXPECT_EQ(skips.marks.value(u"a"_s), (ReviewSkips::Mark{u"s"_s, QString()}));
}

} // namespace
} // namespace vuvodozu
