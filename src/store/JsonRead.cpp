#include "store/JsonRead.h"

#include <cmath>

namespace vuvodozu {

QString JsonReadError::message() const
{
    if (m_path.isEmpty())
        return m_reason;
    return m_path + QStringLiteral(": ") + m_reason;
}

void JsonReadError::prependKey(QStringView key)
{
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        m_path.prepend(key);
    else
        m_path.prepend(key.toString() + QLatin1Char('.'));
}

void JsonReadError::prependIndex(qsizetype index)
{
    const QString step = QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        m_path.prepend(step);
    else
        m_path.prepend(step + QLatin1Char('.'));
}

namespace json {

void fail(QString reason)
{
    throw JsonReadError(std::move(reason));
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        return QStringLiteral("nothing");
    }
    return QStringLiteral("an unknown value");
}

namespace {
[[noreturn]] void failExpected(const char *expected, const QJsonValue &value)
{
    fail(QStringLiteral("expected %1, found %2").arg(QLatin1StringView(expected), typeName(value)));
}
} // namespace

QString readString(const QJsonValue &value)
{
    if (!value.isString())
        failExpected("a string", value);
    return value.toString();
}

bool readBool(const QJsonValue &value)
{
    if (!value.isBool())
        failExpected("a boolean", value);
    return value.toBool();
}

double readDouble(const QJsonValue &value)
{
    if (!value.isDouble())
        failExpected("a number", value);
    const double d = value.toDouble();
    if (!std::isfinite(d))
        fail(QStringLiteral("expected a finite number"));
    return d;
}

qint64 readInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        failExpected("a whole number", value);
    // Integers that Qt kept exact come back unchanged; doubles must be whole
    // and inside the 64-bit range (2^63 itself is not).
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    if (exact != std::numeric_limits<qint64>::min())
        return exact;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        fail(QStringLiteral("expected a whole number, found %1").arg(d));
    return static_cast<qint64>(d);
}

QJsonObject readObject(const QJsonValue &value)
{
    if (!value.isObject())
        failExpected("an object", value);
    return value.toObject();
}

QJsonArray readArray(const QJsonValue &value)
{
    if (!value.isArray())
        failExpected("an array", value);
    return value.toArray();
}

void ObjectReader::failAt(QLatin1StringView key, QString reason)
{
    JsonReadError error(std::move(reason));
    error.prependKey(QString(key));
    throw error;
}

} // namespace json
} // namespace vuvodozu
