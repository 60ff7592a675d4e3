#include "model/MarfoldFilter.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu::WorkspaceBoard {

namespace {

MarfoldSelection scopeDefault(const std::optional<QString> &scope, const QStringList &allIds)
{
    if (scope && allIds.contains(*scope))
        return QSet<QString>{*scope};
    return std::nullopt;
}

// Keeps the ids of existing folders; none left, or all of them, is every folder.
MarfoldSelection reduced(const QSet<QString> &ids, const QStringList &allIds)
{
    QSet<QString> kept;
    for (const QString &id : ids) {
        if (allIds.contains(id))
            kept.insert(id);
    }
    if (kept.isEmpty() || kept.size() == QSet<QString>(allIds.begin(), allIds.end()).size())
        return std::nullopt;
    return kept;
}

} // namespace

MarfoldSelection readMarfoldFilter(const std::optional<QJsonValue> &stored, const std::optional<QString> &scope,
                                   const QStringList &allIds)
{
    if (!stored)
        return scopeDefault(scope, allIds);
    if (stored->isString() && stored->toString() == "all"_L1)
        return std::nullopt;
    if (!stored->isArray())
        return scopeDefault(scope, allIds);
    QSet<QString> ids;
    for (const QJsonValue &element : stored->toArray()) {
        if (element.isString() && allIds.contains(element.toString()))
            ids.insert(element.toString());
    }
    if (ids.isEmpty())
        return scopeDefault(scope, allIds);
    return reduced(ids, allIds);
}

std::optional<QJsonValue> storedMarfoldFilter(const MarfoldSelection &selection,
                                              const std::optional<QString> &scope, const QStringList &allIds)
{
    const MarfoldSelection chosen = selection ? reduced(*selection, allIds) : std::nullopt;
    const bool scopeExists = scope && allIds.contains(*scope);
    if (!chosen)
        return scopeExists ? std::optional<QJsonValue>(u"all"_s) : std::nullopt;
    if (scopeExists && *chosen == QSet<QString>{*scope})
        return std::nullopt;
    QJsonArray ids;
    for (const QString &id : allIds) {
        if (chosen->contains(id) && !ids.contains(id))
            ids.append(id);
    }
    return QJsonValue(ids);
}

} // namespace vuvodozu::WorkspaceBoard
