#include "sync/CloudShareAvailability.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

QString toString(CloudShareAvailability availability)
{
    switch (availability) {
    case CloudShareAvailability::needsSetup:
        return u"needsSetup"_s;
    case CloudShareAvailability::checking:
        return u"checking"_s;
    case CloudShareAvailability::available:
        return u"available"_s;
    case CloudShareAvailability::noAccount:
        return u"noAccount"_s;
    case CloudShareAvailability::restricted:
        return u"restricted"_s;
    case CloudShareAvailability::temporarilyUnavailable:
        return u"temporarilyUnavailable"_s;
    case CloudShareAvailability::couldNotDetermine:
        return u"couldNotDetermine"_s;
    case CloudShareAvailability::offline:
        return u"offline"_s;
    }
    return {};
}

} // namespace vuvodozu
