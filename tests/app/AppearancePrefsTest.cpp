#include "app/AppearancePrefs.h"

#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vuvodozu {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

struct Stored {
  QString key;
  QVariant value;
};

std::unique_ptr<UserDefaults> defaultsWith(const std::vector<Stored> &values) {
  auto defaults = UserDefaults::inMemory();
  for (const Stored &stored : values)
    defaults->setValue(stored.key, stored.value);
  return defaults;
}

TEST(AppearancePrefsTest, EmptyDefaultsGiveTheDarkStartingLook) {
  const AppearancePrefs prefs =
      AppearancePrefs::load(*UserDefaults::inMemory());
  EXPECT_EQ(prefs.mode, AppearanceMode::dark);
  EXPECT_EQ(prefs.accent, AccentChoice::system);
  EXPECT_TRUE(prefs.sound);
  EXPECT_EQ(prefs.scrollEdges, ScrollEdgeStyle::blur);
  EXPECT_EQ(prefs.backgroundOpacity, 0.5);
  EXPECT_EQ(prefs.backgroundBlur, 0);
  EXPECT_EQ(prefs.grayShade, GrayShade::darker);
  EXPECT_EQ(prefs.windowWash, WindowWash::none);
  EXPECT_EQ(prefs.widgetShade, 0);
}

TEST(AppearancePrefsTest, StoredValuesAreReadIntoCasesOrFallBack) {
  struct Row {
    std::string name;
    std::vector<Stored> stored;
    std::function<bool(const AppearancePrefs &)> holds;
  };
  const auto mode = [](AppearanceMode expected) {
    return [expected](const AppearancePrefs &prefs) {
      return prefs.mode == expected;
    };
  };
  const auto accent = [](AccentChoice expected) {
    return [expected](const AppearancePrefs &prefs) {
      return prefs.accent == expected;
    };
  };
  const auto edges = [](ScrollEdgeStyle expected) {
    return [expected](const AppearancePrefs &prefs) {
      return prefs.scrollEdges == expected;
    };
  };
  const auto opacity = [](double expected) {
    return [expected](const AppearancePrefs &prefs) {
      return prefs.backgroundOpacity == expected;
    };
  };
  const auto blur = [](double expected) {
    return [expected](const AppearancePrefs &prefs) {
      return prefs.backgroundBlur == expected;
    };
  };
  const auto sound = [](bool expected) {
    return [expected](const AppearancePrefs &prefs) {
      return prefs.sound == expected;
    };
  };
  const QString modeKey = u"appearance.mode"_qs;
  const QString accentKey = u"appearance.accent"_qs;
  const QString edgesKey = u"appearance.scrollEdges.v2"_qs;
  const QString oldEdgesKey = u"appearance.scrollEdges"_qs;
  const std::vector<Row> rows = {
      {"mode system", {{modeKey, u"system"_qs}}, mode(AppearanceMode::system)},
      {"mode light", {{modeKey, u"light"_qs}}, mode(AppearanceMode::light)},
      {"mode darkGray",
       {{modeKey, u"darkGray"_qs}},
       mode(AppearanceMode::darkGray)},
      {"mode with other case letters",
       {{modeKey, u"Light"_qs}},
       mode(AppearanceMode::dark)},
      {"mode naming nothing",
       {{modeKey, u"sepia"_qs}},
       mode(AppearanceMode::dark)},
      {"mode that is not text", {{modeKey, 1}}, mode(AppearanceMode::dark)},
      {"accent purple",
       {{accentKey, u"purple"_qs}},
       accent(AccentChoice::purple)},
      {"accent graphite",
       {{accentKey, u"graphite"_qs}},
       accent(AccentChoice::graphite)},
      {"earlier accent teal",
       {{accentKey, u"teal"_qs}},
       accent(AccentChoice::blue)},
      {"earlier accent cyan",
       {{accentKey, u"cyan"_qs}},
       accent(AccentChoice::blue)},
      {"earlier accent pink",
       {{accentKey, u"pink"_qs}},
       accent(AccentChoice::red)},
      {"earlier accent magenta",
       {{accentKey, u"magenta"_qs}},
       accent(AccentChoice::purple)},
      {"accent naming nothing",
       {{accentKey, u"chartreuse"_qs}},
       accent(AccentChoice::system)},
      {"sound off", {{u"appearance.sound"_qs, false}}, sound(false)},
      {"sound as a number", {{u"appearance.sound"_qs, 0}}, sound(false)},
      {"sound as text read back from the file",
       {{u"appearance.sound"_qs, u"true"_qs}},
       sound(true)},
      {"new edges key glass",
       {{edgesKey, u"liquidGlass"_qs}},
       edges(ScrollEdgeStyle::liquidGlass)},
      {"new edges key wins over the old",
       {{edgesKey, u"off"_qs}, {oldEdgesKey, u"fade"_qs}},
       edges(ScrollEdgeStyle::off)},
      {"old edges key fade",
       {{oldEdgesKey, u"fade"_qs}},
       edges(ScrollEdgeStyle::fade)},
      {"old edges key off",
       {{oldEdgesKey, u"off"_qs}},
       edges(ScrollEdgeStyle::off)},
      {"old edges key glass reads as blur",
       {{oldEdgesKey, u"liquidGlass"_qs}},
       edges(ScrollEdgeStyle::blur)},
      {"unknown new key falls to the old",
       {{edgesKey, u"haze"_qs}, {oldEdgesKey, u"fade"_qs}},
       edges(ScrollEdgeStyle::fade)},
      {"opacity above one",
       {{u"appearance.backgroundOpacity"_qs, 7}},
       opacity(1)},
      {"opacity below zero",
       {{u"appearance.backgroundOpacity"_qs, -3}},
       opacity(0)},
      {"opacity infinite",
       {{u"appearance.backgroundOpacity"_qs, infinity}},
       opacity(0.5)},
      {"opacity not a number",
       {{u"appearance.backgroundOpacity"_qs, std::nan("")}},
       opacity(0.5)},
      {"opacity as text from the file",
       {{u"appearance.backgroundOpacity"_qs, u"0.25"_qs}},
       opacity(0.25)},
      {"blur in range", {{u"appearance.backgroundBlur"_qs, 0.3}}, blur(0.3)},
      {"blur infinite",
       {{u"appearance.backgroundBlur"_qs, -infinity}},
       blur(0)},
      {"blur above one", {{u"appearance.backgroundBlur"_qs, 2.5}}, blur(1)},
      {"gray shade near black",
       {{u"appearance.grayShade"_qs, u"nearBlack"_qs}},
       [](const AppearancePrefs &prefs) {
         return prefs.grayShade == GrayShade::nearBlack;
       }},
      {"gray shade naming nothing",
       {{u"appearance.grayShade"_qs, u"pale"_qs}},
       [](const AppearancePrefs &prefs) {
         return prefs.grayShade == GrayShade::darker;
       }},
      {"wash ocean",
       {{u"appearance.windowWash"_qs, u"ocean"_qs}},
       [](const AppearancePrefs &prefs) {
         return prefs.windowWash == WindowWash::ocean;
       }},
      {"wash naming nothing",
       {{u"appearance.windowWash"_qs, u"teal"_qs}},
       [](const AppearancePrefs &prefs) {
         return prefs.windowWash == WindowWash::none;
       }},
      {"widget shade snapped",
       {{u"appearance.widgetShade"_qs, 0.74}},
       [](const AppearancePrefs &prefs) { return prefs.widgetShade == 0.5; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.holds(AppearancePrefs::load(*defaultsWith(row.stored))));
  }
}

TEST(AppearancePrefsTest, WidgetShadeSnapsToHalfStepsWithHalvesAwayFromZero) {
  struct Row {
    double stored;
    double expected;
  };
  const std::vector<Row> rows = {{0.74, 0.5},   {0.75, 1},        {-0.25, -0.5},
                                 {0.25, 0.5},   {-5, -1},         {3, 1},
                                 {-1, -1},      {0.2, 0},         {-0.74, -0.5},
                                 {infinity, 0}, {std::nan(""), 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.stored);
    EXPECT_EQ(normalizedWidgetShade(row.stored), row.expected);
  }
}

TEST(AppearancePrefsTest, SaveWritesAllNineKeysAndLoadReadsThemBack) {
  AppearancePrefs prefs;
  prefs.mode = AppearanceMode::darkGray;
  prefs.accent = AccentChoice::graphite;
  prefs.sound = false;
  prefs.scrollEdges = ScrollEdgeStyle::liquidGlass;
  prefs.backgroundOpacity = 0.8;
  prefs.backgroundBlur = 0.3;
  prefs.grayShade = GrayShade::nearBlack;
  prefs.windowWash = WindowWash::forest;
  prefs.widgetShade = -0.5;

  const auto defaults =
      defaultsWith({{u"appearance.scrollEdges"_qs, u"fade"_qs}});
  prefs.save(*defaults);
  EXPECT_EQ(defaults->stringValue(u"appearance.mode"_qs), u"darkGray"_qs);
  EXPECT_EQ(defaults->stringValue(u"appearance.accent"_qs), u"graphite"_qs);
  EXPECT_EQ(defaults->boolValue(u"appearance.sound"_qs), false);
  EXPECT_EQ(defaults->stringValue(u"appearance.scrollEdges.v2"_qs),
            u"liquidGlass"_qs);
  EXPECT_EQ(defaults->doubleValue(u"appearance.backgroundOpacity"_qs), 0.8);
  EXPECT_EQ(defaults->doubleValue(u"appearance.backgroundBlur"_qs), 0.3);
  EXPECT_EQ(defaults->stringValue(u"appearance.grayShade"_qs), u"nearBlack"_qs);
  EXPECT_EQ(defaults->stringValue(u"appearance.windowWash"_qs), u"forest"_qs);
  EXPECT_EQ(defaults->doubleValue(u"appearance.widgetShade"_qs), -0.5);
  // The older key is never written or removed.
  EXPECT_EQ(defaults->stringValue(u"appearance.scrollEdges"_qs), u"fade"_qs);
  EXPECT_EQ(AppearancePrefs::load(*defaults), prefs);
}

TEST(AppearancePrefsTest, SavedValuesSurviveTheFileOfADefaultsSuite) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(u"defaults.ini"_qs);
  AppearancePrefs prefs;
  prefs.mode = AppearanceMode::light;
  prefs.sound = false;
  prefs.backgroundOpacity = 0.25;
  prefs.widgetShade = 1;
  {
    UserDefaults suite(path);
    prefs.save(suite);
  }
  const UserDefaults reopened(path);
  EXPECT_EQ(AppearancePrefs::load(reopened), prefs);
}

TEST(AppearancePrefsTest, BlurRadiusStartsAtOneHundredthAndStopsAtOne) {
  struct Row {
    double blur;
    std::optional<double> radius;
  };
  const std::vector<Row> rows = {{0, std::nullopt}, {0.009, std::nullopt},
                                 {0.01, 20.8},      {0.5, 60},
                                 {1, 100},          {5, 100}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.blur);
    AppearancePrefs prefs;
    prefs.backgroundBlur = row.blur;
    const std::optional<double> radius = prefs.blurRadius();
    ASSERT_EQ(radius.has_value(), row.radius.has_value());
    if (radius) {
      EXPECT_DOUBLE_EQ(*radius, *row.radius);
    }
  }
}

TEST(AppearancePrefsTest,
     EnumerationsListTheirCasesInOrderAndReadBackTheirRawValues) {
  const QStringList modes{u"system"_qs, u"light"_qs, u"dark"_qs,
                          u"darkGray"_qs};
  for (qsizetype index = 0; index < modes.size(); ++index) {
    EXPECT_EQ(rawValue(allAppearanceModes().at(index)), modes.at(index));
    EXPECT_EQ(appearanceModeFromRaw(modes.at(index)),
              allAppearanceModes().at(index));
  }
  QStringList accentTitles;
  for (const AccentChoice accent : allAccentChoices()) {
    accentTitles.append(title(accent));
    EXPECT_EQ(accentChoiceFromRaw(rawValue(accent)), accent);
    EXPECT_EQ(color(accent).has_value(), accent != AccentChoice::system);
  }
  EXPECT_EQ(accentTitles, (QStringList{u"System Accent"_qs, u"Red"_qs,
                                       u"Orange"_qs, u"Yellow"_qs, u"Green"_qs,
                                       u"Blue"_qs, u"Purple"_qs, u"Gray"_qs}));
  QStringList washes;
  for (const WindowWash wash : allWindowWashes())
    washes.append(rawValue(wash));
  EXPECT_EQ(washes,
            (QStringList{u"none"_qs, u"plum"_qs, u"ocean"_qs, u"sunset"_qs,
                         u"forest"_qs, u"indigo"_qs, u"graphite"_qs}));
  QStringList edges;
  for (const ScrollEdgeStyle style : allScrollEdgeStyles())
    edges.append(rawValue(style));
  EXPECT_EQ(edges, (QStringList{u"liquidGlass"_qs, u"blur"_qs, u"fade"_qs,
                                u"off"_qs}));
}

TEST(AppearancePrefsTest,
     GrayShadesTakeTheirBackgroundFromTheDarkSystemColours) {
  const SystemColorResolver resolver = [](const QString &name,
                                          bool dark) -> std::optional<QColor> {
    if (!dark)
      return QColor(Qt::white);
    if (name == u"underPage")
      return QColor(60, 60, 60);
    if (name == u"window")
      return QColor(40, 80, 120);
    return std::nullopt;
  };
  EXPECT_EQ(backgroundColor(GrayShade::dark, resolver), QColor(60, 60, 60));
  EXPECT_EQ(backgroundColor(GrayShade::darker, resolver), QColor(40, 80, 120));
  EXPECT_EQ(backgroundColor(GrayShade::nearBlack, resolver),
            QColor(20, 40, 60));

  const SystemColorResolver failing = [](const QString &, bool) {
    return std::optional<QColor>();
  };
  for (const GrayShade shade : allGrayShades()) {
    SCOPED_TRACE(rawValue(shade).toStdString());
    EXPECT_EQ(backgroundColor(shade, failing), QColor(Qt::black));
    EXPECT_EQ(backgroundColor(shade).alphaF(), 1.0);
  }
}

} // namespace
} // namespace vuvodozu
