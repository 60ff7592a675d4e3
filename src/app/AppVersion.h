#pragma once

// The running copy's version as the About sheet, the settings and the
// version check-in show it.

#include <QString>
#include <QVariantMap>

namespace vuvodozu {

struct AppVersion {
  // "CFBundleShortVersionString" (`short` is a keyword in C++).
  QString shortVersion;
  // "CFBundleVersion".
  QString build;

  // Each field is its text trimmed; missing, not text or empty gives "—".
  static AppVersion fromInfo(const QVariantMap &info);
  // From the program's own information dictionary.
  static AppVersion current();

  // "Vuvodozu 1.2 (build 345)".
  QString text() const;

  // Versions are compared, never ordered.
  friend bool operator==(const AppVersion &, const AppVersion &) = default;
};

} // namespace vuvodozu
