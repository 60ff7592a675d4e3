#include "app/StatusNotice.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using Tone = StatusNotice::Tone;
using Action = StatusNotice::Action;

constexpr qsizetype longestPlainMessage = 160;

// Who failed, as the cards name it; no source means the system's Mail app.
struct Origin {
  std::optional<QString> provider;
  QString name;
  bool isMail() const { return !provider.has_value(); }
};

struct Rule {
  QStringList patterns;
  std::function<bool(const QString &lowered, const Origin &origin)> applies;
  std::function<StatusNotice(const Origin &origin)> make;
  bool keepsDetail = true;
};

StatusNotice card(Tone tone, const QString &symbol, const QString &title,
                  const std::optional<QString> &message,
                  QList<Action> actions) {
  return StatusNotice{tone,    symbol,       title,
                      message, std::nullopt, std::move(actions)};
}

bool always(const QString &, const Origin &) { return true; }

// Checked in order; the first rule whose pattern the lower-cased text
// contains, and whose condition holds, decides the card.
const std::vector<Rule> &rules() {
  static const std::vector<Rule> list = {
      {{u"not authorized to send apple events"_s,
        u"not allowed to send apple events"_s, u"-1743"_s, u"-1744"_s,
        u"allow vuvodozu to control"_s, u"privacy & security › automation"_s},
       always,
       [](const Origin &) {
         return card(
             Tone::warning, u"lock.shield"_s, u"Vuvodozu Can’t Control Mail"_s,
             u"Allow Vuvodozu under Privacy & Security › Automation, then try again."_s,
             {Action::openAutomationSettings(), Action::retry()});
       }},
      {{u"isn’t running"_s, u"isn't running"_s, u"is not running"_s,
        u"application isn’t running"_s, u"connection is invalid"_s},
       always,
       [](const Origin &) {
         return card(
             Tone::warning, u"envelope.badge"_s, u"Mail Isn’t Open"_s,
             u"Open Mail, then try again — Vuvodozu reads the message from it."_s,
             {Action::openMail(), Action::retry()});
       }},
      {{u"did not answer in time"_s, u"timed out"_s, u"timeout"_s, u"-1712"_s},
       [](const QString &, const Origin &origin) { return origin.isMail(); },
       [](const Origin &) {
         return card(
             Tone::warning, u"hourglass"_s, u"Mail Didn’t Respond"_s,
             u"Mail took too long to answer. It may be busy downloading mail."_s,
             {Action::retry(), Action::openMail()});
       }},
      {{u"can’t get message"_s, u"can't get message"_s, u"can’t get mailbox"_s,
        u"can't get mailbox"_s, u"invalid index"_s},
       always,
       [](const Origin &) {
         return card(
             Tone::info, u"envelope.open"_s, u"Message Not in Your Inbox"_s,
             u"Mail couldn’t find it in the inbox — it may have been moved, archived or deleted."_s,
             {Action::openMail()});
       }},
      {{u"scripts to other apps run only inside vuvodozu.app"_s},
       always,
       [](const Origin &) {
         return card(
             Tone::info, u"app.badge"_s, u"Available in Vuvodozu Only"_s,
             u"Reading from Mail works in the installed Vuvodozu app."_s, {});
       }},
      {{u"no longer accepts the sign-in"_s, u"reconnect it"_s,
        u"invalid_grant"_s, u"token expired"_s, u"401"_s},
       always,
       [](const Origin &origin) {
         QList<Action> actions;
         if (origin.provider)
           actions = {Action::reconnect(*origin.provider), Action::retry()};
         else
           actions = {Action::openConnections(std::nullopt)};
         return card(
             Tone::warning, u"person.crop.circle.badge.exclamationmark"_s,
             u"Sign In to "_s + origin.name + u" Again"_s,
             origin.name +
                 u" no longer accepts the sign-in. Reconnect the account to keep reading."_s,
             actions);
       }},
      {{u"no longer connected"_s, u"not connected"_s},
       [](const QString &lowered, const Origin &) {
         return !lowered.contains(u"not connected to the internet");
       },
       [](const Origin &origin) {
         return card(
             Tone::warning, u"link.badge.plus"_s, u"Account Disconnected"_s,
             u"This conversation came from an account that is no longer connected."_s,
             {Action::openConnections(origin.provider)});
       }},
      {{u"refused the read"_s, u"403"_s, u"lacks permission"_s},
       always,
       [](const Origin &origin) {
         return card(
             Tone::error, u"hand.raised"_s, origin.name + u" Refused Access"_s,
             u"The sign-in may lack permission to read mail, or the API is switched off."_s,
             {Action::openConnections(origin.provider), Action::retry()});
       }},
      {{u"asked vuvodozu to wait"_s, u"429"_s, u"rate limit"_s},
       always,
       [](const Origin &origin) {
         return card(Tone::warning, u"clock"_s,
                     origin.name + u" Asked to Wait"_s,
                     u"Vuvodozu reads again automatically in a moment."_s,
                     {Action::retry()});
       }},
      {{u"offline"_s, u"not connected to the internet"_s,
        u"network connection was lost"_s, u"could not connect"_s,
        u"cannot find host"_s, u"hostname could not be found"_s, u"-1009"_s,
        u"-1004"_s, u"-1001"_s, u"-1003"_s, u"-1005"_s, u"timed out"_s},
       always,
       [](const Origin &origin) {
         return card(
             Tone::error, u"wifi.exclamationmark"_s,
             u"No Connection to "_s + origin.name,
             u"Check your internet connection. What was read before stays here."_s,
             {Action::retry()});
       }},
      {{u"connections are not ready"_s},
       always,
       [](const Origin &) {
         return card(Tone::progress, u"arrow.triangle.2.circlepath"_s,
                     u"Starting Connections…"_s, std::nullopt,
                     {Action::retry()});
       },
       false},
      {{u"no text body"_s, u"sent no text"_s, u"sent no messages"_s,
        u"carries no message text"_s},
       always,
       [](const Origin &origin) {
         return card(Tone::info, u"text.page.slash"_s, u"No Message Text"_s,
                     origin.name + u" has no readable text for this message."_s,
                     {});
       }},
      {{u"answered"_s, u"is not json"_s, u"something that is not json"_s},
       always,
       [](const Origin &origin) {
         return card(
             Tone::error, u"exclamationmark.icloud"_s,
             origin.name + u" Had a Problem"_s,
             u"The service didn’t send a usable answer. Try again in a moment."_s,
             {Action::retry()});
       }},
  };
  return list;
}

bool matches(const Rule &rule, const QString &lowered, const Origin &origin) {
  const bool found = std::any_of(
      rule.patterns.begin(), rule.patterns.end(),
      [&lowered](const QString &pattern) { return lowered.contains(pattern); });
  return found && rule.applies(lowered, origin);
}

std::optional<QString> nonEmpty(const QString &text) {
  if (text.isEmpty())
    return std::nullopt;
  return text;
}

} // namespace

QString StatusNotice::Action::title() const {
  switch (kind) {
  case Kind::openConnections:
    return u"Open Connections"_s;
  case Kind::reconnect:
    return u"Reconnect…"_s;
  case Kind::retry:
    return u"Try Again"_s;
  case Kind::openAutomationSettings:
    return u"Open Automation Settings"_s;
  case Kind::openMail:
    return u"Open Mail"_s;
  }
  return {};
}

QString StatusNotice::id() const {
  return toString(tone) + u'|' + title + u'|' + message.value_or(QString());
}

bool StatusNotice::looksTechnical(const QString &text) {
  static const std::array<QString, 11> markers = {
      u"got an error"_s,  u"error -"_s,    u"NSURLErrorDomain"_s,
      u"AppleEvent"_s,    u"(-17"_s,       u"errAE"_s,
      u"answered 4"_s,    u"answered 5"_s, u"NSCocoaErrorDomain"_s,
      u"Error Domain="_s, u"OSStatus"_s,
  };
  // Folded in the user's locale, so the comparison follows their casing rules.
  const QLocale locale;
  const QString folded = locale.toLower(text);
  return std::any_of(markers.begin(), markers.end(),
                     [&](const QString &marker) {
                       return folded.contains(locale.toLower(marker));
                     });
}

StatusNotice StatusNotice::classify(const QString &failure,
                                    const std::optional<Source> &source) {
  const Origin origin = source ? Origin{source->provider, source->name}
                               : Origin{std::nullopt, u"Mail"_s};
  const QString trimmed = failure.trimmed();
  const QString lowered = trimmed.toLower();
  const std::optional<QString> detail = nonEmpty(trimmed);

  for (const Rule &rule : rules()) {
    if (!matches(rule, lowered, origin))
      continue;
    StatusNotice notice = rule.make(origin);
    if (rule.keepsDetail)
      notice.detail = detail;
    return notice;
  }

  StatusNotice notice =
      card(Tone::error, u"exclamationmark.triangle"_s,
           u"Couldn’t Read "_s + origin.name, std::nullopt, {Action::retry()});
  if (!trimmed.isEmpty() && !looksTechnical(trimmed) &&
      trimmed.size() <= longestPlainMessage) {
    notice.message = trimmed;
    return notice;
  }
  notice.message = u"Something went wrong. The details say what "_s +
                   origin.name + u" reported."_s;
  notice.detail = detail;
  return notice;
}

std::optional<StatusNotice>
StatusNotice::forFeedLine(const FeedAccountLine &line) {
  switch (line.state.kind) {
  case SyncState::Kind::read:
  case SyncState::Kind::idle:
    return std::nullopt;
  case SyncState::Kind::reading:
    return card(Tone::progress, u"arrow.triangle.2.circlepath"_s,
                u"Syncing "_s + line.service + u"…"_s, line.account, {});
  case SyncState::Kind::trouble:
    break;
  }

  StatusNotice notice =
      classify(line.state.message, Source{line.provider, line.service});
  if (notice.tone == Tone::progress)
    return notice;
  QStringList parts;
  if (!line.account.isEmpty())
    parts.append(line.account);
  if (notice.message && !notice.message->isEmpty())
    parts.append(*notice.message);
  notice.message = parts.isEmpty()
                       ? std::nullopt
                       : std::optional<QString>(parts.join(u" — "_s));
  if (!notice.actions.contains(Action::retry()))
    notice.actions.append(Action::retry());
  return notice;
}

StatusNotice StatusNotice::forMailStatus(const QString &status) {
  if (looksTechnical(status) || status.toLower().contains(u"apple events"))
    return classify(status);
  return card(Tone::info, u"info.circle"_s, status, std::nullopt, {});
}

StatusNotice StatusNotice::failure(const QString &title,
                                   const QString &message) {
  StatusNotice notice =
      card(Tone::error, u"exclamationmark.triangle"_s, title, message, {});
  if (looksTechnical(message) || message.size() > longestPlainMessage) {
    notice.message =
        u"Something went wrong. The details say what was reported."_s;
    notice.detail = message;
  }
  return notice;
}

StatusNotice StatusNotice::readingMessage(const QString &name) {
  return card(Tone::progress, u"arrow.down.circle"_s,
              u"Reading the message from "_s + name + u"…"_s, std::nullopt, {});
}

QString toString(StatusNotice::Tone tone) {
  switch (tone) {
  case StatusNotice::Tone::info:
    return u"info"_s;
  case StatusNotice::Tone::progress:
    return u"progress"_s;
  case StatusNotice::Tone::warning:
    return u"warning"_s;
  case StatusNotice::Tone::error:
    return u"error"_s;
  }
  return {};
}

size_t qHash(const StatusNotice::Action &action, size_t seed) noexcept {
  return qHashMulti(seed, static_cast<int>(action.kind),
                    action.provider.has_value(),
                    action.provider.value_or(QString()));
}

} // namespace vuvodozu
