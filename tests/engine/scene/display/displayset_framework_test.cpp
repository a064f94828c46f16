// The displayset framework: pending set-up step patterns, references taken by a create and
// given back on failure or handed to the record, draw-item copies bounded by the capacity,
// the base answers, and draw-item release that leaves the borrowed entries alone.

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/displayset_references.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace displayset_framework_test {

constexpr std::uint32_t kModelHash = 0x1111;
constexpr std::uint32_t kTextureHash = 0x2222;

class DisplaysetReferencesTest : public testing::Test {
protected:
    void SetUp() override {
        const quon::SResourceTableRecord records[] = {{kTextureHash, 0xAAAA, 3u << 24}, {kModelHash, 0xBBBB, 15u << 24}};
        ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records, 2));
    }
    std::vector<std::uint32_t> Drain(bool requests) {
        std::vector<std::uint32_t> ids;
        std::uint32_t id = 0;
        while (requests ? system->GetResourceManager().TakeRequest(id) : system->GetResourceManager().TakeRelease(id)) {
            ids.push_back(id);
        }
        return ids;
    }
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
};

TEST(DisplaysetSteps, PendingPatterns) {
    EXPECT_EQ(quon::PendingStepPattern(1), 0xFE00000u);
    EXPECT_EQ(quon::PendingStepPattern(2), 0xFC00000u);
    EXPECT_EQ(quon::PendingStepPattern(3), 0xF800000u);
    EXPECT_EQ(quon::PendingStepPattern(5), 0xE000000u);
    EXPECT_EQ(quon::PendingStepPattern(0), 0xFF00000u);
}

TEST_F(DisplaysetReferencesTest, TwoTakersRequestOnceAndReleaseTogether) {
    quon::CResourceHeader* model = system->FindResourceByHash(kModelHash);
    {
        quon::CDisplaysetReferences a(system, nullptr), b(system, nullptr);
        EXPECT_EQ(a.TakeResource(kModelHash), model);
        EXPECT_EQ(b.TakeResource(kModelHash), model);
        EXPECT_EQ(a.TakeResource(0x9999), nullptr);  // no such entry
        EXPECT_EQ(a.TakeObject(0x9999), nullptr);
        EXPECT_EQ(Drain(true), std::vector<std::uint32_t>{model->id});
        quon::CObjectRecord record;
        EXPECT_FALSE(a.Fail(&record));
        EXPECT_TRUE(system->GetResourceManager().IsRequested(model->id));  // b still holds it
        EXPECT_TRUE(Drain(false).empty());
    }  // b is dropped without a verdict: it gives its reference back
    EXPECT_FALSE(system->GetResourceManager().IsRequested(model->id));
    EXPECT_EQ(Drain(false), std::vector<std::uint32_t>{model->id});
}

TEST_F(DisplaysetReferencesTest, SuccessHandsTheResourcesToTheRecord) {
    quon::CObjectRecord record;
    {
        quon::CDisplaysetReferences refs(system, nullptr);
        ASSERT_NE(refs.TakeResource(kModelHash), nullptr);
        ASSERT_NE(refs.TakeResource(kTextureHash), nullptr);
        ASSERT_TRUE(refs.Succeed(&record, 5));
        EXPECT_EQ(refs.ResourceCount(), 0u);
    }
    EXPECT_EQ(record.state.load() & 0x0FF00000u, quon::PendingStepPattern(5));
    quon::CResourceHeader* model = system->FindResourceByHash(kModelHash);
    EXPECT_TRUE(system->GetResourceManager().IsRequested(model->id));  // the record holds it
    quon::FlushRecordResourceList(&record, system);
    EXPECT_FALSE(system->GetResourceManager().IsRequested(model->id));
}

// An instance with five opaque items and none of the other categories.
class FiveItems : public quon::DisplaysetInstance {
public:
    FiveItems() {
        for (std::uint32_t i = 0; i < 5; ++i) items[i].drawRange = reinterpret_cast<quon::RenderValue*>(std::uintptr_t{16} * (i + 1));
    }
    void GetDrawItems(std::uint32_t category, float, const quon::DrawItem** out, std::uint32_t* count) override {
        *out = category == quon::DrawCategoryOpaque ? items : nullptr;
        *count = category == quon::DrawCategoryOpaque ? 5 : 0;
    }
    quon::DrawItem items[5] = {};
};

TEST(DisplaysetInstance, CopiesAreBoundedAndBaseAnswersHold) {
    FiveItems instance;
    quon::DrawItem out[10] = {};
    EXPECT_EQ(instance.CopyDrawItems(quon::DrawCategoryOpaque, 0.0f, out, 2), 2u);
    EXPECT_EQ(out[2].drawRange, nullptr);  // nothing past the capacity
    EXPECT_EQ(instance.CopyDrawItems(quon::DrawCategoryOpaque, 0.0f, out, 10), 5u);
    EXPECT_EQ(out[4].drawRange, instance.items[4].drawRange);
    EXPECT_EQ(instance.CopyDrawItems(quon::DrawCategoryBlended, 0.0f, out, 10), 0u);
    float lo[4], hi[4];
    EXPECT_FALSE(instance.GetLocalBounds(lo, hi));
    EXPECT_EQ(instance.GetForceRegisterNormalZDistance(), -3.4028235e38f);
    EXPECT_EQ(instance.GetRegisterNormalZDistanceBias(), 0.0f);
    EXPECT_FALSE(instance.IsLevelOfDetailGroup());
    EXPECT_EQ(instance.GetReservedValue(), 0.0f);
}

TEST(DisplaysetInstance, ReleasingAnItemKeepsItsBorrowedEntries) {
    quon::CRenderResourceCache cache;
    const std::uint32_t a = 7, b = 9;
    quon::RenderValue first{0, quon::RenderValueCode(quon::RenderValueUInt, 1), &a};
    quon::RenderValue second{0, quon::RenderValueCode(quon::RenderValueUInt, 1), &b};
    quon::DrawItem item{};
    item.indexBuffer = cache.Acquire(nullptr, first);
    item.shader = cache.Acquire(nullptr, second);  // the shader object's own reference
    quon::ReleaseDrawItem(&item, &cache, nullptr);
    EXPECT_EQ(item.shader, nullptr);
    EXPECT_EQ(cache.Find(first), nullptr);             // retired
    ASSERT_NE(cache.Find(second), nullptr);            // still the shader object's
    EXPECT_EQ(cache.Release(nullptr, cache.Find(second)), 0u);
}

} // namespace displayset_framework_test
