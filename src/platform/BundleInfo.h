#pragma once

// What the program knows about itself: its identifier and its information
// dictionary (version, build and the few addresses and switches that a
// packaged copy carries). On Linux there is no bundle: the identifier comes
// from the application's organisation domain and name, and the dictionary
// holds the version of this build plus every key set under "info/" in the
// program's own defaults file, so a package or an administrator can name,
// say, a check-in address without a rebuild.

#include <QString>
#include <QVariantMap>

namespace vuvodozu {

class UserDefaults;

struct BundleInfo
{
    // "cz.ozrinvosgrave.vuvodozu" when running as the program; empty (or
    // another text) in tests and other tools that link the core.
    QString identifier;
    // "CFBundleShortVersionString" and "CFBundleVersion", and the "info/" keys.
    QVariantMap info;

    static constexpr const char *kProgramIdentifier = "cz.ozrinvosgrave.vuvodozu";

    bool runsAsProgram() const { return identifier == QLatin1String(kProgramIdentifier); }
    QString text(const QString &key) const { return info.value(key).toString(); }

    // Built from the application object and `defaults` (the standard suite
    // when null).
    static BundleInfo fromApplication(const UserDefaults *defaults = nullptr);
    // The process's own; built on first use unless set.
    static const BundleInfo &main();
    static void setMain(const BundleInfo &info);
};

} // namespace vuvodozu
