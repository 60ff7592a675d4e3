#pragma once

// Sentences every kind of undo shares, so the wording stays one.

#include <QString>

namespace vuvodozu::UndoSentences {

inline const QString alreadyUndone = QStringLiteral("Already undone.");
inline const QString entryGone = QStringLiteral("That entry is gone.");
inline const QString nothingRecorded = QStringLiteral("Nothing was recorded to put back.");
inline const QString nothingToRedo = QStringLiteral("Nothing was recorded to redo.");
inline const QString changedAgain = QStringLiteral("It was changed again since. Undoing would overwrite that.");
inline const QString folderNoLonger = QStringLiteral("That folder no longer exists.");
inline const QString itemNoLonger = QStringLiteral("That item no longer exists.");

} // namespace vuvodozu::UndoSentences
