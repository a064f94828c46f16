// Tests of engine/core/base/crc32.cpp: known check values, chained calls, and agreement with
// zlib's crc32 for every length and alignment around the 16-byte loop.

#include "engine/core/base/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace crc32_test {

namespace {

std::uint32_t ZlibCrc(const unsigned char* data, std::size_t length, std::uint32_t crc) {
    return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(length)));
}

TEST(Crc32, KnownCheckValues) {
    struct Case {
        const char* text;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jxgl::ComputeCrc32(c.text, std::strlen(c.text), 0), c.crc) << '"' << c.text << '"';
    }
}

TEST(Crc32, SplitCallsEqualOneCall) {
    const std::uint32_t first = jxgl::ComputeCrc32("a", 1, 0);
    EXPECT_EQ(jxgl::ComputeCrc32("bc", 2, first), 0x352441C2u);

    std::vector<unsigned char> data(1000);
    std::mt19937 random(7);
    for (auto& byte : data) byte = static_cast<unsigned char>(random());
    const std::uint32_t whole = jxgl::ComputeCrc32(data.data(), data.size(), 0);
    for (std::size_t split : {0u, 1u, 15u, 16u, 17u, 500u, 999u, 1000u}) {
        const std::uint32_t head = jxgl::ComputeCrc32(data.data(), split, 0);
        EXPECT_EQ(jxgl::ComputeCrc32(data.data() + split, data.size() - split, head), whole)
            << "split at " << split;
    }
}

TEST(Crc32, MatchesZlibForEveryLengthAndAlignment) {
    std::vector<unsigned char> data(4096 + 64);
    std::mt19937 random(12345);
    for (auto& byte : data) byte = static_cast<unsigned char>(random());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t length = 0; length <= 130; ++length) {
            const unsigned char* p = data.data() + offset;
            ASSERT_EQ(jxgl::ComputeCrc32(p, length, 0), ZlibCrc(p, length, 0))
                << "offset " << offset << " length " << length;
        }
    }
    for (std::size_t length : {255u, 256u, 1023u, 4096u, 4096u + 63u}) {
        const std::uint32_t seed = static_cast<std::uint32_t>(random());
        EXPECT_EQ(jxgl::ComputeCrc32(data.data(), length, seed), ZlibCrc(data.data(), length, seed))
            << "length " << length;
    }
}

TEST(Crc32, UpdateCrc32IsTheSameRoutine) {
    EXPECT_EQ(jxgl::UpdateCrc32("123456789", 9, 0), 0xCBF43926u);
    EXPECT_EQ(jxgl::UpdateCrc32("bc", 2, jxgl::UpdateCrc32("a", 1, 0)), 0x352441C2u);
}

TEST(Crc32, NullDataLeavesTheRunningValue) {
    EXPECT_EQ(jxgl::ComputeCrc32(nullptr, 100, 0x12345678u), 0x12345678u);
    EXPECT_EQ(jxgl::ComputeCrc32("abc", 0, 0x12345678u), 0x12345678u);
}

} // namespace

}  // namespace crc32_test
