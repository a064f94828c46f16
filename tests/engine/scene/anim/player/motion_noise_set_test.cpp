// Motion noise set files: the loaded tables round-trip the builder's sets, an empty file
// loads, and every lie or truncation fails the whole load with nothing left allocated.

#include "engine/scene/anim/player/motion_noise_set.h"

#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/anim/motion_noise_writer.h"

#include <gtest/gtest.h>

namespace motion_noise_set_test {

class MotionNoiseSet : public ::testing::Test {
protected:
    quon::SMotionNoiseSet* Load(const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;  // no bytes at all
        return quon::LoadMotionNoiseSet(stream, &services.Allocator());
    }
    test::ServicesInBlock services{std::size_t{1} << 20};
};

std::vector<tools::NoiseSet> Sample() {
    return {tools::NoiseSet{5, {tools::NoiseItem{7, {tools::NoiseKey{-3, 2, {11, 12}}, tools::NoiseKey{4, 2, {13, 14}}}},
                                tools::NoiseItem{8, {}}}},
            tools::NoiseSet{6, {tools::NoiseItem{9, {tools::NoiseKey{1, 2, {15, 16}}}}}}};
}

TEST_F(MotionNoiseSet, LoadsSetsItemsAndKeysInOrder) {
    const std::uint64_t used = services.Allocator().GetUsedSize();
    quon::SMotionNoiseSet* set = Load(tools::WriteMotionNoiseSets(Sample()));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->setCount, 2u);
    EXPECT_EQ(set->sets[0].id, 5);
    ASSERT_EQ(set->sets[0].itemCount, 2);
    const quon::SMotionNoiseItem& item = set->sets[0].items[0];
    EXPECT_EQ(item.id, 7);
    ASSERT_EQ(item.keyCount, 2);
    EXPECT_EQ(item.keys[0].a, -3);
    EXPECT_EQ(item.keys[1].kind, 2);
    std::uint32_t words[2];
    std::memcpy(words, item.keys[1].value, 8);
    EXPECT_EQ(words[0], 13u);
    EXPECT_EQ(words[1], 14u);
    EXPECT_EQ(set->sets[0].items[1].keyCount, 0);
    EXPECT_EQ(set->sets[1].items[0].keys[0].value[0], 15u);
    quon::ReleaseMotionNoiseSet(set, &services.Allocator());
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);

    quon::SMotionNoiseSet* empty = Load(tools::WriteMotionNoiseSets({}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->setCount, 0u);
    quon::ReleaseMotionNoiseSet(empty, &services.Allocator());
}

TEST_F(MotionNoiseSet, LiesAndTruncationsFailTheWholeLoad) {
    const std::uint64_t used = services.Allocator().GetUsedSize();
    std::vector<tools::NoiseSet> wrongKind = Sample();
    wrongKind[1].items[0].keys[0].kind = 3;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a key of kind 3", tools::WriteMotionNoiseSets(wrongKind)},
        {"items beyond the total", tools::WriteMotionNoiseSets(Sample(), {.items = 2})},
        {"keys beyond the total", tools::WriteMotionNoiseSets(Sample(), {.keys = 2})},
        {"a body above the largest", tools::WriteMotionNoiseSets(Sample(), {.largestBody = 12})},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), nullptr) << c.what;
    const std::vector<std::uint8_t> whole = tools::WriteMotionNoiseSets(Sample());
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_EQ(Load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))), nullptr)
            << size;
    }
    // A body that claims more items than it holds.
    std::vector<std::uint8_t> shortBody = whole;
    shortBody[32 + 4] = 3;  // set 0's item count
    EXPECT_EQ(Load(shortBody), nullptr);
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);
}

} // namespace motion_noise_set_test
