#pragma once

// App-wide and named preference suites. Each suite is one file of our own
// (QSettings' ini format) in the configuration folder; a suite made with
// `inMemory()` keeps its values only for its own life, for tests.

#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

class QSettings;

namespace vuvodozu {

class UserDefaults
{
public:
    // A suite stored in `filePath`.
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    static std::unique_ptr<UserDefaults> inMemory();
    // The program's own suite ($XDG_CONFIG_HOME/Vuvodozu/defaults.ini).
    static UserDefaults &standard();
    // Points `standard()` at another suite (tests); null restores the file.
    static void setStandardForTesting(UserDefaults *defaults);

    bool contains(const QString &key) const;
    // An invalid QVariant when the key is absent.
    QVariant value(const QString &key) const;
    // Typed reads answer nothing when the key is absent or of another type.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes pending changes to the file now.
    void sync();

private:
    UserDefaults();
    mutable std::mutex m_lock;
    std::unique_ptr<QSettings> m_settings; // null for an in-memory suite
    QVariantMap m_memory;
};

} // namespace vuvodozu
