// Tests of the engine set-up: the order of the steps and its exact reverse at teardown, the
// teardown of a set-up whose graphics device fails, the renderer made through the creator,
// the feature registration and the arena.

#include "app/engine_setup.h"

#include "app/app_renderer.h"
#include "app/application.h"
#include "engine/core/memory/allocator_front16.h"
#include "engine/core/memory/shared_memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/feature/material_feature_registry.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine_setup_test {

std::vector<std::string> g_steps;
void Record(const char* step) { g_steps.emplace_back(step); }

jxgl::CGraphicsDevice* MakeNullDevice(const jxgl::SGraphicsDeviceSetup*, jxgl::IMemoryAllocator* allocator, void*) {
    const jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    return jxgl::CreateGraphicsDevice(&params, allocator);
}
jxgl::CGraphicsDevice* FailDevice(const jxgl::SGraphicsDeviceSetup*, jxgl::IMemoryAllocator*, void*) { return nullptr; }

class EngineSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        SetEngineSetupTrace(&Record);
        setup.arenaBase = arena.Data();
        setup.coreServicesSize = 4u << 20;
        setup.mainHeapSize = 8u << 20;
        setup.secondHeapSize = 2u << 20;
        setup.rendererCreator = &g_rendererCreator;
        setup.application = &g_application;
        setup.deviceCreateCallback = &MakeNullDevice;
    }
    void TearDown() override {
        DestroyEngineSystem(objects);
        SetEngineSetupTrace(nullptr);
        EXPECT_EQ(jxgl::EngineServices(), nullptr);
    }

    test::AlignedBlock arena{std::size_t{14} << 20};
    SEngineSetup setup;
    SEngineObjects objects;
};

std::vector<std::string> Reversed(const std::vector<std::string>& started) {
    std::vector<std::string> out;
    for (auto it = started.rbegin(); it != started.rend(); ++it) out.push_back("-" + it->substr(1));
    return out;
}

TEST_F(EngineSetupTest, StepsRunInOrderAndTeardownIsTheirReverse) {
    quon::CQuonSystem* system = CreateSystemFromSetup(setup, objects);
    ASSERT_NE(system, nullptr);
    const std::vector<std::string> started = g_steps;
    EXPECT_EQ(started, (std::vector<std::string>{"+debug log writer", "+core services", "+engine heaps",
                                                 "+shared allocators", "+script environment", "+graphics device",
                                                 "+features", "+renderer", "+system"}));
    EXPECT_EQ(system->GetRenderer(), objects.renderer);
    auto* renderer = dynamic_cast<CVantorRenderer*>(objects.renderer);
    ASSERT_NE(renderer, nullptr) << "the creator made the game's renderer";
    EXPECT_EQ(renderer->GetApplication(), &g_application);
    EXPECT_EQ(objects.rendererAllocator, static_cast<jxgl::IMemoryAllocator*>(objects.shared[1]))
        << "allocator kind 1: the second shared allocator";
    EXPECT_EQ(objects.backing[0][15], objects.heaps[0].heap);
    // The heaps lie right after the services' region, one after the other.
    for (int h = 0; h < 2; ++h) {
        auto* p = static_cast<std::byte*>(objects.heaps[h].heap->Allocate(64, SAllocTag{12393, 0, nullptr}));
        const std::byte* begin = arena.Data() + (h == 0 ? (4u << 20) : (12u << 20));
        EXPECT_TRUE(p >= begin && p < begin + (h == 0 ? (8u << 20) : (2u << 20))) << h;
        objects.heaps[h].heap->Free(p);
    }
    void* block = objects.mainAllocator->Allocate(256, SAllocTag{12393, 0, nullptr});
    EXPECT_NE(block, nullptr);
    objects.mainAllocator->Free(block);

    g_steps.clear();
    DestroyEngineSystem(objects);
    EXPECT_EQ(g_steps, Reversed(started));
    EXPECT_EQ(objects.system, nullptr);
}

TEST_F(EngineSetupTest, FailingGraphicsDeviceTearsDownWhatWasBuiltInReverse) {
    setup.deviceCreateCallback = &FailDevice;
    EXPECT_EQ(CreateSystemFromSetup(setup, objects), nullptr);
    const std::vector<std::string> started = g_steps;
    EXPECT_EQ(started, (std::vector<std::string>{"+debug log writer", "+core services", "+engine heaps",
                                                 "+shared allocators", "+script environment"}));
    EXPECT_NE(objects.script, nullptr);
    EXPECT_EQ(objects.renderer, nullptr);
    g_steps.clear();
    DestroyEngineSystem(objects);
    EXPECT_EQ(g_steps, Reversed(started));
}

TEST_F(EngineSetupTest, EveryFeatureRegistersOnceInOrder) {
    ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr);
    uint32_t listed = 0;
    const char* const* names = EngineFeatureNames(&listed);
    const jxgl::CMaterialFeatureRegistry& features = *objects.features;
    EXPECT_EQ(features.Count(), listed - 1) << "AdhocSpecularAddition is listed twice";
    EXPECT_EQ(features.Name(0), "AmbientOcc");
    EXPECT_EQ(features.Name(features.Count() - 1), "OPRamp");
    EXPECT_EQ(features.Find(names[37]), 37) << "GBuffer";
    EXPECT_EQ(features.SharedTableSize(), 256u);
}

TEST_F(EngineSetupTest, RendererAllocatorKinds) {
    struct Case {
        uint32_t kind;
        int expected;  // 0, 1: shared allocator; 2: the given one; -1: none
    };
    jxgl::IMemoryAllocator* given = nullptr;
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{7, -1}}) {
        setup.rendererAllocatorKind = c.kind;
        setup.rendererAllocator = given;
        ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr) << c.kind;
        jxgl::IMemoryAllocator* first = objects.shared[0];
        jxgl::IMemoryAllocator* expected = c.expected == 0 ? first : c.expected == 2 ? given : nullptr;
        EXPECT_EQ(objects.rendererAllocator, expected) << c.kind;
        DestroyEngineSystem(objects);
    }
}

TEST(EngineArena, PartsFillTheArenaAndAMissingHeapYieldsNoSystem) {
    EXPECT_EQ(uint64_t{kCoreServicesRegionSize} + kMainEngineHeapSize + kSecondEngineHeapSize, kEngineArenaSize);
    EXPECT_EQ(kEngineArenaSize, (uint64_t{8} + 1123 + 50) << 20);
    SEngineObjects objects;
    EXPECT_EQ(CreateEngineSystem(&g_application, objects), nullptr) << "heap 6 is not set up";
    EXPECT_EQ(EngineArena(), nullptr);
    EXPECT_EQ(objects.services, nullptr);
}

} // namespace engine_setup_test
