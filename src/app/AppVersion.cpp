#include "app/AppVersion.h"

#include "platform/BundleInfo.h"

namespace vuvodozu {

namespace {

QString versionField(const QVariantMap &info, const QString &key) {
  const QVariant value = info.value(key);
  if (value.typeId() != QMetaType::QString)
    return QStringLiteral("—");
  const QString text = value.toString().trimmed();
  return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

AppVersion AppVersion::fromInfo(const QVariantMap &info) {
  return {versionField(info, QStringLiteral("CFBundleShortVersionString")),
          versionField(info, QStringLiteral("CFBundleVersion"))};
}

AppVersion AppVersion::current() { return fromInfo(BundleInfo::main().info); }

QString AppVersion::text() const {
  return QStringLiteral("Vuvodozu ") + shortVersion +
         QStringLiteral(" (build ") + build + QLatin1Char(')');
}

} // namespace vuvodozu
