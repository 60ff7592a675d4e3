#pragma once

// Sentences for failed Sign in with Apple attempts, the system settings panes
// the program points to, and the notice that explains why automations cannot
// run. Settings panes are addresses of another platform's settings
// application: on Linux nothing can open them, so opening one answers a
// refusal sentence while the titles and addresses stay as they are.

#include "app/AIAvailability.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vuvodozu {

// A failed Sign in with Apple at the account gate.
struct W6AcctGateProblem {
  enum class Kind { failed, cancelled, appleAccountMissing };
  Kind kind = Kind::failed;
  // The system's message, for `failed`.
  QString systemMessage;

  static W6AcctGateProblem from(const QString &errorDomain, qint64 code,
                                const QString &localizedMessage);
  // The sentence shown and logged; none for `cancelled`.
  std::optional<QString> message() const;

  friend bool operator==(const W6AcctGateProblem &,
                         const W6AcctGateProblem &) = default;
};

// The one failure of the account view's button that the view does not word.
enum class AppleSignInProblem { notEntitled };
std::optional<QString> errorDescription(AppleSignInProblem problem);
// The generic description: the same sentence, with no domain or code.
QString localizedDescription(AppleSignInProblem problem);

enum class SettingsPane {
  appleAccount,
  iCloud,
  notifications,
  appleIntelligence,
  softwareUpdate
};

QList<SettingsPane> allSettingsPanes();
QString rawValue(SettingsPane pane);
std::optional<SettingsPane> settingsPaneFromRaw(const QString &raw);
QString settingsPaneUrl(SettingsPane pane);
// `systemMajorVersion` is the major number of the running system's version.
QString settingsPaneButtonTitle(SettingsPane pane, int systemMajorVersion);

// Opens a pane; answers none when it opened, else the sentence to show.
using SettingsPaneOpener = std::function<std::optional<QString>(SettingsPane)>;
// Always refuses: Linux has no such settings application.
[[nodiscard]] std::optional<QString> openSettingsPane(SettingsPane pane);

struct AutomationNotice {
  QString text;
  // The pane whose button shows beside the text; none shows no button.
  std::optional<SettingsPane> fix;

  // None while the model is available or its availability is unknown.
  static std::optional<AutomationNotice>
  forAvailability(const std::optional<AIAvailability> &availability,
                  int automationCount);
  // A notice only when the problems hold the notifications-off text.
  static std::optional<AutomationNotice>
  forProblems(const QStringList &problems);

  friend bool operator==(const AutomationNotice &,
                         const AutomationNotice &) = default;
};

} // namespace vuvodozu
