#include "platform/BundleInfo.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <algorithm>

#include <mutex>
#include <optional>

namespace vuvodozu {

namespace {

std::mutex mainLock;
std::optional<BundleInfo> mainInfo;

// "ozrinvosgrave.cz" and "Vuvodozu" give "cz.ozrinvosgrave.vuvodozu".
QString identifierOf(const QString &domain, const QString &name)
{
    if (domain.isEmpty() || name.isEmpty())
        return {};
    QStringList parts = domain.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    parts.append(name.toLower());
    return parts.join(QLatin1Char('.'));
}

} // namespace

BundleInfo BundleInfo::fromApplication(const UserDefaults *defaults)
{
    BundleInfo bundle;
    bundle.identifier = identifierOf(QCoreApplication::organizationDomain(), QCoreApplication::applicationName());
    const QString version = QCoreApplication::applicationVersion();
    bundle.info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    bundle.info.insert(QStringLiteral("CFBundleVersion"), version);
    const UserDefaults &suite = defaults ? *defaults : UserDefaults::standard();
    for (const char *key : {"VuvodozuCheckInURL", "VuvodozuDataProtectionKeychain", "SUFeedURL", "SUPublicEDKey",
                            "GIDClientID"}) {
        const QString name = QString::fromLatin1(key);
        const QVariant value = suite.value(QStringLiteral("info/") + name);
        if (value.isValid())
            bundle.info.insert(name, value);
    }
    return bundle;
}

const BundleInfo &BundleInfo::main()
{
    std::lock_guard guard(mainLock);
    if (!mainInfo)
        mainInfo = fromApplication();
    return *mainInfo;
}

void BundleInfo::setMain(const BundleInfo &info)
{
    std::lock_guard guard(mainLock);
    mainInfo = info;
}

} // namespace vuvodozu
