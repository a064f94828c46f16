// The save files' constants, pinned: every save ever written depends on these values.

#include "engine/file/save/save_cipher.h"

#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace save_cipher_test {

namespace {

std::string HexOf(const uint8_t* bytes, size_t size) {
    std::string text;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

TEST(SaveCipherGolden, TheConstantsNeverChange) {
    const SSaveCipherSettings& s = kDefaultSaveCipherSettings;
    EXPECT_EQ(HexOf(s.marker, 16), "49726f6e76616c65536176654d61726b");
    const uint64_t user = 0x0110000100A1B2C3ull;
    std::string seeds;
    for (int32_t slot : {-1, 0, 1, 2, 3, 4, 5}) {
        char line[40];
        std::snprintf(line, sizeof line, "%08x/%08x ", GetSaveKeySeed(slot, user), GetFallbackSaveKeySeed(slot));
        seeds += line;
    }
    EXPECT_EQ(seeds, "ff5e0227/002d2956 00a1fdd8/00413bb6 00a15f91/00554e15 00a0394a/00696075 00a39b02/007d72d4 "
                     "00a3753b/00918534 ff5e0227/002d2956 ");
    CRYPTO::CWinBcrypt cipher;
    uint8_t key[16], iv[16];
    cipher.CreateKey(0x12345678u, key);
    cipher.GenerateIv(0xBEEFu, iv);
    EXPECT_EQ(HexOf(key, 16), "f6b718a26b686359b0cd65f36c11ff83");
    EXPECT_EQ(HexOf(iv, 16), "a8036b7d5aba220018e99bc18f998d2f");
    test::ServicesInBlock services;
    uint8_t plain[32];
    for (int i = 0; i < 32; ++i) plain[i] = static_cast<uint8_t>(i);
    uint8_t out[32];
    CRYPTO::CInputView in(plain, 32);
    CRYPTO::COutputBuffer output(out, 32);
    ASSERT_TRUE(cipher.EncryptWithIvSeed(0x12345678u, 0xBEEFu, in, output));
    EXPECT_EQ(HexOf(out, 32), "0fa3a10be3575b1d6970191dc76537f07593e461b96b8445366c974d590e3968");
}

TEST(SaveCipher, InputBinaryChecksItsArgumentsAndPadsWithZeros) {
    test::ServicesInBlock services;
    CRYPTO::CInputBinary input;
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(input.Assign(0, data, 5));
    EXPECT_FALSE(input.Assign(24, data, 5));
    EXPECT_FALSE(input.Assign(16, nullptr, 5));
    EXPECT_FALSE(input.Assign(16, data, 0));
    ASSERT_TRUE(input.Assign(16, data, 5));
    EXPECT_EQ(input.GetSize(), 16u);
    EXPECT_EQ(input.GetData()[4], 5);
    EXPECT_EQ(input.GetData()[15], 0);
    uint8_t out[16];
    CRYPTO::COutputBuffer small(out, 8);
    EXPECT_FALSE(CRYPTO::CWinBcrypt().Decrypt(1, 1, input, small)) << "the output must hold the input";
}

TEST(SaveCipher, IvSeedsAreSixteenBitsAndVary) {
    uint32_t previous = DrawSaveIvSeed();
    bool varied = false;
    for (int i = 0; i < 16; ++i) {
        const uint32_t seed = DrawSaveIvSeed();
        EXPECT_LT(seed, 65536u);
        varied |= seed != previous;
        previous = seed;
    }
    EXPECT_TRUE(varied);
}

} // namespace

}  // namespace save_cipher_test
