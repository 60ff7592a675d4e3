#include "platform/Crypto.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

struct GcmVector
{
    const char *name;
    QByteArray key, nonce, plain, aad, cipher, tag;
};

// Published AES-256-GCM vectors (the GCM submission's test cases 13 to 16).
std::vector<GcmVector> gcmVectors()
{
    const QByteArray zeroKey(32, '\0');
    const QByteArray zeroNonce(12, '\0');
    const QByteArray key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = hex("cafebabefacedbaddecaf888");
    return {
        {"emptyText", zeroKey, zeroNonce, {}, {}, {}, hex("530f8afbc74536b9a963b4f1c4cb738b")},
        {"oneZeroBlock", zeroKey, zeroNonce, QByteArray(16, '\0'), {}, hex("cea7403d4d606b6e074ec5d3baf39d18"),
         hex("d0d1c8a799996bf0265b98b5d48ab919")},
        {"withAssociatedData", key, nonce,
         hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525"
             "b16aedf5aa0de657ba637b39"),
         hex("feedfacedeadbeeffeedfacedeadbeefabaddad2"),
         hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838"
             "c5f61e6393ba7a0abcc9f662"),
         hex("76fc6ece0f4e1768cddf8853bb2d551b")},
    };
}

TEST(AesGcm, sealsAndOpensThePublishedVectors)
{
    for (const GcmVector &v : gcmVectors()) {
        SCOPED_TRACE(v.name);
        const QByteArray combined = v.nonce + v.cipher + v.tag;
        EXPECT_EQ(AesGcm::seal(v.key, v.plain, v.aad, {}, v.nonce), combined);
        EXPECT_EQ(AesGcm::open(v.key, combined, v.aad), v.plain);
    }
}

TEST(AesGcm, putsThePrefixBeforeTheBox)
{
    const GcmVector v = gcmVectors().back();
    EXPECT_EQ(AesGcm::seal(v.key, v.plain, v.aad, "HEAD", v.nonce), "HEAD" + v.nonce + v.cipher + v.tag);
}

TEST(AesGcm, refusesWhatWasNotSealedSoUnderThatKey)
{
    const GcmVector v = gcmVectors().back();
    const QByteArray combined = v.nonce + v.cipher + v.tag;
    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = combined;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    QByteArray otherKey = v.key;
    otherKey[0] = char(otherKey[0] ^ 0x80);
    struct Row
    {
        const char *name;
        QByteArray key, combined, aad;
    };
    const std::vector<Row> rows = {
        {"nonceAltered", v.key, flipped(0), v.aad},
        {"cipherTextAltered", v.key, flipped(20), v.aad},
        {"tagAltered", v.key, flipped(combined.size() - 1), v.aad},
        {"associatedDataAltered", v.key, combined, v.aad + "x"},
        {"associatedDataLeftOut", v.key, combined, {}},
        {"otherKey", otherKey, combined, v.aad},
        {"truncated", v.key, combined.chopped(1), v.aad},
        {"shorterThanNonceAndTag", v.key, combined.first(27), v.aad},
        {"keyOf16Bytes", v.key.first(16), combined, v.aad},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AesGcm::open(row.key, row.combined, row.aad), std::nullopt);
    }
}

TEST(AesGcm, takesAFreshNonceEverySealing)
{
    const QByteArray key(32, '\x07');
    const auto first = AesGcm::seal(key, "same text");
    const auto second = AesGcm::seal(key, "same text");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 9 + AesGcm::kOverhead);
    EXPECT_NE(first->first(AesGcm::kNonceSize), second->first(AesGcm::kNonceSize));
    EXPECT_EQ(AesGcm::open(key, *second), "same text");
}

TEST(AesGcm, refusesKeysAndNoncesOfTheWrongSize)
{
    EXPECT_EQ(AesGcm::seal(QByteArray(31, 'k'), "x"), std::nullopt);
    EXPECT_EQ(AesGcm::seal(QByteArray(32, 'k'), "x", {}, {}, QByteArray(8, 'n')), std::nullopt);
}

TEST(Hkdf, derivesThePublishedKeys)
{
    struct Row
    {
        const char *name;
        QByteArray key, salt, info;
        qsizetype length;
        QByteArray expected;
    };
    // RFC 5869, test cases 1 and 3.
    const std::vector<Row> rows = {
        {"withSaltAndInfo", QByteArray(22, '\x0b'), hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42,
         hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865")},
        {"noSaltNoInfo", QByteArray(22, '\x0b'), {}, {}, 42,
         hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8")},
        {"zeroLength", QByteArray(22, '\x0b'), {}, {}, 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hkdfSha256(row.key, row.salt, row.info, row.length), row.expected);
    }
}

TEST(Hmac, computesThePublishedCodes)
{
    // RFC 4231, test cases 1 and 2.
    EXPECT_EQ(hmacSha256(QByteArray(20, '\x0b'), "Hi There"),
              hex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
    EXPECT_EQ(hmacSha256("Jefe", "what do ya want for nothing?"),
              hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(ConstantTimeEqual, comparesLengthAndEveryByte)
{
    EXPECT_TRUE(constantTimeEqual("abc", "abc"));
    EXPECT_TRUE(constantTimeEqual({}, {}));
    EXPECT_FALSE(constantTimeEqual("abc", "abd"));
    EXPECT_FALSE(constantTimeEqual("abc", "ab"));
}

} // namespace
} // namespace vuvodozu
