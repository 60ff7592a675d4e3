#include "app/ShellSyncMonitor.h"

#include "app/AppNotifications.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace vuvodozu {

const std::chrono::milliseconds ShellSyncMonitor::settleDelay = 900ms;
const std::chrono::milliseconds ShellSyncMonitor::saveWaitStep = 100ms;
const int ShellSyncMonitor::saveWaitSteps = 20;

namespace {

ShellSyncMonitor::Schedule timersOf(QObject *owner) {
  return [owner](std::chrono::milliseconds delay,
                 std::function<void()> fire) -> std::function<void()> {
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, fire = std::move(fire)] {
                       timer->deleteLater();
                       fire();
                     });
    timer->start(delay);
    return [guard = QPointer<QTimer>(timer)] {
      if (!guard)
        return;
      guard->stop();
      guard->deleteLater();
    };
  };
}

std::optional<QDateTime> modificationTime(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists())
    return std::nullopt;
  const QDateTime modified = info.lastModified();
  if (!modified.isValid())
    return std::nullopt;
  return modified.toUTC();
}

// File attributes can stall on a slow disk; the answer comes back queued.
void readOnPool(const QString &path,
                std::function<void(std::optional<QDateTime>)> done) {
  QThreadPool::globalInstance()->start([path, done = std::move(done)] {
    const auto date = modificationTime(path);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done, date] { done(date); },
        Qt::QueuedConnection);
  });
}

} // namespace

struct ShellSyncMonitor::Run {
  std::uint64_t ticket = 0;
  SyncTargets targets;
  Report report;
  int waits = 0;
};

ShellSyncMonitor::SyncTargets
ShellSyncMonitor::SyncTargets::forStore(Store &store) {
  const QPointer<Store> guard(&store);
  SyncTargets targets;
  targets.stateFile = store.file();
  targets.storeProblem = [guard]() -> std::optional<QString> {
    return guard ? guard->problem() : std::optional<QString>();
  };
  targets.reloadStore = [guard] {
    if (guard && !guard->isClosed())
      guard->load();
  };
  return targets;
}

ShellSyncMonitor::ShellSyncMonitor(QObject *parent)
    : ShellSyncMonitor(Environment(), parent) {}

ShellSyncMonitor::ShellSyncMonitor(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)) {
  if (!m_environment.schedule)
    m_environment.schedule = timersOf(this);
  if (!m_environment.readModificationTime)
    m_environment.readModificationTime = readOnPool;
  if (!m_environment.notifications)
    m_environment.notifications = &AppNotifications::shared();
}

ShellSyncMonitor::~ShellSyncMonitor() {
  cancelSettle();
  if (m_cancelRunWait)
    m_cancelRunWait();
}

ShellSyncMonitor &ShellSyncMonitor::shared() {
  static ShellSyncMonitor *instance = new ShellSyncMonitor;
  return *instance;
}

void ShellSyncMonitor::setSaving(bool saving) {
  if (m_saving == saving)
    return;
  m_saving = saving;
  Q_EMIT savingChanged(saving);
}

void ShellSyncMonitor::setSavedAt(const std::optional<QDateTime> &savedAt) {
  // Equal instants are equal whatever zone they are written in.
  if (m_savedAt == savedAt)
    return;
  m_savedAt = savedAt;
  Q_EMIT savedAtChanged();
}

void ShellSyncMonitor::setSyncing(bool syncing) {
  if (m_syncing == syncing)
    return;
  m_syncing = syncing;
  Q_EMIT syncingChanged(syncing);
}

void ShellSyncMonitor::cancelSettle() {
  // The ticket also drops a file read that is already under way.
  ++m_settleTicket;
  if (m_cancelSettle)
    std::exchange(m_cancelSettle, {})();
}

void ShellSyncMonitor::beginSaving(const QString &stateFile) {
  setSaving(true);
  cancelSettle();
  const std::uint64_t ticket = m_settleTicket;
  const QPointer<ShellSyncMonitor> self(this);
  m_cancelSettle =
      m_environment.schedule(settleDelay, [self, ticket, stateFile] {
        if (!self || self->m_settleTicket != ticket)
          return;
        self->m_cancelSettle = {};
        self->m_environment.readModificationTime(
            stateFile, [self, ticket](std::optional<QDateTime> date) {
              if (!self || self->m_settleTicket != ticket)
                return;
              self->setSaving(false);
              self->setSavedAt(date);
            });
      });
}

void ShellSyncMonitor::reset() {
  cancelSettle();
  ++m_runTicket;
  if (m_cancelRunWait)
    std::exchange(m_cancelRunWait, {})();
  setSaving(false);
  setSavedAt(std::nullopt);
  setSyncing(false);
}

bool ShellSyncMonitor::isCurrent(const Run &run) const {
  return run.ticket == m_runTicket;
}

bool ShellSyncMonitor::syncNow(SyncTargets targets, Report report) {
  if (m_syncing)
    return false;
  setSyncing(true);
  auto run = std::make_shared<Run>();
  run->ticket = ++m_runTicket;
  run->targets = std::move(targets);
  run->report = std::move(report);
  const QPointer<ShellSyncMonitor> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, run] {
        if (self && self->isCurrent(*run))
          self->waitForSave(run);
      },
      Qt::QueuedConnection);
  return true;
}

void ShellSyncMonitor::waitForSave(std::shared_ptr<Run> run) {
  if (m_saving && run->waits < saveWaitSteps) {
    ++run->waits;
    const QPointer<ShellSyncMonitor> self(this);
    m_cancelRunWait = m_environment.schedule(saveWaitStep, [self, run] {
      if (!self || !self->isCurrent(*run))
        return;
      self->m_cancelRunWait = {};
      self->waitForSave(run);
    });
    return;
  }
  checkDisk(std::move(run));
}

void ShellSyncMonitor::checkDisk(std::shared_ptr<Run> run) {
  // Only a settled save says which file is ours; with a problem or a save
  // still running the comparison would mean nothing.
  const bool problem =
      run->targets.storeProblem && run->targets.storeProblem().has_value();
  if (problem || m_saving) {
    readAgain(std::move(run));
    return;
  }
  const QPointer<ShellSyncMonitor> self(this);
  m_environment.readModificationTime(
      run->targets.stateFile, [self, run](std::optional<QDateTime> date) {
        if (!self || !self->isCurrent(*run))
          return;
        // Another program wrote the file since the save we saw settle.
        if (date != self->m_savedAt && run->targets.reloadStore)
          run->targets.reloadStore();
        self->readAgain(run);
      });
}

void ShellSyncMonitor::readAgain(std::shared_ptr<Run> run) {
  const SyncTargets &targets = run->targets;
  if (targets.reloadAccounts)
    targets.reloadAccounts();
  if (targets.reloadSources)
    targets.reloadSources();
  if (targets.refreshFiles)
    targets.refreshFiles();
  requestRefresh();

  const QPointer<ShellSyncMonitor> self(this);
  auto finish = [self, run](const CloudSyncNowResult &result) {
    // A run that a reset superseded belongs to the previous account.
    if (self && !self->isCurrent(*run))
      return;
    if (run->report)
      run->report(result);
    if (self)
      self->setSyncing(false);
  };
  if (cloudSyncForChecks) {
    cloudSyncForChecks(finish);
    return;
  }
  if (cloudSync) {
    cloudSync(finish);
    return;
  }
  finish(cloudUnavailable());
}

CloudSyncNowResult ShellSyncMonitor::cloudUnavailable() {
  return CloudSyncNowResult::notSynced(
      u"iCloud isn’t available on this computer."_s);
}

ShellSyncMonitor::Banner
ShellSyncMonitor::banner(const CloudSyncNowResult &result) {
  if (result.synced)
    return {u"Synced with iCloud."_s, u"checkmark.icloud"_s};
  return {result.reason, u"exclamationmark.icloud"_s};
}

ShellSyncMonitor::Banner ShellSyncMonitor::alreadySyncingBanner() {
  return {u"Already syncing…"_s, u"arrow.clockwise"_s};
}

void ShellSyncMonitor::requestRefresh() {
  Q_EMIT m_environment.notifications->shellSyncRefreshRequested();
  Q_EMIT m_environment.notifications->syncRequested();
}

QMetaObject::Connection
ShellSyncMonitor::observeRefreshRequests(QObject *context,
                                         std::function<void()> handler) {
  return connect(
      m_environment.notifications, &AppNotifications::shellSyncRefreshRequested,
      context, [handler = std::move(handler)] { handler(); },
      Qt::QueuedConnection);
}

} // namespace vuvodozu
