#pragma once

// What the toolbar module hands over when the user keeps a recorded
// transcript: where it should go, its blocks and the transcript itself.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

struct TranscriptBlock
{
    QString kind;
    QString text;

    friend bool operator==(const TranscriptBlock &, const TranscriptBlock &) = default;
};

struct TranscriptSavePayload
{
    std::optional<QString> folderID;     // the Space; the first ordinary one when absent or gone
    std::optional<QString> pageID;       // an existing page of that Space; a new page otherwise
    std::optional<QString> afterBlockID; // where in an existing page the blocks go
    QString title;                       // the title of a new page
    QList<TranscriptBlock> blocks;
    QJsonObject record; // the transcript as the toolbar keeps it

    friend bool operator==(const TranscriptSavePayload &, const TranscriptSavePayload &) = default;
};

} // namespace vuvodozu
