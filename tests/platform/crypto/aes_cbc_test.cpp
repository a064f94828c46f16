// AES-128-CBC: the published CBC-AES128 vectors (NIST SP 800-38A, F.2.1 and F.2.2), in place
// transforms and refused sizes.

#include "platform/crypto/aes_cbc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aes_cbc_test {

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

const std::vector<uint8_t> kKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::vector<uint8_t> kIv = Hex("000102030405060708090a0b0c0d0e0f");
const std::vector<uint8_t> kPlain = Hex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::vector<uint8_t> kCipher = Hex(
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

TEST(AesCbc, MatchesThePublishedVectorsBothWays) {
    std::vector<uint8_t> out(kPlain.size());
    ASSERT_TRUE(platform::crypto::EncryptAes128Cbc(kKey.data(), kIv.data(), kPlain.data(), out.data(), out.size()));
    EXPECT_EQ(out, kCipher);
    ASSERT_TRUE(platform::crypto::DecryptAes128Cbc(kKey.data(), kIv.data(), kCipher.data(), out.data(), out.size()));
    EXPECT_EQ(out, kPlain);
    // In place: the same bytes.
    std::vector<uint8_t> inPlace = kPlain;
    ASSERT_TRUE(platform::crypto::EncryptAes128Cbc(kKey.data(), kIv.data(), inPlace.data(), inPlace.data(), 64));
    EXPECT_EQ(inPlace, kCipher);
}

TEST(AesCbc, RefusesPartialBlocksAndMissingBuffers) {
    std::vector<uint8_t> out(64);
    EXPECT_FALSE(platform::crypto::EncryptAes128Cbc(kKey.data(), kIv.data(), kPlain.data(), out.data(), 17));
    EXPECT_FALSE(platform::crypto::DecryptAes128Cbc(kKey.data(), kIv.data(), kCipher.data(), out.data(), 63));
    EXPECT_FALSE(platform::crypto::EncryptAes128Cbc(nullptr, kIv.data(), kPlain.data(), out.data(), 16));
    EXPECT_TRUE(platform::crypto::EncryptAes128Cbc(kKey.data(), kIv.data(), nullptr, nullptr, 0));
}

} // namespace

}  // namespace aes_cbc_test
