#pragma once

#include <QString>

namespace vuvodozu {

// Trims only spaces and tabs, where QString::trimmed would also take line
// breaks and other white space that the caller must keep or refuse.
QString trimSpacesAndTabs(const QString &text);

// A user-given name in typographic quotes, as sentences and summaries show it.
QString quoted(const QString &text);

} // namespace vuvodozu
