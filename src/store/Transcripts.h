#pragma once

// Keeping toolbar transcripts: their blocks go into a page of a Space (a new
// page, or an existing one after a chosen block) with the transcript itself
// appended to the page's "transcripts", and chosen lines become tasks.
//
// Nothing is saved into a Space the user may only view, nor while no
// document is loaded.

#include "dock/TranscriptTypes.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// The text made safe for a page's rich text: an "&" that does not begin a
// character reference (named, decimal or hexadecimal, any case) becomes
// "&amp;", then every "<" becomes "&lt;".
QString escapeTranscriptText(const QString &text);

// The block kind a page takes from a transcript: "text", "h1", "h2", "h3",
// "bullet", "numbered", "todo", "quote" or "callout"; "text" for any other.
QString transcriptBlockKind(const QString &kind);

// New page blocks (fresh ids) for the transcript's blocks, in order.
QJsonArray transcriptPageBlocks(const QList<TranscriptBlock> &blocks);

// The page with the new blocks: a page that is only one blank text block is
// replaced; otherwise they go after the first block with the anchor id, or
// at the end when there is no anchor or no such block.
QJsonArray mergeTranscriptBlocks(const QJsonArray &page, const QJsonArray &added,
                                 const std::optional<QString> &afterBlockId);

// Saves the transcript into its Space (the payload's, else the first Space
// that is not a project's own) as one undoable step. Gives where it went,
// "into “<page>” in “<Space>”" or "in “<Space>” as a page: “<title>”";
// nothing when there is no Space, the Space may only be viewed, or nothing
// was written.
[[nodiscard]] std::optional<QString> saveTranscript(Store &store, const TranscriptSavePayload &payload);

// One task per line, each trimmed and cut to 500 characters; blank lines
// make none. The tasks go into the Space when the document has it, else into
// no Space; a Space the user may only view gets none. `visibleCategories`
// are the category keys the user sees, in order: the tasks take "personal"
// when it is among them (or none are given), else the first. Gives how many
// tasks were added.
int makeTranscriptTasks(Store &store, const QStringList &lines, const std::optional<QString> &spaceId,
                        const QStringList &visibleCategories = {});

} // namespace vuvodozu
