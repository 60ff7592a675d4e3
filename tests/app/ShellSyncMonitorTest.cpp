#include "app/ShellSyncMonitor.h"

#include "app/AppNotifications.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace vuvodozu {
namespace {

// Timers on a clock that moves only when the test says so.
class FakeTimers {
public:
  ShellSyncMonitor::Schedule schedule() {
    return [this](std::chrono::milliseconds delay,
                  std::function<void()> fire) -> std::function<void()> {
      auto cancelled = std::make_shared<bool>(false);
      m_pending.push_back(
          {m_now + delay, m_nextOrder++, std::move(fire), cancelled});
      return [cancelled] { *cancelled = true; };
    };
  }

  // Moves the clock on, firing what falls due on the way in time order.
  void advance(std::chrono::milliseconds by) {
    const auto until = m_now + by;
    for (;;) {
      auto next = m_pending.end();
      for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->due <= until &&
            (next == m_pending.end() ||
             std::pair(it->due, it->order) < std::pair(next->due, next->order)))
          next = it;
      }
      if (next == m_pending.end())
        break;
      Pending due = std::move(*next);
      m_pending.erase(next);
      m_now = due.due;
      if (!*due.cancelled)
        due.fire();
    }
    m_now = until;
  }

  std::chrono::milliseconds now() const { return m_now; }

private:
  struct Pending {
    std::chrono::milliseconds due;
    int order;
    std::function<void()> fire;
    std::shared_ptr<bool> cancelled;
  };
  std::chrono::milliseconds m_now{0};
  int m_nextOrder = 0;
  std::vector<Pending> m_pending;
};

// Modification times by path; answers at once, or holds the answers back
// until the test releases them.
class FakeDisk {
public:
  ShellSyncMonitor::ReadModificationTime reader() {
    return [this](const QString &path,
                  std::function<void(std::optional<QDateTime>)> done) {
      ++reads;
      const auto found = times.find(path);
      const std::optional<QDateTime> date =
          found == times.end() ? std::nullopt : found->second;
      if (holdBack) {
        m_held.push_back([done, date] { done(date); });
        return;
      }
      done(date);
    };
  }

  void release() {
    auto held = std::exchange(m_held, {});
    for (auto &answer : held)
      answer();
  }

  std::map<QString, std::optional<QDateTime>> times;
  bool holdBack = false;
  int reads = 0;

private:
  std::vector<std::function<void()>> m_held;
};

const QString stateFile = u"/data/state.json"_s;
const QDateTime firstSave = test::utc(2024, 5, 14, 9, 0, 0);
const QDateTime otherWrite = test::utc(2024, 5, 14, 9, 5, 0);

class ShellSyncMonitorTest : public ::testing::Test {
protected:
  ShellSyncMonitorTest() {
    disk.times[stateFile] = firstSave;
    monitor = std::make_unique<ShellSyncMonitor>(ShellSyncMonitor::Environment{
        timers.schedule(), disk.reader(), &notifications});
  }

  // The run starts on the next turn of the event loop.
  static void turn() { QCoreApplication::processEvents(); }

  // Targets that write down what the run did, in order.
  ShellSyncMonitor::SyncTargets recordingTargets() {
    ShellSyncMonitor::SyncTargets targets;
    targets.stateFile = stateFile;
    targets.storeProblem = [this] { return storeProblem; };
    targets.reloadStore = [this] { steps.append(u"reload store"_s); };
    targets.reloadAccounts = [this] { steps.append(u"reload accounts"_s); };
    targets.reloadSources = [this] { steps.append(u"reload sources"_s); };
    targets.refreshFiles = [this] { steps.append(u"refresh files"_s); };
    return targets;
  }

  ShellSyncMonitor::Report recordingReport() {
    return [this](const CloudSyncNowResult &result) {
      steps.append(u"report"_s);
      reports.append(result);
    };
  }

  void settleOnce() {
    monitor->beginSaving(stateFile);
    timers.advance(ShellSyncMonitor::settleDelay);
    ASSERT_FALSE(monitor->saving());
  }

  FakeTimers timers;
  FakeDisk disk;
  AppNotifications notifications;
  std::unique_ptr<ShellSyncMonitor> monitor;
  std::optional<QString> storeProblem;
  QStringList steps;
  QList<CloudSyncNowResult> reports;
};

struct BurstRow {
  const char *name;
  std::vector<std::chrono::milliseconds> changesAt;
  std::chrono::milliseconds settlesAt;
};

TEST_F(ShellSyncMonitorTest, SavingLastsUntilTheSettleDelayAfterTheLastChange) {
  const std::vector<BurstRow> rows = {
      {"one change", {0ms}, 900ms},
      {"three changes half a second apart", {0ms, 500ms, 1000ms}, 1900ms},
      {"a change just before the first would settle", {0ms, 899ms}, 1799ms},
  };
  for (const BurstRow &row : rows) {
    SCOPED_TRACE(row.name);
    FakeTimers localTimers;
    monitor = std::make_unique<ShellSyncMonitor>(ShellSyncMonitor::Environment{
        localTimers.schedule(), disk.reader(), &notifications});
    QSignalSpy savingChanges(monitor.get(), &ShellSyncMonitor::savingChanged);

    for (const auto at : row.changesAt) {
      localTimers.advance(at - localTimers.now());
      monitor->beginSaving(stateFile);
    }
    localTimers.advance(row.settlesAt - 1ms - localTimers.now());
    EXPECT_TRUE(monitor->saving());
    EXPECT_EQ(monitor->savedAt(), std::nullopt);

    localTimers.advance(1ms);
    EXPECT_FALSE(monitor->saving());
    EXPECT_EQ(monitor->savedAt(), firstSave);
    // One "Updating…" for the whole burst.
    EXPECT_EQ(savingChanges.count(), 2);
  }
}

TEST_F(ShellSyncMonitorTest,
       SettledSaveKeepsTheFilesOwnTimeAndClearsItWhenTheFileIsGone) {
  settleOnce();
  EXPECT_EQ(monitor->savedAt(), firstSave);

  QSignalSpy savedAtChanges(monitor.get(), &ShellSyncMonitor::savedAtChanged);
  settleOnce();
  EXPECT_EQ(savedAtChanges.count(), 0) << "the same instant again is no change";

  disk.times[stateFile] = firstSave.toTimeZone(QTimeZone(3600));
  settleOnce();
  EXPECT_EQ(savedAtChanges.count(), 0)
      << "the same instant in another zone is no change";

  disk.times.erase(stateFile);
  settleOnce();
  EXPECT_EQ(monitor->savedAt(), std::nullopt);
  EXPECT_EQ(savedAtChanges.count(), 1);
}

TEST_F(ShellSyncMonitorTest, ChangeDuringTheFileReadDropsThatReadsAnswer) {
  disk.holdBack = true;
  monitor->beginSaving(stateFile);
  timers.advance(900ms);
  ASSERT_EQ(disk.reads, 1);

  monitor->beginSaving(stateFile);
  disk.release();
  EXPECT_TRUE(monitor->saving());
  EXPECT_EQ(monitor->savedAt(), std::nullopt);

  timers.advance(900ms);
  disk.release();
  EXPECT_FALSE(monitor->saving());
  EXPECT_EQ(monitor->savedAt(), firstSave);
}

TEST_F(ShellSyncMonitorTest, ResetForgetsThePreviousAccount) {
  settleOnce();
  monitor->beginSaving(stateFile);
  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));

  monitor->reset();
  EXPECT_FALSE(monitor->saving());
  EXPECT_FALSE(monitor->syncing());
  EXPECT_EQ(monitor->savedAt(), std::nullopt);

  turn();
  timers.advance(5s);
  EXPECT_EQ(disk.reads, 1) << "the cancelled settle reads nothing";
  EXPECT_EQ(monitor->savedAt(), std::nullopt);
  EXPECT_TRUE(steps.isEmpty()) << "the superseded run stops where it is";
  EXPECT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
}

TEST_F(ShellSyncMonitorTest, MonitorGoneBeforeItsTimersFireIsLeftAlone) {
  monitor->beginSaving(stateFile);
  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
  monitor.reset();
  turn();
  timers.advance(5s);
  EXPECT_EQ(disk.reads, 0);
  EXPECT_TRUE(steps.isEmpty());
}

TEST_F(ShellSyncMonitorTest,
       SecondManualSyncWhileTheFirstWaitsForASaveIsRefused) {
  monitor->beginSaving(stateFile);
  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
  EXPECT_TRUE(monitor->syncing());
  turn();
  timers.advance(300ms);

  EXPECT_FALSE(monitor->syncNow(recordingTargets(), recordingReport()));
  EXPECT_EQ(
      ShellSyncMonitor::alreadySyncingBanner(),
      (ShellSyncMonitor::Banner{u"Already syncing…"_s, u"arrow.clockwise"_s}));

  timers.advance(2s);
  EXPECT_FALSE(monitor->syncing());
  EXPECT_EQ(reports.size(), 1);
}

TEST_F(ShellSyncMonitorTest, ManualRunWaitsForTheSaveThenChecksTheDisk) {
  settleOnce();
  disk.times[stateFile] = otherWrite; // what our own save leaves
  monitor->beginSaving(stateFile);
  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
  turn();

  timers.advance(899ms);
  EXPECT_TRUE(steps.isEmpty()) << "nothing happens while the save runs";
  timers.advance(1ms); // the save settles with the file's new time
  timers.advance(100ms);
  EXPECT_EQ(disk.reads, 3) << "two settles and the run's own look at the file";
  EXPECT_EQ(steps, (QStringList{u"reload accounts"_s, u"reload sources"_s,
                                u"refresh files"_s, u"report"_s}))
      << "the file on disk is the one whose save settled";
}

TEST_F(ShellSyncMonitorTest,
       ManualRunStillSavingAfterTwoSecondsSkipsTheDiskCheck) {
  monitor->beginSaving(stateFile);
  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
  turn();
  // Changes keep coming, so the save never settles.
  for (int i = 0; i < 3; ++i) {
    timers.advance(500ms);
    monitor->beginSaving(stateFile);
  }
  timers.advance(499ms);
  EXPECT_TRUE(steps.isEmpty());
  timers.advance(1ms); // two seconds of waiting are over
  EXPECT_EQ(steps, (QStringList{u"reload accounts"_s, u"reload sources"_s,
                                u"refresh files"_s, u"report"_s}));
  EXPECT_EQ(disk.reads, 0);
  EXPECT_TRUE(monitor->saving());
  EXPECT_FALSE(monitor->syncing());
}

struct DiskRow {
  const char *name;
  std::optional<QDateTime> savedAt; // none: nothing settled yet
  std::optional<QDateTime> onDisk;
  std::optional<QString> problem;
  bool reloads;
};

TEST_F(ShellSyncMonitorTest, ManualRunReloadsOnlyAFileItDidNotSeeSaved) {
  const std::vector<DiskRow> rows = {
      {"same time on disk", firstSave, firstSave, std::nullopt, false},
      {"another time on disk", firstSave, otherWrite, std::nullopt, true},
      {"a file appeared since", std::nullopt, otherWrite, std::nullopt, true},
      {"the file went away since", firstSave, std::nullopt, std::nullopt, true},
      {"no file and no save", std::nullopt, std::nullopt, std::nullopt, false},
      {"a store with a problem is left as it is", firstSave, otherWrite,
       u"Could not read state.json"_s, false},
  };
  for (const DiskRow &row : rows) {
    SCOPED_TRACE(row.name);
    monitor->reset();
    steps.clear();
    if (row.savedAt) {
      disk.times[stateFile] = *row.savedAt;
      settleOnce();
    }
    if (row.onDisk)
      disk.times[stateFile] = *row.onDisk;
    else
      disk.times.erase(stateFile);
    storeProblem = row.problem;

    ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
    turn();
    EXPECT_EQ(steps.contains(u"reload store"_s), row.reloads);
    EXPECT_EQ(steps.last(), u"report"_s);
    if (row.reloads) {
      EXPECT_EQ(steps.first(), u"reload store"_s)
          << "the store reads the file before anything else reads it";
    }
  }
}

TEST_F(ShellSyncMonitorTest, ManualRunAsksReadersToRefreshBeforeTheCloudStep) {
  QObject::connect(&notifications, &AppNotifications::shellSyncRefreshRequested,
                   [this] { steps.append(u"refresh requested"_s); });
  QObject::connect(&notifications, &AppNotifications::syncRequested,
                   [this] { steps.append(u"sync requested"_s); });
  int engineCalls = 0;
  monitor->cloudSync = [&](auto done) {
    ++engineCalls;
    steps.append(u"cloud"_s);
    done(CloudSyncNowResult::syncedAt(otherWrite));
  };

  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
  turn();
  EXPECT_EQ(steps, (QStringList{u"reload store"_s, u"reload accounts"_s,
                                u"reload sources"_s, u"refresh files"_s,
                                u"refresh requested"_s, u"sync requested"_s,
                                u"cloud"_s, u"report"_s}));
  EXPECT_EQ(engineCalls, 1);
  EXPECT_EQ(reports, (QList{CloudSyncNowResult::syncedAt(otherWrite)}));
}

TEST_F(ShellSyncMonitorTest,
       CloudStepForChecksReplacesTheEngineAndItsReasonIsTheBanner) {
  int engineCalls = 0;
  monitor->cloudSync = [&](auto done) {
    ++engineCalls;
    done(CloudSyncNowResult::syncedAt(otherWrite));
  };
  // The answer comes later, as a real sync's would.
  std::function<void(CloudSyncNowResult)> answer;
  monitor->cloudSyncForChecks = [&](auto done) { answer = done; };

  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
  turn();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(monitor->syncing())
      << "still syncing until the cloud step answers";
  answer(CloudSyncNowResult::notSynced(u"The network connection was lost."_s));

  EXPECT_FALSE(monitor->syncing());
  EXPECT_EQ(engineCalls, 0);
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ShellSyncMonitor::banner(reports.first()),
            (ShellSyncMonitor::Banner{u"The network connection was lost."_s,
                                      u"exclamationmark.icloud"_s}));
}

TEST_F(ShellSyncMonitorTest, WithoutACloudStepTheRunSaysICloudIsUnavailable) {
  ASSERT_TRUE(monitor->syncNow(recordingTargets(), recordingReport()));
  turn();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_FALSE(reports.first().synced);
  EXPECT_FALSE(reports.first().reason.isEmpty());
  EXPECT_FALSE(monitor->syncing());
}

TEST(ShellSyncMonitorBannerTest, SyncedResultThanksICloud) {
  EXPECT_EQ(ShellSyncMonitor::banner(CloudSyncNowResult::syncedAt(otherWrite)),
            (ShellSyncMonitor::Banner{u"Synced with iCloud."_s,
                                      u"checkmark.icloud"_s}));
}

TEST_F(ShellSyncMonitorTest,
       RefreshObserversHearOnTheNextTurnUntilTheirContextGoes) {
  int heard = 0;
  auto context = std::make_unique<QObject>();
  monitor->observeRefreshRequests(context.get(), [&] { ++heard; });

  monitor->requestRefresh();
  EXPECT_EQ(heard, 0) << "delivered on the main queue, not inside the post";
  turn();
  EXPECT_EQ(heard, 1);

  context.reset();
  monitor->requestRefresh();
  turn();
  EXPECT_EQ(heard, 1);
}

TEST(ShellSyncMonitorFilesTest, StoreTargetsFollowTheStoreAndSkipItOnceGone) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto store = test::openStoreOn(folder.filePath(u"state.json"_s),
                                 test::documentWithData({}));
  const auto targets = ShellSyncMonitor::SyncTargets::forStore(*store);
  EXPECT_EQ(targets.stateFile, store->file());
  EXPECT_EQ(targets.storeProblem(), std::nullopt);
  store->setProblem(u"Could not read state.json"_s);
  EXPECT_EQ(targets.storeProblem(), u"Could not read state.json"_s);

  store.reset();
  EXPECT_EQ(targets.storeProblem(), std::nullopt);
  targets.reloadStore(); // nothing left to reload
}

TEST(ShellSyncMonitorFilesTest, RealTimersAndFileReadsSettleOnTheFilesTime) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(u"state.json"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{}");
  file.close();

  AppNotifications notifications;
  ShellSyncMonitor monitor(
      ShellSyncMonitor::Environment{{}, {}, &notifications});
  monitor.beginSaving(path);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor.saving(); }, 10'000));
  EXPECT_EQ(monitor.savedAt(), QFileInfo(path).lastModified().toUTC());
}

} // namespace
} // namespace vuvodozu
