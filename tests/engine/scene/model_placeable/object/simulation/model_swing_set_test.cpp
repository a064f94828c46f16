// The swing set: records made at their defaults and bounded by the section, points and extents
// scaled with the model (the point count bounded by the record), and the skeleton check.

#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/simulation/model_swing_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace model_swing_set_test {

using namespace quon::impl_jxgl;

// A swing set section of exactly `bytes` on the heap, so reads past it are caught.
struct Section {
    explicit Section(std::uint64_t bytes) : bytes(bytes), memory(static_cast<unsigned char*>(operator new[](bytes, std::align_val_t{16}))) {
        set = new (memory) SSwingSetSection();
    }
    ~Section() { operator delete[](memory, std::align_val_t{16}); }
    std::uint64_t bytes;
    unsigned char* memory;
    SSwingSetSection* set;
};

constexpr std::uint64_t kHeader = (sizeof(SSwingSetSection) + 15) & ~std::uint64_t{15};

TEST(ModelSwingSet, RecordsStartAtTheirDefaultsWithinTheSection) {
    Section full(kHeader + 3 * sizeof(SSwingRecord));
    full.set->swingCount = 99;
    EXPECT_EQ(InitSwingSet(full.set, full.bytes, 3), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const SSwingRecord& r = full.set->swings[i];
        EXPECT_EQ(r.weight, 1.0f);
        EXPECT_EQ(r.limit, 100.0f);
        EXPECT_EQ(r.parentIndex, -1);
        EXPECT_EQ(r.enabled, 1u);
        EXPECT_EQ(r.pointCount, 0u);
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(full.set->swings) % 16, 0u);
    EXPECT_EQ(full.set->valid, 1u);
    EXPECT_EQ(full.set->index, -1);

    Section short_(kHeader + 2 * sizeof(SSwingRecord) + 100);  // room for two records only
    EXPECT_EQ(InitSwingSet(short_.set, short_.bytes, 3), 2u);
    Section none(kHeader);
    EXPECT_EQ(InitSwingSet(none.set, none.bytes, 1), 0u);
    EXPECT_EQ(none.set->swings, nullptr);
}

TEST(ModelSwingSet, PointsAndExtentScaleUpToTheRecordsPointCount) {
    Section s(kHeader + 2 * sizeof(SSwingRecord));
    ASSERT_EQ(InitSwingSet(s.set, s.bytes, 2), 2u);
    SSwingRecord& a = s.set->swings[0];
    a.pointCount = 2;
    for (float (&p)[4] : a.points) p[0] = p[1] = p[2] = p[3] = 1.0f;
    a.extent[0] = 3.0f;
    s.set->swings[1].pointCount = 1000;  // more than a record holds
    s.set->swings[1].points[kSwingPointCapacity - 1][0] = 1.0f;
    ScaleSwingPoints(s.set, 2.0f);
    EXPECT_EQ(a.points[1][2], 2.0f);
    EXPECT_EQ(a.points[1][3], 1.0f) << "w kept";
    EXPECT_EQ(a.points[2][0], 1.0f) << "points past the count stay";
    EXPECT_EQ(a.extent[0], 6.0f);
    EXPECT_EQ(s.set->swings[1].points[kSwingPointCapacity - 1][0], 2.0f);
    EXPECT_EQ(s.set->swings[1].weight, 1.0f) << "the next record is untouched";
}

TEST(ModelSwingSet, TheSkeletonCheckNeedsEveryJoint) {
    // Three index entries: joints 0 and 2 present, 1 absent.
    alignas(8) unsigned char bytes[sizeof(jxgl::SkeletonHeader) + 6] = {};
    auto* skeleton = reinterpret_cast<jxgl::SkeletonHeader*>(bytes);
    skeleton->indexCountA = 3;
    const std::int16_t indices[3] = {0, -1, 1};
    std::memcpy(bytes + sizeof(jxgl::SkeletonHeader), indices, sizeof indices);

    Section s(kHeader + 2 * sizeof(SSwingRecord));
    ASSERT_EQ(InitSwingSet(s.set, s.bytes, 2), 2u);
    const struct {
        std::int32_t first, second;
        bool valid;
    } cases[] = {{0, 2, true}, {0, 1, false}, {3, 0, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        s.set->swings[0].jointId = c.first;
        s.set->swings[1].jointId = c.second;
        EXPECT_EQ(ValidateSwingSetForSkeleton(s.set, skeleton), c.valid) << c.first << ", " << c.second;
        EXPECT_EQ(s.set->valid, c.valid ? 1u : 0u);
    }
    EXPECT_FALSE(ValidateSwingSetForSkeleton(s.set, nullptr));
}

} // namespace model_swing_set_test
