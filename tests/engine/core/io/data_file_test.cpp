// The record walk the database loaders share: each record's size word steps the walk, the
// first refusal stops it and names its record.

#include "engine/core/io/data_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace data_file_test {

namespace {

// Records of the given sizes (word at byte 8), each padded to 4 bytes; byte 0 holds the
// record's index so the check can tell which one it was given.
std::vector<std::uint8_t> Records(const std::vector<std::uint32_t>& sizes) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::size_t start = bytes.size();
        bytes.resize(start + ((sizes[i] + 3) & ~3u), 0);
        bytes[start] = static_cast<std::uint8_t>(i);
        std::memcpy(bytes.data() + start + 8, &sizes[i], 4);
    }
    return bytes;
}

std::vector<std::uint8_t> g_seen;
std::vector<std::uint64_t> g_available;

const char* RefuseIndexTwo(const std::uint8_t* record, std::uint64_t available) {
    g_seen.push_back(record[0]);
    g_available.push_back(available);
    return record[0] == 2 ? "bad record" : nullptr;
}

TEST(DataFileRecords, WalkStepsByRoundedSizeAndStopsAtTheFirstRefusal) {
    const std::vector<std::uint8_t> bytes = Records({16, 21, 12, 16});
    g_seen.clear();
    g_available.clear();
    std::uint32_t failed = 99;
    const char* why = quon::CheckDataFileRecords(bytes.data(), bytes.size(), 4, RefuseIndexTwo, &failed);
    ASSERT_NE(why, nullptr);
    EXPECT_STREQ(why, "bad record");
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(g_seen, (std::vector<std::uint8_t>{0, 1, 2}));
    // 21 rounds up to 24: the third record starts at 16 + 24.
    EXPECT_EQ(g_available, (std::vector<std::uint64_t>{bytes.size(), bytes.size() - 16, bytes.size() - 40}));
}

TEST(DataFileRecords, AllSoundOrNoneAnswersNullAndLeavesTheIndex) {
    const std::vector<std::uint8_t> bytes = Records({16, 16});
    g_seen.clear();
    g_available.clear();
    std::uint32_t failed = 99;
    EXPECT_EQ(quon::CheckDataFileRecords(bytes.data(), bytes.size(), 2, RefuseIndexTwo, &failed), nullptr);
    EXPECT_EQ(quon::CheckDataFileRecords(bytes.data(), bytes.size(), 0, RefuseIndexTwo, &failed), nullptr);
    EXPECT_EQ(failed, 99u);
    EXPECT_EQ(g_seen.size(), 2u);
}

} // namespace

}  // namespace data_file_test
