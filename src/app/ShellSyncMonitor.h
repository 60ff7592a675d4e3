#pragma once

// Knows whether the data file is being saved, when it was last saved, and
// whether a manual sync run is under way; one instance for the process, all
// of it on the main thread.

#include "app/CloudSyncNowResult.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

class AppNotifications;
class Store;

class ShellSyncMonitor : public QObject {
  Q_OBJECT

public:
  // Runs `fire` once on the main thread after `delay`, unless the returned
  // function is called first (calling it after the firing does nothing).
  using Schedule = std::function<std::function<void()>(
      std::chrono::milliseconds delay, std::function<void()> fire)>;
  // Reads a file's modification time away from the main thread and answers
  // on it: none for a missing file or an unreadable attribute.
  using ReadModificationTime = std::function<void(
      const QString &path, std::function<void(std::optional<QDateTime>)> done)>;
  // One cloud sync step; answers once, on the main thread.
  using CloudSync =
      std::function<void(std::function<void(CloudSyncNowResult)> done)>;
  using Report = std::function<void(const CloudSyncNowResult &)>;

  // Empty members get the real timers, file reads and shared notifier.
  struct Environment {
    Schedule schedule;
    ReadModificationTime readModificationTime;
    AppNotifications *notifications = nullptr;
  };

  // What a manual run reads again. Every member may be empty.
  struct SyncTargets {
    std::function<std::optional<QString>()> storeProblem;
    QString stateFile;
    std::function<void()> reloadStore;    // the state document from disk
    std::function<void()> reloadAccounts; // the connection hub's accounts
    std::function<void()> reloadSources; // the connected sources' configuration
    std::function<void()> refreshFiles;  // the recent files feed, at once

    // The store's part; a store gone by the time the run gets to it is skipped.
    static SyncTargets forStore(Store &store);
  };

  struct Banner {
    QString text;
    QString symbol;
    bool operator==(const Banner &) const = default;
  };

  static const std::chrono::milliseconds
      settleDelay; // 0.9 s after the last change
  static const std::chrono::milliseconds
      saveWaitStep; // 0.1 s, at most saveWaitSteps times
  static const int saveWaitSteps;

  explicit ShellSyncMonitor(QObject *parent = nullptr);
  explicit ShellSyncMonitor(Environment environment, QObject *parent = nullptr);
  ~ShellSyncMonitor() override;

  // Made on first use.
  static ShellSyncMonitor &shared();

  bool saving() const { return m_saving; }
  const std::optional<QDateTime> &savedAt() const { return m_savedAt; }
  bool syncing() const { return m_syncing; }

  // The store's data changed: "saving" until no change has come for the
  // settle delay, then the state file's own modification time is kept.
  void beginSaving(const QString &stateFile);
  // Forgets everything about the previous account: pending settle, save
  // time and a running manual sync (which then stops where it is).
  void reset();

  // Starts a manual run and answers true, or answers false and does
  // nothing while one is already running. `report` gets the cloud step's
  // result on the main thread.
  [[nodiscard]] bool syncNow(SyncTargets targets, Report report = {});
  static Banner banner(const CloudSyncNowResult &result);
  // For a caller whose syncNow answered false.
  static Banner alreadySyncingBanner();

  // Asks every reader of outside data to read again.
  void requestRefresh();
  // Runs the handler, queued on the main thread, on every refresh request
  // until `context` is gone or the connection is broken.
  QMetaObject::Connection observeRefreshRequests(QObject *context,
                                                 std::function<void()> handler);

  // Replaces the cloud step of manual runs, so checks can run without iCloud.
  CloudSync cloudSyncForChecks;
  // The cloud sync engine's own sync-now; set while an account is open.
  CloudSync cloudSync;

  // The answer of a run with no cloud step to call.
  static CloudSyncNowResult cloudUnavailable();

Q_SIGNALS:
  void savingChanged(bool saving);
  void savedAtChanged();
  void syncingChanged(bool syncing);

private:
  struct Run;

  void setSaving(bool saving);
  void setSavedAt(const std::optional<QDateTime> &savedAt);
  void setSyncing(bool syncing);
  void cancelSettle();

  void waitForSave(std::shared_ptr<Run> run);
  void checkDisk(std::shared_ptr<Run> run);
  void readAgain(std::shared_ptr<Run> run);
  bool isCurrent(const Run &run) const;

  Environment m_environment;
  bool m_saving = false;
  std::optional<QDateTime> m_savedAt;
  bool m_syncing = false;
  std::function<void()> m_cancelSettle;
  std::uint64_t m_settleTicket = 0;
  std::function<void()> m_cancelRunWait;
  std::uint64_t m_runTicket = 0;
};

} // namespace vuvodozu
