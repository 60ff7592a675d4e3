#pragma once

// Currency codes the program knows.

#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu::Currencies {

// The code trimmed and upper-cased when it is exactly three ASCII letters of
// a known currency; nothing otherwise and for an absent text.
std::optional<QString> normalizeCode(const std::optional<QString> &text);

// The codes offered to the user: the preferred ones first, then every other
// known code once, in alphabetical order.
QStringList choices(const QStringList &preferred = {});

} // namespace vuvodozu::Currencies
