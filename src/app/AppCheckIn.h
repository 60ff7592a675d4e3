#pragma once

// With the user's consent, tells the developer which version runs here: at
// most once every 20 hours per build, and again after an update. Nothing is
// sent without consent, while outside sending is paused, or without an https
// address named in the information dictionary ("VuvodozuCheckInURL").
// Failures are silent; the next pass tries again.

#include "app/AppVersion.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkRequest;

namespace vuvodozu {

class UserDefaults;

enum class CheckInConsent { unasked, allowed, declined };
QString rawValue(CheckInConsent consent);
// Missing or unrecognised text reads as `unasked`.
CheckInConsent checkInConsentFromRaw(const std::optional<QString> &raw);

struct CheckInPayload {
  QString install;
  QString version;
  QString build;
  QString os;
  QString arch;
  // Left out of the JSON when there is none.
  std::optional<QString> name;

  QJsonObject toJson() const;
  // None when a key other than "name" is missing or not text.
  static std::optional<CheckInPayload> fromJson(const QJsonObject &object);

  friend bool operator==(const CheckInPayload &,
                         const CheckInPayload &) = default;
};

// One check-in to send: POST of `body` as JSON to `url`.
struct CheckInRequest {
  QUrl url;
  QByteArray body;
  static constexpr std::chrono::seconds timeout{15};
};

// The request as the network layer sends it: JSON, 15 seconds, no cached
// answer, no cookies either way.
QNetworkRequest networkRequest(const CheckInRequest &request);

// Sends the request and calls `done` once, on the main thread, with the HTTP
// status, or none when the transport failed or the answer was not HTTP.
using CheckInTransport =
    std::function<void(const CheckInRequest &request,
                       std::function<void(std::optional<int>)> done)>;
// A fresh network manager per request, so nothing persists between them.
CheckInTransport networkCheckInTransport();

// The processor type as sent: Qt's architecture names, with the spellings
// other platforms use for the same processors ("arm64", "x86_64").
QString checkInArchitecture(const QString &cpuArchitecture);
// "6.1.0-18-amd64" gives "6.1.0": three decimal numbers joined by ".".
QString checkInSystemVersion(const QString &kernelVersion);

class AppCheckIn : public QObject {
  Q_OBJECT

public:
  using Scheduler = std::function<void(std::chrono::milliseconds delay,
                                       std::function<void()> pass)>;
  // Asks the user and calls the answer with true to share; may not call it
  // at all when there is no window to ask in.
  using ConsentAsker = std::function<void(std::function<void(bool)> answer)>;

  static constexpr std::chrono::seconds firstPassDelay{20};
  static constexpr std::chrono::seconds passInterval{14400};
  static constexpr std::chrono::seconds minimumSpacing{72000};

  // The address when it is https, with a host, and with neither user
  // information nor a query; none otherwise.
  static std::optional<QUrl> endpointFrom(const QVariantMap &info);

  // `defaults` (also read for "privacy.pauseOutsideSending") must outlive
  // the object.
  AppCheckIn(const QVariantMap &info, UserDefaults &defaults,
             QObject *parent = nullptr);

  // Made on first use over the program's information and the standard defaults.
  static AppCheckIn &shared();

  UserDefaults &defaults() const { return m_defaults; }
  const std::optional<QUrl> &endpoint() const { return m_endpoint; }
  bool isConfigured() const { return m_endpoint.has_value(); }
  bool isSending() const { return m_sending; }

  CheckInConsent consent() const { return m_consent; }
  // Stores the answer; allowing sends at once when a check-in is due.
  void setConsent(bool allowed);

  const QString &name() const { return m_name; }
  // Keeps the raw text; stores the cleaned name, or "" without one.
  void setName(const QString &name);

  // Made and stored when missing or not a UUID.
  QString installID();

  // The background passes; nothing when not configured.
  void start();
  // One check-in when the rules allow; returns at once.
  void sendIfDue(const QDateTime &passDate);

  // Without control or format characters, trimmed, at most 60 characters
  // as a reader counts them; none when nothing is left.
  static std::optional<QString> cleanedName(const QString &text);

  // Replaceable for tests.
  std::function<QDateTime()> now = [] {
    return QDateTime::currentDateTimeUtc();
  };
  CheckInTransport transport = networkCheckInTransport();
  Scheduler schedule;
  ConsentAsker askConsent;
  QString architecture;
  QString systemVersion;

Q_SIGNALS:
  void consentChanged();
  void nameChanged();

private:
  bool isDue(const QDateTime &passDate, const QString &build) const;
  void firstPass();
  void scheduleNextPass();

  UserDefaults &m_defaults;
  std::optional<QUrl> m_endpoint;
  AppVersion m_version;
  bool m_sending = false;
  CheckInConsent m_consent = CheckInConsent::unasked;
  QString m_name;
};

// Asks in a window-modal message box on the active window, else the main
// window, else the first visible main window; no window, no question.
void askCheckInConsent(std::function<void(bool)> answer);

} // namespace vuvodozu
