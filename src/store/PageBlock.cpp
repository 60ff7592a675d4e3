#include "store/PageBlock.h"

#include "model/CalloutTone.h"
#include "store/JsonRead.h"

#include <QUuid>

namespace vuvodozu {

using namespace Qt::StringLiterals;

BlockTable BlockTable::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BlockTable table;
    table.columns = r.required<QStringList>("columns"_L1);
    table.rows = r.required<QList<QStringList>>("rows"_L1);
    return table;
}

QJsonObject BlockTable::toJson() const
{
    json::ObjectWriter w;
    w.put("columns"_L1, columns);
    w.put("rows"_L1, rows);
    return w.take();
}

BlockImage BlockImage::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BlockImage image;
    image.name = r.required<QString>("name"_L1);
    image.caption = r.strict<QString>("caption"_L1);
    image.width = r.strict<double>("width"_L1);
    return image;
}

QJsonObject BlockImage::toJson() const
{
    json::ObjectWriter w;
    w.put("name"_L1, name);
    w.put("caption"_L1, caption);
    w.put("width"_L1, width);
    return w.take();
}

PageBlock PageBlock::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    PageBlock block;
    block.id = r.required<QString>("id"_L1);
    block.kind = r.required<QString>("kind"_L1);
    block.text = r.strict<QString>("text"_L1);
    block.done = r.strict<bool>("done"_L1);
    block.tone = r.strict<QString>("tone"_L1);
    block.align = r.strict<QString>("align"_L1);
    block.indent = r.strict<qint64>("indent"_L1);
    block.table = r.strict<BlockTable>("table"_L1);
    block.image = r.strict<BlockImage>("image"_L1);
    block.taskId = r.strict<QString>("taskId"_L1);
    block.chart = r.strict<QString>("chart"_L1);
    block.icon = r.strict<QString>("icon"_L1);
    block.event = r.strict<PageEventInfo>("event"_L1);
    // Interest marks are written by the event code alone; a damaged list must
    // not cost the user the page.
    block.interested = r.tolerant<LenientStrings>("interested"_L1).value_or(LenientStrings{});
    return block;
}

QJsonObject PageBlock::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("kind"_L1, kind);
    w.put("text"_L1, text);
    w.put("done"_L1, done);
    w.put("tone"_L1, tone);
    w.put("align"_L1, align);
    w.put("indent"_L1, indent);
    w.put("table"_L1, table);
    w.put("image"_L1, image);
    w.put("taskId"_L1, taskId);
    w.put("chart"_L1, chart);
    w.put("icon"_L1, icon);
    w.put("event"_L1, event);
    w.put("interested"_L1, interested);
    return w.take();
}

QString PageBlock::newID()
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    return u"blk-"_s + uuid.left(12);
}

PageBlock PageBlock::make(const QString &kind, const QString &text)
{
    PageBlock block;
    block.id = newID();
    block.kind = kind;
    if (kind == u"table") {
        const QStringList emptyRow{QString(), QString(), QString()};
        block.table = BlockTable{emptyRow, {emptyRow, emptyRow}};
    } else if (kind != u"divider" && kind != u"image") {
        block.text = text;
    }
    if (kind == u"todo")
        block.done = false;
    if (kind == u"callout")
        block.tone = rawValue(CalloutTone::note);
    return block;
}

} // namespace vuvodozu
