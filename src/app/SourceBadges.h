#pragma once

// The small badge of a task that came from somewhere else: the brand mark
// to draw and a one-line provenance text such as "From Apple Calendar".

#include "model/Brand.h"
#include "model/BrandProviders.h"

#include <QString>

#include <optional>

namespace vuvodozu {

struct SourceBadge
{
    QString key;   // brand key of the mark
    QString label; // the provenance line
    ItemSourceKind source = ItemSourceKind::manual();
    std::optional<QString> feed; // only for a badge made from the provider catalogue

    friend bool operator==(const SourceBadge &, const SourceBadge &) = default;

    // A feed the catalogue knows gives the provider's brand (else its id) and
    // "From " + its name; otherwise the source kind's brand and line. None
    // when neither has a brand key.
    static std::optional<SourceBadge> make(const ItemSourceKind &source, const std::optional<QString> &feed,
                                           const ConnectionProviderCatalogue &catalogue,
                                           BrandMatchMemo &memo = BrandMatchMemo::shared());
};

size_t qHash(const SourceBadge &badge, size_t seed = 0);

} // namespace vuvodozu
