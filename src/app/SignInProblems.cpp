#include "app/SignInProblems.h"

namespace vuvodozu {

namespace {

const QString settingsScheme = QStringLiteral("x-apple.systempreferences:");

} // namespace

W6AcctGateProblem W6AcctGateProblem::from(const QString &errorDomain,
                                          qint64 code,
                                          const QString &localizedMessage) {
  if (errorDomain ==
      QLatin1String("com.apple.AuthenticationServices.AuthorizationError")) {
    if (code == 1001)
      return {Kind::cancelled, {}};
    if (code == 1000)
      return {Kind::appleAccountMissing, {}};
  }
  return {Kind::failed, localizedMessage};
}

std::optional<QString> W6AcctGateProblem::message() const {
  switch (kind) {
  case Kind::failed:
    return QStringLiteral("Sign in with Apple failed: ") + systemMessage;
  case Kind::cancelled:
    return std::nullopt;
  case Kind::appleAccountMissing:
    return QStringLiteral("Sign in with Apple returned 1000: no Apple Account "
                          "signed in, or the signature lacks "
                          "com.apple.developer.applesignin / a provisioning "
                          "profile with that capability.");
  }
  return std::nullopt;
}

std::optional<QString> errorDescription(AppleSignInProblem problem) {
  switch (problem) {
  case AppleSignInProblem::notEntitled:
    return QStringLiteral(
        "Sign in to your Apple Account in System Settings, then try again.");
  }
  return std::nullopt;
}

QString localizedDescription(AppleSignInProblem problem) {
  return errorDescription(problem).value_or(QString());
}

QList<SettingsPane> allSettingsPanes() {
  return {SettingsPane::appleAccount, SettingsPane::iCloud,
          SettingsPane::notifications, SettingsPane::appleIntelligence,
          SettingsPane::softwareUpdate};
}

QString rawValue(SettingsPane pane) {
  switch (pane) {
  case SettingsPane::appleAccount:
    return QStringLiteral("appleAccount");
  case SettingsPane::iCloud:
    return QStringLiteral("iCloud");
  case SettingsPane::notifications:
    return QStringLiteral("notifications");
  case SettingsPane::appleIntelligence:
    return QStringLiteral("appleIntelligence");
  case SettingsPane::softwareUpdate:
    return QStringLiteral("softwareUpdate");
  }
  return {};
}

std::optional<SettingsPane> settingsPaneFromRaw(const QString &raw) {
  for (const SettingsPane pane : allSettingsPanes()) {
    if (rawValue(pane) == raw)
      return pane;
  }
  return std::nullopt;
}

QString settingsPaneUrl(SettingsPane pane) {
  switch (pane) {
  case SettingsPane::appleAccount:
  case SettingsPane::iCloud:
    return settingsScheme +
           QStringLiteral("com.apple.systempreferences.AppleIDSettings");
  case SettingsPane::notifications:
    return settingsScheme +
           QStringLiteral("com.apple.Notifications-Settings.extension?id=cz."
                          "ozrinvosgrave.vuvodozu");
  case SettingsPane::appleIntelligence:
    return settingsScheme + QStringLiteral("com.apple.Siri-Settings.extension");
  case SettingsPane::softwareUpdate:
    return settingsScheme +
           QStringLiteral("com.apple.Software-Update-Settings.extension");
  }
  return {};
}

QString settingsPaneButtonTitle(SettingsPane pane, int systemMajorVersion) {
  switch (pane) {
  case SettingsPane::appleAccount:
    return QStringLiteral("Open Apple Account Settings");
  case SettingsPane::iCloud:
    return QStringLiteral("Open iCloud Settings");
  case SettingsPane::notifications:
    return QStringLiteral("Open Notification Settings");
  case SettingsPane::appleIntelligence:
    return systemMajorVersion >= 15
               ? QStringLiteral("Open Apple Intelligence & Siri Settings")
               : QStringLiteral("Open Siri Settings");
  case SettingsPane::softwareUpdate:
    return QStringLiteral("Open Software Update");
  }
  return {};
}

std::optional<QString> openSettingsPane(SettingsPane) {
  return QStringLiteral("This settings pane can't be opened on Linux.");
}

std::optional<AutomationNotice> AutomationNotice::forAvailability(
    const std::optional<AIAvailability> &availability, int automationCount) {
  if (!availability)
    return std::nullopt;
  const bool hasAutomations = automationCount > 0;
  using Kind = AIAvailability::Kind;
  switch (availability->kind) {
  case Kind::available:
    return std::nullopt;
  case Kind::unsupportedOS:
    return AutomationNotice{
        QStringLiteral(
            "Automations need macOS 26 or later with Apple Intelligence.") +
            (hasAutomations
                 ? QStringLiteral(
                       " Your automations are kept and run once it’s on.")
                 : QString()),
        SettingsPane::softwareUpdate};
  case Kind::deviceNotEligible:
    return AutomationNotice{
        QStringLiteral(
            "Automations need Apple Intelligence, which this Mac can’t run.") +
            (hasAutomations
                 ? QStringLiteral(
                       " Your automations are kept but won’t run here.")
                 : QString()),
        std::nullopt};
  case Kind::appleIntelligenceDisabled:
    return AutomationNotice{
        QStringLiteral(
            "Automations need Apple Intelligence, which is turned off.") +
            (hasAutomations
                 ? QStringLiteral(
                       " Your automations are kept and run once it’s on.")
                 : QString()),
        SettingsPane::appleIntelligence};
  case Kind::modelNotReady:
    return AutomationNotice{
        QStringLiteral("Apple Intelligence is still getting ready. Automations "
                       "run once it’s done."),
        std::nullopt};
  case Kind::unavailable:
    return AutomationNotice{
        QStringLiteral("Automations need Apple Intelligence. ") +
            availability->reason,
        std::nullopt};
  }
  return std::nullopt;
}

std::optional<AutomationNotice>
AutomationNotice::forProblems(const QStringList &problems) {
  if (!problems.contains(QStringLiteral("Notifications are off for Vuvodozu.")))
    return std::nullopt;
  return AutomationNotice{QStringLiteral("Notifications are off for Vuvodozu, "
                                         "so automations can’t show them."),
                          SettingsPane::notifications};
}

} // namespace vuvodozu
