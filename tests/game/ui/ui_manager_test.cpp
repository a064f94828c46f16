// The UI system object: the fifteen common objects made through the factory in their order,
// the input device switch (notices only on a change, only to ready live objects), queued
// layout requests held across frames, a wait that ends for an object whose layout can never
// load, the captured matrices and the screen slots.

#include "game/ui/ui_manager.h"

#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scl/model/layout/layout.h"
#include "game/ui/draw/ui_2d_state.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/lookup/ui_lookups.h"
#include "game/ui/resource/ui_texture.h"
#include "game/ui/ui_object_cache.h"
#include "game/ui/ui_screen_layout_base.h"
#include "game/view/view_manager.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui_manager_test {

std::vector<int32_t>* g_made = nullptr;
uint8_t g_device[4] = {255, 255, 255, 255};

class Part : public test::RecordingUIObject {
public:
    void OnInputDeviceChanged() override { ++notices; }
    int notices = 0;
};

template <int32_t Id>
CUIBase* MakePart() {
    if (g_made != nullptr) g_made->push_back(Id);
    return new Part();
}

class Unloadable : public CUIScreenLayoutBase {
public:
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float) override {}
    void OnUpdateOpen(float) override {}
    uint32_t GetLayoutId() override { return 200; }  // registered, no layout file
};

void QueryDevice(uint8_t values[4]) {
    for (int i = 0; i < 4; ++i) values[i] = g_device[i];
}

class UIManagerTest : public ::testing::Test {
protected:
    UIManagerTest() {
        ui = GetUIManager();
        ui->SetLayoutManager(&world.manager);
        for (uint32_t index = 0; index < CUIManager::kCommonPartCount; ++index) {
            SetUIObjectCreator(CUIManager::kCommonPartIds[index], kMakers[index]);
        }
        g_made = &made;
        EXPECT_TRUE(ui->Initialize());
        g_made = nullptr;
    }
    ~UIManagerTest() override {
        ui->Shutdown();
        for (int32_t id : CUIManager::kCommonPartIds) SetUIObjectCreator(id, nullptr);
        SetUIObjectCreator(1, nullptr);
        for (uint8_t& value : g_device) value = 255;
    }
    Part* Common(uint32_t index) { return static_cast<Part*>(ui->commonParts[index]); }

    static constexpr UIObjectCreator kMakers[CUIManager::kCommonPartCount] = {
        &MakePart<56>, &MakePart<57>, &MakePart<58>,  &MakePart<59>, &MakePart<61>,  &MakePart<104>, &MakePart<62>,
        &MakePart<63>, &MakePart<354>, &MakePart<65>, &MakePart<66>, &MakePart<67>, &MakePart<68>, &MakePart<363>,
        &MakePart<251>};
    test::LayoutWorld world;
    CUIManager* ui = nullptr;
    std::vector<int32_t> made;
};

TEST_F(UIManagerTest, CommonObjectsAreMadeInTheirOrderAndTheFadeGatesInput) {
    ASSERT_NE(ui->commonPartsTexture, nullptr);
    EXPECT_TRUE(ui->commonPartsTexture->loaded);  // layout 251's icons
    EXPECT_EQ(world.manager.Entry(251)->usedCount, 1u);
    EXPECT_EQ(made, (std::vector<int32_t>{56, 57, 61, 104, 62, 63, 354, 65, 66, 67, 68, 58, 59, 363, 251}));
    for (uint32_t i = 0; i < CUIManager::kCommonPartCount; ++i) {
        ASSERT_NE(Common(i), nullptr);
        EXPECT_TRUE(ui->objectCache->IsObjectReady(Common(i)));
    }
    Part other;
    other.Init(nullptr);
    other.Open(false);
    other.SetOpened();
    EXPECT_TRUE(other.CanAcceptInput());
    Common(CUIManager::kCommonFade)->Open(false);
    EXPECT_FALSE(other.CanAcceptInput());
}

TEST_F(UIManagerTest, TheDeviceSwitchNotifiesReadyLiveObjectsOnlyOnAChange) {
    ui->SetInputDeviceQuery(&QueryDevice);
    Common(0)->Open(false);  // live; the others stay idle
    g_device[2] = 30;        // a key only: keyboard
    ui->Update(0.016f);
    EXPECT_EQ(ui->keyboardMode, 1);
    EXPECT_EQ(Common(0)->notices, 1);
    EXPECT_EQ(Common(1)->notices, 0);
    ui->Update(0.016f);  // no change
    g_device[2] = 255;   // nothing pressed: stays
    ui->Update(0.016f);
    EXPECT_EQ(ui->keyboardMode, 1);
    g_device[0] = 3;  // a pad button with the key held: pad
    g_device[2] = 30;
    ui->Update(0.016f);
    EXPECT_EQ(ui->keyboardMode, 0);
    EXPECT_EQ(Common(0)->notices, 2);
}

TEST_F(UIManagerTest, HeldRequestsWaitAndImmediateModeSkipsTheQueue) {
    world.Register(700, 1);
    ui->SetLayoutRequestsHeld(true);
    ui->layoutResources.RequestLoad(700, 50);
    ui->Update(0.016f);
    ui->Update(0.016f);
    EXPECT_EQ(world.manager.Entry(700)->pool, nullptr);
    ui->SetLayoutRequestsHeld(false);
    ui->Update(0.016f);
    EXPECT_NE(world.manager.Entry(700)->pool, nullptr);
    ui->SetImmediateLoading(true);
    ui->layoutResources.RequestRelease(700, 50, false);
    EXPECT_EQ(world.manager.Entry(700)->pool, nullptr);
    ui->SetImmediateLoading(false);
}

TEST_F(UIManagerTest, TheWaitEndsForAnObjectWhoseLayoutCanNeverLoad) {
    SetUIObjectCreator(1, [] () -> CUIBase* { return new Unloadable(); });
    ui->SetImmediateLoading(true);
    CUIBase* object = ui->objectCache->CreateById(1, &world.manager);
    ASSERT_NE(object, nullptr);
    ui->WaitUntilAllReady();
    ui->SetImmediateLoading(false);
    EXPECT_TRUE(ui->objectCache->IsObjectReady(object));
    EXPECT_FALSE(static_cast<Unloadable*>(object)->IsBound());
    ui->objectCache->Release(object);
}

// The view-projection matrices of both players' cameras; the inverse of display target 1's
// (a scale and a translation), and identity again for a target that cannot be inverted.
TEST_F(UIManagerTest, MatricesFollowTheViewsAndInvertTheHudTarget) {
    ui->Update(0.016f);
    EXPECT_EQ(ui->viewMatrix[0].at(0, 0), 1.0f) << "no view system: identity";
    test::AlignedBlock heap(std::size_t{1} << 20);
    ASSERT_TRUE(GetAppHeap(0).Initialize(heap.Data(), heap.Size(), 0));
    ASSERT_TRUE(CViewManager::Create());
    GetViewManager()->players[0].camera.m_viewProjection.at(0, 0) = 3.0f;
    GetViewManager()->players[1].camera.m_viewProjection.at(3, 1) = -7.0f;
    jxgl::S_FLOAT_MATRIX44& hud = world.system->GetDisplayTargetRecord(1)->camera.m_viewProjection;
    hud = jxgl::IdentityMatrix44();
    hud.at(0, 0) = 2.0f;
    hud.at(1, 1) = 4.0f;
    hud.at(3, 0) = 10.0f;
    ui->Update(0.016f);
    EXPECT_EQ(ui->viewMatrix[0].at(0, 0), 3.0f);
    EXPECT_EQ(ui->viewMatrix[1].at(3, 1), -7.0f);
    EXPECT_FLOAT_EQ(ui->screenMatrix.at(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(ui->screenMatrix.at(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(ui->screenMatrix.at(3, 0), -5.0f);
    hud.at(2, 2) = 0.0f;  // singular
    ui->Update(0.016f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(ui->screenMatrix.at(r, c), r == c ? 1.0f : 0.0f) << r << c;
    }
    CViewManager::Destroy();
    GetAppHeap(0).Teardown();
}

TEST_F(UIManagerTest, ScreenSlotsAreMadeOnceThroughTheCacheAndGoWithIt) {
    int made = 0;
    static int* s_made = nullptr;
    s_made = &made;
    SetUIObjectCreator(316, [] () -> CUIBase* { ++*s_made; return new Part(); });
    CUIBase* title = ui->CreateScreen(CUIManager::kScreenTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(ui->CreateScreen(CUIManager::kScreenTitle), title);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(ui->objectCache->Contains(title));
    EXPECT_EQ(ui->CreateScreen(CUIManager::kScreenBattle), nullptr) << "no class for id 255";
    EXPECT_EQ(ui->CreateScreen(CUIManager::kScreenSlotCount), nullptr);
    ui->ReleaseScreen(CUIManager::kScreenTitle);
    EXPECT_EQ(ui->Screen(CUIManager::kScreenTitle), nullptr);
    EXPECT_FALSE(ui->objectCache->Contains(title));
    ASSERT_NE(ui->CreateScreen(CUIManager::kScreenTitle), nullptr);
    EXPECT_EQ(made, 2);
    ui->Shutdown();  // the cache releases it
    EXPECT_EQ(ui->Screen(CUIManager::kScreenTitle), nullptr);
    SetUIObjectCreator(316, nullptr);
}

TEST_F(UIManagerTest, ShutdownDropsQueued2DPackets) {
    const uint32_t fresh = Shared2DState().usedBytes;
    C2DCommandStream stream;
    ASSERT_NE(Allocate2DPacket(64, stream), nullptr);
    EXPECT_GT(Shared2DState().usedBytes, fresh);
    ui->Shutdown();
    EXPECT_EQ(Shared2DState().usedBytes, fresh);
}

TEST_F(UIManagerTest, OutsideABattleTheMenusTwoPlayerStateSplitsTheScreen) {
    ui->twoPlayerLayout = 1;
    EXPECT_TRUE(IsSplitScreenLayout());
    ui->twoPlayerLayout = 0;
    EXPECT_FALSE(IsSplitScreenLayout());
}

TEST_F(UIManagerTest, LayoutTexturesReachPanesThroughTheUIResourceList) {
    const char* picturePanes[] = {"Null_top", "stl_face"};
    const char* packageTextures[] = {"pkg_0", "pkg_1"};
    ASSERT_TRUE(RegisterLayout(701, nullptr, 0, nullptr, 0, nullptr, 0, packageTextures, 2, 1));
    ASSERT_TRUE(RegisterLayout(702, picturePanes, 2, nullptr, 0, nullptr, 0, nullptr, 0, 1));
    ui->SetImmediateLoading(true);
    ASSERT_TRUE(ui->layoutResources.RequestLoad(701, 50));
    ui->layoutResources.CompletePending();
    const auto* resource = static_cast<const SLayoutTextureResource*>(ui->layoutResources.FindResource(701, false));
    ASSERT_TRUE(resource != nullptr && resource->layout != nullptr);
    jxgl::STextureSlot picture;
    ASSERT_NE(resource->layout->BindTextureResource("pkg_1", &picture, true), nullptr);
    CUILayoutInstance instance(&world.manager);
    instance.SetLayout(702, 1);
    ASSERT_TRUE(world.manager.RequestLayoutLoad(702));
    ASSERT_TRUE(instance.Bind(4, 0));
    EXPECT_FALSE(BindLayoutTextureToPane(&instance, 701, 1, 1)) << "pane first, then the layout id";
    EXPECT_TRUE(BindLayoutTextureToPane(&instance, 1, 701, 1));
    ASSERT_NE(instance.GetPaneTexture(1), nullptr);
    EXPECT_EQ(instance.GetPaneTexture(1)->object, &picture);
    instance.Unbind();
    ui->layoutResources.RequestRelease(701, 50, true);
}

} // namespace ui_manager_test
