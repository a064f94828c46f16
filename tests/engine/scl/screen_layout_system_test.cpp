// The layout camera modes, the camera tracker, the eight display targets and the screen-layout
// system object: one system at a time, optional heaps, refused heaps, locked heaps over a
// shared parent, the quad declaration, blur targets and a teardown that leaves nothing behind.

#include "engine/scl/screen_layout_system.h"

#include "engine/core/math/matrix_math.h"
#include "engine/gfx/resource/vertex_declaration.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace screen_layout_system_test {

namespace {

using jxgl::scl::CScreenLayoutSystem;
using jxgl::scl::SLayoutSize;

// A layout point seen through a camera's view-projection, in normalised device coordinates.
jxgl::S_FLOAT_VECTOR4 ToNdc(const jxgl::CCamera& camera, float x, float y, float z) {
    const jxgl::S_FLOAT_MATRIX44& m = camera.m_viewProjection;
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = x * m.at(0, c) + y * m.at(1, c) + z * m.at(2, c) + m.at(3, c);
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3], 1.0f};
}

TEST(LayoutCamera, BothModesShowOneUnitPerPixelOnTheLayoutPlane) {
    struct Case {
        uint32_t mode;
        SLayoutSize size;
    };
    for (const Case& c : {Case{1, {1920, 1080}}, Case{0, {1920, 1080}}, Case{1, {1920, 540}}, Case{0, {640, 480}}}) {
        jxgl::CCamera camera;
        jxgl::scl::SetUpDefaultLayoutCamera(camera);
        ASSERT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, c.mode, c.size));
        const float hw = static_cast<float>(c.size.width) / 2, hh = static_cast<float>(c.size.height) / 2;
        const jxgl::S_FLOAT_VECTOR4 corner = ToNdc(camera, hw, hh, 0.0f);
        EXPECT_NEAR(corner.x, 1.0f, 1e-4f) << c.mode << " " << c.size.width;
        EXPECT_NEAR(corner.y, 1.0f, 1e-4f);
        const jxgl::S_FLOAT_VECTOR4 centre = ToNdc(camera, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
        EXPECT_GE(centre.z, 0.0f);
        EXPECT_LE(centre.z, 1.0f);
        EXPECT_EQ(camera.IsOrthographic(), c.mode == 1);
    }
}

TEST(LayoutCamera, APortraitPerspectiveViewMovesTheEyeBackAndKeepsItsFieldOfView) {
    jxgl::CCamera camera;
    jxgl::scl::SetUpDefaultLayoutCamera(camera);
    ASSERT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, 0, {540, 960}));
    const float fitting = (540.0f / 960.0f) * 0.7853982f;
    EXPECT_NEAR(camera.m_eye.z, 480.0f / std::tan(fitting / 2), 1e-2f);
    EXPECT_FLOAT_EQ(camera.m_fieldOfView, 0.7853982f);
}

TEST(LayoutCamera, SizesWithoutAreaAreRefusedAndOtherModesChangeNothing) {
    jxgl::CCamera camera;
    jxgl::scl::SetUpDefaultLayoutCamera(camera);
    ASSERT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, 1, {800, 600}));
    const jxgl::S_CAMERA before = camera;
    EXPECT_FALSE(jxgl::scl::SetUpLayoutCamera(camera, 1, {800, 0}));
    EXPECT_FALSE(jxgl::scl::SetUpLayoutCamera(camera, 0, {-1, 600}));
    EXPECT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, 7, {1024, 768}));
    EXPECT_EQ(std::memcmp(&before.m_viewProjection, &camera.m_viewProjection, sizeof before.m_viewProjection), 0);
    EXPECT_EQ(before.m_aspect, camera.m_aspect);
    EXPECT_EQ(before.m_eye.z, camera.m_eye.z);
}

TEST(LayoutCameraTracker, PerspectiveZoomFollowsTheEyeDistanceAndRestartsAfterFlat) {
    jxgl::CCamera camera;
    jxgl::scl::SetUpDefaultLayoutCamera(camera);
    jxgl::scl::SetUpLayoutCamera(camera, 0, {1920, 1080});
    jxgl::scl::CLayoutCameraTracker tracker;
    tracker.Attach(&camera);
    camera.m_eye.z *= 2.0f;
    tracker.Capture(false);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 2.0f);
    camera.m_eye.z *= 0.25f;
    tracker.Capture(true);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 0.5f);
    const float kept = camera.m_eye.z;

    camera.SetOrthographic(true);
    tracker.Capture(false);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 1.0f);  // the camera's zoom
    camera.SetOrthographic(false);
    camera.m_eye.z *= 3.0f;
    tracker.Capture(false);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 1.0f);  // a reset was pending

    tracker.Apply();  // back to the snapshot
    EXPECT_FLOAT_EQ(camera.m_eye.z, kept);
    EXPECT_FALSE(camera.IsOrthographic());
}

TEST(DisplayTargets, StartFlatAtFullHdAndResizeOrSwitchMode) {
    jxgl::scl::SDisplayTarget block[jxgl::scl::kDisplayTargetCount];
    jxgl::scl::InitDisplayTargets(block);
    for (const jxgl::scl::SDisplayTarget& target : block) {
        EXPECT_EQ(target.mode, 1u);
        EXPECT_EQ(target.size.width, 1920);
        EXPECT_EQ(target.size.height, 1080);
        EXPECT_EQ(target.tracker.Camera(), &target.camera);
    }
    EXPECT_EQ(jxgl::scl::GetDisplayTargetRecord(block, 7), &block[7]);
    EXPECT_EQ(jxgl::scl::GetDisplayTargetRecord(block, 8), nullptr);

    jxgl::scl::SDisplayTarget& hud = block[1];
    ASSERT_TRUE(jxgl::scl::SetDisplayTargetSize(hud, {1920, 540}));
    EXPECT_EQ(hud.mode, 1u);
    EXPECT_FLOAT_EQ(hud.camera.m_aspect, 1920.0f / 540.0f);
    EXPECT_NEAR(ToNdc(hud.camera, 960.0f, 270.0f, 0.0f).y, 1.0f, 1e-4f);
    EXPECT_FALSE(jxgl::scl::SetDisplayTargetSize(hud, {1920, 0}));  // no division by a zero height
    EXPECT_EQ(hud.size.height, 540);

    jxgl::scl::SetDisplayTargetMode(block[0], 0);
    EXPECT_FALSE(block[0].camera.IsOrthographic());
    const jxgl::S_FLOAT_VECTOR4 eye = block[0].camera.m_eye;
    jxgl::scl::SetDisplayTargetMode(block[0], 4);  // stored, camera as it was
    EXPECT_EQ(block[0].mode, 4u);
    EXPECT_EQ(block[0].camera.m_eye.z, eye.z);
}

// A plain parent heap: the system makes plain heaps in it.
struct SystemInHeap : testing::Test {
    scl_test::SclTestHeap parent{8u << 20};
    jxgl::scl::SScreenLayoutSystemSettings settings;
    void TearDown() override { EXPECT_EQ(CScreenLayoutSystem::Get(), nullptr); }
};

TEST_F(SystemInHeap, OnlyOneSystemAtATimeAndTeardownReturnsEveryByte) {
    const uint64_t before = parent.heap.GetUsedSize();
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(CScreenLayoutSystem::Get(), system);
    EXPECT_EQ(CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings), nullptr);
    EXPECT_EQ(CScreenLayoutSystem::Get(), system);
    for (auto heap : {CScreenLayoutSystem::kPrimaryHeap, CScreenLayoutSystem::kBuilderHeap,
                      CScreenLayoutSystem::kFourthHeap, CScreenLayoutSystem::kDrawListHeap}) {
        ASSERT_NE(system->Heap(heap), nullptr) << heap;
        EXPECT_NE(system->Heap(heap)->Allocate(64, {40, 0, nullptr}), nullptr);
    }
    EXPECT_EQ(system->Heap(CScreenLayoutSystem::kTextConverterHeap), nullptr);  // made with the glyph resources
    EXPECT_NE(system->FourthHeapAllocator(), nullptr);
    EXPECT_EQ(jxgl::scl::LayoutFallbackAllocator(), system->FallbackAllocator());
    EXPECT_EQ(system->VertexStride(), 44u);
    EXPECT_FLOAT_EQ(system->DrawParameters().colourScale[3], 1.0f);
    EXPECT_EQ(system->GetDisplayTargetRecord(1)->size.width, 1920);
    EXPECT_EQ(system->Release(), 0);
    EXPECT_EQ(jxgl::scl::LayoutFallbackAllocator(), nullptr);
    EXPECT_EQ(parent.heap.GetUsedSize(), before);
}

TEST_F(SystemInHeap, OptionalHeapsFollowTheirSettings) {
    settings.fourthHeapSize = 0;
    settings.offscreenTexture = 0;  // no draw-list heap even with its size set
    settings.batchVertex = 0;
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Heap(CScreenLayoutSystem::kFourthHeap), nullptr);
    EXPECT_EQ(system->FourthHeapAllocator(), nullptr);
    EXPECT_EQ(system->Heap(CScreenLayoutSystem::kDrawListHeap), nullptr);
    EXPECT_EQ(system->VertexStride(), 40u);
    system->Release();
}

TEST_F(SystemInHeap, AHeapThatCannotBeHadRefusesTheSystemAndLeaksNothing) {
    const uint64_t before = parent.heap.GetUsedSize();
    using Settings = jxgl::scl::SScreenLayoutSystemSettings;
    for (uint32_t Settings::*field : {&Settings::primaryHeapSize, &Settings::builderHeapSize, &Settings::fourthHeapSize,
                                      &Settings::drawListHeapSize}) {
        Settings bad = settings;
        bad.*field = 64u << 20;  // more than the parent holds
        EXPECT_EQ(CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, bad), nullptr);
        EXPECT_EQ(CScreenLayoutSystem::Get(), nullptr);
        EXPECT_EQ(parent.heap.GetUsedSize(), before);
    }
    // And a failed creation leaves the way open for the next one.
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings);
    ASSERT_NE(system, nullptr);
    system->Release();
}

using DeviceSystem = test::DeviceTest;

TEST_F(DeviceSystem, ASharedParentGetsLockedHeapsAndTheQuadDeclarationAndBlurTargetsAreCounted) {
    ASSERT_TRUE(Make());
    jxgl::IMemoryAllocator& parent = services.Allocator();
    ASSERT_TRUE(parent.IsThreadSafe());
    const uint64_t before = parent.GetUsedSize();
    jxgl::scl::SScreenLayoutSystemSettings settings;
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(device, nullptr, nullptr, settings);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->Heap(CScreenLayoutSystem::kPrimaryHeap)->IsThreadSafe());
    jxgl::CVertexDeclaration* declaration = system->VertexDeclaration();
    ASSERT_NE(declaration, nullptr);
    ASSERT_EQ(declaration->elementCount, 6u);
    EXPECT_EQ(declaration->elements[4].offset, 36u);
    EXPECT_EQ(declaration->elements[5].offset, 40u);

    jxgl::CTexture* a = device->CreateRenderTexture(64, 64, 1, 0, 0, 0);
    jxgl::CTexture* b = device->CreateRenderTexture(64, 64, 1, 0, 0, 0);
    ASSERT_TRUE(a && b);
    system->SetBlurTargets(a, b);
    system->SetBlurTargets(b, nullptr);  // one missing: the pair stays
    jxgl::CTexture* gotA = nullptr;
    jxgl::CTexture* gotB = nullptr;
    system->GetBlurTargets(&gotA, &gotB);
    EXPECT_EQ(gotA, a);
    EXPECT_EQ(gotB, b);
    EXPECT_EQ(a->Release(), 1);  // the system's reference
    EXPECT_EQ(b->Release(), 1);

    EXPECT_EQ(system->Release(), 0);
    EXPECT_EQ(parent.GetUsedSize(), before);
}

} // namespace

} // namespace screen_layout_system_test
