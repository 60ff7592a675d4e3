#include "app/AppearanceStore.h"

#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QStyle>

namespace vuvodozu {

namespace {

// Read answers the value wrapped twice, ReadOne once.
std::optional<quint32> colorSchemeIn(const QDBusMessage &reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return std::nullopt;
  QVariant value = reply.arguments().constFirst();
  for (int depth = 0;
       depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
    value = value.value<QDBusVariant>().variant();
  bool ok = false;
  const quint32 scheme = value.toUInt(&ok);
  return ok ? std::optional<quint32>(scheme) : std::nullopt;
}

std::optional<quint32> readPortalColorScheme() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return std::nullopt;
  // A short time-out: start-up must not wait on a stuck portal.
  constexpr int timeoutMs = 1000;
  for (const char *method : {"ReadOne", "Read"}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"),
        QString::fromLatin1(method));
    call << QStringLiteral("org.freedesktop.appearance")
         << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (const auto scheme = colorSchemeIn(reply))
      return scheme;
  }
  return std::nullopt;
}

} // namespace

ColorSchemeReader portalColorSchemeReader() { return readPortalColorScheme; }

AppliedAppearance
appliedAppearance(AppearanceMode mode,
                  const std::optional<quint32> &systemColorScheme) {
  switch (mode) {
  case AppearanceMode::system:
    return systemColorScheme == 1u ? AppliedAppearance::dark
                                   : AppliedAppearance::light;
  case AppearanceMode::light:
    return AppliedAppearance::light;
  case AppearanceMode::dark:
  case AppearanceMode::darkGray:
    return AppliedAppearance::dark;
  }
  return AppliedAppearance::dark;
}

QPalette darkPalette() {
  const SystemColorResolver resolve = systemColorResolver();
  const QColor window =
      resolve(QStringLiteral("window"), true).value_or(Qt::black);
  const QColor base =
      resolve(QStringLiteral("underPage"), true).value_or(Qt::black);
  const QColor button =
      resolve(QStringLiteral("control"), true).value_or(Qt::black);
  const QColor text(235, 235, 235);
  const QColor dimmed(128, 128, 128);
  const QColor accent(0, 122, 255);

  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window.lighter(120));
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, dimmed);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::Light, button.lighter(150));
  palette.setColor(QPalette::Midlight, button.lighter(125));
  palette.setColor(QPalette::Mid, button.darker(125));
  palette.setColor(QPalette::Dark, button.darker(150));
  palette.setColor(QPalette::Shadow, Qt::black);
  palette.setColor(QPalette::Highlight, accent);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, accent.lighter(130));
  palette.setColor(QPalette::LinkVisited, QColor(175, 82, 222));
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, dimmed);
  return palette;
}

void applyAppearanceToApplication(AppliedAppearance appearance) {
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    return;
  const bool widgets =
      qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
  switch (appearance) {
  case AppliedAppearance::dark:
    if (widgets)
      QApplication::setPalette(darkPalette());
    else
      QGuiApplication::setPalette(darkPalette());
    return;
  case AppliedAppearance::light:
    if (widgets)
      QApplication::setPalette(QApplication::style()->standardPalette());
    else
      QGuiApplication::setPalette(QPalette());
    return;
  }
}

AppearanceStore::AppearanceStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults),
      m_prefs(AppearancePrefs::load(defaults)),
      m_widgetShadeLevel(m_prefs.widgetShade) {}

AppearanceStore &AppearanceStore::shared() {
  static AppearanceStore *store = new AppearanceStore(UserDefaults::standard());
  return *store;
}

void AppearanceStore::setPrefs(const AppearancePrefs &prefs) {
  if (m_prefs == prefs)
    return;
  m_prefs = prefs;
  Q_EMIT prefsChanged();
}

void AppearanceStore::setWidgetShadeLevel(double level) {
  if (m_widgetShadeLevel == level)
    return;
  m_widgetShadeLevel = level;
  Q_EMIT widgetShadeLevelChanged();
}

void AppearanceStore::setMode(AppearanceMode value) {
  AppearancePrefs next = m_prefs;
  next.mode = value;
  update(next);
}

void AppearanceStore::setAccent(AccentChoice value) {
  AppearancePrefs next = m_prefs;
  next.accent = value;
  update(next);
}

void AppearanceStore::setSound(bool value) {
  AppearancePrefs next = m_prefs;
  next.sound = value;
  update(next);
}

void AppearanceStore::setScrollEdges(ScrollEdgeStyle value) {
  AppearancePrefs next = m_prefs;
  next.scrollEdges = value;
  update(next);
}

void AppearanceStore::setBackgroundOpacity(double value) {
  AppearancePrefs next = m_prefs;
  next.backgroundOpacity = normalizedBackgroundOpacity(value);
  update(next);
}

void AppearanceStore::setBackgroundBlur(double value) {
  AppearancePrefs next = m_prefs;
  next.backgroundBlur = normalizedBackgroundBlur(value);
  update(next);
}

void AppearanceStore::setGrayShade(GrayShade value) {
  AppearancePrefs next = m_prefs;
  next.grayShade = value;
  update(next);
}

void AppearanceStore::setWindowWash(WindowWash value) {
  AppearancePrefs next = m_prefs;
  next.windowWash = value;
  update(next);
}

void AppearanceStore::setWidgetShade(double value) {
  AppearancePrefs next = m_prefs;
  next.widgetShade = normalizedWidgetShade(value);
  update(next);
}

void AppearanceStore::update(AppearancePrefs next) {
  if (next == m_prefs)
    return;
  const AppearanceMode oldMode = m_prefs.mode;
  m_prefs = next;
  Q_EMIT prefsChanged();
  setWidgetShadeLevel(m_prefs.widgetShade);
  m_prefs.save(m_defaults);
  // Dark to dark gray keeps the look but is applied again all the same.
  if (m_prefs.mode != oldMode)
    applyMode();
}

void AppearanceStore::applyMode() {
  const std::optional<quint32> scheme =
      m_prefs.mode == AppearanceMode::system && colorSchemeReader
          ? colorSchemeReader()
          : std::nullopt;
  if (appearanceApplier)
    appearanceApplier(appliedAppearance(m_prefs.mode, scheme));
}

std::optional<QColor> AppearanceStore::darkGrayBackground() const {
  if (m_prefs.mode != AppearanceMode::darkGray)
    return std::nullopt;
  return backgroundColor(m_prefs.grayShade);
}

void beepIfSoundOn(const UserDefaults &defaults,
                   const std::function<void()> &beep) {
  if (AppearancePrefs::load(defaults).sound && beep)
    beep();
}

void beepIfSoundOn() {
  beepIfSoundOn(UserDefaults::standard(), [] {
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
      QApplication::beep();
  });
}

} // namespace vuvodozu
