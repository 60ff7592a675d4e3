#include "app/AppearanceStore.h"

#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace vuvodozu {
namespace {

// A store over its own defaults that records every look it applies, with a
// portal answer the test chooses.
class AppearanceStoreTest : public ::testing::Test {
protected:
  void SetUp() override { makeStore(); }

  void makeStore() {
    store = std::make_unique<AppearanceStore>(*defaults);
    store->colorSchemeReader = [this] {
      ++portalReads;
      return portalScheme;
    };
    store->appearanceApplier = [this](AppliedAppearance look) {
      applied.push_back(look);
    };
  }

  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<AppearanceStore> store;
  std::optional<quint32> portalScheme;
  int portalReads = 0;
  std::vector<AppliedAppearance> applied;
};

TEST_F(AppearanceStoreTest, ALookIsChosenForEveryModeAndPortalAnswer) {
  struct Row {
    std::string name;
    AppearanceMode mode;
    std::optional<quint32> scheme;
    AppliedAppearance look;
  };
  const std::vector<Row> rows = {
      {"system, portal prefers dark", AppearanceMode::system, 1u,
       AppliedAppearance::dark},
      {"system, portal prefers light", AppearanceMode::system, 2u,
       AppliedAppearance::light},
      {"system, portal has no preference", AppearanceMode::system, 0u,
       AppliedAppearance::light},
      {"system, no portal", AppearanceMode::system, std::nullopt,
       AppliedAppearance::light},
      {"system, unknown portal value", AppearanceMode::system, 7u,
       AppliedAppearance::light},
      {"light whatever the portal says", AppearanceMode::light, 1u,
       AppliedAppearance::light},
      {"dark whatever the portal says", AppearanceMode::dark, 2u,
       AppliedAppearance::dark},
      {"dark gray is dark", AppearanceMode::darkGray, std::nullopt,
       AppliedAppearance::dark},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(appliedAppearance(row.mode, row.scheme), row.look);
  }
}

TEST_F(AppearanceStoreTest, AFieldUpdateNormalisesSavesAllKeysAndNotifiesOnce) {
  QSignalSpy prefsChanged(store.get(), &AppearanceStore::prefsChanged);
  QSignalSpy levelChanged(store.get(),
                          &AppearanceStore::widgetShadeLevelChanged);

  store->setWidgetShade(0.74);
  EXPECT_EQ(store->widgetShade(), 0.5);
  EXPECT_EQ(store->widgetShadeLevel(), 0.5);
  EXPECT_EQ(prefsChanged.count(), 1);
  EXPECT_EQ(levelChanged.count(), 1);
  EXPECT_EQ(AppearancePrefs::load(*defaults), store->prefs());
  EXPECT_EQ(defaults->stringValue(u"appearance.mode"_qs), u"dark"_qs);
  EXPECT_EQ(defaults->stringValue(u"appearance.scrollEdges.v2"_qs), u"blur"_qs);

  store->setBackgroundOpacity(std::numeric_limits<double>::infinity());
  EXPECT_EQ(store->backgroundOpacity(), 0.5);
  store->setBackgroundBlur(4);
  EXPECT_EQ(store->backgroundBlur(), 1);
  EXPECT_EQ(prefsChanged.count(), 2);
  EXPECT_TRUE(applied.empty());
}

TEST_F(AppearanceStoreTest, SettingAFieldToItsCurrentValueWritesNothing) {
  QSignalSpy prefsChanged(store.get(), &AppearanceStore::prefsChanged);
  store->setAccent(AccentChoice::system);
  store->setMode(AppearanceMode::dark);
  store->setWidgetShade(0.1); // snaps to the current 0
  EXPECT_EQ(prefsChanged.count(), 0);
  EXPECT_FALSE(defaults->contains(u"appearance.accent"_qs));
  EXPECT_FALSE(defaults->contains(u"appearance.mode"_qs));
  EXPECT_TRUE(applied.empty());
}

TEST_F(AppearanceStoreTest, OnlyAChangedModeIsAppliedAgain) {
  store->setAccent(AccentChoice::red);
  store->setGrayShade(GrayShade::nearBlack);
  EXPECT_TRUE(applied.empty());

  store->setMode(AppearanceMode::darkGray);
  EXPECT_EQ(applied, (std::vector<AppliedAppearance>{AppliedAppearance::dark}));

  portalScheme = 2u;
  store->setMode(AppearanceMode::system);
  EXPECT_EQ(applied.back(), AppliedAppearance::light);
  EXPECT_EQ(portalReads, 1);
}

TEST_F(AppearanceStoreTest, EarlierScrollEdgeKeyStaysWhileTheNewOneIsWritten) {
  defaults->setValue(u"appearance.scrollEdges"_qs, u"fade"_qs);
  makeStore();
  EXPECT_EQ(store->scrollEdges(), ScrollEdgeStyle::fade);

  store->setSound(false);
  EXPECT_EQ(defaults->stringValue(u"appearance.scrollEdges.v2"_qs), u"fade"_qs);
  EXPECT_EQ(defaults->stringValue(u"appearance.scrollEdges"_qs), u"fade"_qs);
}

TEST_F(AppearanceStoreTest, AssigningTheWholeValueNeitherSavesNorApplies) {
  QSignalSpy prefsChanged(store.get(), &AppearanceStore::prefsChanged);
  QSignalSpy levelChanged(store.get(),
                          &AppearanceStore::widgetShadeLevelChanged);
  AppearancePrefs next = store->prefs();
  next.mode = AppearanceMode::light;
  next.widgetShade = 1;
  store->setPrefs(next);
  store->setPrefs(next);
  EXPECT_EQ(prefsChanged.count(), 1);
  EXPECT_EQ(levelChanged.count(), 0);
  EXPECT_EQ(store->widgetShadeLevel(), 0);
  EXPECT_FALSE(defaults->contains(u"appearance.mode"_qs));
  EXPECT_TRUE(applied.empty());

  store->setWidgetShadeLevel(1);
  store->setWidgetShadeLevel(1);
  EXPECT_EQ(levelChanged.count(), 1);
}

TEST_F(AppearanceStoreTest, DarkGrayBackgroundOnlyInDarkGrayMode) {
  for (const GrayShade shade : allGrayShades()) {
    SCOPED_TRACE(rawValue(shade).toStdString());
    store->setGrayShade(shade);
    store->setMode(AppearanceMode::dark);
    EXPECT_EQ(store->darkGrayBackground(), std::nullopt);
    store->setMode(AppearanceMode::darkGray);
    EXPECT_EQ(store->darkGrayBackground(), backgroundColor(shade));
  }
}

TEST_F(AppearanceStoreTest, TheBeepFollowsTheStoredSoundSetting) {
  int beeps = 0;
  const auto beep = [&beeps] { ++beeps; };
  beepIfSoundOn(*defaults, beep);
  EXPECT_EQ(beeps, 1);
  // Read afresh from the defaults, not from a store that was made earlier.
  defaults->setValue(u"appearance.sound"_qs, false);
  beepIfSoundOn(*defaults, beep);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(store->sound());
}

TEST(AppearanceApplyTest, TheLookReachesTheApplicationAsAPalette) {
  const QPalette before = QApplication::palette();
  applyAppearanceToApplication(AppliedAppearance::dark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            darkPalette().color(QPalette::Window));
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(),
            QApplication::palette().color(QPalette::WindowText).lightness());

  applyAppearanceToApplication(AppliedAppearance::light);
  EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(),
            QApplication::palette().color(QPalette::WindowText).lightness());
  QApplication::setPalette(before);
}

} // namespace
} // namespace vuvodozu
