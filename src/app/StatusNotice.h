#pragma once

// A plain-language card that stands in for a raw failure text wherever mail
// or conversations are read: a symbol, a title, a sentence, the raw text
// kept for a details disclosure, and up to two buttons. The constructors
// are pure; views decide where the card goes and what the buttons do.

#include "app/FeedAccountLine.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

struct StatusNotice {
  enum class Tone { info, progress, warning, error };

  struct Action {
    enum class Kind {
      openConnections,
      reconnect,
      retry,
      openAutomationSettings,
      openMail
    };

    Kind kind = Kind::retry;
    std::optional<QString> provider; // openConnections (may be none), reconnect

    static Action openConnections(const std::optional<QString> &provider) {
      return {Kind::openConnections, provider};
    }
    static Action reconnect(const QString &provider) {
      return {Kind::reconnect, provider};
    }
    static Action retry() { return {Kind::retry, std::nullopt}; }
    static Action openAutomationSettings() {
      return {Kind::openAutomationSettings, std::nullopt};
    }
    static Action openMail() { return {Kind::openMail, std::nullopt}; }

    // The button title.
    QString title() const;
    bool operator==(const Action &) const = default;
  };

  // Where a failure came from: an outside account, or the system's Mail
  // app when there is no source.
  struct Source {
    QString provider; // provider identifier
    QString name;     // display name
  };

  Tone tone = Tone::info;
  QString symbol;
  QString title;
  std::optional<QString> message;
  std::optional<QString> detail; // the failure text as received
  QList<Action> actions;

  bool operator==(const StatusNotice &) const = default;

  // "tone|title|message": two cards that say the same are the same card,
  // whatever their details.
  QString id() const;

  // The card for a failure text: the first of a fixed list of text tests
  // that matches decides it; an unknown readable sentence becomes the
  // message itself, anything else a generic sentence with the text as detail.
  static StatusNotice
  classify(const QString &failure,
           const std::optional<Source> &source = std::nullopt);
  // The card of one account row of the feed status: none while it reads
  // fine or has not read yet.
  static std::optional<StatusNotice> forFeedLine(const FeedAccountLine &line);
  // The card for a status line of the Mail app bridge.
  static StatusNotice forMailStatus(const QString &status);
  // An error card with the caller's title; a technical or overlong message
  // goes to the detail behind a generic sentence.
  static StatusNotice failure(const QString &title, const QString &message);
  // The progress card while a message is read from `name`.
  static StatusNotice readingMessage(const QString &name);

  // Whether a text carries the markers of a raw system or HTTP error.
  static bool looksTechnical(const QString &text);
};

QString toString(StatusNotice::Tone tone);

size_t qHash(const StatusNotice::Action &action, size_t seed = 0) noexcept;

} // namespace vuvodozu
