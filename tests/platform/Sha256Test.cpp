#include "platform/Sha256.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

struct DigestCase
{
    const char *name;
    QByteArray input;
    const char *hex;
};

class Sha256 : public ::testing::TestWithParam<DigestCase>
{};

TEST_P(Sha256, matchesThePublishedDigest)
{
    const QByteArray digest = sha256(GetParam().input);
    EXPECT_EQ(digest.size(), 32);
    EXPECT_EQ(digest.toHex(), QByteArray(GetParam().hex));
}

INSTANTIATE_TEST_SUITE_P(
    KnownVectors, Sha256,
    ::testing::Values(
        DigestCase{"empty", QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", QByteArrayLiteral("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"twoBlocks", QByteArrayLiteral("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{"millionAs", QByteArray(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        DigestCase{"singleZeroByte", QByteArray(1, '\0'),
                   "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vuvodozu
