#pragma once

// The app-wide holder of the appearance preferences. Settings controls write
// through the per-field setters, which normalise, save all keys and apply a
// changed mode; assigning the whole value only replaces what observers see.
// Following the system's light or dark look reads the desktop portal's
// colour scheme; the look reaches the application as a palette.

#include "app/AppearancePrefs.h"

#include <QObject>
#include <QPalette>

#include <functional>
#include <optional>

namespace vuvodozu {

class UserDefaults;

enum class AppliedAppearance { light, dark };

// The desktop portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 none.
using ColorSchemeReader = std::function<std::optional<quint32>()>;
// Reads org.freedesktop.appearance color-scheme from the portal on the session
// bus; none when there is no bus, no portal or no such setting.
ColorSchemeReader portalColorSchemeReader();

// The look a mode gives: dark and dark gray are dark; following the system
// is dark only when the portal prefers dark.
AppliedAppearance
appliedAppearance(AppearanceMode mode,
                  const std::optional<quint32> &systemColorScheme);

QPalette darkPalette();
// Sets the application's palette; does nothing without a QGuiApplication.
void applyAppearanceToApplication(AppliedAppearance appearance);

class AppearanceStore : public QObject {
  Q_OBJECT

public:
  // Loads the preferences from `defaults`, which must outlive the store.
  explicit AppearanceStore(UserDefaults &defaults, QObject *parent = nullptr);

  // Made on first use over the standard defaults.
  static AppearanceStore &shared();

  UserDefaults &defaults() const { return m_defaults; }

  const AppearancePrefs &prefs() const { return m_prefs; }
  // Notifies when the value differs; neither saves nor applies the mode.
  void setPrefs(const AppearancePrefs &prefs);
  double widgetShadeLevel() const { return m_widgetShadeLevel; }
  void setWidgetShadeLevel(double level);

  AppearanceMode mode() const { return m_prefs.mode; }
  AccentChoice accent() const { return m_prefs.accent; }
  bool sound() const { return m_prefs.sound; }
  ScrollEdgeStyle scrollEdges() const { return m_prefs.scrollEdges; }
  double backgroundOpacity() const { return m_prefs.backgroundOpacity; }
  double backgroundBlur() const { return m_prefs.backgroundBlur; }
  GrayShade grayShade() const { return m_prefs.grayShade; }
  WindowWash windowWash() const { return m_prefs.windowWash; }
  double widgetShade() const { return m_prefs.widgetShade; }

  // Field updates: an unchanged value does nothing at all.
  void setMode(AppearanceMode value);
  void setAccent(AccentChoice value);
  void setSound(bool value);
  void setScrollEdges(ScrollEdgeStyle value);
  void setBackgroundOpacity(double value);
  void setBackgroundBlur(double value);
  void setGrayShade(GrayShade value);
  void setWindowWash(WindowWash value);
  void setWidgetShade(double value);

  // Applies `prefs().mode` to the application.
  void applyMode();
  // The shade's background while the mode is dark gray, else none.
  std::optional<QColor> darkGrayBackground() const;

  // Read only while following the system.
  ColorSchemeReader colorSchemeReader = portalColorSchemeReader();
  std::function<void(AppliedAppearance)> appearanceApplier =
      applyAppearanceToApplication;

Q_SIGNALS:
  void prefsChanged();
  void widgetShadeLevelChanged();

private:
  void update(AppearancePrefs next);

  UserDefaults &m_defaults;
  AppearancePrefs m_prefs;
  double m_widgetShadeLevel = 0;
};

// The system beep, only while the stored preferences keep sounds on; reads
// the standard defaults afresh, not the shared store.
void beepIfSoundOn();
void beepIfSoundOn(const UserDefaults &defaults,
                   const std::function<void()> &beep);

} // namespace vuvodozu
