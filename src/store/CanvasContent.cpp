#include "store/CanvasContent.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

CanvasCard CanvasCard::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CanvasCard card;
    card.id = r.required<QString>("id"_L1);
    card.kind = r.strict<QString>("kind"_L1);
    card.x = r.required<double>("x"_L1);
    card.y = r.required<double>("y"_L1);
    card.w = r.required<double>("w"_L1);
    card.h = r.required<double>("h"_L1);
    card.text = r.required<QString>("text"_L1);
    card.tone = r.strict<QString>("tone"_L1);
    card.z = r.strict<qint64>("z"_L1);
    card.done = r.strict<bool>("done"_L1);
    card.shape = r.strict<QString>("shape"_L1);
    card.url = r.strict<QString>("url"_L1);
    card.image = r.strict<QString>("image"_L1);
    return card;
}

QJsonObject CanvasCard::toJson() const
{
    // "w" is a field here, so the writer takes another name.
    json::ObjectWriter out;
    out.put("id"_L1, id);
    out.put("kind"_L1, kind);
    out.put("x"_L1, x);
    out.put("y"_L1, y);
    out.put("w"_L1, w);
    out.put("h"_L1, h);
    out.put("text"_L1, text);
    out.put("tone"_L1, tone);
    out.put("z"_L1, z);
    out.put("done"_L1, done);
    out.put("shape"_L1, shape);
    out.put("url"_L1, url);
    out.put("image"_L1, image);
    return out.take();
}

CanvasEdge CanvasEdge::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CanvasEdge edge;
    edge.id = r.required<QString>("id"_L1);
    edge.from = r.required<QString>("from"_L1);
    edge.to = r.required<QString>("to"_L1);
    edge.label = r.strict<QString>("label"_L1);
    return edge;
}

QJsonObject CanvasEdge::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("from"_L1, from);
    w.put("to"_L1, to);
    w.put("label"_L1, label);
    return w.take();
}

CanvasView CanvasView::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CanvasView view;
    view.x = r.required<double>("x"_L1);
    view.y = r.required<double>("y"_L1);
    view.zoom = r.required<double>("zoom"_L1);
    return view;
}

QJsonObject CanvasView::toJson() const
{
    json::ObjectWriter w;
    w.put("x"_L1, x);
    w.put("y"_L1, y);
    w.put("zoom"_L1, zoom);
    return w.take();
}

CanvasBoard CanvasBoard::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CanvasBoard board;
    board.cards = r.required<QList<CanvasCard>>("cards"_L1);
    board.edges = r.strict<QList<CanvasEdge>>("edges"_L1);
    board.view = r.strict<CanvasView>("view"_L1);
    return board;
}

QJsonObject CanvasBoard::toJson() const
{
    json::ObjectWriter w;
    w.put("cards"_L1, cards);
    w.put("edges"_L1, edges);
    w.put("view"_L1, view);
    return w.take();
}

BoardCard BoardCard::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BoardCard card;
    card.id = r.required<QString>("id"_L1);
    card.title = r.required<QString>("title"_L1);
    card.note = r.strict<QString>("note"_L1);
    card.taskId = r.strict<QString>("taskId"_L1);
    return card;
}

QJsonObject BoardCard::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("title"_L1, title);
    w.put("note"_L1, note);
    w.put("taskId"_L1, taskId);
    return w.take();
}

BoardColumn BoardColumn::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BoardColumn column;
    column.id = r.required<QString>("id"_L1);
    column.title = r.required<QString>("title"_L1);
    column.tone = r.strict<QString>("tone"_L1);
    column.marks = r.strict<QString>("marks"_L1);
    column.cards = r.required<QList<BoardCard>>("cards"_L1);
    return column;
}

QJsonObject BoardColumn::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("title"_L1, title);
    w.put("tone"_L1, tone);
    w.put("marks"_L1, marks);
    w.put("cards"_L1, cards);
    return w.take();
}

BoardContent BoardContent::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BoardContent board;
    board.columns = r.required<QList<BoardColumn>>("columns"_L1);
    return board;
}

QJsonObject BoardContent::toJson() const
{
    json::ObjectWriter w;
    w.put("columns"_L1, columns);
    return w.take();
}

} // namespace vuvodozu
