// Tests of engine/file/fs/block_cache.cpp: window splits, run extension and merging, partial
// lookups, read versus written stores, eviction by use count, drops and set-up limits.

#include "engine/file/fs/block_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace block_cache_test {

namespace {

constexpr uint32_t kBlock = 32768;
constexpr std::u16string_view kKey = u"/tmp/game/LINKDATA.BIN";

struct Span {
    uint64_t offset;
    int32_t length;
    bool operator==(const Span&) const = default;
};

// A cache of `blocks` blocks of kBlock bytes over an area it owns.
class Cache {
public:
    explicit Cache(int blocks, uint32_t blockSize = kBlock)
        : m_area(blocks * (blockSize + jxgl::CFileBlockCache::HeaderSize()) + 64) {
        EXPECT_TRUE(cache.Initialize(m_area.data(), m_area.size(), blockSize));
    }
    std::vector<Span> Runs(std::u16string_view key = kKey) {
        std::vector<Span> runs;
        cache.ForEachBlock(key, [&](const jxgl::CFileBlockCache::SBlockView& view) {
            runs.push_back({view.offset, view.length});
        });
        return runs;
    }
    jxgl::CFileBlockCache cache;

private:
    std::vector<uint8_t> m_area;
};

// Bytes whose value names their file offset, so a misplaced copy shows.
std::vector<uint8_t> FileBytes(uint64_t offset, uint64_t length, uint8_t salt = 0) {
    std::vector<uint8_t> bytes(length);
    for (uint64_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((offset + i) * 7 + salt);
    return bytes;
}

TEST(FileBlockCache, StoreAcrossAWindowBoundarySplitsIntoTwoPieces) {
    Cache c(4);
    const auto bytes = FileBytes(32760, 100);
    c.cache.Store(kKey, 32760, bytes.data(), bytes.size(), false);
    // Most recently used first: the second piece was stored last.
    EXPECT_EQ(c.Runs(), (std::vector<Span>{{32768, 92}, {32760, 8}}));

    std::vector<uint8_t> back(100);
    EXPECT_EQ(c.cache.Lookup(kKey, 32760, back.data(), back.size()), 100u);
    EXPECT_EQ(back, bytes);
}

TEST(FileBlockCache, TouchingStoresExtendOneBlock) {
    Cache c(4);
    const auto first = FileBytes(0, 1000);
    const auto second = FileBytes(1000, 1000);
    c.cache.Store(kKey, 0, first.data(), first.size(), false);
    c.cache.Store(kKey, 1000, second.data(), second.size(), false);
    EXPECT_EQ(c.Runs(), (std::vector<Span>{{0, 2000}}));

    std::vector<uint8_t> back(2000);
    EXPECT_EQ(c.cache.Lookup(kKey, 0, back.data(), back.size()), 2000u);
    EXPECT_EQ(back, FileBytes(0, 2000));
}

TEST(FileBlockCache, StoreBridgingTwoRunsMergesThemAndFreesABlock) {
    Cache c(2);  // both blocks in use after the first two stores
    const auto low = FileBytes(0, 100);
    const auto high = FileBytes(200, 100);
    c.cache.Store(kKey, 0, low.data(), low.size(), false);
    c.cache.Store(kKey, 200, high.data(), high.size(), false);
    std::vector<uint8_t> scratch(100);
    c.cache.Lookup(kKey, 200, scratch.data(), 10);  // the high run now has the larger use count
    c.cache.Lookup(kKey, 200, scratch.data(), 10);
    ASSERT_EQ(c.Runs().size(), 2u);

    const auto middle = FileBytes(100, 100);
    c.cache.Store(kKey, 100, middle.data(), middle.size(), false);
    ASSERT_EQ(c.Runs(), (std::vector<Span>{{0, 300}}));
    int32_t useCount = 0;
    c.cache.ForEachBlock(kKey, [&](const auto& view) { useCount = view.useCount; });
    EXPECT_EQ(useCount, 4) << "the larger count (3) is kept, then the store adds one";

    std::vector<uint8_t> back(300);
    EXPECT_EQ(c.cache.Lookup(kKey, 0, back.data(), back.size()), 300u);
    EXPECT_EQ(back, FileBytes(0, 300));

    // The merged-away block is free again: a new key takes it without evicting.
    const std::u16string other = u"/tmp/other";
    c.cache.Store(other, 0, low.data(), low.size(), false);
    EXPECT_EQ(c.Runs().size(), 1u);
    EXPECT_EQ(c.Runs(other).size(), 1u);
}

TEST(FileBlockCache, LookupStopsAtTheFirstMissingByte) {
    Cache c(4);
    const auto bytes = FileBytes(0, 4096);
    c.cache.Store(kKey, 0, bytes.data(), bytes.size(), false);
    std::vector<uint8_t> back(8192, 0xEE);
    EXPECT_EQ(c.cache.Lookup(kKey, 0, back.data(), back.size()), 4096u);
    EXPECT_EQ(back[4096], 0xEE) << "nothing written past the cached bytes";
    EXPECT_EQ(c.cache.Lookup(kKey, 4096, back.data(), 10), 0u);
    EXPECT_EQ(c.cache.Lookup(u"/tmp/game/linkdata.bin", 0, back.data(), 10), 0u) << "keys keep case";
}

TEST(FileBlockCache, LookupRunsAcrossBlocks) {
    Cache c(4);
    const auto bytes = FileBytes(1000, 2 * kBlock);
    c.cache.Store(kKey, 1000, bytes.data(), bytes.size(), false);
    EXPECT_EQ(c.Runs().size(), 3u);
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(c.cache.Lookup(kKey, 1000, back.data(), back.size()), bytes.size());
    EXPECT_EQ(back, bytes);
}

TEST(FileBlockCache, ReadDataKeepsCachedBytesWrittenDataReplacesThem) {
    struct Case {
        bool written;
        uint8_t expectedSalt;
    };
    for (const Case& test : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(test.written ? "written" : "read");
        Cache c(4);
        const auto old = FileBytes(100, 100, 0);
        const auto fresh = FileBytes(50, 200, 1);  // covers the old run and both sides of it
        c.cache.Store(kKey, 100, old.data(), old.size(), false);
        c.cache.Store(kKey, 50, fresh.data(), fresh.size(), test.written);
        ASSERT_EQ(c.Runs(), (std::vector<Span>{{50, 200}}));
        std::vector<uint8_t> back(200);
        ASSERT_EQ(c.cache.Lookup(kKey, 50, back.data(), back.size()), 200u);
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 50), FileBytes(50, 50, 1));
        EXPECT_EQ(std::vector<uint8_t>(back.begin() + 50, back.begin() + 150),
                  FileBytes(100, 100, test.expectedSalt));
        EXPECT_EQ(std::vector<uint8_t>(back.begin() + 150, back.end()), FileBytes(200, 50, 1));
    }
}

TEST(FileBlockCache, EvictionTakesTheLeastUsedNearTheLruEnd) {
    // 10 blocks: the scan limit is 2, so only the two least recently used are candidates.
    Cache c(10);
    ASSERT_EQ(c.cache.GetScanLimit(), 2);
    const auto bytes = FileBytes(0, 16);
    for (uint64_t i = 0; i < 10; ++i) c.cache.Store(kKey, i * kBlock, bytes.data(), bytes.size(), false);
    // Window 0 is least recently used; give it more uses than window 1 without making it
    // the most recent: look it up, then touch everything else again.
    std::vector<uint8_t> scratch(16);
    c.cache.Lookup(kKey, 0, scratch.data(), 1);
    c.cache.Lookup(kKey, 0, scratch.data(), 1);
    for (uint64_t i = 1; i < 10; ++i) c.cache.Lookup(kKey, i * kBlock, scratch.data(), 1);
    // LRU order now: window 0 (3 uses), window 1 (2 uses), ...
    c.cache.Store(kKey, 20 * kBlock, bytes.data(), bytes.size(), false);
    EXPECT_EQ(c.cache.Lookup(kKey, 0, scratch.data(), 1), 1u) << "the busier block stays";
    EXPECT_EQ(c.cache.Lookup(kKey, kBlock, scratch.data(), 1), 0u) << "the least used is reused";
    EXPECT_EQ(c.cache.Lookup(kKey, 20 * kBlock, scratch.data(), 1), 1u);
}

TEST(FileBlockCache, EvictionTakesTheBlockNearestTheLruEndOnTies) {
    // Ten blocks used once each: the two scanned both age to 0, and the least recent goes.
    Cache c(10);
    const auto bytes = FileBytes(0, 16);
    for (uint64_t i = 0; i < 10; ++i) c.cache.Store(kKey, i * kBlock, bytes.data(), bytes.size(), false);
    c.cache.Store(kKey, 20 * kBlock, bytes.data(), bytes.size(), false);
    std::vector<uint8_t> scratch(16);
    EXPECT_EQ(c.cache.Lookup(kKey, 0, scratch.data(), 1), 0u) << "the least recent of the tied blocks is reused";
    EXPECT_EQ(c.cache.Lookup(kKey, kBlock, scratch.data(), 1), 1u);
    EXPECT_EQ(c.cache.Lookup(kKey, 20 * kBlock, scratch.data(), 1), 1u);
}

TEST(FileBlockCache, DropForgetsOnlyThatKey) {
    Cache c(4);
    const auto bytes = FileBytes(0, 100);
    const std::u16string other = u"/tmp/game/other.bin";
    c.cache.Store(kKey, 0, bytes.data(), bytes.size(), true);
    c.cache.Store(kKey, kBlock, bytes.data(), bytes.size(), true);
    c.cache.Store(other, 0, bytes.data(), bytes.size(), true);
    c.cache.Drop(kKey);
    EXPECT_TRUE(c.Runs().empty());
    EXPECT_EQ(c.Runs(other).size(), 1u);
    // The dropped blocks are free: three more keys fit without evicting `other`.
    for (const char16_t* key : {u"/a", u"/b", u"/c"}) c.cache.Store(key, 0, bytes.data(), 10, false);
    EXPECT_EQ(c.Runs(other).size(), 1u);
}

TEST(FileBlockCache, SetUpLimitsAndDisabledCache) {
    jxgl::CFileBlockCache cache;
    std::vector<uint8_t> bytes(64);
    cache.Store(kKey, 0, bytes.data(), bytes.size(), false);  // disabled: nothing happens
    EXPECT_EQ(cache.Lookup(kKey, 0, bytes.data(), bytes.size()), 0u);

    std::vector<uint8_t> small(kBlock);  // not even one block plus its header
    EXPECT_FALSE(cache.Initialize(small.data(), small.size(), kBlock));
    EXPECT_FALSE(cache.IsEnabled());

    std::vector<uint8_t> area(600 * (1024 + jxgl::CFileBlockCache::HeaderSize()) + 64);
    ASSERT_TRUE(cache.Initialize(area.data(), area.size(), 1000));
    EXPECT_EQ(cache.GetBlockSize(), 1024u) << "rounded up to 64";
    EXPECT_EQ(cache.GetBlockCount(), 600);
    EXPECT_EQ(cache.GetScanLimit(), 120);
    EXPECT_EQ(cache.Reset(), area.data());
    EXPECT_FALSE(cache.IsEnabled());

    std::vector<uint8_t> large(1000 * (64 + jxgl::CFileBlockCache::HeaderSize()) + 64);
    ASSERT_TRUE(cache.Initialize(large.data(), large.size(), 64));
    EXPECT_EQ(cache.GetScanLimit(), 128);

    const std::u16string tooLong(jxgl::CFileBlockCache::kMaxKeyLength + 1, u'x');
    cache.Store(tooLong, 0, bytes.data(), bytes.size(), false);
    EXPECT_EQ(cache.Lookup(tooLong, 0, bytes.data(), bytes.size()), 0u);
}

}  // namespace

}  // namespace block_cache_test
