#pragma once

// The currency words and symbols the quick-entry line understands.

#include <QString>

#include <optional>

namespace vuvodozu::QuickAdd {

// The code of a currency token ("€", "Kč", "eur", "USD"); spaces and tabs
// around it are ignored. Nothing for an empty or unknown token.
std::optional<QString> currencyCode(const QString &token);

} // namespace vuvodozu::QuickAdd
