// Tests of the engine set-up: the order of the steps and its exact reverse at teardown, the
// teardown of a set-up whose graphics device fails, the renderer made through the creator,
// the feature registration and the arena.

#include "app/systems/engine_setup.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/resource_kind.h"

#include "app/systems/app_renderer.h"
#include "app/shell/app_settings.h"
#include "game/memory/app_memory_allocator.h"
#include "app/application/application.h"
#include "engine/core/memory/allocator_front16.h"
#include "engine/core/memory/shared_memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/system/quon_system.h"
#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/core/services/frame_meter.h"
#include "engine/core/services/height_field_hook.h"
#include "engine/gfx/feature/feature_parameter_object.h"
#include "engine/gfx/feature/material_feature_registry.h"
#include "engine/physics/cloth/cloth_services.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/scene/environment/act_module_model_base.h"
#include "engine/sound/sound_scene_manager.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine_setup_test {

std::vector<std::string> g_steps;
void Record(const char* step) { g_steps.emplace_back(step); }

jxgl::CGraphicsDevice* MakeNullDevice(const jxgl::SGraphicsDeviceSetup*, jxgl::IMemoryAllocator* allocator, void*) {
    const jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    return jxgl::CreateGraphicsDevice(&params, allocator);
}
// The record the last device creation was handed.
jxgl::SGraphicsDeviceSetup g_deviceRecord;
jxgl::CGraphicsDevice* RecordDevice(const jxgl::SGraphicsDeviceSetup* record, jxgl::IMemoryAllocator* allocator,
                                    void* data) {
    g_deviceRecord = *record;
    return MakeNullDevice(record, allocator, data);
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

const std::vector<std::string> kFullSetUp = {
    "+debug log writer", "+core services", "+engine heaps", "+shared allocators", "+script environment",
    "+graphics device", "+features", "+default feature objects", "+cloth", "+collision", "+behaviour tree",
    "+height field", "+render support", "+renderer", "+sound scene", "+act module", "+meters", "+system"};
// The system goes first with what it used, then the physics services, the feature objects
// and the layers below in reverse.
const std::vector<std::string> kFullTeardown = {
    "-system", "-sound scene", "-renderer", "-act module", "-height field", "-collision", "-cloth",
    "-behaviour tree", "-default feature objects", "-features", "-graphics device", "-script environment",
    "-shared allocators", "-engine heaps", "-core services", "-debug log writer"};

std::vector<std::string> Reversed(const std::vector<std::string>& started) {
    std::vector<std::string> out;
    for (auto it = started.rbegin(); it != started.rend(); ++it) out.push_back("-" + it->substr(1));
    return out;
}

TEST_F(EngineSetupTest, StepsRunInOrderAndTeardownUndoesThem) {
    quon::CQuonSystem* system = CreateSystemFromSetup(setup, objects);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(g_steps, kFullSetUp);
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

    // The services of the physics and behaviour-tree layers, the sound scene and the act modules.
    ASSERT_NE(objects.collision, nullptr);
    EXPECT_EQ(jxgl::GetCollisionSystem(), objects.collision);
    EXPECT_TRUE(objects.collision->IsPoolLocking());
    EXPECT_FALSE(objects.collision->IsParallel()) << "no record: {1, none, 512, 0}";
    EXPECT_EQ(jxgl::ClothServicesUseCount(), 1u);
    EXPECT_EQ(jxgl::ClothWorkingAreaSize(), 0x10000u);
    EXPECT_TRUE(jxgl::IsBehaviorTreeSystemReady()) << "no record I: the set-up sets the system up";
    EXPECT_EQ(jxgl::GetHeightFieldCreator(), &CreateHeightFieldObject);
    EXPECT_EQ(system->GetSoundSceneManager(), objects.soundScene);
    EXPECT_EQ(objects.soundScene->SharedAllocator(), static_cast<jxgl::IMemoryAllocator*>(objects.shared[0]));
    EXPECT_TRUE(objects.actModule->IsAttached());
    EXPECT_EQ(objects.renderSupport, nullptr) << "the set-up's reference is dropped";
    ASSERT_NE(renderer->GetRenderSupport(), nullptr);
    EXPECT_EQ(renderer->GetRenderSupport()->PeekRefCount(), 1) << "the renderer's own";
    EXPECT_EQ(renderer->GetSetupValues().recordE[0], 256u) << "no record E";
    const quon::CFrameMeter* meters = ProfilingMeters();
    const char* const names[] = {"RenderGraphGPU", "RenderGraphCPU", "AllRender", "TaskGraphCPU",
                                 "RenderGraphGPUCommandNum"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(meters[i].GetName(), names[i]);
    EXPECT_EQ(meters[1].GetUnit(), uint64_t(objects.services->GetCounterFrequency()));
    EXPECT_EQ(meters[4].GetUnit(), 1u);

    g_steps.clear();
    DestroyEngineSystem(objects);
    EXPECT_EQ(g_steps, kFullTeardown);
    EXPECT_EQ(objects.system, nullptr);
    EXPECT_FALSE(jxgl::CollisionSystemExists());
    EXPECT_EQ(jxgl::ClothServicesUseCount(), 0u);
    EXPECT_FALSE(jxgl::IsBehaviorTreeSystemReady());
    EXPECT_EQ(jxgl::GetHeightFieldCreator(), nullptr);
    for (uint32_t k = 0; k < jxgl::kDefaultFeatureObjectCount; ++k) EXPECT_EQ(jxgl::GetDefaultFeatureObject(k), nullptr);
}

TEST_F(EngineSetupTest, DefaultFeatureObjectsCarryTheirFixedValues) {
    struct Case {
        const char* what;
        const uint32_t* counts;
        uint32_t expected;
    };
    const uint32_t zeros[2] = {0, 0};
    const uint32_t given[2] = {5, 9};
    for (const Case c : {Case{"null", nullptr, 3}, Case{"zeros", zeros, 0}, Case{"given", given, 5}}) {
        SCOPED_TRACE(c.what);
        setup.featureCounts = c.counts;
        ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr);
        const jxgl::CFeatureParameterObject* first = jxgl::GetDefaultFeatureObject(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->colours[3], 1.0f);
        EXPECT_EQ(first->distances[1], 32000.0f);
        EXPECT_EQ(first->weight, 1.0f);
        EXPECT_EQ(first->Feature(), objects.features->Find(jxgl::DefaultFeatureObjectFeature(0)));
        EXPECT_EQ(first->PeekRefCount(), 1) << "only the installation holds it";
        const jxgl::CFeatureParameterObject* scale = jxgl::GetDefaultFeatureObject(2);
        EXPECT_EQ(scale->Scale(), 2.0f);
        EXPECT_EQ(scale->changed, 1);
        EXPECT_EQ(jxgl::GetDefaultFeatureObject(19)->pair[1], 0.001f);
        uint32_t seen[2] = {};
        int found = 0;
        for (uint32_t k = 0; k < jxgl::kDefaultFeatureObjectCount; ++k) {
            const jxgl::CFeatureParameterObject* object = jxgl::GetDefaultFeatureObject(k);
            if (object->size != 256) continue;
            if (found < 2) seen[found] = object->count;
            ++found;
        }
        EXPECT_EQ(found, 2);
        EXPECT_EQ(seen[0], c.expected);
        if (c.counts != nullptr) {
            EXPECT_EQ(seen[1], c.counts[1]);
        }
        DestroyEngineSystem(objects);
    }
}

TEST_F(EngineSetupTest, TheGameRecordsReachTheRendererAndTheCollisionSystem) {
    SGameEngineRecords records;
    records.behaviourTree.alreadySetUp = 1;
    FillGameEngineSetup(setup, records);
    const uint8_t extra[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    setup.rendererRecordF = extra;
    ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr);
    EXPECT_EQ(std::count(g_steps.begin(), g_steps.end(), "+behaviour tree"), 0) << "record I: already set up";
    EXPECT_FALSE(jxgl::IsBehaviorTreeSystemReady());
    EXPECT_TRUE(objects.collision->IsParallel()) << "record C's last byte";
    const quon::impl_jxgl::SRendererSetupValues& values = objects.renderer->GetSetupValues();
    EXPECT_EQ(values.recordD[4], 0x1900000u);
    EXPECT_EQ(values.recordE[0], 0u);
    EXPECT_EQ(values.recordH[0], 0);
    EXPECT_EQ(values.recordH[4], 1);
    EXPECT_EQ(values.valueC, ~uint64_t{0});
    EXPECT_EQ(values.recordF[15], 0xFF);
    EXPECT_EQ(values.valueF, 0u);
    EXPECT_EQ(values.recordG[0], 0);
    EXPECT_EQ(values.extra[11], 12);
    EXPECT_EQ(jxgl::GetDefaultFeatureObject(26)->count, 0u) << "the game's counts are 0";
    g_steps.clear();
    DestroyEngineSystem(objects);
    EXPECT_EQ(std::count(g_steps.begin(), g_steps.end(), "-behaviour tree"), 0) << "not set up here, not shut down";
}

TEST_F(EngineSetupTest, RecordBCarriesTheGameDeviceValuesAndTheSecondSharedAllocator) {
    SAppSettings settings = SAppSettings::MakeDefault();
    settings.hWnd = reinterpret_cast<platform::WindowHandle>(uintptr_t{0x1234});
    settings.isWindowed = 0;
    jxgl::SGraphicsDeviceSetup record;
    FillDeviceSetupRecord(record, &settings);
    const jxgl::ContextResourceConfig& r = record.runtime.resources;
    EXPECT_EQ(record.contextConfig.stackDepth, 32u);
    EXPECT_EQ(record.contextConfig.depthStencilCacheCapacity, 100u);
    EXPECT_EQ(record.viewOptions, 1u);
    EXPECT_EQ(record.multithreadProtect, 1) << "replay on the immediate context needs it";
    EXPECT_EQ(record.runtime.window, 0x1234u);
    EXPECT_EQ(record.runtime.windowed, 0) << "the settings' windowed flag";
    EXPECT_EQ(record.runtime.lockMappedAccess, 1);
    EXPECT_EQ(record.runtime.frameCount, 4u) << "a device default the game keeps";
    const uint32_t values[] = {r.batchVertexCapacity, r.timestampQueriesPerFrame, r.commandBufferBytes,
                               r.lowWaterBytes, r.largeCommandsPerFlush, r.ringSize, r.dispatcherPriority,
                               r.dispatcherStackBytes, r.fencesPerFrame, r.pendingCapacity,
                               r.pipelineStatisticsQueriesPerFrame};
    const uint32_t expected[] = {1024, 128, 0x800000, 0x40000, 32, 128, 3, 0x10000, 32, 1024, 2};
    EXPECT_TRUE(std::equal(std::begin(values), std::end(values), std::begin(expected)));
    EXPECT_EQ(r.markersAtExecution, 0);
    EXPECT_EQ(r.replayOnImmediate, 1);

    // The set-up hands the device the record with the second shared allocator for loading.
    setup.deviceSetup = &record;
    setup.deviceCreateCallback = &RecordDevice;
    ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr);
    EXPECT_EQ(g_deviceRecord.loaderAllocator, objects.shared[1]);
    EXPECT_EQ(g_deviceRecord.runtime.window, 0x1234u);
    EXPECT_EQ(record.loaderAllocator, nullptr) << "the caller's record is not changed";
    DestroyEngineSystem(objects);
    record.loaderAllocator = &GetAppHeap(8);  // only compared, never used by the null device
    ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr);
    EXPECT_EQ(g_deviceRecord.loaderAllocator, &GetAppHeap(8)) << "a given allocator is kept";
}

TEST_F(EngineSetupTest, TheSystemKeepsTheSetUpFlagsValueAndObjects) {
    ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr);
    const quon::SSystemSetupExtras& extras = objects.system->GetSetupExtras();
    EXPECT_EQ(extras.flagA, 0);
    EXPECT_EQ(extras.flagB, 1);
    EXPECT_EQ(extras.flagC, 0);
    EXPECT_EQ(extras.value, 0x40000u);
    EXPECT_EQ(extras.scriptEnvironment, objects.script);
    EXPECT_EQ(extras.actModuleSupport, objects.actModule);
    EXPECT_EQ(extras.extraObject, nullptr);
    EXPECT_EQ(extras.extra, nullptr);
}

TEST_F(EngineSetupTest, ResourceKindsTakeTheEngineAndTheAlternativeAllocators) {
    ASSERT_NE(CreateSystemFromSetup(setup, objects), nullptr);
    quon::SResourceLoadRequest request;
    request.system = objects.system;
    const struct {
        const char* kind;
        jxgl::IMemoryAllocator* allocator;
    } kinds[] = {{"G1NFile", objects.mainAllocator},
                 {"G1SFile", objects.shared[0]},
                 {"ShaderBindTableCSVFile", objects.shared[0]}};
    for (const auto& expected : kinds) {
        const quon::SResourceKind* kind = quon::FindResourceKind(expected.kind);
        ASSERT_NE(kind, nullptr) << expected.kind;
        quon::CEngineResourceTypeInfo type(*kind, nullptr, nullptr);
        EXPECT_EQ(type.ResourceAllocator(&request), expected.allocator) << expected.kind;
    }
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
