#pragma once

// Putting one of the user's own tasks into a project, or taking it out.

#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// Without a project the task leaves its project (staying in its folder).
// With one, a task of another folder first moves into the project's folder;
// the move and the project edit are one undo step. Without a column a
// finished task goes to the done column. Nothing when done; else "That task
// is gone.", "That project is gone.", the edit gate's sentence, or "The task
// could not be moved into <project>." when the task did not end up there.
[[nodiscard]] std::optional<QString> moveTaskIntoProject(Store &store, const QString &taskId,
                                                         const std::optional<QString> &projectId,
                                                         const std::optional<QString> &columnId = std::nullopt);

} // namespace vuvodozu
