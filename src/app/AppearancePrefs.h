#pragma once

// The user's app-wide look, kept field by field in the standard defaults
// under "appearance." keys. Reading never fails: unknown, missing or out of
// range values fall back to the defaults or are clamped.

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

class UserDefaults;

enum class AppearanceMode { system, light, dark, darkGray };
enum class AccentChoice {
  system,
  red,
  orange,
  yellow,
  green,
  blue,
  purple,
  graphite
};
enum class ScrollEdgeStyle { liquidGlass, blur, fade, off };
enum class GrayShade { dark, darker, nearBlack };
enum class WindowWash { none, plum, ocean, sunset, forest, indigo, graphite };

// Every case, in the order settings list them.
QList<AppearanceMode> allAppearanceModes();
QList<AccentChoice> allAccentChoices();
QList<ScrollEdgeStyle> allScrollEdgeStyles();
QList<GrayShade> allGrayShades();
QList<WindowWash> allWindowWashes();

// The stored value: the case name.
QString rawValue(AppearanceMode value);
QString rawValue(AccentChoice value);
QString rawValue(ScrollEdgeStyle value);
QString rawValue(GrayShade value);
QString rawValue(WindowWash value);

// None for a text that names no case (exact, case-sensitive).
std::optional<AppearanceMode> appearanceModeFromRaw(const QString &raw);
std::optional<AccentChoice> accentChoiceFromRaw(const QString &raw);
std::optional<ScrollEdgeStyle> scrollEdgeStyleFromRaw(const QString &raw);
std::optional<GrayShade> grayShadeFromRaw(const QString &raw);
// Any text that names no case reads as `none`.
WindowWash windowWashFromRaw(const QString &raw);

QString title(AccentChoice accent);
QString title(WindowWash wash);
// None for `system`: the system's own accent stays in force.
std::optional<QColor> color(AccentChoice accent);

// Answers a named system colour ("window", "underPage") resolved in the dark
// or light appearance; none when the name is unknown.
using SystemColorResolver =
    std::function<std::optional<QColor>(const QString &name, bool dark)>;
// The colours of the program's own light and dark palettes.
SystemColorResolver systemColorResolver();
// The dark-gray background of a shade; plain black when the resolver fails.
QColor
backgroundColor(GrayShade shade,
                const SystemColorResolver &resolver = systemColorResolver());

// Normalisation of stored and set numbers.
double normalizedBackgroundOpacity(double value);
double normalizedBackgroundBlur(double value);
// One of -1, -0.5, 0, 0.5 or 1 (halves go away from zero); 0 when not finite.
double normalizedWidgetShade(double value);

struct AppearancePrefs {
  AppearanceMode mode = AppearanceMode::dark;
  AccentChoice accent = AccentChoice::system;
  bool sound = true;
  ScrollEdgeStyle scrollEdges = ScrollEdgeStyle::blur;
  double backgroundOpacity = 0.5;
  double backgroundBlur = 0;
  GrayShade grayShade = GrayShade::darker;
  WindowWash windowWash = WindowWash::none;
  double widgetShade = 0;

  static AppearancePrefs load(const UserDefaults &defaults);
  // Writes all nine keys; the older scroll-edge key is left as it is.
  void save(UserDefaults &defaults) const;

  // Points of background blur (20 to 100), none below 0.01.
  std::optional<double> blurRadius() const;

  friend bool operator==(const AppearancePrefs &,
                         const AppearancePrefs &) = default;
};

} // namespace vuvodozu
