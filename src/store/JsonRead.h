#pragma once

// Reading and writing the records of the state document.
//
// Every key of a record is one of three kinds:
//  - required: missing, null or of the wrong JSON type fails the record;
//  - strict optional: missing or null is absent, a wrong type fails the record;
//  - tolerant optional: missing, null or unreadable is absent, never a failure.
// A record reader fails by throwing JsonReadError; the error carries the path
// of the value that failed ("data.tasks[3].links[0].url"). The throw never
// leaves the data model: callers outside it use readRecord(), which returns
// the error as a value.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <type_traits>

namespace vuvodozu {

class JsonReadError
{
public:
    explicit JsonReadError(QString reason) : m_reason(std::move(reason)) {}

    // Path of the failing value, outermost first; empty for the value itself.
    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }
    // One sentence for logs and problem reports: "data.tasks[3].title: expected a string".
    QString message() const;

    void prependKey(QStringView key);
    void prependIndex(qsizetype index);

    friend bool operator==(const JsonReadError &, const JsonReadError &) = default;

private:
    QString m_path;
    QString m_reason;
};

namespace json {

[[noreturn]] void fail(QString reason);
// Short name of a value's JSON type for error messages ("a number", "null").
QString typeName(const QJsonValue &value);

QString readString(const QJsonValue &value);
bool readBool(const QJsonValue &value);
double readDouble(const QJsonValue &value);
// A number with a whole value that fits in 64 bits; 30.0 reads, 30.5 and "30" do not.
qint64 readInteger(const QJsonValue &value);
QJsonObject readObject(const QJsonValue &value);
QJsonArray readArray(const QJsonValue &value);

template<typename T>
struct IsList : std::false_type
{};
template<typename T>
struct IsList<QList<T>> : std::true_type
{};

// Reads one value as T: the JSON scalars, QJsonValue/QJsonObject as they are,
// lists element by element (a failing element fails the list), and records
// through their static fromJson.
template<typename T>
T read(const QJsonValue &value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return readString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return readBool(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return readDouble(value);
    } else if constexpr (std::is_same_v<T, qint64>) {
        return readInteger(value);
    } else if constexpr (std::is_same_v<T, QJsonValue>) {
        return value;
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        return readObject(value);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        const QJsonArray array = readArray(value);
        QStringList out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                out.append(readString(array.at(i)));
            } catch (JsonReadError &error) {
                error.prependIndex(i);
                throw;
            }
        }
        return out;
    } else if constexpr (IsList<T>::value) {
        using Element = typename T::value_type;
        const QJsonArray array = readArray(value);
        T out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                out.append(read<Element>(array.at(i)));
            } catch (JsonReadError &error) {
                error.prependIndex(i);
                throw;
            }
        }
        return out;
    } else {
        return T::fromJson(value);
    }
}

// Reads a list keeping only the elements that read; a value that is not an
// array gives an empty list. The "slot" lists of tasks use this.
template<typename T>
QList<T> readSlots(const QJsonValue &value)
{
    QList<T> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        try {
            out.append(read<T>(element));
        } catch (const JsonReadError &) {
            // A broken element is dropped; its neighbours stay.
        }
    }
    return out;
}

// Writes one value: the counterpart of read().
template<typename T>
QJsonValue write(const T &value)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, double>
                  || std::is_same_v<T, QJsonValue> || std::is_same_v<T, QJsonObject>) {
        return QJsonValue(value);
    } else if constexpr (std::is_same_v<T, qint64>) {
        return QJsonValue(value);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        return QJsonArray::fromStringList(value);
    } else if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (const auto &element : value)
            array.append(write(element));
        return array;
    } else {
        return value.toJson();
    }
}

class ObjectReader
{
public:
    // Fails unless the value is an object.
    explicit ObjectReader(const QJsonValue &value) : m_object(readObject(value)) {}
    explicit ObjectReader(QJsonObject object) : m_object(std::move(object)) {}

    const QJsonObject &object() const { return m_object; }
    bool has(QLatin1StringView key) const { return m_object.contains(key); }
    QJsonValue value(QLatin1StringView key) const { return m_object.value(key); }

    template<typename T>
    T required(QLatin1StringView key) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            failAt(key, QStringLiteral("is missing"));
        return readAt<T>(key, v);
    }

    template<typename T>
    std::optional<T> strict(QLatin1StringView key) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return readAt<T>(key, v);
    }

    template<typename T>
    std::optional<T> tolerant(QLatin1StringView key) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        try {
            return read<T>(v);
        } catch (const JsonReadError &) {
            return std::nullopt;
        }
    }

    // A tolerant list of slots: absent when the key is missing or not a list,
    // otherwise the elements that read (possibly none).
    template<typename T>
    std::optional<QList<T>> tolerantSlots(QLatin1StringView key) const
    {
        const QJsonValue v = m_object.value(key);
        if (!v.isArray())
            return std::nullopt;
        return readSlots<T>(v);
    }

    [[noreturn]] static void failAt(QLatin1StringView key, QString reason);

private:
    template<typename T>
    static T readAt(QLatin1StringView key, const QJsonValue &v)
    {
        try {
            return read<T>(v);
        } catch (JsonReadError &error) {
            error.prependKey(QString(key));
            throw;
        }
    }

    QJsonObject m_object;
};

class ObjectWriter
{
public:
    ObjectWriter() = default;
    // Starts from an existing object, so keys the record does not know survive.
    explicit ObjectWriter(QJsonObject base) : m_object(std::move(base)) {}

    template<typename T>
    void put(QLatin1StringView key, const T &value)
    {
        m_object.insert(key, write(value));
    }
    // Optional fields are written only when present; absent never becomes null.
    template<typename T>
    void put(QLatin1StringView key, const std::optional<T> &value)
    {
        if (value)
            m_object.insert(key, write(*value));
    }
    void putNullable(QLatin1StringView key, const std::optional<QString> &value)
    {
        m_object.insert(key, value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
    }

    QJsonObject take() { return std::move(m_object); }

private:
    QJsonObject m_object;
};

} // namespace json

// Reads one record (or list) for callers outside the data model; the error
// comes back as a value.
template<typename T>
std::expected<T, JsonReadError> readRecord(const QJsonValue &value)
{
    try {
        return json::read<T>(value);
    } catch (JsonReadError &error) {
        return std::unexpected(std::move(error));
    }
}

} // namespace vuvodozu
