#include "accounts/SealedFields.h"
#include "accounts/VaultTestKeyring.h"
#include "platform/Crypto.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using Mode = test::TestKeyring::Mode;

class SealedFieldsTest : public ::testing::Test
{
protected:
    SealedFieldsTest() { fields.useFieldStore(u"local"_s); }

    static QString account(const QString &store) { return SealedFields::keyAccount(store); }

    test::TestKeyring keyring;
    SealedFields fields{keyring.keychain()};
};

TEST_F(SealedFieldsTest, sealsTextsThatOpenBackAndNothingElse)
{
    const std::vector<QString> texts = {QString(), u"Invoice from Ms. Nováková"_s, u"📎 attachment\nsecond line"_s};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto sealed = fields.sealField(text);
        ASSERT_TRUE(sealed.has_value());
        EXPECT_EQ(sealed->size(), text.toUtf8().size() + 28);
        EXPECT_FALSE(sealed->contains(text.toUtf8()) && !text.isEmpty());
        EXPECT_EQ(fields.openField(sealed), text);
    }
    EXPECT_EQ(fields.sealField(std::nullopt), std::nullopt);
}

TEST_F(SealedFieldsTest, opensNothingFromBytesItDidNotSeal)
{
    QByteArray tampered = fields.sealField(u"amount due"_s).value();
    tampered[15] = char(tampered[15] ^ 0x01);
    struct Row
    {
        const char *name;
        std::optional<QByteArray> bytes;
    };
    const std::vector<Row> rows = {
        {"none", std::nullopt},
        {"shorterThanNonceAndTag", QByteArray(27, 'x')},
        {"tampered", tampered},
        {"plainText", QByteArray("plain text, not sealed at all")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fields.openField(row.bytes), std::nullopt);
    }
    // Invalid UTF-8 that did authenticate still reads, with replacement characters.
    const auto key = fields.fieldKey().value();
    const auto odd = AesGcm::seal(key, QByteArray("a\xff" "b"));
    EXPECT_EQ(fields.openField(odd), u"a\uFFFDb"_s);
}

TEST_F(SealedFieldsTest, digestsMatchEqualTextsOfOneStoreOnly)
{
    const QString digest = fields.fieldDigest(u"Jana@Example.cz"_s, true).value();
    EXPECT_THAT(digest.toStdString(), ::testing::MatchesRegex("h1[0-9a-f]{24}"));
    EXPECT_EQ(fields.fieldDigest(u"jana@example.cz"_s, true), digest);
    EXPECT_NE(fields.fieldDigest(u"Jana@Example.cz"_s, false), fields.fieldDigest(u"jana@example.cz"_s, false));
    EXPECT_EQ(fields.fieldDigest(u"Jana@Example.cz"_s, false), fields.fieldDigest(u"Jana@Example.cz"_s, false));
    EXPECT_NE(fields.fieldDigest(u"jana@example.cz"_s, true), fields.fieldDigest(u"petr@example.cz"_s, true));

    fields.useFieldStore(u"apple-000123"_s);
    EXPECT_NE(fields.fieldDigest(u"Jana@Example.cz"_s, true), digest);
}

TEST_F(SealedFieldsTest, eachStoreHasItsOwnKey)
{
    const auto sealed = fields.sealField(u"from the local store"_s);
    fields.useFieldStore(u"apple-000123"_s);
    EXPECT_EQ(fields.openField(sealed), std::nullopt);
    fields.useFieldStore(u"local"_s);
    EXPECT_EQ(fields.openField(sealed), u"from the local store"_s);
    EXPECT_TRUE(keyring.item(account(u"local"_s)).has_value());
    EXPECT_TRUE(keyring.item(account(u"apple-000123"_s)).has_value());
}

TEST_F(SealedFieldsTest, makesANewKeyOnlyWhenTheKeyringTrulyHasNone)
{
    const QByteArray stored = test::testKey(9);
    struct Row
    {
        const char *name;
        std::optional<QByteArray> item; // in the keyring beforehand
        Mode mode;
        bool key;      // a key is answered
        bool replaced; // the keyring now holds a different item
    };
    const std::vector<Row> rows = {
        {"absentGetsANewKey", std::nullopt, Mode::working, true, true},
        {"presentIsUsed", stored, Mode::working, true, false},
        {"lockedKeyring", stored, Mode::locked, false, false},
        {"unavailableKeyring", stored, Mode::unavailable, false, false},
        {"lockedKeyringWithNoItemYet", std::nullopt, Mode::locked, false, false},
        {"readsFailing", stored, Mode::readsFail, false, false},
        {"malformedItemKept", QByteArray(16, 'm'), Mode::working, false, false},
        {"newKeyThatDoesNotReadBack", std::nullopt, Mode::writesVanish, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        test::TestKeyring ring;
        if (row.item)
            ring.put(account(u"local"_s), *row.item);
        ring.setMode(row.mode);
        SealedFields own(ring.keychain());
        own.useFieldStore(u"local"_s);
        const auto key = own.fieldKey();
        if (!row.key) {
            EXPECT_EQ(own.sealField(u"x"_s), std::nullopt);
            EXPECT_EQ(own.fieldDigest(u"x"_s, true), std::nullopt);
        }
        ring.setMode(Mode::working);
        EXPECT_EQ(key.has_value(), row.key);
        if (row.item && row.key) {
            EXPECT_EQ(key, row.item);
        }
        const auto now = ring.item(account(u"local"_s));
        EXPECT_EQ(now != row.item, row.replaced);
        if (row.replaced) {
            EXPECT_EQ(now, key);
        }
    }
}

TEST_F(SealedFieldsTest, fieldsSealedBeforeAnOutageOpenAfterIt)
{
    const auto sealed = fields.sealField(u"kept"_s);
    test::TestKeyring::Mode modes[] = {Mode::locked, Mode::unavailable};
    for (const Mode mode : modes) {
        SealedFields restarted(keyring.keychain()); // nothing cached, like a new run
        restarted.useFieldStore(u"local"_s);
        keyring.setMode(mode);
        EXPECT_EQ(restarted.openField(sealed), std::nullopt);
        keyring.setMode(Mode::working);
        EXPECT_EQ(restarted.openField(sealed), u"kept"_s);
    }
    EXPECT_EQ(keyring.writes(), 1);
}

TEST_F(SealedFieldsTest, forgettingAStoresKeyLosesItsFields)
{
    const auto sealed = fields.sealField(u"to be forgotten"_s);
    fields.forgetFieldKey(u"local"_s);
    EXPECT_EQ(keyring.item(account(u"local"_s)), std::nullopt);
    EXPECT_EQ(fields.openField(sealed), std::nullopt);
}

} // namespace
} // namespace vuvodozu
