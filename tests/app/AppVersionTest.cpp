#include "app/AppVersion.h"

#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace vuvodozu {
namespace {

TEST(AppVersionTest,
     ReadsEachFieldTrimmedAndShowsADashForWhatIsMissingOrUnusable) {
  struct Row {
    std::string name;
    QVariantMap info;
    QString shortVersion;
    QString build;
    QString text;
  };
  const QString shortKey = QStringLiteral("CFBundleShortVersionString");
  const QString buildKey = QStringLiteral("CFBundleVersion");
  const std::vector<Row> rows = {
      {"both present",
       {{shortKey, u"1.4.2"_qs}, {buildKey, u"140"_qs}},
       u"1.4.2"_qs,
       u"140"_qs,
       u"Vuvodozu 1.4.2 (build 140)"_qs},
      {"padded with white space",
       {{shortKey, u"  1.4 \n"_qs}, {buildKey, u"\t7 "_qs}},
       u"1.4"_qs,
       u"7"_qs,
       u"Vuvodozu 1.4 (build 7)"_qs},
      {"blank short version",
       {{shortKey, u"   "_qs}, {buildKey, u"7"_qs}},
       u"—"_qs,
       u"7"_qs,
       u"Vuvodozu — (build 7)"_qs},
      {"no build",
       {{shortKey, u"2.0"_qs}},
       u"2.0"_qs,
       u"—"_qs,
       u"Vuvodozu 2.0 (build —)"_qs},
      {"values that are not text",
       {{shortKey, 3}, {buildKey, QVariantList{u"1"_qs}}},
       u"—"_qs,
       u"—"_qs,
       u"Vuvodozu — (build —)"_qs},
      {"empty dictionary", {}, u"—"_qs, u"—"_qs, u"Vuvodozu — (build —)"_qs},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const AppVersion version = AppVersion::fromInfo(row.info);
    EXPECT_EQ(version.shortVersion, row.shortVersion);
    EXPECT_EQ(version.build, row.build);
    EXPECT_EQ(version.text(), row.text);
  }
}

TEST(AppVersionTest, VersionsAreEqualOnlyWhenBothFieldsAre) {
  const AppVersion version{u"1.0"_qs, u"10"_qs};
  EXPECT_EQ(version, (AppVersion{u"1.0"_qs, u"10"_qs}));
  EXPECT_NE(version, (AppVersion{u"1.0"_qs, u"11"_qs}));
  EXPECT_NE(version, (AppVersion{u"1.1"_qs, u"10"_qs}));
}

} // namespace
} // namespace vuvodozu
