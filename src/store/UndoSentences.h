#pragma once

// Sentences every kind of undo shares, so the wording stays one.

#include <QString>

namespace vuvodozu::UndoSentences {

inline const QString alreadyUndone = QStringLiteral("Already undone.");
inline const QString entryGone = QStringLiteral("That entry is gone.");
inline const QString nothingRecorded = QStringLiteral("Nothing was recorded to put back.");
inline const QString nothingToRedo = QStringLiteral("Nothing was recorded to redo.");

} // namespace vuvodozu::UndoSentences
