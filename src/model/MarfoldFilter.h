#pragma once

// Which Spaces a workspace board shows, stored per board scope in the
// settings at "workspace" › "marfoldFilter" › scope (a folder id, or "all" for
// the general board): the text "all", a list of folder ids, or nothing when
// the choice is the scope's default (its own folder alone, or every folder
// for the general board).

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu::WorkspaceBoard {

// Nothing means every folder.
using MarfoldSelection = std::optional<QSet<QString>>;

// Reads a stored value against the ids of the existing folders.
MarfoldSelection readMarfoldFilter(const std::optional<QJsonValue> &stored, const std::optional<QString> &scope,
                                   const QStringList &allIds);

// The value to store for a selection; nothing when it equals the scope's
// default. Listed ids follow the order of the folders.
std::optional<QJsonValue> storedMarfoldFilter(const MarfoldSelection &selection,
                                              const std::optional<QString> &scope, const QStringList &allIds);

} // namespace vuvodozu::WorkspaceBoard
