#include "app/SignInProblems.h"

#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace vuvodozu {
namespace {

const QString authorizationDomain =
    u"com.apple.AuthenticationServices.AuthorizationError"_qs;

TEST(SignInProblemsTest,
     GateProblemsComeFromTheAuthorizationDomainAndCodeOnly) {
  struct Row {
    std::string name;
    QString domain;
    qint64 code;
    std::optional<QString> message;
  };
  const std::vector<Row> rows = {
      {"cancelled in the authorization domain", authorizationDomain, 1001,
       std::nullopt},
      {"no account in the authorization domain", authorizationDomain, 1000,
       u"Sign in with Apple returned 1000: no Apple Account signed in, or the "
       u"signature lacks "
       "com.apple.developer.applesignin / a provisioning profile with that capability."_qs},
      {"other code of the authorization domain", authorizationDomain, 1004,
       u"Sign in with Apple failed: The network went away."_qs},
      {"1001 from another domain is a failure", u"NSURLErrorDomain"_qs, 1001,
       u"Sign in with Apple failed: The network went away."_qs},
      {"1000 from another domain is a failure", u"NSCocoaErrorDomain"_qs, 1000,
       u"Sign in with Apple failed: The network went away."_qs},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(W6AcctGateProblem::from(row.domain, row.code,
                                      u"The network went away."_qs)
                  .message(),
              row.message);
  }
}

TEST(SignInProblemsTest, NotEntitledDescribesItselfWithNoDomainOrCode) {
  const QString sentence =
      u"Sign in to your Apple Account in System Settings, then try again."_qs;
  EXPECT_EQ(errorDescription(AppleSignInProblem::notEntitled), sentence);
  EXPECT_EQ(localizedDescription(AppleSignInProblem::notEntitled), sentence);
}

TEST(SignInProblemsTest, PanesKeepTheirOrderRawValuesAddressesAndTitles) {
  struct Row {
    SettingsPane pane;
    QString raw;
    QString url;
    QString titleOn14;
    QString titleOn15;
  };
  const QString scheme = u"x-apple.systempreferences:"_qs;
  const QString appleID =
      scheme + u"com.apple.systempreferences.AppleIDSettings"_qs;
  const std::vector<Row> rows = {
      {SettingsPane::appleAccount, u"appleAccount"_qs, appleID,
       u"Open Apple Account Settings"_qs, u"Open Apple Account Settings"_qs},
      {SettingsPane::iCloud, u"iCloud"_qs, appleID, u"Open iCloud Settings"_qs,
       u"Open iCloud Settings"_qs},
      {SettingsPane::notifications, u"notifications"_qs,
       scheme +
           u"com.apple.Notifications-Settings.extension?id=cz.ozrinvosgrave.vuvodozu"_qs,
       u"Open Notification Settings"_qs, u"Open Notification Settings"_qs},
      {SettingsPane::appleIntelligence, u"appleIntelligence"_qs,
       scheme + u"com.apple.Siri-Settings.extension"_qs,
       u"Open Siri Settings"_qs, u"Open Apple Intelligence & Siri Settings"_qs},
      {SettingsPane::softwareUpdate, u"softwareUpdate"_qs,
       scheme + u"com.apple.Software-Update-Settings.extension"_qs,
       u"Open Software Update"_qs, u"Open Software Update"_qs},
  };
  ASSERT_EQ(allSettingsPanes().size(), qsizetype(rows.size()));
  for (size_t index = 0; index < rows.size(); ++index) {
    const Row &row = rows[index];
    SCOPED_TRACE(row.raw.toStdString());
    EXPECT_EQ(allSettingsPanes().at(qsizetype(index)), row.pane);
    EXPECT_EQ(rawValue(row.pane), row.raw);
    EXPECT_EQ(settingsPaneFromRaw(row.raw), row.pane);
    EXPECT_EQ(settingsPaneUrl(row.pane), row.url);
    EXPECT_EQ(settingsPaneButtonTitle(row.pane, 14), row.titleOn14);
    EXPECT_EQ(settingsPaneButtonTitle(row.pane, 15), row.titleOn15);
    EXPECT_EQ(settingsPaneButtonTitle(row.pane, 26), row.titleOn15);
  }
  EXPECT_EQ(settingsPaneFromRaw(u"icloud"_qs), std::nullopt);
}

TEST(SignInProblemsTest, OpeningAPaneIsRefusedWithASentenceOnLinux) {
  for (const SettingsPane pane : allSettingsPanes()) {
    SCOPED_TRACE(rawValue(pane).toStdString());
    EXPECT_EQ(openSettingsPane(pane),
              u"This settings pane can't be opened on Linux."_qs);
  }
}

TEST(SignInProblemsTest,
     AvailabilityNoticesAddTheSecondSentenceOnlyWhenAutomationsExist) {
  using Kind = AIAvailability::Kind;
  struct Row {
    std::string name;
    std::optional<AIAvailability> availability;
    int automations;
    std::optional<AutomationNotice> notice;
  };
  const std::vector<Row> rows = {
      {"unknown availability", std::nullopt, 3, std::nullopt},
      {"available", AIAvailability{Kind::available, {}}, 3, std::nullopt},
      {"old system, no automations", AIAvailability{Kind::unsupportedOS, {}}, 0,
       AutomationNotice{
           u"Automations need macOS 26 or later with Apple Intelligence."_qs,
           SettingsPane::softwareUpdate}},
      {"old system, one automation", AIAvailability{Kind::unsupportedOS, {}}, 1,
       AutomationNotice{u"Automations need macOS 26 or later with Apple "
                        u"Intelligence. Your automations are kept "
                        "and run once it’s on."_qs,
                        SettingsPane::softwareUpdate}},
      {"device not eligible, no automations",
       AIAvailability{Kind::deviceNotEligible, {}}, 0,
       AutomationNotice{
           u"Automations need Apple Intelligence, which this Mac can’t run."_qs,
           std::nullopt}},
      {"device not eligible, two automations",
       AIAvailability{Kind::deviceNotEligible, {}}, 2,
       AutomationNotice{u"Automations need Apple Intelligence, which this Mac "
                        u"can’t run. Your automations are "
                        "kept but won’t run here."_qs,
                        std::nullopt}},
      {"turned off, no automations",
       AIAvailability{Kind::appleIntelligenceDisabled, {}}, 0,
       AutomationNotice{
           u"Automations need Apple Intelligence, which is turned off."_qs,
           SettingsPane::appleIntelligence}},
      {"turned off, one automation",
       AIAvailability{Kind::appleIntelligenceDisabled, {}}, 1,
       AutomationNotice{u"Automations need Apple Intelligence, which is turned "
                        u"off. Your automations are kept and "
                        "run once it’s on."_qs,
                        SettingsPane::appleIntelligence}},
      {"model not ready", AIAvailability{Kind::modelNotReady, {}}, 5,
       AutomationNotice{
           u"Apple Intelligence is still getting ready. Automations run once it’s done."_qs,
           std::nullopt}},
      {"unavailable with a reason",
       AIAvailability{Kind::unavailable, u"The model is busy."_qs}, 0,
       AutomationNotice{
           u"Automations need Apple Intelligence. The model is busy."_qs,
           std::nullopt}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto notice =
        AutomationNotice::forAvailability(row.availability, row.automations);
    ASSERT_EQ(notice.has_value(), row.notice.has_value());
    if (!notice)
      continue;
    EXPECT_EQ(notice->text, row.notice->text);
    EXPECT_EQ(notice->fix, row.notice->fix);
  }
}

TEST(SignInProblemsTest, ProblemNoticeAppearsOnlyForNotificationsTurnedOff) {
  struct Row {
    std::string name;
    QStringList problems;
    bool notice;
  };
  const std::vector<Row> rows = {
      {"no problems", {}, false},
      {"only other texts",
       {u"The calendar is not shared."_qs,
        u"Notifications are off for Vuvodozu"_qs},
       false},
      {"notifications off among others",
       {u"Other."_qs, u"Notifications are off for Vuvodozu."_qs},
       true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto notice = AutomationNotice::forProblems(row.problems);
    if (!row.notice) {
      EXPECT_EQ(notice, std::nullopt);
      continue;
    }
    ASSERT_TRUE(notice);
    EXPECT_EQ(
        *notice,
        (AutomationNotice{
            u"Notifications are off for Vuvodozu, so automations can’t show them."_qs,
            SettingsPane::notifications}));
  }
}

} // namespace
} // namespace vuvodozu
