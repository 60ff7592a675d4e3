#include "model/ItemDraft.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

// Spaces and tabs only: a label of line breaks is kept as typed.
bool isHorizontallyBlank(QStringView text)
{
    for (const QChar c : text) {
        if (c != u'\t' && c.category() != QChar::Separator_Space)
            return false;
    }
    return true;
}

} // namespace

QJsonObject linkRecord(const TaskLink &link)
{
    QJsonObject record{{u"label"_s, isHorizontallyBlank(link.label) ? link.url : link.label},
                       {u"url"_s, link.url.trimmed()}};
    if (link.kind)
        record.insert(u"kind"_s, *link.kind);
    if (link.code)
        record.insert(u"code"_s, *link.code);
    return record;
}

QJsonArray linkRecords(const QList<TaskLink> &links)
{
    QJsonArray records;
    for (const TaskLink &link : links) {
        if (link.url.trimmed().isEmpty())
            continue;
        records.append(linkRecord(link));
    }
    return records;
}

QJsonArray ItemDraft::linkRecords() const
{
    return vuvodozu::linkRecords(links);
}

} // namespace vuvodozu
