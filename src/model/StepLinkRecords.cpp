#include "model/StepLinkRecords.h"

#include <QSet>
#include <QUrl>

namespace vuvodozu::StepLinks {

using namespace Qt::StringLiterals;

namespace {

QString cutLabel(const QString &label)
{
    if (label.size() <= kMaxLabelLength)
        return label;
    QString cut = label.left(kMaxLabelLength);
    // Never leave half of a surrogate pair at the end.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

bool hasControlCharacters(QStringView text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> acceptedAddress(QStringView address)
{
    const QString trimmed = address.trimmed().toString();
    if (trimmed.isEmpty() || hasControlCharacters(trimmed))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme == u"https") {
        if (url.host().isEmpty() || !url.userInfo().isEmpty())
            return std::nullopt;
        return url.toString(QUrl::FullyEncoded);
    }
    if (scheme == u"mailto") {
        if (url.path().trimmed().isEmpty())
            return std::nullopt;
        return url.toString(QUrl::FullyEncoded);
    }
    return std::nullopt;
}

QString defaultLabel(StepLink::Purpose purpose, const QString &address)
{
    const QUrl url(address);
    QString target = url.scheme() == u"mailto" ? url.path() : url.host();
    if (target.startsWith(u"www."_s))
        target.remove(0, 4);
    if (target.isEmpty())
        target = address;
    switch (purpose) {
    case StepLink::Purpose::action:
        return u"Open "_s + target;
    case StepLink::Purpose::source:
        return target;
    }
    return target;
}

std::expected<QList<StepLink>, QString> normalize(const QList<Input> &inputs, const NewLinkID &newLinkID)
{
    if (inputs.size() > kMaxLinks)
        return std::unexpected(u"A step can have at most "_s + QString::number(kMaxLinks) + u" links."_s);

    QList<StepLink> links;
    links.reserve(inputs.size());
    QSet<QString> givenIDs;
    for (const Input &input : inputs) {
        const auto address = acceptedAddress(input.url);
        if (!address) {
            return std::unexpected(u"“"_s + input.url.trimmed() +
                                   u"” can't be a step link. Use a web address (https://…) without a user name or "
                                   u"password, or a mailto: address."_s);
        }
        QString id = input.id.value_or(QString()).trimmed();
        while (id.isEmpty() || givenIDs.contains(id))
            id = newLinkID();
        givenIDs.insert(id);
        QString label = cutLabel(input.label.trimmed());
        if (label.isEmpty())
            label = cutLabel(defaultLabel(input.purpose, *address));
        links.append({std::move(id), std::move(label), *address, input.purpose});
    }
    return links;
}

std::expected<QJsonArray, QString> records(const QList<Input> &inputs, const NewLinkID &newLinkID)
{
    const auto links = normalize(inputs, newLinkID);
    if (!links)
        return std::unexpected(links.error());
    QJsonArray out;
    for (const StepLink &link : *links)
        out.append(link.toJson());
    return out;
}

} // namespace vuvodozu::StepLinks
