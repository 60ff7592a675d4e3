#include "store/SourceReferences.h"

#include "store/FolderContent.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const SourceReference &reference, std::ostream *os)
{
    *os << rawValue(reference.kind).toStdString() << " " << reference.list.toStdString() << " "
        << reference.id.toStdString() << " \"" << reference.title.toStdString() << "\"";
}

namespace {

// Two facts share a label (only the second has an id); one document is
// needed by two steps of one task and by a plan's carry item; two costs pay
// from one bank account, a third from another, a fourth has no payment.
const char *const kSections = R"({
    "vuvodozu": [
        {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
         "facts": [{"label": "Gate code", "value": "1234"},
                   {"id": "fact-2", "label": "Gate code", "value": "5678"}],
         "places": [{"id": "place-1", "label": "Office", "address": "Main 1"}],
         "documents": [{"id": "doc-1", "label": "Passport", "status": "have"}]}],
    "tasks": [
        {"id": "task-1", "title": "Travel", "category": "personal", "status": "todo",
         "steps": [{"id": "s1", "title": "Show passport", "documentRef": {"marfoldId": "mf-a", "documentId": "doc-1"}},
                   {"id": "s2", "title": "Book", "documentRef": {"marfoldId": "mf-b", "documentId": "doc-1"}},
                   {"id": "s3", "title": "Renew passport", "documentRef": {"marfoldId": "mf-a", "documentId": "doc-1"}}]},
        {"id": "task-2", "title": "Visit office", "category": "work", "status": "todo",
         "steps": [{"id": "s4", "title": "Go to Office"}]}],
    "bundles": [{"id": "plan-1", "title": "Trip",
                 "carry": [{"id": "c1", "label": "Passport copy", "documentRef": {"marfoldId": "mf-a", "documentId": "doc-1"}}]}],
    "accounts": [{"id": "account-1", "purpose": "Rent"}, {"id": "account-2", "purpose": "Savings"}],
    "costs": [
        {"id": "cost-1", "label": "Flat", "payment": {"accountId": "account-1"}},
        {"id": "cost-2", "label": "Insurance", "payment": {"accountId": "account-2"}},
        {"id": "cost-3", "label": "Garage"},
        {"id": "cost-4", "label": "Water", "payment": {"accountId": "account-1"}}]})";

class SourceReferencesTest : public test::StoreFixture
{
protected:
    SourceReferencesTest() : test::StoreFixture(kSections) {}
};

TEST(SourceRefValues, identityEqualityAndHash)
{
    const SourceRef place{SourceKind::place, u"M"_s, u"P"_s};
    const SourceRef bank{SourceKind::bank, std::nullopt, u"B"_s};
    EXPECT_EQ(sourceRefId(place), u"place|M|P"_s);
    EXPECT_EQ(sourceRefId(bank), u"bank|-|B"_s);

    // "-" as a folder id is not the same as no folder.
    const SourceRef dashFolder{SourceKind::bank, u"-"_s, u"B"_s};
    EXPECT_EQ(bank == dashFolder, false);
    EXPECT_EQ(bank == (SourceRef{SourceKind::bank, std::nullopt, u"B"_s}), true);
    EXPECT_EQ(qHash(bank), qHash(SourceRef{SourceKind::bank, std::nullopt, u"B"_s}));
    EXPECT_EQ(place == (SourceRef{SourceKind::link, u"M"_s, u"P"_s}), false);
}

TEST(SourceRefValues, factRefUsesTheIdElseTheLabel)
{
    Fact withId;
    withId.label = u"Gate code"_s;
    withId.recordID = u"fact-2"_s;
    Fact withoutId;
    withoutId.label = u"Gate code"_s;
    EXPECT_EQ(factRef(withId, u"mf-a"_s), (SourceRef{SourceKind::fact, u"mf-a"_s, u"fact-2"_s}));
    EXPECT_EQ(factRef(withoutId, u"mf-a"_s), (SourceRef{SourceKind::fact, u"mf-a"_s, u"label:Gate code"_s}));
}

TEST_F(SourceReferencesTest, locatesRecordsByRef)
{
    struct Row
    {
        const char *name;
        SourceRef ref;
        std::optional<QString> value; // the found record's "value", "label" or "purpose"
    };
    const std::vector<Row> rows = {
        {"labelRefFindsTheFactWithoutId", {SourceKind::fact, u"mf-a"_s, u"label:Gate code"_s}, u"1234"_s},
        {"idRefFindsTheFactById", {SourceKind::fact, u"mf-a"_s, u"fact-2"_s}, u"5678"_s},
        {"place", {SourceKind::place, u"mf-a"_s, u"place-1"_s}, u"Office"_s},
        {"noFolderInRef", {SourceKind::place, std::nullopt, u"place-1"_s}, std::nullopt},
        {"unknownFolder", {SourceKind::place, u"mf-x"_s, u"place-1"_s}, std::nullopt},
        {"wrongList", {SourceKind::link, u"mf-a"_s, u"place-1"_s}, std::nullopt},
        {"bankIgnoresTheFolder", {SourceKind::bank, u"mf-a"_s, u"account-2"_s}, u"Savings"_s},
        {"bankNotInAccounts", {SourceKind::bank, std::nullopt, u"account-9"_s}, std::nullopt},
        {"bankNotFoundInAFolder", {SourceKind::bank, u"mf-a"_s, u"place-1"_s}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto record = sourceRecord(store(), row.ref);
        std::optional<QString> value;
        if (record) {
            for (const QString &key : {u"value"_s, u"label"_s, u"purpose"_s}) {
                if (record->contains(key)) {
                    value = record->value(key).toString();
                    break;
                }
            }
        }
        EXPECT_EQ(value, row.value);
    }
}

TEST_F(SourceReferencesTest, labelRefFallsBackToARecordWithIdOnceTheOtherIsGone)
{
    QJsonArray facts = test::parseJson(R"([{"id": "fact-2", "label": "Gate code", "value": "5678"}])").toArray();
    const SourceRef ref{SourceKind::fact, u"mf-a"_s, u"label:Gate code"_s};
    EXPECT_EQ(recordIndex(facts, ref), std::optional<qsizetype>(0));
    facts.prepend(QJsonObject{{u"label"_s, u"Other"_s}});
    EXPECT_EQ(recordIndex(facts, ref), std::optional<qsizetype>(1));
    EXPECT_EQ(recordIndex(facts, SourceRef{SourceKind::fact, u"mf-a"_s, u"fact-3"_s}), std::nullopt);
}

TEST_F(SourceReferencesTest, documentIsUsedByStepsThenPlanItems)
{
    const QList<SourceReference> expected = {
        {SourceReference::Kind::step, u"tasks"_s, u"task-1"_s, u"Travel › Show passport"_s},
        {SourceReference::Kind::step, u"tasks"_s, u"task-1"_s, u"Travel › Renew passport"_s},
        {SourceReference::Kind::carry, u"bundles"_s, u"plan-1"_s, u"Trip › Passport copy"_s},
    };
    EXPECT_EQ(sourceReferences(store(), {SourceKind::document, u"mf-a"_s, u"doc-1"_s}), expected);
    // A document ref without a folder matches no step.
    EXPECT_EQ(sourceReferences(store(), {SourceKind::document, std::nullopt, u"doc-1"_s}), QList<SourceReference>());
}

TEST_F(SourceReferencesTest, bankIsUsedByTheCostsPayingFromIt)
{
    const QList<SourceReference> expected = {
        {SourceReference::Kind::payment, u"costs"_s, u"cost-1"_s, u"Flat"_s},
        {SourceReference::Kind::payment, u"costs"_s, u"cost-4"_s, u"Water"_s},
    };
    EXPECT_EQ(sourceReferences(store(), {SourceKind::bank, std::nullopt, u"account-1"_s}), expected);
    EXPECT_EQ(sourceReferences(store(), {SourceKind::bank, u"mf-a"_s, u"account-1"_s}), expected);
    EXPECT_EQ(sourceReferences(store(), {SourceKind::bank, std::nullopt, u"account-9"_s}), QList<SourceReference>());
}

TEST_F(SourceReferencesTest, otherKindsAreNeverReferenced)
{
    for (const SourceKind kind : {SourceKind::place, SourceKind::link, SourceKind::app, SourceKind::fact}) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        EXPECT_EQ(sourceReferences(store(), {kind, u"mf-a"_s, u"place-1"_s}), QList<SourceReference>());
    }
}

} // namespace
} // namespace vuvodozu
