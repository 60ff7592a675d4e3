#include "app/StatusNotice.h"

#include "support/TestSupport.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const StatusNotice &notice, std::ostream *os) {
  QStringList actions;
  for (const auto &action : notice.actions)
    actions.append(action.title() + (action.provider
                                         ? u"("_s + *action.provider + u")"_s
                                         : QString()));
  *os << "{" << notice.id().toStdString() << " | symbol "
      << notice.symbol.toStdString() << " | detail "
      << (notice.detail ? notice.detail->toStdString() : std::string("none"))
      << " | [" << actions.join(u", ").toStdString() << "]}";
}

namespace {

using Tone = StatusNotice::Tone;
using Action = StatusNotice::Action;
using Source = StatusNotice::Source;

const Source gmail{u"gmail"_s, u"Gmail"_s};
const std::optional<Source> mailApp = std::nullopt;

StatusNotice notice(Tone tone, const QString &symbol, const QString &title,
                    const std::optional<QString> &message,
                    const std::optional<QString> &detail,
                    QList<Action> actions) {
  return {tone, symbol, title, message, detail, std::move(actions)};
}

struct ClassifyRow {
  const char *name;
  QString failure;
  std::optional<Source> source;
  StatusNotice expected;
};

TEST(StatusNoticeTest, FailureTextsBecomePlainCards) {
  const QString plain = u"The mailbox was archived by your administrator."_s;
  const QString generic =
      u"Something went wrong. The details say what Gmail reported."_s;
  const QString long160 = QString(u'a').repeated(159) + u'.';
  const QString long161 = QString(u'a').repeated(160) + u'.';
  const QString offline =
      u"Check your internet connection. What was read before stays here."_s;
  const std::vector<ClassifyRow> rows = {
      {"Mail may not be controlled: detail trimmed, own case",
       u"  Mail got an error: Not authorized to send Apple events to Mail. (-1743)\n"_s,
       mailApp,
       notice(
           Tone::warning, u"lock.shield"_s, u"Vuvodozu Can’t Control Mail"_s,
           u"Allow Vuvodozu under Privacy & Security › Automation, then try again."_s,
           u"Mail got an error: Not authorized to send Apple events to Mail. (-1743)"_s,
           {Action::openAutomationSettings(), Action::retry()})},
      {"Mail is not open", u"Mail isn't running."_s, mailApp,
       notice(
           Tone::warning, u"envelope.badge"_s, u"Mail Isn’t Open"_s,
           u"Open Mail, then try again — Vuvodozu reads the message from it."_s,
           u"Mail isn't running."_s, {Action::openMail(), Action::retry()})},
      {"timed out from Mail is Mail being slow", u"The request timed out."_s,
       mailApp,
       notice(
           Tone::warning, u"hourglass"_s, u"Mail Didn’t Respond"_s,
           u"Mail took too long to answer. It may be busy downloading mail."_s,
           u"The request timed out."_s, {Action::retry(), Action::openMail()})},
      {"timed out from an account is the network", u"The request timed out."_s,
       gmail,
       notice(Tone::error, u"wifi.exclamationmark"_s,
              u"No Connection to Gmail"_s, offline, u"The request timed out."_s,
              {Action::retry()})},
      {"message gone from the inbox",
       u"Can’t get message id 42 of mailbox INBOX."_s, mailApp,
       notice(
           Tone::info, u"envelope.open"_s, u"Message Not in Your Inbox"_s,
           u"Mail couldn’t find it in the inbox — it may have been moved, archived or deleted."_s,
           u"Can’t get message id 42 of mailbox INBOX."_s,
           {Action::openMail()})},
      {"only in the installed app",
       u"Scripts to other apps run only inside Vuvodozu.app"_s, mailApp,
       notice(Tone::info, u"app.badge"_s, u"Available in Vuvodozu Only"_s,
              u"Reading from Mail works in the installed Vuvodozu app."_s,
              u"Scripts to other apps run only inside Vuvodozu.app"_s, {})},
      {"expired sign-in of an account", u"HTTP 401 Unauthorized"_s, gmail,
       notice(
           Tone::warning, u"person.crop.circle.badge.exclamationmark"_s,
           u"Sign In to Gmail Again"_s,
           u"Gmail no longer accepts the sign-in. Reconnect the account to keep reading."_s,
           u"HTTP 401 Unauthorized"_s,
           {Action::reconnect(u"gmail"_s), Action::retry()})},
      {"expired sign-in for Mail opens connections", u"HTTP 401 Unauthorized"_s,
       mailApp,
       notice(
           Tone::warning, u"person.crop.circle.badge.exclamationmark"_s,
           u"Sign In to Mail Again"_s,
           u"Mail no longer accepts the sign-in. Reconnect the account to keep reading."_s,
           u"HTTP 401 Unauthorized"_s,
           {Action::openConnections(std::nullopt)})},
      {"account no longer connected", u"Gmail is not connected."_s, gmail,
       notice(
           Tone::warning, u"link.badge.plus"_s, u"Account Disconnected"_s,
           u"This conversation came from an account that is no longer connected."_s,
           u"Gmail is not connected."_s,
           {Action::openConnections(u"gmail"_s)})},
      {"no internet is not a lost account",
       u"You are not connected to the internet."_s, gmail,
       notice(Tone::error, u"wifi.exclamationmark"_s,
              u"No Connection to Gmail"_s, offline,
              u"You are not connected to the internet."_s, {Action::retry()})},
      {"a refusal comes before a bad answer",
       u"Gmail answered 403: insufficient scope"_s, gmail,
       notice(
           Tone::error, u"hand.raised"_s, u"Gmail Refused Access"_s,
           u"The sign-in may lack permission to read mail, or the API is switched off."_s,
           u"Gmail answered 403: insufficient scope"_s,
           {Action::openConnections(u"gmail"_s), Action::retry()})},
      {"rate limited", u"HTTP 429 Too Many Requests"_s, gmail,
       notice(Tone::warning, u"clock"_s, u"Gmail Asked to Wait"_s,
              u"Vuvodozu reads again automatically in a moment."_s,
              u"HTTP 429 Too Many Requests"_s, {Action::retry()})},
      {"connections still starting keep no detail",
       u"Connections are not ready yet."_s, gmail,
       notice(Tone::progress, u"arrow.triangle.2.circlepath"_s,
              u"Starting Connections…"_s, std::nullopt, std::nullopt,
              {Action::retry()})},
      {"no text in the message", u"Slack sent no messages"_s, gmail,
       notice(Tone::info, u"text.page.slash"_s, u"No Message Text"_s,
              u"Gmail has no readable text for this message."_s,
              u"Slack sent no messages"_s, {})},
      {"an unusable answer",
       u"The server answered with something that is not JSON"_s, gmail,
       notice(
           Tone::error, u"exclamationmark.icloud"_s, u"Gmail Had a Problem"_s,
           u"The service didn’t send a usable answer. Try again in a moment."_s,
           u"The server answered with something that is not JSON"_s,
           {Action::retry()})},
      {"a readable sentence is the message itself", plain, gmail,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Gmail"_s, plain, std::nullopt,
              {Action::retry()})},
      {"160 characters are still readable", long160, gmail,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Gmail"_s, long160, std::nullopt,
              {Action::retry()})},
      {"161 characters go to the detail", long161, gmail,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Gmail"_s, generic, long161, {Action::retry()})},
      {"an error domain goes to the detail",
       u"Error Domain=GTMSessionFetcher Code=-2"_s, gmail,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Gmail"_s, generic,
              u"Error Domain=GTMSessionFetcher Code=-2"_s, {Action::retry()})},
      {"technical markers are found in any case", u"nsurlerrordomain code 7"_s,
       gmail,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Gmail"_s, generic, u"nsurlerrordomain code 7"_s,
              {Action::retry()})},
      {"an empty failure has no detail", u" \n\t"_s, mailApp,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Mail"_s,
              u"Something went wrong. The details say what Mail reported."_s,
              std::nullopt, {Action::retry()})},
  };
  for (const ClassifyRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StatusNotice::classify(row.failure, row.source), row.expected);
  }
}

struct FeedRow {
  const char *name;
  FeedAccountLine line;
  std::optional<StatusNotice> expected;
};

TEST(StatusNoticeTest, FeedRowsInTroubleNameTheAccountAndCanAlwaysRetry) {
  const auto line = [](SyncState state,
                       const QString &account = u"work@example.com"_s) {
    return FeedAccountLine{u"gmail-1"_s, u"gmail"_s, u"Gmail"_s, account,
                           std::move(state)};
  };
  const QString offline =
      u"Check your internet connection. What was read before stays here."_s;
  const std::vector<FeedRow> rows = {
      {"read fine", line(SyncState::read(test::utc(2024, 5, 1), 3)),
       std::nullopt},
      {"not read yet", line(SyncState::idle()), std::nullopt},
      {"reading", line(SyncState::reading()),
       notice(Tone::progress, u"arrow.triangle.2.circlepath"_s,
              u"Syncing Gmail…"_s, u"work@example.com"_s, std::nullopt, {})},
      {"timed out keeps its single retry",
       line(SyncState::trouble(u"The request timed out."_s)),
       notice(Tone::error, u"wifi.exclamationmark"_s,
              u"No Connection to Gmail"_s, u"work@example.com — "_s + offline,
              u"The request timed out."_s, {Action::retry()})},
      {"retry added after the card's own buttons",
       line(SyncState::trouble(u"Gmail is no longer connected"_s)),
       notice(
           Tone::warning, u"link.badge.plus"_s, u"Account Disconnected"_s,
           u"work@example.com — This conversation came from an account that is no longer connected."_s,
           u"Gmail is no longer connected"_s,
           {Action::openConnections(u"gmail"_s), Action::retry()})},
      {"a starting card is passed on unchanged",
       line(SyncState::trouble(u"Connections are not ready"_s)),
       notice(Tone::progress, u"arrow.triangle.2.circlepath"_s,
              u"Starting Connections…"_s, std::nullopt, std::nullopt,
              {Action::retry()})},
      {"a readable sentence follows the account",
       line(SyncState::trouble(u"The label was removed."_s)),
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Gmail"_s,
              u"work@example.com — The label was removed."_s, std::nullopt,
              {Action::retry()})},
      {"without an account label only the sentence",
       line(SyncState::trouble(u"The label was removed."_s), {}),
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Read Gmail"_s, u"The label was removed."_s,
              std::nullopt, {Action::retry()})},
  };
  for (const FeedRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StatusNotice::forFeedLine(row.line), row.expected);
  }
}

struct TextRow {
  const char *name;
  QString text;
  StatusNotice expected;
};

TEST(StatusNoticeTest, MailStatusLinesAreInformationUnlessTheyCarryAnError) {
  const std::vector<TextRow> rows = {
      {"a plain status", u"Reading 3 new messages"_s,
       notice(Tone::info, u"info.circle"_s, u"Reading 3 new messages"_s,
              std::nullopt, std::nullopt, {})},
      {"an Apple event refusal", u"Not allowed to send Apple events to Mail."_s,
       notice(
           Tone::warning, u"lock.shield"_s, u"Vuvodozu Can’t Control Mail"_s,
           u"Allow Vuvodozu under Privacy & Security › Automation, then try again."_s,
           u"Not allowed to send Apple events to Mail."_s,
           {Action::openAutomationSettings(), Action::retry()})},
      {"a technical timeout is Mail being slow",
       u"AppleEvent timed out. (-1712)"_s,
       notice(
           Tone::warning, u"hourglass"_s, u"Mail Didn’t Respond"_s,
           u"Mail took too long to answer. It may be busy downloading mail."_s,
           u"AppleEvent timed out. (-1712)"_s,
           {Action::retry(), Action::openMail()})},
  };
  for (const TextRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StatusNotice::forMailStatus(row.text), row.expected);
  }
}

TEST(StatusNoticeTest,
     FailureCardsHideTechnicalOrOverlongMessagesBehindDetails) {
  const QString generic =
      u"Something went wrong. The details say what was reported."_s;
  const QString long161 = QString(u'b').repeated(161);
  const QString long160 = QString(u'b').repeated(160);
  const std::vector<TextRow> rows = {
      {"a readable message", u"The card has no name."_s,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Save Contact"_s, u"The card has no name."_s,
              std::nullopt, {})},
      {"160 characters", long160,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Save Contact"_s, long160, std::nullopt, {})},
      {"161 characters", long161,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Save Contact"_s, generic, long161, {})},
      {"an OSStatus", u"Save failed with OSStatus -25300"_s,
       notice(Tone::error, u"exclamationmark.triangle"_s,
              u"Couldn’t Save Contact"_s, generic,
              u"Save failed with OSStatus -25300"_s, {})},
  };
  for (const TextRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StatusNotice::failure(u"Couldn’t Save Contact"_s, row.text),
              row.expected);
  }
}

TEST(StatusNoticeTest, ReadingCardNamesTheSource) {
  EXPECT_EQ(StatusNotice::readingMessage(u"Slack"_s),
            notice(Tone::progress, u"arrow.down.circle"_s,
                   u"Reading the message from Slack…"_s, std::nullopt,
                   std::nullopt, {}));
}

TEST(StatusNoticeTest, CardsThatSayTheSameHaveOneIdentityWhateverTheirDetails) {
  const StatusNotice running = StatusNotice::classify(u"Mail isn’t running"_s);
  const StatusNotice invalid =
      StatusNotice::classify(u"Connection is invalid. (-609)"_s);
  EXPECT_NE(running.detail, invalid.detail);
  EXPECT_EQ(running.id(), invalid.id());
  EXPECT_EQ(
      running.id(),
      u"warning|Mail Isn’t Open|Open Mail, then try again — Vuvodozu reads the message from it."_s);
  EXPECT_EQ(StatusNotice::readingMessage(u"Mail"_s).id(),
            u"progress|Reading the message from Mail…|"_s);
}

TEST(StatusNoticeTest, ActionsAreTheSameOnlyWithTheSamePayload) {
  const QSet<Action> actions = {Action::reconnect(u"gmail"_s),
                                Action::reconnect(u"gmail"_s),
                                Action::reconnect(u"slack"_s),
                                Action::openConnections(std::nullopt),
                                Action::openConnections(u""_s),
                                Action::retry(),
                                Action::retry()};
  EXPECT_EQ(actions.size(), 5);
}

TEST(StatusNoticeTest, ButtonTitles) {
  const std::vector<std::pair<Action, QString>> rows = {
      {Action::openConnections(std::nullopt), u"Open Connections"_s},
      {Action::reconnect(u"gmail"_s), u"Reconnect…"_s},
      {Action::retry(), u"Try Again"_s},
      {Action::openAutomationSettings(), u"Open Automation Settings"_s},
      {Action::openMail(), u"Open Mail"_s},
  };
  for (const auto &[action, title] : rows)
    EXPECT_EQ(action.title(), title);
}

} // namespace
} // namespace vuvodozu
