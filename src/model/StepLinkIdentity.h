#pragma once

// Keeping the identities of a step's links sound: ids unique within a step,
// every link that reaches the model has one, and the raw link objects in the
// document carry the ids the model settled on.

#include "model/StepLink.h"
#include "model/StepLinkRecords.h"

#include <QJsonArray>
#include <QList>
#include <QStringList>

namespace vuvodozu::StepLinks {

// One id per input, in order; a repeated id gets "-2", "-3", ... (the first
// suffix not given out yet).
inline QStringList uniqueLinkIds(const QStringList &ids)
{
    return uniqueIDs(ids);
}

// The links of the inputs that have an id, with their ids made unique, in
// input order. Inputs without an id are left out.
QList<StepLink> linksFromInputs(const QList<Input> &inputs);

// Pairs the raw link objects with the settled ids in order (the shorter list
// decides how many) and sets each object's "id" to its paired id as text.
// Objects that already carry it stay as they are; an element that is not an
// object becomes an object holding only the id.
QJsonArray stampLinkIds(const QJsonArray &rawLinks, const QStringList &ids);

} // namespace vuvodozu::StepLinks
