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
QHash<QString, qsizetype> reusablePositions(const RecordList<T> &typed, const QJsonArray &raw)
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
        // An id seen before leaves the count short.
        positions.insert(typedId, i);
        if (positions.size() != i + 1)
            return {};
    }
    return positions;
}

// The positions before by id when the pairing is trusted: built only for the
// records that moved, so an edit in place costs nothing here.
QHash<QString, qsizetype> idPositions(const QJsonArray &raw)
{
    QHash<QString, qsizetype> positions;
    positions.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QJsonValue id = rawField("id"_L1, raw.at(i));
        if (id.isString())
            positions.insert(id.toString(), i);
    }
    return positions;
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
    SectionRefresher(const QJsonObject &before, const QJsonObject &after, Pairing pairing)
        : m_before(before), m_after(after), m_pairing(pairing)
    {}

    // "tasks" and "vuvodozu": a record that does not read fails the edit.
    template<typename T>
    bool required(QLatin1StringView key, RecordList<T> &section) const
    {
        const QJsonValue before = m_before.value(key);
        const QJsonValue after = m_after.value(key);
        if (unchanged(before, after))
            return true;
        if (after.isUndefined())
            return false;
        std::optional<RecordList<T>> refreshed;
        try {
            refreshed = refreshSection<T>(section, before, after, m_pairing);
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
    bool optional(QLatin1StringView key, std::optional<RecordList<T>> &section) const
    {
        const QJsonValue before = m_before.value(key);
        const QJsonValue after = m_after.value(key);
        if (unchanged(before, after))
            return true;
        if (after.isUndefined() || after.isNull()) {
            section.reset();
            return true;
        }
        std::optional<RecordList<T>> refreshed;
        try {
            refreshed = refreshSection<T>(section, before, after, m_pairing);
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
    Pairing m_pairing;
};

} // namespace

std::expected<AppState, QString> refreshedState(const std::optional<AppState> &current, const QJsonObject &before,
                                                const QJsonObject &after, Pairing pairing)
{
    if (!isSaveable(QJsonValue(after), QJsonValue(before)))
        return std::unexpected(description(W10PerfProblem::invalid));
    if (current) {
        try {
            if (auto state = refreshSections(*current, before, after, pairing))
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

std::optional<AppState> refreshSections(const AppState &current, const QJsonObject &before, const QJsonObject &after,
                                        Pairing pairing)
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
    const SectionRefresher sections(oldData, newData, pairing);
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

constexpr qsizetype kFewRecords = 64;

template<typename T>
std::optional<RecordList<T>> refreshSection(const std::optional<RecordList<T>> &typedBefore,
                                            const QJsonValue &rawBefore, const QJsonValue &rawAfter, Pairing pairing)
{
    if (!rawAfter.isArray())
        return std::nullopt;
    const QJsonArray after = rawAfter.toArray();
    const QJsonArray before = rawBefore.isArray() ? rawBefore.toArray() : QJsonArray();
    const bool paired = typedBefore && typedBefore->size() == before.size();

    // Checked pairing walks every record up front; trusted pairing looks
    // records up by id only once one is found out of place.
    std::optional<QHash<QString, qsizetype>> positions;
    if (typedBefore && pairing == Pairing::checked) {
        positions = reusablePositions(*typedBefore, before);
        if (positions->isEmpty() && !before.isEmpty())
            positions.reset();
    }
    const bool mayReuse = paired && (pairing == Pairing::trusted || positions);
    // Records added or removed shift those behind them by the same amount
    // (a change-log entry put in front shifts every entry), so the size
    // difference and then the last shift found are tried before a look-up by
    // id. A few records found nowhere are taken as new and read; only more
    // than that pays for the look-up table.
    qsizetype shift = after.size() - before.size();
    int unplaced = 0;
    constexpr int kUnplacedBeforeLookUp = 8;
    const auto inRange = [&](qsizetype q) { return q >= 0 && q < before.size(); };
    const auto reusable = [&](const QJsonValue &record, qsizetype p) -> std::optional<qsizetype> {
        if (!mayReuse)
            return std::nullopt;
        // A record still in its place needs no look-up: its id can only lead here.
        if (p < before.size() && valuesEqual(before.at(p), record))
            return p;
        const bool trusted = pairing == Pairing::trusted;
        const qsizetype shifted = p - shift;
        if (trusted && shift != 0 && inRange(shifted) && valuesEqual(before.at(shifted), record))
            return shifted;
        const QJsonValue id = rawField("id"_L1, record);
        if (!id.isString())
            return std::nullopt;
        if (!positions) {
            // Changed where it stands: nothing to look up.
            if (p < before.size() && rawField("id"_L1, before.at(p)) == id)
                return std::nullopt;
            if (trusted && inRange(shifted) && rawField("id"_L1, before.at(shifted)) == id)
                return std::nullopt;
            if (trusted && ++unplaced <= kUnplacedBeforeLookUp)
                return std::nullopt;
            positions = idPositions(before);
        }
        const auto found = positions->constFind(id.toString());
        if (found == positions->constEnd() || !valuesEqual(before.at(found.value()), record))
            return std::nullopt;
        shift = p - found.value();
        return found.value();
    };

    // In place: start from the records before and replace what changed.
    if (mayReuse && after.size() == before.size()) {
        RecordList<T> result = *typedBefore;
        for (qsizetype p = 0; p < after.size(); ++p) {
            if (elementsEqual(before, p, after, p))
                continue;
            const QJsonValue record = after.at(p);
            const auto position = reusable(record, p);
            if (position == p)
                continue;
            if (position)
                result.replaceShared(p, *typedBefore, *position);
            else
                result.replace(p, readChanged<T>(record, p));
        }
        return result;
    }

    // A few records put in front, as the change log gets its entries: the
    // records before stay where they were in the typed list, and the few
    // changed among them are read again.
    const qsizetype added = after.size() - before.size();
    if (mayReuse && pairing == Pairing::trusted && added > 0 && added <= kFewRecords) {
        RecordList<T> result = *typedBefore;
        qsizetype changed = 0;
        for (qsizetype p = added; p < after.size() && changed <= kFewRecords; ++p) {
            if (elementsEqual(after, p, before, p - added))
                continue;
            ++changed;
            result.replace(p - added, readChanged<T>(after.at(p), p));
        }
        if (changed <= kFewRecords) {
            for (qsizetype p = added - 1; p >= 0; --p)
                result.prepend(readChanged<T>(after.at(p), p));
            return result;
        }
    }

    RecordList<T> result;
    result.reserve(after.size());
    for (qsizetype p = 0; p < after.size(); ++p) {
        // The very same stored record at the expected place: nothing to read.
        if (mayReuse && pairing == Pairing::trusted) {
            if (inRange(p - shift) && elementsEqual(after, p, before, p - shift)) {
                result.appendShared(*typedBefore, p - shift);
                continue;
            }
            if (inRange(p) && elementsEqual(after, p, before, p)) {
                result.appendShared(*typedBefore, p);
                continue;
            }
        }
        const QJsonValue record = after.at(p);
        if (const auto position = reusable(record, p))
            result.appendShared(*typedBefore, *position);
        else
            result.append(readChanged<T>(record, p));
    }
    return result;
}

#define VUVODOZU_REFRESH_SECTION(T)                                                                                   \
    template std::optional<RecordList<T>> refreshSection(const std::optional<RecordList<T>> &, const QJsonValue &,   \
                                                         const QJsonValue &, Pairing);
VUVODOZU_REFRESH_SECTION(WorkTask)
VUVODOZU_REFRESH_SECTION(Marfold)
VUVODOZU_REFRESH_SECTION(MailThread)
VUVODOZU_REFRESH_SECTION(CostItem)
VUVODOZU_REFRESH_SECTION(CalendarEvent)
VUVODOZU_REFRESH_SECTION(Annotation)
VUVODOZU_REFRESH_SECTION(EventAnnotation)
VUVODOZU_REFRESH_SECTION(ExternalResource)
VUVODOZU_REFRESH_SECTION(BankAccount)
VUVODOZU_REFRESH_SECTION(Discrepancy)
VUVODOZU_REFRESH_SECTION(AuditEntry)
VUVODOZU_REFRESH_SECTION(ActionBundle)
#undef VUVODOZU_REFRESH_SECTION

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
