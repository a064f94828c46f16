// The engine's ordered map: inserts in any order walk back sorted, duplicates and an
// exhausted pool are refused without changing the map, and the bounded walk reports a
// full list.

#include "engine/core/base/ordered_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ordered_map_test {

namespace {

using Map = jxgl::COrderedMap<>;

TEST(OrderedMap, InsertsWalkBackInKeyOrderAndAreFound) {
    Map map;
    ASSERT_TRUE(map.Init(1000));
    std::vector<uint64_t> keys(1000);
    for (uint64_t i = 0; i < keys.size(); ++i) keys[i] = i * 7919 % 100003;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    for (uint64_t k : keys) ASSERT_TRUE(map.Insert({k, k + 1})) << k;
    EXPECT_FALSE(map.Insert({keys[3], 0}));  // duplicate
    EXPECT_EQ(map.Size(), 1000u);
    for (uint64_t k : keys) {
        const auto* e = map.Find({k, 0});
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value, k + 1);
    }
    EXPECT_EQ(map.Find({100004, 0}), nullptr);

    std::vector<jxgl::SOrderedMapEntry> all(1000);
    uint32_t n = 0;
    EXPECT_FALSE(map.Collect(all.data(), 1000, &n));
    ASSERT_EQ(n, 1000u);
    std::sort(keys.begin(), keys.end());
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(all[i].key, keys[i]);

    jxgl::SOrderedMapEntry page[64];
    EXPECT_TRUE(map.Collect(page, 64, &n, 100));  // more after the page
    EXPECT_EQ(n, 64u);
    EXPECT_EQ(page[0].key, keys[100]);
}

TEST(OrderedMap, AnExhaustedPoolRefusesWithoutChangingTheMap) {
    Map map;
    ASSERT_TRUE(map.Init(9));  // 5 nodes
    uint32_t inserted = 0;
    for (uint64_t k = 0; k < 1000 && map.Insert({k, k}); ++k) ++inserted;
    EXPECT_GE(inserted, 9u);
    EXPECT_EQ(map.Size(), inserted);
    std::vector<jxgl::SOrderedMapEntry> all(inserted + 1);
    uint32_t n = 0;
    EXPECT_FALSE(map.Collect(all.data(), inserted + 1, &n));
    EXPECT_EQ(n, inserted);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(all[i].key, i);
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_TRUE(map.Insert({1, 1}));
}

} // namespace

}  // namespace ordered_map_test
