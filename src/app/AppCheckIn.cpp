#include "app/AppCheckIn.h"

#include "app/MemoryURLCache.h"
#include "platform/BundleInfo.h"
#include "platform/PrivacySettings.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUuid>

namespace vuvodozu {

namespace {

const QString consentKey = QStringLiteral("checkin.consent");
const QString nameKey = QStringLiteral("checkin.name");
const QString installIDKey = QStringLiteral("checkin.installID");
const QString lastSentKey = QStringLiteral("checkin.lastSent");
const QString lastBuildKey = QStringLiteral("checkin.lastBuild");

constexpr qsizetype maximumNameLength = 60;

std::optional<QString> textField(const QJsonObject &object, QStringView key) {
  const QJsonValue value = object.value(key);
  return value.isString() ? std::optional<QString>(value.toString())
                          : std::nullopt;
}

QString firstCharacters(const QString &text, qsizetype count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype seen = 0;
  while (seen < count && finder.toNextBoundary() != -1)
    ++seen;
  return seen < count ? text : text.left(finder.position());
}

bool isStoredUuid(const QString &text) {
  // The plain 36-character form only; braces are not an identifier we wrote.
  return text.size() == 36 && !QUuid::fromString(text).isNull();
}

void scheduleWithTimer(QObject *context, std::chrono::milliseconds delay,
                       std::function<void()> pass) {
  QTimer::singleShot(delay, context, std::move(pass));
}

} // namespace

QString rawValue(CheckInConsent consent) {
  switch (consent) {
  case CheckInConsent::unasked:
    return QStringLiteral("unasked");
  case CheckInConsent::allowed:
    return QStringLiteral("allowed");
  case CheckInConsent::declined:
    return QStringLiteral("declined");
  }
  return {};
}

CheckInConsent checkInConsentFromRaw(const std::optional<QString> &raw) {
  if (raw == QLatin1String("allowed"))
    return CheckInConsent::allowed;
  if (raw == QLatin1String("declined"))
    return CheckInConsent::declined;
  return CheckInConsent::unasked;
}

QJsonObject CheckInPayload::toJson() const {
  QJsonObject object{{QStringLiteral("install"), install},
                     {QStringLiteral("version"), version},
                     {QStringLiteral("build"), build},
                     {QStringLiteral("os"), os},
                     {QStringLiteral("arch"), arch}};
  if (name)
    object.insert(QStringLiteral("name"), *name);
  return object;
}

std::optional<CheckInPayload>
CheckInPayload::fromJson(const QJsonObject &object) {
  const auto install = textField(object, u"install");
  const auto version = textField(object, u"version");
  const auto build = textField(object, u"build");
  const auto os = textField(object, u"os");
  const auto arch = textField(object, u"arch");
  if (!install || !version || !build || !os || !arch)
    return std::nullopt;
  return CheckInPayload{*install, *version, *build,
                        *os,      *arch,    textField(object, u"name")};
}

QNetworkRequest networkRequest(const CheckInRequest &request) {
  QNetworkRequest network(request.url);
  network.setHeader(QNetworkRequest::ContentTypeHeader,
                    QStringLiteral("application/json"));
  network.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                       QNetworkRequest::AlwaysNetwork);
  network.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  network.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                       QNetworkRequest::Manual);
  network.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                       QNetworkRequest::Manual);
  network.setTransferTimeout(
      int(std::chrono::milliseconds(CheckInRequest::timeout).count()));
  return network;
}

CheckInTransport networkCheckInTransport() {
  return [](const CheckInRequest &request,
            std::function<void(std::optional<int>)> done) {
    auto *manager = makeNetworkAccessManager();
    QNetworkReply *reply = manager->post(networkRequest(request), request.body);
    QObject::connect(
        reply, &QNetworkReply::finished, manager,
        [manager, reply, done = std::move(done)] {
          const QVariant status =
              reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
          reply->deleteLater();
          manager->deleteLater();
          done(status.isValid() ? std::optional<int>(status.toInt())
                                : std::nullopt);
        });
  };
}

QString checkInArchitecture(const QString &cpuArchitecture) {
  const QString arch = cpuArchitecture.trimmed().toLower();
  if (arch == QLatin1String("arm64") || arch == QLatin1String("aarch64"))
    return QStringLiteral("arm64");
  if (arch == QLatin1String("x86_64") || arch == QLatin1String("amd64"))
    return QStringLiteral("x86_64");
  return arch.isEmpty() ? QStringLiteral("unknown") : arch;
}

QString checkInSystemVersion(const QString &kernelVersion) {
  static const QRegularExpression leading(
      QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const QRegularExpressionMatch match = leading.match(kernelVersion.trimmed());
  QStringList parts;
  for (int group = 1; group <= 3; ++group) {
    const QString number = match.hasMatch() ? match.captured(group) : QString();
    parts.append(number.isEmpty() ? QStringLiteral("0")
                                  : QString::number(number.toULongLong()));
  }
  return parts.join(QLatin1Char('.'));
}

std::optional<QUrl> AppCheckIn::endpointFrom(const QVariantMap &info) {
  const QVariant value = info.value(QStringLiteral("VuvodozuCheckInURL"));
  if (value.typeId() != QMetaType::QString)
    return std::nullopt;
  const QUrl url(value.toString(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") ||
      url.host().isEmpty())
    return std::nullopt;
  if (!url.userInfo().isEmpty() || url.hasQuery())
    return std::nullopt;
  return url;
}

AppCheckIn::AppCheckIn(const QVariantMap &info, UserDefaults &defaults,
                       QObject *parent)
    : QObject(parent),
      architecture(checkInArchitecture(QSysInfo::currentCpuArchitecture())),
      systemVersion(checkInSystemVersion(QSysInfo::kernelVersion())),
      m_defaults(defaults), m_endpoint(endpointFrom(info)),
      m_version(AppVersion::fromInfo(info)),
      m_consent(checkInConsentFromRaw(defaults.stringValue(consentKey))),
      m_name(defaults.stringValue(nameKey).value_or(QString())) {
  schedule = [this](std::chrono::milliseconds delay,
                    std::function<void()> pass) {
    scheduleWithTimer(this, delay, std::move(pass));
  };
  askConsent = askCheckInConsent;
}

AppCheckIn &AppCheckIn::shared() {
  static AppCheckIn *checkIn =
      new AppCheckIn(BundleInfo::main().info, UserDefaults::standard());
  return *checkIn;
}

void AppCheckIn::setConsent(bool allowed) {
  const CheckInConsent consent =
      allowed ? CheckInConsent::allowed : CheckInConsent::declined;
  if (m_consent != consent) {
    m_consent = consent;
    Q_EMIT consentChanged();
  }
  m_defaults.setValue(consentKey, rawValue(consent));
  if (allowed)
    sendIfDue(now());
}

void AppCheckIn::setName(const QString &name) {
  if (m_name != name) {
    m_name = name;
    Q_EMIT nameChanged();
  }
  m_defaults.setValue(nameKey, cleanedName(name).value_or(QString()));
}

QString AppCheckIn::installID() {
  if (const auto stored = m_defaults.stringValue(installIDKey);
      stored && isStoredUuid(*stored))
    return *stored;
  const QString made =
      QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  m_defaults.setValue(installIDKey, made);
  return made;
}

void AppCheckIn::start() {
  if (!isConfigured() || !schedule)
    return;
  QPointer<AppCheckIn> self(this);
  schedule(firstPassDelay, [self] {
    if (self)
      self->firstPass();
  });
}

void AppCheckIn::firstPass() {
  // The question is asked on the first pass only; later passes just try.
  if (m_consent == CheckInConsent::unasked) {
    if (askConsent) {
      QPointer<AppCheckIn> self(this);
      askConsent([self](bool share) {
        if (self)
          self->setConsent(share);
      });
    }
  } else {
    sendIfDue(now());
  }
  scheduleNextPass();
}

void AppCheckIn::scheduleNextPass() {
  QPointer<AppCheckIn> self(this);
  schedule(passInterval, [self] {
    if (!self)
      return;
    self->sendIfDue(self->now());
    self->scheduleNextPass();
  });
}

bool AppCheckIn::isDue(const QDateTime &passDate, const QString &build) const {
  if (m_consent != CheckInConsent::allowed)
    return false;
  if (outsideSendingPaused(m_defaults))
    return false;
  const QVariant lastSent = m_defaults.value(lastSentKey);
  const std::optional<QString> lastBuild = m_defaults.stringValue(lastBuildKey);
  if (lastSent.typeId() != QMetaType::QDateTime ||
      !lastSent.toDateTime().isValid() || !lastBuild || *lastBuild != build)
    return true;
  return lastSent.toDateTime().secsTo(passDate) >= minimumSpacing.count();
}

void AppCheckIn::sendIfDue(const QDateTime &passDate) {
  const QString version = m_version.shortVersion;
  const QString build = m_version.build;
  if (m_sending || !m_endpoint || !transport)
    return;
  if (!isDue(passDate, build))
    return;

  const CheckInPayload payload{installID(),  version,
                               build,        systemVersion,
                               architecture, cleanedName(m_name)};
  const CheckInRequest request{
      *m_endpoint,
      QJsonDocument(payload.toJson()).toJson(QJsonDocument::Compact)};

  m_sending = true;
  QPointer<AppCheckIn> self(this);
  transport(request, [self, passDate, build](std::optional<int> status) {
    if (!self)
      return;
    if (status && *status >= 200 && *status <= 299) {
      self->m_defaults.setValue(lastSentKey, passDate);
      self->m_defaults.setValue(lastBuildKey, build);
    }
    self->m_sending = false;
  });
}

std::optional<QString> AppCheckIn::cleanedName(const QString &text) {
  QString kept;
  kept.reserve(text.size());
  for (const uint code : QStringView(text).toUcs4()) {
    const char32_t scalar = code;
    const QChar::Category category = QChar::category(scalar);
    if (category == QChar::Other_Control || category == QChar::Other_Format)
      continue;
    kept.append(QString::fromUcs4(&scalar, 1));
  }
  kept = kept.trimmed();
  if (kept.isEmpty())
    return std::nullopt;
  return firstCharacters(kept, maximumNameLength);
}

void askCheckInConsent(std::function<void(bool)> answer) {
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
    return;
  QWidget *window = QApplication::activeWindow();
  const QWidgetList topLevels = QApplication::topLevelWidgets();
  for (QWidget *candidate : topLevels) {
    if (!window && candidate->isVisible() &&
        candidate->objectName() == QLatin1String("main"))
      window = candidate;
  }
  for (QWidget *candidate : topLevels) {
    if (!window && candidate->isVisible() &&
        qobject_cast<QMainWindow *>(candidate))
      window = candidate;
  }
  if (!window)
    return;

  auto *box = new QMessageBox(window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setText(
      QStringLiteral("Share your Vuvodozu version with the developer?"));
  // The same disclosure as elsewhere, naming what is really sent from a Linux
  // system.
  box->setInformativeText(
      QStringLiteral("Shares your Vuvodozu version with the developer once a "
                     "day, so they can see who has updated: a random ID "
                     "made on this computer, the version, the system version "
                     "and the processor type — plus a name only if you "
                     "type one. Nothing from your folders. You can change this "
                     "any time in Settings › General."));
  QAbstractButton *share =
      box->addButton(QStringLiteral("Share"), QMessageBox::AcceptRole);
  box->addButton(QStringLiteral("Don’t Share"), QMessageBox::RejectRole);
  QObject::connect(box, &QMessageBox::finished, box,
                   [box, share, answer = std::move(answer)] {
                     const bool shared = box->clickedButton() == share;
                     QMetaObject::invokeMethod(
                         QCoreApplication::instance(),
                         [answer, shared] { answer(shared); },
                         Qt::QueuedConnection);
                   });
  box->open();
}

} // namespace vuvodozu
