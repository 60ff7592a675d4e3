#include "app/AppearancePrefs.h"

#include "platform/UserDefaults.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace vuvodozu {

namespace {

template <typename E>
std::optional<E> caseNamed(const QString &raw, const QList<E> &cases) {
  for (const E value : cases) {
    if (rawValue(value) == raw)
      return value;
  }
  return std::nullopt;
}

// Only text names a case; a number or a list under the key does not.
std::optional<QString> storedText(const UserDefaults &defaults,
                                  const QString &key) {
  return defaults.stringValue(key);
}

// A stored object read as a truth value: booleans as they are, numbers when
// not zero, texts such as "true", "yes" or "1".
bool truthOf(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Bool:
    return value.toBool();
  case QMetaType::QString: {
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes"))
      return true;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && number != 0;
  }
  default: {
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number != 0;
  }
  }
}

double clampedUnit(double value, double fallback) {
  if (!std::isfinite(value))
    return fallback;
  if (value <= 0)
    return 0;
  return std::min(value, 1.0);
}

// Earlier accent names, mapped to the nearest current case.
const QHash<QString, AccentChoice> &earlierAccentNames() {
  static const QHash<QString, AccentChoice> names{
      {QStringLiteral("cyan"), AccentChoice::blue},
      {QStringLiteral("teal"), AccentChoice::blue},
      {QStringLiteral("pink"), AccentChoice::red},
      {QStringLiteral("magenta"), AccentChoice::purple}};
  return names;
}

const QString modeKey = QStringLiteral("appearance.mode");
const QString accentKey = QStringLiteral("appearance.accent");
const QString soundKey = QStringLiteral("appearance.sound");
const QString scrollEdgesKey = QStringLiteral("appearance.scrollEdges.v2");
const QString earlierScrollEdgesKey = QStringLiteral("appearance.scrollEdges");
const QString opacityKey = QStringLiteral("appearance.backgroundOpacity");
const QString blurKey = QStringLiteral("appearance.backgroundBlur");
const QString grayShadeKey = QStringLiteral("appearance.grayShade");
const QString windowWashKey = QStringLiteral("appearance.windowWash");
const QString widgetShadeKey = QStringLiteral("appearance.widgetShade");

} // namespace

QList<AppearanceMode> allAppearanceModes() {
  return {AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark,
          AppearanceMode::darkGray};
}

QList<AccentChoice> allAccentChoices() {
  return {AccentChoice::system, AccentChoice::red,     AccentChoice::orange,
          AccentChoice::yellow, AccentChoice::green,   AccentChoice::blue,
          AccentChoice::purple, AccentChoice::graphite};
}

QList<ScrollEdgeStyle> allScrollEdgeStyles() {
  return {ScrollEdgeStyle::liquidGlass, ScrollEdgeStyle::blur,
          ScrollEdgeStyle::fade, ScrollEdgeStyle::off};
}

QList<GrayShade> allGrayShades() {
  return {GrayShade::dark, GrayShade::darker, GrayShade::nearBlack};
}

QList<WindowWash> allWindowWashes() {
  return {WindowWash::none,    WindowWash::plum,   WindowWash::ocean,
          WindowWash::sunset,  WindowWash::forest, WindowWash::indigo,
          WindowWash::graphite};
}

QString rawValue(AppearanceMode value) {
  switch (value) {
  case AppearanceMode::system:
    return QStringLiteral("system");
  case AppearanceMode::light:
    return QStringLiteral("light");
  case AppearanceMode::dark:
    return QStringLiteral("dark");
  case AppearanceMode::darkGray:
    return QStringLiteral("darkGray");
  }
  return {};
}

QString rawValue(AccentChoice value) {
  switch (value) {
  case AccentChoice::system:
    return QStringLiteral("system");
  case AccentChoice::red:
    return QStringLiteral("red");
  case AccentChoice::orange:
    return QStringLiteral("orange");
  case AccentChoice::yellow:
    return QStringLiteral("yellow");
  case AccentChoice::green:
    return QStringLiteral("green");
  case AccentChoice::blue:
    return QStringLiteral("blue");
  case AccentChoice::purple:
    return QStringLiteral("purple");
  case AccentChoice::graphite:
    return QStringLiteral("graphite");
  }
  return {};
}

QString rawValue(ScrollEdgeStyle value) {
  switch (value) {
  case ScrollEdgeStyle::liquidGlass:
    return QStringLiteral("liquidGlass");
  case ScrollEdgeStyle::blur:
    return QStringLiteral("blur");
  case ScrollEdgeStyle::fade:
    return QStringLiteral("fade");
  case ScrollEdgeStyle::off:
    return QStringLiteral("off");
  }
  return {};
}

QString rawValue(GrayShade value) {
  switch (value) {
  case GrayShade::dark:
    return QStringLiteral("dark");
  case GrayShade::darker:
    return QStringLiteral("darker");
  case GrayShade::nearBlack:
    return QStringLiteral("nearBlack");
  }
  return {};
}

QString rawValue(WindowWash value) {
  switch (value) {
  case WindowWash::none:
    return QStringLiteral("none");
  case WindowWash::plum:
    return QStringLiteral("plum");
  case WindowWash::ocean:
    return QStringLiteral("ocean");
  case WindowWash::sunset:
    return QStringLiteral("sunset");
  case WindowWash::forest:
    return QStringLiteral("forest");
  case WindowWash::indigo:
    return QStringLiteral("indigo");
  case WindowWash::graphite:
    return QStringLiteral("graphite");
  }
  return {};
}

std::optional<AppearanceMode> appearanceModeFromRaw(const QString &raw) {
  return caseNamed(raw, allAppearanceModes());
}

std::optional<AccentChoice> accentChoiceFromRaw(const QString &raw) {
  return caseNamed(raw, allAccentChoices());
}

std::optional<ScrollEdgeStyle> scrollEdgeStyleFromRaw(const QString &raw) {
  return caseNamed(raw, allScrollEdgeStyles());
}

std::optional<GrayShade> grayShadeFromRaw(const QString &raw) {
  return caseNamed(raw, allGrayShades());
}

WindowWash windowWashFromRaw(const QString &raw) {
  return caseNamed(raw, allWindowWashes()).value_or(WindowWash::none);
}

QString title(AccentChoice accent) {
  switch (accent) {
  case AccentChoice::system:
    return QStringLiteral("System Accent");
  case AccentChoice::red:
    return QStringLiteral("Red");
  case AccentChoice::orange:
    return QStringLiteral("Orange");
  case AccentChoice::yellow:
    return QStringLiteral("Yellow");
  case AccentChoice::green:
    return QStringLiteral("Green");
  case AccentChoice::blue:
    return QStringLiteral("Blue");
  case AccentChoice::purple:
    return QStringLiteral("Purple");
  case AccentChoice::graphite:
    return QStringLiteral("Gray");
  }
  return {};
}

QString title(WindowWash wash) {
  switch (wash) {
  case WindowWash::none:
    return QStringLiteral("None");
  case WindowWash::plum:
    return QStringLiteral("Plum");
  case WindowWash::ocean:
    return QStringLiteral("Ocean");
  case WindowWash::sunset:
    return QStringLiteral("Sunset");
  case WindowWash::forest:
    return QStringLiteral("Forest");
  case WindowWash::indigo:
    return QStringLiteral("Indigo");
  case WindowWash::graphite:
    return QStringLiteral("Graphite");
  }
  return {};
}

std::optional<QColor> color(AccentChoice accent) {
  // The usual system palette's standard colours, in sRGB.
  switch (accent) {
  case AccentChoice::system:
    return std::nullopt;
  case AccentChoice::red:
    return QColor(255, 59, 48);
  case AccentChoice::orange:
    return QColor(255, 149, 0);
  case AccentChoice::yellow:
    return QColor(255, 204, 0);
  case AccentChoice::green:
    return QColor(52, 199, 89);
  case AccentChoice::blue:
    return QColor(0, 122, 255);
  case AccentChoice::purple:
    return QColor(175, 82, 222);
  case AccentChoice::graphite:
    return QColor(142, 142, 147);
  }
  return std::nullopt;
}

SystemColorResolver systemColorResolver() {
  return [](const QString &name, bool dark) -> std::optional<QColor> {
    if (name == QLatin1String("window"))
      return dark ? QColor(30, 30, 30) : QColor(236, 236, 236);
    if (name == QLatin1String("underPage"))
      return dark ? QColor(40, 40, 40) : QColor(223, 223, 223);
    if (name == QLatin1String("control"))
      return dark ? QColor(64, 64, 64) : QColor(255, 255, 255);
    return std::nullopt;
  };
}

QColor backgroundColor(GrayShade shade, const SystemColorResolver &resolver) {
  const QString name = shade == GrayShade::dark ? QStringLiteral("underPage")
                                                : QStringLiteral("window");
  const std::optional<QColor> resolved =
      resolver ? resolver(name, true) : std::nullopt;
  if (!resolved)
    return QColor::fromRgbF(0, 0, 0, 1);
  const float factor = shade == GrayShade::nearBlack ? 0.5f : 1.0f;
  return QColor::fromRgbF(resolved->redF() * factor,
                          resolved->greenF() * factor,
                          resolved->blueF() * factor, 1);
}

double normalizedBackgroundOpacity(double value) {
  return clampedUnit(value, 0.5);
}

double normalizedBackgroundBlur(double value) { return clampedUnit(value, 0); }

double normalizedWidgetShade(double value) {
  if (!std::isfinite(value))
    return 0;
  if (value <= -1)
    return -1;
  return std::round(std::min(value, 1.0) * 2) / 2;
}

AppearancePrefs AppearancePrefs::load(const UserDefaults &defaults) {
  AppearancePrefs prefs;
  if (const auto text = storedText(defaults, modeKey))
    prefs.mode = appearanceModeFromRaw(*text).value_or(AppearanceMode::dark);

  if (const auto text = storedText(defaults, accentKey)) {
    if (const auto accent = accentChoiceFromRaw(*text))
      prefs.accent = *accent;
    else
      prefs.accent = earlierAccentNames().value(*text, AccentChoice::system);
  }

  if (defaults.contains(soundKey))
    prefs.sound = truthOf(defaults.value(soundKey));

  const auto edges = storedText(defaults, scrollEdgesKey);
  if (const auto style =
          edges ? scrollEdgeStyleFromRaw(*edges) : std::nullopt) {
    prefs.scrollEdges = *style;
  } else if (const auto earlier = storedText(defaults, earlierScrollEdgesKey)) {
    // The older key never knew the glass style: it reads as blur there.
    const auto style = scrollEdgeStyleFromRaw(*earlier);
    prefs.scrollEdges = style && *style != ScrollEdgeStyle::liquidGlass
                            ? *style
                            : ScrollEdgeStyle::blur;
  }

  if (const auto value = defaults.doubleValue(opacityKey))
    prefs.backgroundOpacity = normalizedBackgroundOpacity(*value);
  if (const auto value = defaults.doubleValue(blurKey))
    prefs.backgroundBlur = normalizedBackgroundBlur(*value);
  if (const auto text = storedText(defaults, grayShadeKey))
    prefs.grayShade = grayShadeFromRaw(*text).value_or(GrayShade::darker);
  if (const auto text = storedText(defaults, windowWashKey))
    prefs.windowWash = windowWashFromRaw(*text);
  if (const auto value = defaults.doubleValue(widgetShadeKey))
    prefs.widgetShade = normalizedWidgetShade(*value);
  return prefs;
}

void AppearancePrefs::save(UserDefaults &defaults) const {
  defaults.setValue(modeKey, rawValue(mode));
  defaults.setValue(accentKey, rawValue(accent));
  defaults.setValue(soundKey, sound);
  defaults.setValue(scrollEdgesKey, rawValue(scrollEdges));
  defaults.setValue(opacityKey, backgroundOpacity);
  defaults.setValue(blurKey, backgroundBlur);
  defaults.setValue(grayShadeKey, rawValue(grayShade));
  defaults.setValue(windowWashKey, rawValue(windowWash));
  defaults.setValue(widgetShadeKey, widgetShade);
}

std::optional<double> AppearancePrefs::blurRadius() const {
  if (!std::isfinite(backgroundBlur) || backgroundBlur < 0.01)
    return std::nullopt;
  return 20 + 80 * std::min(backgroundBlur, 1.0);
}

} // namespace vuvodozu
