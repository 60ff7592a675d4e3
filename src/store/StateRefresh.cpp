#include "store/StateRefresh.h"

#include "store/RawValues.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Position before of every record whose typed view can be reused, by id; empty
// unless the typed and raw records before line up exactly: the same count, the
// same text ids in the same order, no id twice.
template<typename T>
QHash<QString, qsizetype> reusablePositions(const QList<T> &typed, const QJsonArray &raw)
{
    QHash<QString, qsizetype> positions;
    if (typed.size() != raw.size())
        return positions;
    positions.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QJsonValue id = rawField("id"_L1, raw.at(i));
        const QString &typedId = typed.at(i).id;
        if (!id.isString() || id.toString() != typedId)
            return {};
        // The typed text is kept: it is shared, not copied. An id seen before
        // leaves the count short.
        positions.insert(typedId, i);
        if (positions.size() != i + 1)
            return {};
    }
    return positions;
}

// Where the typed view of record can be taken from, given the reusable
// positions before.
std::optional<qsizetype> reusablePosition(const QHash<QString, qsizetype> &positions, const QJsonArray &rawBefore,
                                          const QJsonValue &record, qsizetype position)
{
    if (positions.isEmpty())
        return std::nullopt;
    // A record still in its place needs no look-up: its id can only lead here.
    if (position < rawBefore.size() && valuesEqual(rawBefore.at(position), record))
        return position;
    const QJsonValue id = rawField("id"_L1, record);
    if (!id.isString())
        return std::nullopt;
    const auto found = positions.constFind(id.toString());
    if (found == positions.constEnd() || !valuesEqual(rawBefore.at(found.value()), record))
        return std::nullopt;
    return found.value();
}

template<typename T>
T readChanged(const QJsonValue &record, qsizetype position)
{
    try {
        // Tracker documents can be large and the typed folder has no place for them.
        if constexpr (std::is_same_v<T, Marfold>)
            return json::read<T>(stripTrackers(record));
        else
            return json::read<T>(record);
    } catch (JsonReadError &error) {
        error.prependIndex(position);
        throw;
    }
}

// Brings the sections of a copy of the current state up to the raw "data"
// after; false asks for a full read.
class SectionRefresher
{
public:
    SectionRefresher(const QJsonObject &before, const QJsonObject &after) : m_before(before), m_after(after) {}

    // "tasks" and "vuvodozu": a record that does not read fails the edit.
    template<typename T>
    bool required(QLatin1StringView key, QList<T> &section) const
    {
        const QJsonValue before = m_before.value(key);
        const QJsonValue after = m_after.value(key);
        if (unchanged(before, after))
            return true;
        if (after.isUndefined())
            return false;
        std::optional<QList<T>> refreshed;
        try {
            refreshed = refreshSection<T>(section, before, after);
        } catch (JsonReadError &error) {
            error.prependKey(QString(key));
            error.prependKey(u"data");
            throw;
        }
        if (!refreshed)
            return false;
        section = std::move(*refreshed);
        return true;
    }

    // The other sections: a record that does not read leaves the verdict to
    // the full read.
    template<typename T>
    bool optional(QLatin1StringView key, std::optional<QList<T>> &section) const
    {
        const QJsonValue before = m_before.value(key);
        const QJsonValue after = m_after.value(key);
        if (unchanged(before, after))
            return true;
        if (after.isUndefined() || after.isNull()) {
            section.reset();
            return true;
        }
        std::optional<QList<T>> refreshed;
        try {
            refreshed = refreshSection<T>(section, before, after);
        } catch (const JsonReadError &) {
            return false;
        }
        if (!refreshed)
            return false;
        section = std::move(*refreshed);
        return true;
    }

private:
    static bool unchanged(const QJsonValue &before, const QJsonValue &after)
    {
        return (before.isUndefined() && after.isUndefined()) || valuesEqual(before, after);
    }

    const QJsonObject &m_before;
    const QJsonObject &m_after;
};

} // namespace

std::expected<AppState, QString> refreshedState(const std::optional<AppState> &current, const QJsonObject &before,
                                                const QJsonObject &after)
{
    if (!isSaveable(QJsonValue(after), QJsonValue(before)))
        return std::unexpected(description(W10PerfProblem::invalid));
    if (current) {
        try {
            if (auto state = refreshSections(*current, before, after))
                return std::move(*state);
        } catch (const JsonReadError &error) {
            return std::unexpected(error.message());
        }
    }
    auto state = readRecord<AppState>(QJsonValue(after));
    if (!state)
        return std::unexpected(state.error().message());
    return std::move(*state);
}

std::optional<AppState> refreshSections(const AppState &current, const QJsonObject &before, const QJsonObject &after)
{
    if (!valuesDeepEqual(before.value("schemaVersion"_L1), after.value("schemaVersion"_L1)))
        return std::nullopt;
    const QJsonValue dataBefore = before.value("data"_L1);
    const QJsonValue dataAfter = after.value("data"_L1);
    if (dataBefore.isUndefined() || dataAfter.isUndefined())
        return std::nullopt;
    if (valuesEqual(dataBefore, dataAfter))
        return current;
    if (!dataBefore.isObject() || !dataAfter.isObject())
        return std::nullopt;

    const QJsonObject oldData = dataBefore.toObject();
    const QJsonObject newData = dataAfter.toObject();
    const SectionRefresher sections(oldData, newData);
    AppState next = current;
    AppData &data = next.data;
    // Keys of "data" without a typed section never affect the typed state.
    const bool refreshed = sections.required("tasks"_L1, data.tasks) && sections.required("vuvodozu"_L1, data.vuvodozu)
                           && sections.optional("mail"_L1, data.mail) && sections.optional("costs"_L1, data.costs)
                           && sections.optional("events"_L1, data.events)
                           && sections.optional("annotations"_L1, data.annotations)
                           && sections.optional("eventAnnotations"_L1, data.eventAnnotations)
                           && sections.optional("resources"_L1, data.resources)
                           && sections.optional("accounts"_L1, data.accounts)
                           && sections.optional("discrepancies"_L1, data.discrepancies)
                           && sections.optional("audit"_L1, data.audit) && sections.optional("bundles"_L1, data.bundles);
    if (!refreshed)
        return std::nullopt;
    return next;
}

template<typename T>
std::optional<QList<T>> refreshSection(const std::optional<QList<T>> &typedBefore, const QJsonValue &rawBefore,
                                       const QJsonValue &rawAfter)
{
    if (!rawAfter.isArray())
        return std::nullopt;
    const QJsonArray after = rawAfter.toArray();
    const QJsonArray before = rawBefore.isArray() ? rawBefore.toArray() : QJsonArray();
    const QHash<QString, qsizetype> reusable = typedBefore ? reusablePositions(*typedBefore, before)
                                                           : QHash<QString, qsizetype>();
    QList<T> result;
    result.reserve(after.size());
    for (qsizetype p = 0; p < after.size(); ++p) {
        const QJsonValue record = after.at(p);
        if (const auto position = reusablePosition(reusable, before, record, p))
            result.append(typedBefore->at(*position));
        else
            result.append(readChanged<T>(record, p));
    }
    return result;
}

template std::optional<QList<WorkTask>> refreshSection(const std::optional<QList<WorkTask>> &, const QJsonValue &,
                                                       const QJsonValue &);
template std::optional<QList<Marfold>> refreshSection(const std::optional<QList<Marfold>> &, const QJsonValue &,
                                                      const QJsonValue &);
template std::optional<QList<MailThread>> refreshSection(const std::optional<QList<MailThread>> &,
                                                         const QJsonValue &, const QJsonValue &);
template std::optional<QList<CostItem>> refreshSection(const std::optional<QList<CostItem>> &, const QJsonValue &,
                                                       const QJsonValue &);
template std::optional<QList<CalendarEvent>> refreshSection(const std::optional<QList<CalendarEvent>> &,
                                                            const QJsonValue &, const QJsonValue &);
template std::optional<QList<Annotation>> refreshSection(const std::optional<QList<Annotation>> &,
                                                         const QJsonValue &, const QJsonValue &);
template std::optional<QList<EventAnnotation>> refreshSection(const std::optional<QList<EventAnnotation>> &,
                                                              const QJsonValue &, const QJsonValue &);
template std::optional<QList<ExternalResource>> refreshSection(const std::optional<QList<ExternalResource>> &,
                                                               const QJsonValue &, const QJsonValue &);
template std::optional<QList<BankAccount>> refreshSection(const std::optional<QList<BankAccount>> &,
                                                          const QJsonValue &, const QJsonValue &);
template std::optional<QList<Discrepancy>> refreshSection(const std::optional<QList<Discrepancy>> &,
                                                          const QJsonValue &, const QJsonValue &);
template std::optional<QList<AuditEntry>> refreshSection(const std::optional<QList<AuditEntry>> &,
                                                         const QJsonValue &, const QJsonValue &);
template std::optional<QList<ActionBundle>> refreshSection(const std::optional<QList<ActionBundle>> &,
                                                           const QJsonValue &, const QJsonValue &);

QJsonValue stripTrackers(const QJsonValue &folder)
{
    const QJsonValue workspace = rawField("workspace"_L1, folder);
    if (!workspace.isArray())
        return folder;
    const QJsonArray items = workspace.toArray();
    const auto hasTracker = [](const QJsonValue &item) { return !rawField("tracker"_L1, item).isUndefined(); };
    if (std::none_of(items.begin(), items.end(), hasTracker))
        return folder;

    QJsonArray stripped;
    for (const QJsonValue &item : items) {
        if (!hasTracker(item)) {
            stripped.append(item);
            continue;
        }
        QJsonObject withoutTracker = item.toObject();
        withoutTracker.remove("tracker"_L1);
        stripped.append(withoutTracker);
    }
    QJsonObject record = folder.toObject();
    record.insert("workspace"_L1, stripped);
    return record;
}

QJsonValue rawField(QLatin1StringView key, const QJsonValue &value)
{
    if (!value.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return value.toObject().value(key);
}

} // namespace vuvodozu
