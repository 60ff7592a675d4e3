#include "app/AppUpdates.h"

#include "support/TestSupport.h"

#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

namespace vuvodozu {

static void PrintTo(const AppUpdates::State &state, std::ostream *os) {
  static const char *const kinds[] = {"notConfigured", "available", "idle",
                                      "checking"};
  *os << kinds[int(state.kind)] << "(" << state.text.toStdString() << ")";
}

namespace {

using State = AppUpdates::State;

class FakeEngine : public AppUpdateEngine {
public:
  bool canCheckForUpdates() const override { return ready; }
  void checkForUpdates() override { ++checks; }

  bool ready = true;
  int checks = 0;
};

QVariantMap configuredInfo() {
  return {{u"SUFeedURL"_qs, u"https://updates.example.org/feed.xml"_qs},
          {u"SUPublicEDKey"_qs, u"pGx1c2tleQ=="_qs},
          {u"CFBundleShortVersionString"_qs, u"1.2"_qs},
          {u"CFBundleVersion"_qs, u"12"_qs}};
}

// A service with an engine the test can steer.
struct Updates {
  Updates() {
    service =
        std::make_unique<AppUpdates>(configuredInfo(), [this](AppUpdates &) {
          auto made = std::make_unique<FakeEngine>();
          engine = made.get();
          return made;
        });
  }
  std::unique_ptr<AppUpdates> service;
  FakeEngine *engine = nullptr;
};

TEST(AppUpdatesTest, ConfigurationDecidesOnceWhetherThisCopyCanUpdate) {
  struct Row {
    std::string name;
    QVariantMap info;
    bool withEngineMaker;
    bool makerGivesEngine;
    State state;
    std::optional<QString> shortStatus;
  };
  const auto without = [](QVariantMap info, const QString &key) {
    info.remove(key);
    return info;
  };
  const auto with = [](QVariantMap info, const QString &key,
                       const QVariant &value) {
    info.insert(key, value);
    return info;
  };
  const QVariantMap good = configuredInfo();
  const QString feed = u"SUFeedURL"_qs;
  const QString key = u"SUPublicEDKey"_qs;
  const State development =
      State::notConfigured(AppUpdates::developmentBuildReason);
  const QString developmentLabel = u"Not available in a development build"_qs;
  const std::vector<Row> rows = {
      {"no feed address", without(good, feed), true, true, development,
       developmentLabel},
      {"plain http feed",
       with(good, feed, u"http://updates.example.org/feed.xml"_qs), true, true,
       development, developmentLabel},
      {"feed without a host", with(good, feed, u"https:///feed.xml"_qs), true,
       true, development, developmentLabel},
      {"feed that is not text", with(good, feed, 42), true, true, development,
       developmentLabel},
      {"signing key of spaces", with(good, key, u"   "_qs), true, true,
       State::notConfigured(AppUpdates::noSigningKeyReason),
       u"No update signing key in this build"_qs},
      {"no signing key", without(good, key), true, true,
       State::notConfigured(AppUpdates::noSigningKeyReason),
       u"No update signing key in this build"_qs},
      {"no engine maker", good, false, true,
       State::notConfigured(AppUpdates::noUpdaterReason),
       u"Updater not included in this build"_qs},
      {"engine maker gives none", good, true, false,
       State::notConfigured(AppUpdates::noUpdaterReason),
       u"Updater not included in this build"_qs},
      {"everything in place", good, true, true, State::idle(), std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AppUpdates::EngineMaker maker;
    if (row.withEngineMaker) {
      maker = [&row](AppUpdates &) -> std::unique_ptr<AppUpdateEngine> {
        if (!row.makerGivesEngine)
          return nullptr;
        return std::make_unique<FakeEngine>();
      };
    }
    const AppUpdates updates(row.info, maker);
    EXPECT_EQ(updates.state(), row.state);
    EXPECT_EQ(updates.shortStatus(), row.shortStatus);
    EXPECT_EQ(updates.menuTitle(), u"Check for Updates…"_qs);
    EXPECT_EQ(updates.canCheck(), row.state == State::idle());
  }
}

TEST(AppUpdatesTest, SharedServiceOnLinuxLeavesUpdatesToThePackageManager) {
  AppUpdates &updates = AppUpdates::shared();
  EXPECT_EQ(updates.state(),
            State::notConfigured(
                u"Updates come with your system's package manager."_qs));
  EXPECT_FALSE(updates.canCheck());
  EXPECT_EQ(updates.engine(), nullptr);
  EXPECT_EQ(updates.statusText(),
            u"Updates come with your system's package manager."_qs);
  EXPECT_EQ(updates.shortStatus(), updates.statusText());

  updates.engineFoundUpdate(u"9.9"_qs);
  updates.checkForUpdates();
  EXPECT_EQ(updates.state().kind, State::Kind::notConfigured);
}

TEST(AppUpdatesTest, NotConfiguredIsFinalWhateverTheEngineReports) {
  AppUpdates updates(configuredInfo(), {});
  QSignalSpy changed(&updates, &AppUpdates::stateChanged);
  updates.engineFoundUpdate(u"2.0"_qs);
  updates.engineFoundNoUpdate();
  updates.engineFinishedCycle();
  updates.checkForUpdates();
  EXPECT_EQ(updates.state(), State::notConfigured(AppUpdates::noUpdaterReason));
  EXPECT_EQ(changed.count(), 0);
}

TEST(AppUpdatesTest, ACheckRunsOnceAndReturnsToIdleWhenNothingIsFound) {
  Updates updates;
  AppUpdates &service = *updates.service;
  QSignalSpy changed(&service, &AppUpdates::stateChanged);

  service.checkForUpdates();
  EXPECT_EQ(service.state(), State::checking());
  EXPECT_EQ(service.statusText(), u"Checking for updates…"_qs);
  EXPECT_FALSE(service.canCheck());
  service.checkForUpdates();
  EXPECT_EQ(updates.engine->checks, 1);

  service.engineFoundNoUpdate();
  EXPECT_EQ(service.state(), State::idle());
  service.engineFinishedCycle();
  EXPECT_EQ(service.state(), State::idle());
  EXPECT_EQ(service.statusText(), std::nullopt);
  EXPECT_EQ(changed.count(), 2);
}

TEST(AppUpdatesTest,
     AFoundUpdateNamesItselfInTheMenuAndStaysAvailableThroughAnotherCheck) {
  Updates updates;
  AppUpdates &service = *updates.service;
  service.checkForUpdates();
  service.engineFoundUpdate(u"1.3"_qs);
  EXPECT_EQ(service.state(), State::available(u"1.3"_qs));
  EXPECT_TRUE(service.isUpdateAvailable());
  EXPECT_EQ(service.menuTitle(), u"Update to 1.3…"_qs);

  // The cycle ending does not hide the found update.
  service.engineFinishedCycle();
  EXPECT_EQ(service.state(), State::available(u"1.3"_qs));

  service.checkForUpdates();
  EXPECT_EQ(updates.engine->checks, 2);
  EXPECT_EQ(service.state(), State::available(u"1.3"_qs));

  // A later check that finds nothing takes it back.
  service.engineFoundNoUpdate();
  EXPECT_EQ(service.state(), State::idle());
}

TEST(AppUpdatesTest,
     AnUpdateFoundByTheUpdaterItselfAppearsWithoutACheckFromHere) {
  Updates updates;
  updates.service->engineFoundUpdate(u"1.5"_qs);
  EXPECT_EQ(updates.service->state(), State::available(u"1.5"_qs));
  EXPECT_EQ(updates.engine->checks, 0);
}

TEST(AppUpdatesTest, AnUpdaterThatIsNotReadyBlocksTheCheckWithASentence) {
  Updates updates;
  updates.engine->ready = false;
  EXPECT_FALSE(updates.service->canCheck());
  EXPECT_EQ(updates.service->statusText(),
            u"An update check is already running."_qs);
  EXPECT_EQ(updates.service->shortStatus(),
            u"An update check is already running."_qs);
  updates.service->checkForUpdates();
  EXPECT_EQ(updates.service->state(), State::idle());
  EXPECT_EQ(updates.engine->checks, 0);
}

} // namespace
} // namespace vuvodozu
