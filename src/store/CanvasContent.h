#pragma once

// The content of a canvas (free-placed cards, connections, the last
// viewport) and of a board (columns of cards).
//
// No key is tolerant: a required key that is missing or of the wrong type,
// or a present optional value of the wrong type, fails the record and
// everything that holds it. Positions and sizes accept whole and fractional
// numbers; "z" must be whole. References between cards, edges and tasks are
// not checked, and kinds, tones and shapes are kept as the texts stored.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

struct CanvasCard
{
    QString id;
    std::optional<QString> kind; // "note", "text", "heading", "todo", "shape", "link"
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    QString text; // may be empty, never missing
    std::optional<QString> tone; // a colour name such as "yellow" or "grey"
    std::optional<qint64> z;     // larger lies in front
    std::optional<bool> done;
    std::optional<QString> shape; // "rect", "ellipse", "diamond", "triangle"
    std::optional<QString> url;
    std::optional<QString> image;

    static CanvasCard fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const CanvasCard &, const CanvasCard &) = default;
};

struct CanvasEdge
{
    QString id;
    QString from;
    QString to;
    std::optional<QString> label;

    static CanvasEdge fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const CanvasEdge &, const CanvasEdge &) = default;
};

// The viewport last shown; all three keys are required.
struct CanvasView
{
    double x = 0;
    double y = 0;
    double zoom = 1;

    static CanvasView fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const CanvasView &, const CanvasView &) = default;
};

struct CanvasBoard
{
    QList<CanvasCard> cards; // required; written as [] when empty
    std::optional<QList<CanvasEdge>> edges;
    std::optional<CanvasView> view;

    static CanvasBoard fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const CanvasBoard &, const CanvasBoard &) = default;
};

struct BoardCard
{
    QString id;
    QString title;
    std::optional<QString> note;
    std::optional<QString> taskId; // absent: the card stands alone

    static BoardCard fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BoardCard &, const BoardCard &) = default;
};

struct BoardColumn
{
    QString id;
    QString title;
    std::optional<QString> tone;
    std::optional<QString> marks; // a task status text the column stands for
    QList<BoardCard> cards;       // required; written as [] when empty

    static BoardColumn fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BoardColumn &, const BoardColumn &) = default;
};

struct BoardContent
{
    QList<BoardColumn> columns; // required; written as [] when empty

    static BoardContent fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BoardContent &, const BoardContent &) = default;
};

} // namespace vuvodozu
