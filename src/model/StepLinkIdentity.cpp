#include "model/StepLinkIdentity.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace vuvodozu::StepLinks {

using namespace Qt::StringLiterals;

QList<StepLink> linksFromInputs(const QList<Input> &inputs)
{
    QList<const Input *> kept;
    QStringList ids;
    for (const Input &input : inputs) {
        if (!input.id)
            continue;
        kept.append(&input);
        ids.append(*input.id);
    }
    ids = uniqueLinkIds(ids);

    QList<StepLink> links;
    links.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        links.append(StepLink{ids.at(i), kept.at(i)->label, kept.at(i)->url, kept.at(i)->purpose});
    return links;
}

QJsonArray stampLinkIds(const QJsonArray &rawLinks, const QStringList &ids)
{
    const qsizetype pairs = std::min(rawLinks.size(), ids.size());
    QJsonArray out;
    for (qsizetype i = 0; i < pairs; ++i) {
        const QJsonValue raw = rawLinks.at(i);
        const QJsonValue stored = raw.toObject().value("id"_L1);
        if (raw.isObject() && stored.isString() && stored.toString() == ids.at(i)) {
            out.append(raw);
            continue;
        }
        QJsonObject link = raw.toObject();
        link.insert("id"_L1, ids.at(i));
        out.append(link);
    }
    return out;
}

} // namespace vuvodozu::StepLinks
