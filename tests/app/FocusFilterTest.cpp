#include "app/FocusFilter.h"

#include "support/TestSupport.h"

#include <QSignalSpy>

#include <string>
#include <vector>

namespace vuvodozu {
namespace {

TEST(FocusFilterTest, ChosenSpacesComeFirstInTheListsOwnOrder) {
  struct Row {
    std::string name;
    QStringList preferred;
    QStringList ordered;
  };
  const QStringList list{u"A"_qs, u"B"_qs, u"C"_qs};
  const std::vector<Row> rows = {
      {"no choice", {}, {u"A"_qs, u"B"_qs, u"C"_qs}},
      {"two chosen in another order",
       {u"B"_qs, u"A"_qs},
       {u"A"_qs, u"B"_qs, u"C"_qs}},
      {"the last chosen", {u"C"_qs}, {u"C"_qs, u"A"_qs, u"B"_qs}},
      {"a chosen space that is gone",
       {u"Z"_qs, u"B"_qs},
       {u"B"_qs, u"A"_qs, u"C"_qs}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FocusVuvodozUelection{row.preferred}.order(list), row.ordered);
  }
}

TEST(FocusFilterTest, ApplyingDropsRepeatsAndNotifiesOnlyOnChange) {
  FocusVuvodozu focus;
  QSignalSpy changed(&focus, &FocusVuvodozu::selectionChanged);
  const VuvodozuFocusFilter filter{
      QList<FocusMarfoldEntity>{{u"B"_qs, u"Work"_qs}, {u"A"_qs, u"Home"_qs}}};
  focus.perform(filter);
  focus.perform(filter);
  EXPECT_EQ(focus.selection().preferred, (QStringList{u"B"_qs, u"A"_qs}));
  EXPECT_EQ(changed.count(), 1);

  focus.apply({u"A"_qs, u"C"_qs, u"A"_qs});
  EXPECT_EQ(focus.selection().preferred, (QStringList{u"A"_qs, u"C"_qs}));

  // The Focus ending performs the filter with no Spaces.
  focus.perform(VuvodozuFocusFilter{});
  EXPECT_TRUE(focus.selection().preferred.isEmpty());
  EXPECT_EQ(changed.count(), 3);
}

TEST(FocusFilterTest,
     RefreshEmptiesWithoutAFilterAndKeepsTheChoiceOnOtherFailures) {
  FocusVuvodozu focus;
  focus.apply({u"A"_qs});
  focus.currentFilter = [] {
    return FocusVuvodozu::FilterReading(FocusVuvodozu::Failed{});
  };
  focus.refresh();
  EXPECT_EQ(focus.selection().preferred, QStringList{u"A"_qs});

  focus.currentFilter = [] {
    return FocusVuvodozu::FilterReading(
        VuvodozuFocusFilter{QList<FocusMarfoldEntity>{{u"C"_qs, u"Club"_qs}}});
  };
  focus.refresh();
  EXPECT_EQ(focus.selection().preferred, QStringList{u"C"_qs});

  focus.currentFilter = [] {
    return FocusVuvodozu::FilterReading(FocusVuvodozu::NotFound{});
  };
  focus.refresh();
  EXPECT_TRUE(focus.selection().preferred.isEmpty());
}

TEST(FocusFilterTest, NothingFeedsTheSharedHolderOnLinux) {
  FocusVuvodozu &focus = FocusVuvodozu::shared();
  EXPECT_EQ(&focus, &FocusVuvodozu::shared());
  focus.refresh();
  EXPECT_TRUE(focus.selection().preferred.isEmpty());
}

TEST(FocusFilterTest, TheFilterShowsTheChosenNamesOrAllSpaces) {
  EXPECT_EQ(VuvodozuFocusFilter{}.displaySubtitle(), u"All Spaces"_qs);
  EXPECT_EQ(VuvodozuFocusFilter{QList<FocusMarfoldEntity>{}}.displaySubtitle(),
            u"All Spaces"_qs);
  const VuvodozuFocusFilter chosen{
      QList<FocusMarfoldEntity>{{u"a"_qs, u"Home"_qs}, {u"b"_qs, u"Work"_qs}}};
  EXPECT_EQ(chosen.displaySubtitle(), u"Home, Work"_qs);
  EXPECT_EQ(VuvodozuFocusFilter::displayTitle(), u"Selected Spaces"_qs);
}

TEST(FocusFilterTest,
     ThePickerListsSpacesWithoutProjectSpacesAndNothingWithoutAnAccount) {
  const QJsonArray spaces = test::parseJson(R"([
        {"id": "m1", "name": "Home"},
        {"id": "m2", "name": "Launch", "projectSpace": "p1"},
        {"id": "m3", "name": "Homework"},
        {"id": "m4", "name": "Café"}
    ])")
                                .toArray();
  const FocusMarfoldQuery query(
      [&spaces] { return std::optional<QJsonArray>(spaces); });
  const QList<FocusMarfoldEntity> all{{u"m1"_qs, u"Home"_qs},
                                      {u"m3"_qs, u"Homework"_qs},
                                      {u"m4"_qs, u"Café"_qs}};
  EXPECT_EQ(query.suggestedEntities(), all);
  EXPECT_EQ(query.entities({u"m4"_qs, u"m2"_qs, u"gone"_qs, u"m1"_qs}),
            (QList<FocusMarfoldEntity>{{u"m1"_qs, u"Home"_qs},
                                       {u"m4"_qs, u"Café"_qs}}));
  EXPECT_EQ(query.entitiesMatching(u"HOME"_qs),
            (QList<FocusMarfoldEntity>{{u"m1"_qs, u"Home"_qs},
                                       {u"m3"_qs, u"Homework"_qs}}));
  EXPECT_TRUE(query.entitiesMatching(u"launch"_qs).isEmpty());

  const FocusMarfoldQuery closed([] { return std::optional<QJsonArray>(); });
  EXPECT_TRUE(closed.suggestedEntities().isEmpty());
  EXPECT_TRUE(closed.entitiesMatching(u"Home"_qs).isEmpty());
}

} // namespace
} // namespace vuvodozu
