#include "model/SourceKind.h"

#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

TEST(SourceRecordIndex, findsByIdOrByLabelForRecordsWithoutOne)
{
    const QJsonArray list = test::parseJson(R"([
        {"id": "f-1", "label": "Blood type"},
        {"label": "Blood type", "value": "A"},
        {"label": "Shoe size"},
        {"id": "f-2", "label": "Allergies"}])")
                                .toArray();
    struct Row
    {
        const char *name;
        QString reference;
        std::optional<qsizetype> index;
    };
    const Row rows[] = {
        {"byId", u"f-2"_s, 3},
        {"labelPrefersARecordWithoutId", u"label:Blood type"_s, 1},
        {"labelFallsBackToAnyRecord", u"label:Allergies"_s, 3},
        {"bareLabelIsNoId", u"Shoe size"_s, std::nullopt},
        {"unknown", u"label:Height"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sourceRecordIndex(list, row.reference), row.index);
    }
}

} // namespace
} // namespace vuvodozu
