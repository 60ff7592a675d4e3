#include "app/SourceBadges.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace vuvodozu {

std::optional<SourceBadge> SourceBadge::make(const ItemSourceKind &source, const std::optional<QString> &feed,
                                             const ConnectionProviderCatalogue &catalogue, BrandMatchMemo &memo)
{
    if (feed) {
        if (const auto provider = catalogue.find(*feed))
            return SourceBadge{provider->brand.value_or(provider->id), u"From "_s + provider->name, source, feed};
    }
    const auto brandKey = source.brandID(memo);
    if (!brandKey)
        return std::nullopt;
    return SourceBadge{*brandKey, source.label(memo), source, std::nullopt};
}

size_t qHash(const SourceBadge &badge, size_t seed)
{
    return qHashMulti(seed, badge.key, badge.label, badge.source, badge.feed.has_value(),
                      badge.feed.value_or(QString()));
}

} // namespace vuvodozu
