#include "store/JsonDocumentWriter.h"

#include <QJsonArray>
#include "store/JsonStorage_p.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace vuvodozu {
namespace {

using QtCbor::Element;

// The writer reads Qt's JSON storage in place: no value, key or string is
// copied on the way out.

// Lists at most this deep and this long are written in parts on several
// threads: the sections of "data" in a large document.
constexpr int kParallelDepth = 3;
constexpr qsizetype kParallelFrom = 2048;

struct StringBytes
{
    enum class Kind { ascii, utf8, utf16 } kind = Kind::ascii;
    const char *bytes = nullptr;
    qsizetype length = 0; // bytes, or UTF-16 units
};

StringBytes stringOf(const QCborContainerPrivate *d, const Element &e)
{
    const QtCbor::ByteData *data = d ? d->byteData(e) : nullptr;
    if (!data)
        return {};
    if (e.flags & Element::StringIsUtf16)
        return {StringBytes::Kind::utf16, data->byte(), data->len / 2};
    if (e.flags & Element::StringIsAscii)
        return {StringBytes::Kind::ascii, data->byte(), data->len};
    return {StringBytes::Kind::utf8, data->byte(), data->len};
}

// Compares keys by UTF-16 code units, the order QJsonObject keeps them in.
int compareKeys(const StringBytes &a, const StringBytes &b)
{
    const auto view = [](const StringBytes &s) -> QAnyStringView {
        switch (s.kind) {
        case StringBytes::Kind::ascii:
            return QLatin1StringView(s.bytes, s.length);
        case StringBytes::Kind::utf8:
            return QUtf8StringView(s.bytes, s.length);
        case StringBytes::Kind::utf16:
            return QStringView(reinterpret_cast<const char16_t *>(s.bytes), s.length);
        }
        return {};
    };
    return QAnyStringView::compare(view(a), view(b));
}

class Writer
{
public:
    explicit Writer(bool pretty) : m_pretty(pretty) {}

    QByteArray &out() { return m_out; }

    // A lone value, not inside a container.
    bool scalarNumber(const QJsonValue &value)
    {
        const qint64 missing = std::numeric_limits<qint64>::min();
        if (const qint64 exact = value.toInteger(missing); exact != missing) {
            integer(exact);
            return true;
        }
        return number(value.toDouble());
    }
    void scalarString(const QString &text)
    {
        m_out += '"';
        utf16(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        m_out += '"';
    }

    bool value(const QCborContainerPrivate *d, const Element &e, int depth)
    {
        switch (e.type) {
        case QCborValue::Null:
            m_out += "null";
            return true;
        case QCborValue::True:
            m_out += "true";
            return true;
        case QCborValue::False:
            m_out += "false";
            return true;
        case QCborValue::Integer:
            integer(e.value);
            return true;
        case QCborValue::Double:
            return number(e.fpvalue());
        case QCborValue::String:
            string(stringOf(d, e));
            return true;
        case QCborValue::Array:
            return array(e.flags & Element::IsContainer ? e.container : nullptr, depth);
        case QCborValue::Map:
            return object(e.flags & Element::IsContainer ? e.container : nullptr, depth);
        default:
            // Undefined and anything JSON has no word for.
            return false;
        }
    }

    bool array(const QCborContainerPrivate *d, int depth)
    {
        const qsizetype size = d ? d->elements.size() : 0;
        if (size == 0) {
            m_out += "[]";
            return true;
        }
        m_out += '[';
        if (depth < kParallelDepth && size >= kParallelFrom) {
            if (!elementsInParallel(d, depth))
                return false;
        } else if (!elements(d, 0, size, depth, true)) {
            return false;
        }
        newline(depth);
        m_out += ']';
        return true;
    }

    // Elements [begin, end) of a list, each on its own line.
    bool elements(const QCborContainerPrivate *d, qsizetype begin, qsizetype end, int depth, bool first)
    {
        for (qsizetype i = begin; i < end; ++i) {
            if (!first || i != begin)
                m_out += ',';
            newline(depth + 1);
            if (!value(d, d->elements.at(i), depth + 1))
                return false;
        }
        return true;
    }

    bool object(const QCborContainerPrivate *d, int depth)
    {
        const qsizetype size = d ? d->elements.size() / 2 : 0;
        if (size == 0) {
            m_out += "{}";
            return true;
        }
        // Qt keeps keys sorted; an object that somehow is not gets sorted here.
        std::vector<qsizetype> order;
        for (qsizetype k = 1; k < size; ++k) {
            if (compareKeys(stringOf(d, d->elements.at(2 * (k - 1))), stringOf(d, d->elements.at(2 * k))) > 0) {
                order.resize(std::size_t(size));
                for (qsizetype i = 0; i < size; ++i)
                    order[std::size_t(i)] = i;
                std::stable_sort(order.begin(), order.end(), [d](qsizetype a, qsizetype b) {
                    return compareKeys(stringOf(d, d->elements.at(2 * a)), stringOf(d, d->elements.at(2 * b))) < 0;
                });
                break;
            }
        }
        m_out += '{';
        for (qsizetype k = 0; k < size; ++k) {
            const qsizetype pair = order.empty() ? k : order[std::size_t(k)];
            if (k)
                m_out += ',';
            newline(depth + 1);
            string(stringOf(d, d->elements.at(2 * pair)));
            m_out += m_pretty ? " : " : ":";
            if (!value(d, d->elements.at(2 * pair + 1), depth + 1))
                return false;
        }
        newline(depth);
        m_out += '}';
        return true;
    }

private:
    bool elementsInParallel(const QCborContainerPrivate *d, int depth)
    {
        const qsizetype size = d->elements.size();
        const qsizetype parts = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, size / 512);
        std::vector<QByteArray> texts(static_cast<std::size_t>(parts));
        std::atomic<bool> ok{true};
        const auto run = [&](qsizetype part) {
            Writer writer(m_pretty);
            const qsizetype begin = size * part / parts;
            const qsizetype end = size * (part + 1) / parts;
            if (!writer.elements(d, begin, end, depth, part == 0))
                ok = false;
            texts[std::size_t(part)] = std::move(writer.m_out);
        };
        std::vector<std::thread> threads;
        for (qsizetype part = 1; part < parts; ++part)
            threads.emplace_back(run, part);
        run(0);
        for (std::thread &thread : threads)
            thread.join();
        for (const QByteArray &text : texts)
            m_out += text;
        return ok;
    }

    void newline(int depth)
    {
        if (!m_pretty)
            return;
        m_out += '\n';
        m_out.append(qsizetype(depth) * 2, ' ');
    }

    void integer(qint64 n)
    {
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
        m_out.append(buffer, r.ptr - buffer);
    }

    bool number(double d)
    {
        if (!std::isfinite(d))
            return false;
        // Whole numbers inside the exact range are integers, so 3.0 is written 3.
        if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0) {
            integer(static_cast<qint64>(d));
            return true;
        }
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
        m_out.append(buffer, r.ptr - buffer);
        return true;
    }

    // One ASCII character, escaped as JSON needs; slashes stay as they are.
    void escaped(unsigned c)
    {
        switch (c) {
        case '"':
            m_out += "\\\"";
            return;
        case '\\':
            m_out += "\\\\";
            return;
        case '\n':
            m_out += "\\n";
            return;
        case '\r':
            m_out += "\\r";
            return;
        case '\t':
            m_out += "\\t";
            return;
        case '\b':
            m_out += "\\b";
            return;
        case '\f':
            m_out += "\\f";
            return;
        default:
            break;
        }
        if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            const char text[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            m_out.append(text, sizeof text);
            return;
        }
        m_out += char(c);
    }

    static bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

    void string(const StringBytes &s)
    {
        m_out += '"';
        if (s.kind == StringBytes::Kind::utf16)
            utf16(reinterpret_cast<const char16_t *>(s.bytes), s.length);
        else
            bytes(s.bytes, s.length);
        m_out += '"';
    }

    // ASCII or UTF-8: runs that need no escape are copied as they are.
    void bytes(const char *p, qsizetype length)
    {
        const char *end = p + length;
        const char *run = p;
        for (; p != end; ++p) {
            if (!needsEscape(static_cast<unsigned char>(*p)))
                continue;
            m_out.append(run, p - run);
            escaped(static_cast<unsigned char>(*p));
            run = p + 1;
        }
        m_out.append(run, end - run);
    }

    void utf16(const char16_t *p, qsizetype length)
    {
        for (qsizetype i = 0; i < length; ++i) {
            char32_t c = p[i];
            if (c < 0x80) {
                escaped(unsigned(c));
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD; // a lone surrogate, as Qt writes it too
            }
            char text[4];
            int n = 0;
            if (c < 0x800) {
                text[n++] = char(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                text[n++] = char(0xE0 | (c >> 12));
                text[n++] = char(0x80 | ((c >> 6) & 0x3F));
            } else {
                text[n++] = char(0xF0 | (c >> 18));
                text[n++] = char(0x80 | ((c >> 12) & 0x3F));
                text[n++] = char(0x80 | ((c >> 6) & 0x3F));
            }
            text[n++] = char(0x80 | (c & 0x3F));
            m_out.append(text, n);
        }
    }

    bool m_pretty;
    QByteArray m_out;
};

std::expected<QByteArray, QString> write(const QJsonValue &value, bool pretty)
{
    Writer writer(pretty);
    bool ok = false;
    switch (value.type()) {
    case QJsonValue::Object:
        ok = writer.object(jsonStorage(value.toObject()), 0);
        break;
    case QJsonValue::Array:
        ok = writer.array(jsonStorage(value.toArray()), 0);
        break;
    case QJsonValue::Undefined:
        ok = false;
        break;
    case QJsonValue::Null:
        writer.out() = "null";
        ok = true;
        break;
    case QJsonValue::Bool:
        writer.out() = value.toBool() ? "true" : "false";
        ok = true;
        break;
    case QJsonValue::Double:
        ok = writer.scalarNumber(value);
        break;
    case QJsonValue::String: {
        const QString text = value.toString();
        writer.scalarString(text);
        ok = true;
        break;
    }
    }
    if (!ok)
        return std::unexpected(unsaveableValueMessage());
    QByteArray out = std::move(writer.out());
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

} // namespace vuvodozu
