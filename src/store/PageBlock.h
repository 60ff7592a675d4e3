#pragma once

// One block of a workspace page, with its table and picture records.
//
// Every key but "interested" is strict: a present value of the wrong type
// (a text for "done", 1.5 for "indent") fails the block and everything that
// holds it. "interested" never fails: a missing, null or unreadable value is
// an absent list. Kinds, tones, alignments and charts are kept as the texts
// stored, known or not.

#include "model/PageEventInfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// The cells of a table block. Rows may hold fewer or more cells than there
// are columns; nothing is padded.
struct BlockTable
{
    QStringList columns;
    QList<QStringList> rows;

    static BlockTable fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BlockTable &, const BlockTable &) = default;
};

// The picture of an image block: a file among the page's stored files.
struct BlockImage
{
    QString name;
    std::optional<QString> caption;
    // Display width in the page editor's unit; a whole number reads too.
    std::optional<double> width;

    static BlockImage fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BlockImage &, const BlockImage &) = default;
};

struct PageBlock
{
    QString id;
    QString kind;
    std::optional<QString> text;
    std::optional<bool> done;
    std::optional<QString> tone;  // a CalloutTone raw value; other texts mean no tone
    std::optional<QString> align; // "center" or "right"; other texts mean natural alignment
    std::optional<qint64> indent;
    std::optional<BlockTable> table;
    std::optional<BlockImage> image;
    std::optional<QString> taskId;
    std::optional<QString> chart; // "bars" or "line"; other texts mean no chart
    std::optional<QString> icon;
    std::optional<PageEventInfo> event;
    LenientStrings interested;

    static PageBlock fromJson(const QJsonValue &value);
    // Keys with values only, except "interested", which is always written
    // (null when absent).
    QJsonObject toJson() const;

    // "blk-" and the first 12 characters of a new lower-case UUID text.
    static QString newID();
    // A new block of a kind with a new id: a table starts with three empty
    // headers and two rows of three empty cells; tables, dividers and images
    // get no text; a to-do starts not done and a callout with the tone "note".
    static PageBlock make(const QString &kind, const QString &text = {});

    friend bool operator==(const PageBlock &, const PageBlock &) = default;
};

} // namespace vuvodozu
