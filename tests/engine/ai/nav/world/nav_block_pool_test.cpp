// The block pool: pages per block size, pages back to the directory, refused frees.

#include "engine/ai/nav/world/nav_block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nav_block_pool_test {

namespace {

// A pool of `pages` page slots of 256 + 32 bytes.
struct PoolFixture {
    explicit PoolFixture(uint64_t pages)
        : length(jxgl::NavPoolBytesFor(256, pages) + 32 * pages + 16), buffer(length / 8 + 1) {
        ok = pool.Init(buffer.data(), length, 256, 32);
    }
    uint64_t length;
    std::vector<uint64_t> buffer;
    jxgl::NavBlockPool pool;
    bool ok = false;
};

TEST(NavBlockPool, SizesOutsideOneToAPageAreRefused) {
    PoolFixture f(4);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.pool.Alloc(0), nullptr);
    EXPECT_EQ(f.pool.Alloc(257), nullptr);
    EXPECT_NE(f.pool.Alloc(256), nullptr);
}

TEST(NavBlockPool, NineBlocksOfThirtyTwoTakeTwoPagesAndAnEmptiedPageGoesBack) {
    PoolFixture f(4);
    ASSERT_TRUE(f.ok);
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i) blocks.push_back(f.pool.Alloc(32));
    EXPECT_EQ(f.pool.PagesInUse(), 2u);
    EXPECT_EQ(f.pool.UsedBytes(), 9u * 32u);
    for (int i = 0; i < 8; ++i) f.pool.Free(blocks[i]);
    EXPECT_EQ(f.pool.PagesInUse(), 1u);
    EXPECT_EQ(f.pool.UsedBytes(), 32u);
    // The freed slot now serves another size.
    void* big = f.pool.Alloc(112);
    EXPECT_EQ(big, blocks[0]);
    EXPECT_EQ(f.pool.PagesInUse(), 2u);
}

TEST(NavBlockPool, PagesHoldThePageSizeOverTheBlockSizeAtMostThirtyTwo) {
    PoolFixture f(8);
    ASSERT_TRUE(f.ok);
    const struct {
        uint64_t size;
        int perPage;
    } cases[] = {{16, 16}, {112, 2}, {8, 32}, {128, 2}};
    for (const auto& c : cases) {
        std::vector<void*> blocks;
        for (int i = 0; i <= c.perPage; ++i) blocks.push_back(f.pool.Alloc(c.size));
        EXPECT_EQ(f.pool.PagesInUse(), 2u) << c.size;
        for (void* b : blocks) f.pool.Free(b);
        EXPECT_EQ(f.pool.PagesInUse(), 0u);
    }
    EXPECT_EQ(jxgl::NavPoolPagesFor(16, 17, 256, 32), 2u);
    EXPECT_EQ(jxgl::NavPoolPagesFor(300, 1, 256, 32), 0u);
    EXPECT_EQ(jxgl::NavPoolBytesFor(256, 0), 28u);
    EXPECT_EQ(jxgl::NavPoolBytesFor(256, 33), 256u * 33u + 36u);
}

TEST(NavBlockPool, FreesOfForeignMidBlockOrAlreadyFreePointersChangeNothing) {
    PoolFixture f(4);
    ASSERT_TRUE(f.ok);
    auto* a = static_cast<uint8_t*>(f.pool.Alloc(32));
    auto* b = static_cast<uint8_t*>(f.pool.Alloc(32));
    int local = 0;
    f.pool.Free(&local);
    f.pool.Free(a + 4);   // not a block start
    f.pool.Free(a + 64);  // a block that is not in use
    f.pool.Free(b);
    f.pool.Free(b);       // twice
    EXPECT_EQ(f.pool.UsedBytes(), 32u);
    EXPECT_EQ(f.pool.PagesInUse(), 1u);
    // The page survives and still serves its blocks.
    EXPECT_NE(f.pool.Alloc(32), nullptr);
    f.pool.ReleaseAll();
    EXPECT_EQ(f.pool.PagesInUse(), 0u);
    EXPECT_EQ(f.pool.UsedBytes(), 0u);
}

TEST(NavBlockPool, ABufferShorterThanTheDirectoryHeaderIsRefused) {
    uint64_t buffer[8];
    jxgl::NavBlockPool pool;
    EXPECT_FALSE(pool.Init(buffer, 27, 256, 32));
    EXPECT_FALSE(pool.Init(nullptr, 1000, 256, 32));
    EXPECT_TRUE(pool.Init(buffer, 28, 256, 32));
    EXPECT_EQ(pool.PageSlotCount(), 0u);
    EXPECT_EQ(pool.Alloc(16), nullptr);
}

TEST(NavBlockPool, RawPagesComeFromTheDirectory) {
    PoolFixture f(2);
    ASSERT_TRUE(f.ok);
    void* p = f.pool.AllocPage();
    void* q = f.pool.AllocPage();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(f.pool.AllocPage(), nullptr);
    f.pool.FreePage(p);
    EXPECT_EQ(f.pool.AllocPage(), p);
}

} // namespace

}  // namespace nav_block_pool_test
