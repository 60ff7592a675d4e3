#pragma once

// The one service in front of self-updating: whether this copy can update at
// all (and why not, in a sentence), the state of the current check, and the
// texts of the menu item and the settings pane. A Linux copy is updated by
// the system's package manager, so the shared service says so and never
// downloads or runs anything; the state machine stays for an engine that a
// packaging with its own updater may plug in.

#include "app/AppVersion.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

// What the service needs of an updater.
class AppUpdateEngine {
public:
  virtual ~AppUpdateEngine() = default;
  // The updater can start a check now.
  virtual bool canCheckForUpdates() const = 0;
  // Starts a check; the updater shows its own progress and result.
  virtual void checkForUpdates() = 0;
};

class AppUpdates : public QObject {
  Q_OBJECT

public:
  struct State {
    enum class Kind { notConfigured, available, idle, checking };
    Kind kind = Kind::idle;
    // The reason for `notConfigured`, the display version for `available`.
    QString text;

    static State notConfigured(const QString &reason) {
      return {Kind::notConfigured, reason};
    }
    static State available(const QString &version) {
      return {Kind::available, version};
    }
    static State idle() { return {Kind::idle, {}}; }
    static State checking() { return {Kind::checking, {}}; }

    friend bool operator==(const State &, const State &) = default;
  };

  // Gets the new service (not yet fully built) and answers its engine, or
  // none when the updater cannot be made.
  using EngineMaker =
      std::function<std::unique_ptr<AppUpdateEngine>(AppUpdates &)>;

  // Information-dictionary keys of the update feed and its signing key.
  static constexpr const char *kFeedURLKey = "SUFeedURL";
  static constexpr const char *kSigningKeyKey = "SUPublicEDKey";

  static const QString developmentBuildReason;
  static const QString noSigningKeyReason;
  static const QString noUpdaterReason;
  // Why a Linux copy has no updater of its own.
  static const QString packageManagerReason;

  // Checks the feed address (https with a host), then the signing key, then
  // makes the engine; the first failure leaves the service `notConfigured`.
  explicit AppUpdates(const QVariantMap &info,
                      const EngineMaker &engineMaker = {},
                      QObject *parent = nullptr);
  ~AppUpdates() override;

  // Made on first use: not configured, with `packageManagerReason`.
  static AppUpdates &shared();

  const State &state() const { return m_state; }
  const AppVersion &version() const { return m_version; }
  AppUpdateEngine *engine() const { return m_engine.get(); }

  // "Update to {version}…" while an update is available, else "Check for
  // Updates…".
  QString menuTitle() const;
  bool canCheck() const;
  // The reason, "Checking for updates…", none when a check can start, else
  // "An update check is already running.".
  std::optional<QString> statusText() const;
  // `statusText` with the configuration reasons as short labels.
  std::optional<QString> shortStatus() const;
  bool isUpdateAvailable() const {
    return m_state.kind == State::Kind::available;
  }
  // Does nothing unless `canCheck`.
  void checkForUpdates();

  // Reports of the engine, on the main thread. `notConfigured` never changes.
  void engineFoundUpdate(const QString &displayVersion);
  void engineFoundNoUpdate();
  void engineFinishedCycle();

Q_SIGNALS:
  void stateChanged();

private:
  void setState(const State &state);

  State m_state;
  AppVersion m_version;
  std::unique_ptr<AppUpdateEngine> m_engine;
};

} // namespace vuvodozu
