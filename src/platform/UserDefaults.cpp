#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>

namespace vuvodozu {

namespace {

std::atomic<UserDefaults *> standardOverride{nullptr};

} // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(const QString &filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

UserDefaults::~UserDefaults()
{
    if (m_settings)
        m_settings->sync();
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory()
{
    return std::unique_ptr<UserDefaults>(new UserDefaults());
}

UserDefaults &UserDefaults::standard()
{
    if (UserDefaults *override = standardOverride.load())
        return *override;
    static UserDefaults suite(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                              + QStringLiteral("/Vuvodozu/defaults.ini"));
    return suite;
}

void UserDefaults::setStandardForTesting(UserDefaults *defaults)
{
    standardOverride.store(defaults);
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard guard(m_lock);
    return m_settings ? m_settings->contains(key) : m_memory.contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    std::lock_guard guard(m_lock);
    if (m_settings)
        return m_settings->contains(key) ? m_settings->value(key) : QVariant();
    return m_memory.value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The ini file hands back booleans written by another run as text.
    if (v.typeId() == QMetaType::QString) {
        if (v.toString() == QLatin1String("true"))
            return true;
        if (v.toString() == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard guard(m_lock);
    if (m_settings)
        m_settings->setValue(key, value);
    else
        m_memory.insert(key, value);
}

void UserDefaults::remove(const QString &key)
{
    std::lock_guard guard(m_lock);
    if (m_settings)
        m_settings->remove(key);
    else
        m_memory.remove(key);
}

void UserDefaults::sync()
{
    std::lock_guard guard(m_lock);
    if (m_settings)
        m_settings->sync();
}

} // namespace vuvodozu
