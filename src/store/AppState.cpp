#include "store/AppState.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// ---- The typed sections of "data", in reading order ----------------------

template<typename T>
struct ListTraits;
template<typename T>
struct ListTraits<RecordList<T>>
{
    using Element = T;
    static constexpr bool required = true;
};
template<typename T>
struct ListTraits<std::optional<RecordList<T>>>
{
    using Element = T;
    static constexpr bool required = false;
};

template<auto Member>
struct Section;
template<typename Field, Field AppData::*Member>
struct Section<Member>
{
    using Element = typename ListTraits<Field>::Element;
    static constexpr bool required = ListTraits<Field>::required;
    QLatin1StringView key;

    static void store(AppData &data, RecordList<Element> &&list) { data.*Member = std::move(list); }
};

const auto kSections = std::make_tuple(
    Section<&AppData::tasks>{"tasks"_L1}, Section<&AppData::vuvodozu>{"vuvodozu"_L1},
    Section<&AppData::mail>{"mail"_L1}, Section<&AppData::costs>{"costs"_L1},
    Section<&AppData::events>{"events"_L1}, Section<&AppData::annotations>{"annotations"_L1},
    Section<&AppData::eventAnnotations>{"eventAnnotations"_L1},
    Section<&AppData::resources>{"resources"_L1}, Section<&AppData::accounts>{"accounts"_L1},
    Section<&AppData::discrepancies>{"discrepancies"_L1}, Section<&AppData::audit>{"audit"_L1},
    Section<&AppData::bundles>{"bundles"_L1});
constexpr std::size_t kSectionCount = std::tuple_size_v<std::decay_t<decltype(kSections)>>;

template<typename F>
void forEachSection(F &&f)
{
    std::apply([&](const auto &...section) { (f(section), ...); }, kSections);
}

// ---- Reading elements, several threads for a long list --------------------

unsigned workerCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs job(0..count-1) on up to workerCount() threads, the caller included.
template<typename Job>
void runJobs(std::size_t count, Job &&job)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            job(i);
    };
    const std::size_t helpers = std::min<std::size_t>(workerCount(), count) - (count ? 1 : 0);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread &thread : threads)
        thread.join();
}

template<typename T>
RecordList<T> readElements(const QJsonArray &array, qsizetype firstIndex)
{
    RecordList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            out.append(json::read<T>(array.at(i)));
        } catch (JsonReadError &error) {
            error.prependIndex(firstIndex + i);
            throw;
        }
    }
    return out;
}

constexpr qsizetype kElementsPerJob = 1024;

template<typename T>
RecordList<T> readSection(const QJsonValue &value)
{
    const QJsonArray array = json::readArray(value);
    const qsizetype size = array.size();
    const std::size_t jobs = std::size_t((size + kElementsPerJob - 1) / kElementsPerJob);
    if (jobs < 2)
        return readElements<T>(array, 0);

    std::vector<RecordList<T>> results(jobs);
    std::vector<std::optional<JsonReadError>> errors(jobs);
    runJobs(jobs, [&](std::size_t job) {
        const qsizetype begin = qsizetype(job) * kElementsPerJob;
        const qsizetype end = std::min(size, begin + kElementsPerJob);
        RecordList<T> &out = results[job];
        out.reserve(end - begin);
        for (qsizetype i = begin; i < end; ++i) {
            try {
                out.append(json::read<T>(array.at(i)));
            } catch (JsonReadError &error) {
                error.prependIndex(i);
                errors[job] = std::move(error);
                return;
            }
        }
    });
    for (const auto &error : errors) {
        if (error)
            throw *error;
    }
    RecordList<T> out;
    out.reserve(size);
    for (const RecordList<T> &part : results)
        out.append(part);
    return out;
}

// Reads one section from the "data" object, or fails with its path.
template<typename S>
void readSectionInto(AppData &data, const json::ObjectReader &r, const S &section)
{
    const QJsonValue value = r.value(section.key);
    if (value.isUndefined() && S::required)
        json::ObjectReader::failAt(section.key, QStringLiteral("is missing"));
    if (!S::required && (value.isUndefined() || value.isNull()))
        return;
    try {
        S::store(data, readSection<typename S::Element>(value));
    } catch (JsonReadError &error) {
        error.prependKey(QString(section.key));
        throw;
    }
}

// ---- Splitting a document's bytes along the lists in "data" ---------------

// A list value inside "data", with the byte ranges of its elements.
struct SplitList
{
    QByteArray key;
    qsizetype open = 0;  // offset of '['
    qsizetype close = 0; // offset of ']'
    std::vector<std::pair<qsizetype, qsizetype>> elements;
};

// Finds the lists directly inside the top-level "data" object. It does not
// validate: the parts are parsed afterwards, and anything unusual (escaped
// or repeated keys, a missing comma) gives up, leaving the plain parse to
// report it.
class Splitter
{
public:
    explicit Splitter(const QByteArray &bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}

    bool split(std::vector<SplitList> &lists)
    {
        const char *const begin = m_p;
        skipSpace();
        if (!take('{'))
            return false;
        bool sawData = false;
        skipSpace();
        if (take('}'))
            return false;
        for (;;) {
            QByteArray key;
            if (!readKey(key))
                return false;
            const char *valueStart = m_p;
            if (key == "data") {
                if (sawData)
                    return false;
                sawData = true;
                if (!dataObject(begin, lists))
                    return false;
            } else if (!skipValue() || m_p == valueStart) {
                return false;
            }
            skipSpace();
            if (take(','))
                continue;
            if (take('}'))
                break;
            return false;
        }
        skipSpace();
        return sawData && m_p == m_end;
    }

private:
    bool dataObject(const char *begin, std::vector<SplitList> &lists)
    {
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return true;
        std::vector<QByteArray> keys;
        for (;;) {
            QByteArray key;
            if (!readKey(key))
                return false;
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                return false;
            keys.push_back(key);
            const char *valueStart = m_p;
            if (m_p < m_end && *m_p == '[') {
                SplitList list;
                list.key = key;
                list.open = m_p - begin;
                if (!listElements(begin, list))
                    return false;
                list.close = m_p - 1 - begin;
                lists.push_back(std::move(list));
            } else if (!skipValue() || m_p == valueStart) {
                return false;
            }
            skipSpace();
            if (take(','))
                continue;
            return take('}');
        }
    }

    bool listElements(const char *begin, SplitList &list)
    {
        ++m_p; // '['
        skipSpace();
        if (take(']'))
            return true;
        for (;;) {
            const char *start = m_p;
            if (!skipValue() || m_p == start)
                return false;
            list.elements.emplace_back(start - begin, m_p - begin);
            skipSpace();
            if (take(',')) {
                skipSpace();
                continue;
            }
            return take(']');
        }
    }

    // A key and its colon; keys with escapes are left to the plain parse.
    bool readKey(QByteArray &key)
    {
        skipSpace();
        if (!take('"'))
            return false;
        const char *start = m_p;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\')
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        key = QByteArray(start, m_p - start);
        ++m_p;
        skipSpace();
        if (!take(':'))
            return false;
        skipSpace();
        return true;
    }

    bool skipString()
    {
        m_p = stringEnd(m_p + 1, m_end);
        return m_p != nullptr;
    }

    bool skipValue()
    {
        if (m_p >= m_end)
            return false;
        const char c = *m_p;
        if (c == '"')
            return skipString();
        if (c == '{' || c == '[') {
            m_p = nestedEnd(m_p, m_end);
            return m_p != nullptr;
        }
        // A scalar runs to the next delimiter; the parser judges it later.
        while (m_p < m_end && !isDelimiter(*m_p))
            ++m_p;
        return true;
    }

    // Past the closing quote of a string whose text starts at p; null when
    // the text ends first.
    static const char *stringEnd(const char *p, const char *end)
    {
        for (;;) {
            const auto *quote = static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
            if (!quote)
                return nullptr;
            // Escaped when an odd number of backslashes stands before it.
            const char *b = quote;
            while (b > p && b[-1] == '\\')
                --b;
            if ((quote - b) % 2 == 0)
                return quote + 1;
            p = quote + 1;
        }
    }

    // Past the bracket that closes the object or list opening at p; null
    // when the text ends first or nests deeper than the parser would go.
    static const char *nestedEnd(const char *p, const char *end)
    {
        int depth = 0;
        while (p < end) {
#ifdef __SSE2__
            // Sixteen bytes at a time to the next quote or bracket.
            if (end - p >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                const __m128i hits = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('{'))),
                    _mm_or_si128(
                        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('}')), _mm_cmpeq_epi8(block, _mm_set1_epi8('['))),
                        _mm_cmpeq_epi8(block, _mm_set1_epi8(']'))));
                const int mask = _mm_movemask_epi8(hits);
                if (mask == 0) {
                    p += 16;
                    continue;
                }
                p += __builtin_ctz(unsigned(mask));
            }
#endif
            const char c = *p;
            if (c == '"') {
                p = stringEnd(p + 1, end);
                if (!p)
                    return nullptr;
                continue;
            }
            ++p;
            if (c == '{' || c == '[') {
                // The parser's nesting limit is its own business.
                if (++depth > 512)
                    return nullptr;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return p;
            }
        }
        return nullptr;
    }

    static bool isDelimiter(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool take(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    const char *m_p;
    const char *m_end;
};

// Per typed section: the parts read by the jobs, in order.
template<typename S>
struct SectionParts
{
    std::vector<RecordList<typename S::Element>> parts;
    std::vector<std::optional<JsonReadError>> errors;
};

template<typename... S>
std::tuple<SectionParts<S>...> makeParts(const std::tuple<S...> &)
{
    return {};
}
using AllSectionParts = decltype(makeParts(kSections));

// One part of one list: a run of its elements.
struct Job
{
    std::size_t list;
    std::size_t part;
    qsizetype first; // index of the first element in the list
    qsizetype count;
};

std::optional<std::size_t> typedSectionIndex(const QByteArray &key)
{
    std::optional<std::size_t> found;
    std::size_t index = 0;
    forEachSection([&](const auto &section) {
        if (section.key == QLatin1StringView(key))
            found = index;
        ++index;
    });
    return found;
}

// Calls f with the section index as a compile-time constant.
template<std::size_t I = 0, typename F>
void withSection(std::size_t index, F &&f)
{
    if constexpr (I < kSectionCount) {
        if (index == I)
            f(std::integral_constant<std::size_t, I>());
        else
            withSection<I + 1>(index, std::forward<F>(f));
    }
}

// The fast way: everything or nothing. Nothing means the plain parse runs.
std::optional<ParsedStateDocument> parseSplit(const QByteArray &bytes)
{
    std::vector<SplitList> lists;
    if (!Splitter(bytes).split(lists))
        return std::nullopt;

    // Parts of roughly equal element counts, a few per core.
    std::vector<Job> jobs;
    std::vector<std::size_t> partsPerList(lists.size(), 0);
    qsizetype total = 0;
    for (const SplitList &list : lists)
        total += qsizetype(list.elements.size());
    const qsizetype perJob = std::max<qsizetype>(256, total / (qsizetype(workerCount()) * 4) + 1);
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const qsizetype size = qsizetype(lists[l].elements.size());
        for (qsizetype first = 0; first < size; first += perJob)
            jobs.push_back({l, partsPerList[l]++, first, std::min(perJob, size - first)});
    }

    AllSectionParts typed;
    std::vector<std::optional<std::size_t>> sectionOf(lists.size());
    for (std::size_t l = 0; l < lists.size(); ++l) {
        sectionOf[l] = typedSectionIndex(lists[l].key);
        if (sectionOf[l]) {
            withSection(*sectionOf[l], [&](auto index) {
                auto &mine = std::get<index>(typed);
                mine.parts.resize(partsPerList[l]);
                mine.errors.resize(partsPerList[l]);
            });
        }
    }

    std::vector<std::vector<QJsonArray>> arrays(lists.size());
    for (std::size_t l = 0; l < lists.size(); ++l)
        arrays[l].resize(partsPerList[l]);
    std::atomic<bool> failed{false};

    // The document without the lists' contents, parsed beside the jobs.
    QByteArray skeleton;
    skeleton.reserve(1024);
    qsizetype from = 0;
    for (const SplitList &list : lists) {
        skeleton.append(bytes.constData() + from, list.open + 1 - from);
        from = list.close;
    }
    skeleton.append(bytes.constData() + from, bytes.size() - from);
    std::optional<QJsonObject> skeletonTree;

    runJobs(jobs.size() + 1, [&](std::size_t j) {
        if (failed)
            return;
        if (j == jobs.size()) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(skeleton, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject())
                failed = true;
            else
                skeletonTree = document.object();
            return;
        }
        const Job &job = jobs[j];
        const SplitList &list = lists[job.list];
        const qsizetype begin = list.elements[std::size_t(job.first)].first;
        const qsizetype end = list.elements[std::size_t(job.first + job.count - 1)].second;
        QByteArray text;
        text.reserve(end - begin + 2);
        text.append('[');
        text.append(bytes.constData() + begin, end - begin);
        text.append(']');
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != job.count) {
            failed = true;
            return;
        }
        arrays[job.list][job.part] = document.array();
        if (!sectionOf[job.list])
            return;
        withSection(*sectionOf[job.list], [&](auto index) {
            using S = std::tuple_element_t<index, std::decay_t<decltype(kSections)>>;
            auto &mine = std::get<index>(typed);
            try {
                mine.parts[job.part] = readElements<typename S::Element>(arrays[job.list][job.part], job.first);
            } catch (JsonReadError &error) {
                mine.errors[job.part] = std::move(error);
            }
        });
    });
    if (failed || !skeletonTree)
        return std::nullopt;

    // The raw tree: the lists joined back into the skeleton.
    QJsonObject data = skeletonTree->value(u"data"_s).toObject();
    for (std::size_t l = 0; l < lists.size(); ++l) {
        QJsonArray joined;
        for (const QJsonArray &part : arrays[l]) {
            for (const QJsonValue &value : part)
                joined.append(value);
        }
        data.insert(QString::fromUtf8(lists[l].key), joined);
    }
    QJsonObject tree = *skeletonTree;
    tree.insert(u"data"_s, data);

    // The typed view, checking in the order AppState::fromJson reads.
    ParsedStateDocument result{tree, std::unexpected(QString())};
    try {
        const json::ObjectReader top(tree);
        AppState state;
        state.schemaVersion = top.required<qint64>("schemaVersion"_L1);
        const QJsonValue dataValue = top.value("data"_L1);
        try {
            const json::ObjectReader r(dataValue);
            std::size_t index = 0;
            forEachSection([&](const auto &section) {
                using S = std::decay_t<decltype(section)>;
                const std::size_t sectionIndex = index++;
                const auto l = std::find(sectionOf.begin(), sectionOf.end(), std::optional(sectionIndex));
                if (l == sectionOf.end())
                    return readSectionInto(state.data, r, section);
                auto &mine = std::get<SectionParts<S>>(typed); // one parts type per section
                for (auto &error : mine.errors) {
                    if (error) {
                        error->prependKey(QString(section.key));
                        throw *error;
                    }
                }
                RecordList<typename S::Element> joined;
                joined.reserve(qsizetype(lists[std::size_t(l - sectionOf.begin())].elements.size()));
                for (const auto &part : mine.parts)
                    joined.append(part);
                S::store(state.data, std::move(joined));
            });
        } catch (JsonReadError &error) {
            error.prependKey(u"data"_s);
            throw;
        }
        result.state = std::move(state);
    } catch (const JsonReadError &error) {
        result.state = std::unexpected(error.message());
    }
    return result;
}

} // namespace

AppData AppData::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AppData data;
    forEachSection([&](const auto &section) { readSectionInto(data, r, section); });
    return data;
}

QJsonObject AppData::toJson() const
{
    json::ObjectWriter w;
    w.put("tasks"_L1, tasks);
    w.put("vuvodozu"_L1, vuvodozu);
    w.put("mail"_L1, mail);
    w.put("costs"_L1, costs);
    w.put("events"_L1, events);
    w.put("annotations"_L1, annotations);
    w.put("eventAnnotations"_L1, eventAnnotations);
    w.put("resources"_L1, resources);
    w.put("accounts"_L1, accounts);
    w.put("discrepancies"_L1, discrepancies);
    w.put("audit"_L1, audit);
    w.put("bundles"_L1, bundles);
    return w.take();
}

AppState AppState::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AppState state;
    state.schemaVersion = r.required<qint64>("schemaVersion"_L1);
    state.data = r.required<AppData>("data"_L1);
    return state;
}

QJsonObject AppState::toJson() const
{
    json::ObjectWriter w;
    w.put("schemaVersion"_L1, schemaVersion);
    w.put("data"_L1, data);
    return w.take();
}

std::expected<QJsonObject, QString> parseStateDocument(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("The data file is not valid JSON (%1 at byte %2).")
                                   .arg(error.errorString())
                                   .arg(error.offset));
    if (!document.isObject())
        return std::unexpected(QStringLiteral("The data file does not hold a JSON object."));
    return document.object();
}

ParsedStateDocument parseAndReadStateDocument(const QByteArray &bytes, qsizetype splitFrom)
{
    if (bytes.size() >= splitFrom) {
        if (auto split = parseSplit(bytes))
            return std::move(*split);
    }
    ParsedStateDocument result{parseStateDocument(bytes), std::unexpected(QString())};
    if (!result.tree) {
        result.state = std::unexpected(result.tree.error());
        return result;
    }
    auto state = readRecord<AppState>(*result.tree);
    if (state)
        result.state = std::move(*state);
    else
        result.state = std::unexpected(state.error().message());
    return result;
}

std::expected<AppState, QString> readAppState(const QByteArray &bytes)
{
    return parseAndReadStateDocument(bytes).state;
}

QJsonObject blankStateDocument()
{
    QJsonObject data;
    for (const char *key : {"tasks", "vuvodozu", "events", "costs", "mail", "bundles", "audit", "discrepancies",
                            "integrations", "accounts", "annotations", "resources", "relations"})
        data.insert(QLatin1StringView(key), QJsonArray());
    return QJsonObject{{u"schemaVersion"_s, kCurrentSchemaVersion}, {u"data"_s, data}, {u"settings"_s, QJsonObject()}};
}

} // namespace vuvodozu
