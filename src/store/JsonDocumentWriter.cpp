#include "store/JsonDocumentWriter.h"

#include <QJsonArray>

#include <charconv>
#include <cmath>

namespace vuvodozu {
namespace {

class Writer
{
public:
    explicit Writer(bool pretty) : m_pretty(pretty) {}

    bool value(const QJsonValue &v, int depth)
    {
        switch (v.type()) {
        case QJsonValue::Null:
            m_out += "null";
            return true;
        case QJsonValue::Bool:
            m_out += v.toBool() ? "true" : "false";
            return true;
        case QJsonValue::Double:
            return number(v);
        case QJsonValue::String:
            string(v.toString());
            return true;
        case QJsonValue::Array:
            return array(v.toArray(), depth);
        case QJsonValue::Object:
            return object(v.toObject(), depth);
        case QJsonValue::Undefined:
            return false;
        }
        return false;
    }

    QByteArray take() { return std::move(m_out); }
    void reserve(qsizetype size) { m_out.reserve(size); }

private:
    void newline(int depth)
    {
        if (!m_pretty)
            return;
        m_out += '\n';
        m_out.append(qsizetype(depth) * 2, ' ');
    }

    bool number(const QJsonValue &v)
    {
        char buffer[32];
        // Integers Qt holds exactly are written as such.
        const qint64 missing = std::numeric_limits<qint64>::min();
        const qint64 exact = v.toInteger(missing);
        if (exact != missing) {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, exact);
            m_out.append(buffer, r.ptr - buffer);
            return true;
        }
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        // Whole doubles inside the exact range are integers too, so 3.0 is written 3.
        if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0) {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<qint64>(d));
            m_out.append(buffer, r.ptr - buffer);
            return true;
        }
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
        m_out.append(buffer, r.ptr - buffer);
        return true;
    }

    void string(const QString &s)
    {
        m_out += '"';
        const QByteArray utf8 = s.toUtf8();
        const char *begin = utf8.constData();
        const char *end = begin + utf8.size();
        const char *run = begin;
        for (const char *p = begin; p != end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            m_out.append(run, p - run);
            run = p + 1;
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                m_out.append(escaped, sizeof escaped);
            }
            }
        }
        m_out.append(run, end - run);
        m_out += '"';
    }

    bool array(const QJsonArray &a, int depth)
    {
        if (a.isEmpty()) {
            m_out += "[]";
            return true;
        }
        m_out += '[';
        bool first = true;
        for (const QJsonValue &element : a) {
            if (!first)
                m_out += ',';
            first = false;
            newline(depth + 1);
            if (!value(element, depth + 1))
                return false;
        }
        newline(depth);
        m_out += ']';
        return true;
    }

    bool object(const QJsonObject &o, int depth)
    {
        if (o.isEmpty()) {
            m_out += "{}";
            return true;
        }
        // Qt keeps object keys sorted, so iteration order is the sorted order.
        m_out += '{';
        bool first = true;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!first)
                m_out += ',';
            first = false;
            newline(depth + 1);
            string(it.key());
            m_out += m_pretty ? " : " : ":";
            if (!value(it.value(), depth + 1))
                return false;
        }
        newline(depth);
        m_out += '}';
        return true;
    }

    bool m_pretty;
    QByteArray m_out;
};

std::expected<QByteArray, QString> write(const QJsonValue &value, bool pretty)
{
    Writer writer(pretty);
    if (!writer.value(value, 0))
        return std::unexpected(unsaveableValueMessage());
    QByteArray out = writer.take();
    if (pretty)
        out += '\n';
    return out;
}

} // namespace

QString unsaveableValueMessage()
{
    return QStringLiteral("The change contains a value that can't be saved.");
}

std::expected<QByteArray, QString> writeJsonDocument(const QJsonObject &tree)
{
    return write(QJsonValue(tree), true);
}

std::expected<QByteArray, QString> writeJsonDocument(const QJsonValue &value)
{
    return write(value, true);
}

std::expected<QByteArray, QString> writeCompactJson(const QJsonValue &value)
{
    return write(value, false);
}

bool isSaveable(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Undefined:
        return false;
    case QJsonValue::Array:
        for (const QJsonValue &element : value.toArray()) {
            if (!isSaveable(element))
                return false;
        }
        return true;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!isSaveable(it.value()))
                return false;
        }
        return true;
    }
    case QJsonValue::Null:
    case QJsonValue::Bool:
    case QJsonValue::String:
        return true;
    }
    return false;
}

} // namespace vuvodozu
