#include "store/AppState.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Large sections are read in chunks on several threads; the records are
// independent, and a big document is read at every load.
constexpr qsizetype kChunk = 1024;

template<typename T>
QList<T> readChunk(const QJsonArray &array, qsizetype begin, qsizetype end)
{
    QList<T> out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        try {
            out.append(json::read<T>(array.at(i)));
        } catch (JsonReadError &error) {
            error.prependIndex(i);
            throw;
        }
    }
    return out;
}

template<typename T>
QList<T> readSection(const QJsonValue &value)
{
    const QJsonArray array = json::readArray(value);
    const qsizetype size = array.size();
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype parts = std::min(cores, size / kChunk);
    if (parts < 2)
        return readChunk<T>(array, 0, size);

    std::vector<QList<T>> results(parts);
    std::vector<std::optional<JsonReadError>> errors(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    const auto run = [&](qsizetype part) {
        const qsizetype begin = size * part / parts;
        const qsizetype end = size * (part + 1) / parts;
        try {
            results[part] = readChunk<T>(array, begin, end);
        } catch (const JsonReadError &error) {
            errors[part] = error;
        }
    };
    for (qsizetype part = 1; part < parts; ++part)
        threads.emplace_back(run, part);
    run(0);
    for (std::thread &thread : threads)
        thread.join();
    // The first bad element in document order is the one reported.
    for (const auto &error : errors) {
        if (error)
            throw *error;
    }
    QList<T> out;
    out.reserve(size);
    for (QList<T> &chunk : results)
        out.append(std::move(chunk));
    return out;
}

template<typename T>
T requiredSection(const json::ObjectReader &r, QLatin1StringView key)
{
    const QJsonValue value = r.value(key);
    if (value.isUndefined())
        json::ObjectReader::failAt(key, QStringLiteral("is missing"));
    try {
        return readSection<typename T::value_type>(value);
    } catch (JsonReadError &error) {
        error.prependKey(QString(key));
        throw;
    }
}

template<typename T>
std::optional<T> optionalSection(const json::ObjectReader &r, QLatin1StringView key)
{
    const QJsonValue value = r.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    try {
        return readSection<typename T::value_type>(value);
    } catch (JsonReadError &error) {
        error.prependKey(QString(key));
        throw;
    }
}

} // namespace

AppData AppData::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    AppData d;
    d.tasks = requiredSection<QList<WorkTask>>(r, "tasks"_L1);
    d.vuvodozu = requiredSection<QList<Marfold>>(r, "vuvodozu"_L1);
    d.mail = optionalSection<QList<MailThread>>(r, "mail"_L1);
    d.costs = optionalSection<QList<CostItem>>(r, "costs"_L1);
    d.events = optionalSection<QList<CalendarEvent>>(r, "events"_L1);
    d.annotations = optionalSection<QList<Annotation>>(r, "annotations"_L1);
    d.eventAnnotations = optionalSection<QList<EventAnnotation>>(r, "eventAnnotations"_L1);
    d.resources = optionalSection<QList<ExternalResource>>(r, "resources"_L1);
    d.accounts = optionalSection<QList<BankAccount>>(r, "accounts"_L1);
    d.discrepancies = optionalSection<QList<Discrepancy>>(r, "discrepancies"_L1);
    d.audit = optionalSection<QList<AuditEntry>>(r, "audit"_L1);
    d.bundles = optionalSection<QList<ActionBundle>>(r, "bundles"_L1);
    return d;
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

std::expected<AppState, QString> readAppState(const QByteArray &bytes)
{
    const auto tree = parseStateDocument(bytes);
    if (!tree)
        return std::unexpected(tree.error());
    auto state = readRecord<AppState>(*tree);
    if (!state)
        return std::unexpected(state.error().message());
    return std::move(*state);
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
