#pragma once

// Turning the links typed for a step into the links stored on it. Only web
// addresses (https, without a user name or password) and mailto: addresses
// are accepted, so a stored step link never opens a local file or runs a
// custom handler.

#include "model/StepLink.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu::StepLinks {

inline constexpr qsizetype kMaxLinks = 20;
inline constexpr qsizetype kMaxLabelLength = 300;

// One link as typed for a step.
struct Input
{
    std::optional<QString> id;
    QString label;
    QString url;
    StepLink::Purpose purpose = StepLink::Purpose::source;

    friend bool operator==(const Input &, const Input &) = default;
};

// Makes an id for a link that has none (or a repeated one), "link-…".
using NewLinkID = std::function<QString()>;

// The address in its stored form, or none when it is not an https address
// with a host and without a user name or password, nor a mailto: address.
std::optional<QString> acceptedAddress(QStringView address);

// The label a link without one gets: the address's host (or mail address),
// led by "Open " for an action.
QString defaultLabel(StepLink::Purpose purpose, const QString &address);

// The links to store, in input order: trimmed ids (a new one when empty or
// already given), trimmed labels cut to 300 characters, accepted addresses.
// Refuses more than 20 links, or any address it does not accept, with the
// sentence to show.
std::expected<QList<StepLink>, QString> normalize(const QList<Input> &inputs, const NewLinkID &newLinkID);

// The same as stored link objects {"id", "label", "url", "purpose"}.
std::expected<QJsonArray, QString> records(const QList<Input> &inputs, const NewLinkID &newLinkID);

} // namespace vuvodozu::StepLinks
