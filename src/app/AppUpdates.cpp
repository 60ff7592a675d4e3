#include "app/AppUpdates.h"

#include "platform/BundleInfo.h"

#include <QUrl>

namespace vuvodozu {

const QString AppUpdates::developmentBuildReason =
    QStringLiteral("Updates come with the downloaded Vuvodozu. This copy was "
                   "built on this Mac, so it has no update feed.");
const QString AppUpdates::noSigningKeyReason = QStringLiteral(
    "This copy has no update signing key, so it can't verify updates.");
const QString AppUpdates::noUpdaterReason =
    QStringLiteral("This copy was built without the updater.");
const QString AppUpdates::packageManagerReason =
    QStringLiteral("Updates come with your system's package manager.");

namespace {

bool hasUsableFeed(const QVariantMap &info) {
  const QVariant value =
      info.value(QString::fromLatin1(AppUpdates::kFeedURLKey));
  if (value.typeId() != QMetaType::QString)
    return false;
  const QUrl url(value.toString(), QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") &&
         !url.host().isEmpty();
}

bool hasSigningKey(const QVariantMap &info) {
  const QVariant value =
      info.value(QString::fromLatin1(AppUpdates::kSigningKeyKey));
  return value.typeId() == QMetaType::QString &&
         !value.toString().trimmed().isEmpty();
}

} // namespace

AppUpdates::AppUpdates(const QVariantMap &info, const EngineMaker &engineMaker,
                       QObject *parent)
    : QObject(parent), m_version(AppVersion::fromInfo(info)) {
  if (!hasUsableFeed(info)) {
    m_state = State::notConfigured(developmentBuildReason);
    return;
  }
  if (!hasSigningKey(info)) {
    m_state = State::notConfigured(noSigningKeyReason);
    return;
  }
  if (engineMaker)
    m_engine = engineMaker(*this);
  if (!m_engine)
    m_state = State::notConfigured(noUpdaterReason);
}

AppUpdates::~AppUpdates() = default;

AppUpdates &AppUpdates::shared() {
  static AppUpdates *service = [] {
    auto *made = new AppUpdates(BundleInfo::main().info);
    made->m_state = State::notConfigured(packageManagerReason);
    return made;
  }();
  return *service;
}

QString AppUpdates::menuTitle() const {
  if (m_state.kind == State::Kind::available)
    return QStringLiteral("Update to ") + m_state.text + QStringLiteral("…");
  return QStringLiteral("Check for Updates…");
}

bool AppUpdates::canCheck() const {
  switch (m_state.kind) {
  case State::Kind::notConfigured:
  case State::Kind::checking:
    return false;
  case State::Kind::idle:
  case State::Kind::available:
    return m_engine && m_engine->canCheckForUpdates();
  }
  return false;
}

std::optional<QString> AppUpdates::statusText() const {
  if (m_state.kind == State::Kind::notConfigured)
    return m_state.text;
  if (m_state.kind == State::Kind::checking)
    return QStringLiteral("Checking for updates…");
  if (canCheck())
    return std::nullopt;
  return QStringLiteral("An update check is already running.");
}

std::optional<QString> AppUpdates::shortStatus() const {
  const std::optional<QString> status = statusText();
  if (!status)
    return status;
  if (*status == developmentBuildReason)
    return QStringLiteral("Not available in a development build");
  if (*status == noSigningKeyReason)
    return QStringLiteral("No update signing key in this build");
  if (*status == noUpdaterReason)
    return QStringLiteral("Updater not included in this build");
  return status;
}

void AppUpdates::checkForUpdates() {
  if (!canCheck())
    return;
  if (m_state.kind == State::Kind::idle)
    setState(State::checking());
  m_engine->checkForUpdates();
}

void AppUpdates::engineFoundUpdate(const QString &displayVersion) {
  if (m_state.kind == State::Kind::notConfigured)
    return;
  setState(State::available(displayVersion));
}

void AppUpdates::engineFoundNoUpdate() {
  if (m_state.kind == State::Kind::notConfigured)
    return;
  setState(State::idle());
}

void AppUpdates::engineFinishedCycle() {
  if (m_state.kind == State::Kind::checking)
    setState(State::idle());
}

void AppUpdates::setState(const State &state) {
  if (m_state == state)
    return;
  m_state = state;
  Q_EMIT stateChanged();
}

} // namespace vuvodozu
