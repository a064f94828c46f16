#include "engine/scl/pane.h"

#include "engine/scl/kind_pane.h"
#include "engine/scl/layout_math.h"
#include "engine/scl/layout.h"
#include "engine/scl/layout_curve.h"

#include "scl_test_heap.h"

#include <gtest/gtest.h>

namespace pane_test {

using namespace jxgl::scl;

struct PaneFixture : ::testing::Test {
    scl_test::SclTestHeap heap{1u << 20};
    scl_test::SclTestMemory source{heap, 16 * 1024};

    CPane* Make(const char* name, int16_t w = 100, int16_t h = 50) {
        CPane* pane = CreatePaneOfKind(&source.memory, 0, name, nullptr, w, h, false);
        pane->ReserveCapacity(4, 4, heap.handle);
        return pane;
    }
    void TearDown() override { EXPECT_EQ(source.block->PeekRefCount(), 1) << "every pane went back"; }
};

TEST_F(PaneFixture, ConstructionAndResetValues) {
    CPane* pane = Make("Frame");
    EXPECT_EQ(pane->Kind(), 0);
    EXPECT_EQ(pane->PaneId(), HashLayoutName("Frame"));
    EXPECT_TRUE(pane->Flags() & CPane::kNotifications);
    EXPECT_TRUE(pane->Flags() & CPane::kCapacitiesSet);
    pane->Reset();
    EXPECT_EQ(pane->Kind(), CPane::kResetKind);
    EXPECT_EQ(pane->effectiveAlpha, 255);
    EXPECT_EQ(pane->ListIndex(), -1);
    EXPECT_EQ(pane->scale[0], 1.0f);
    EXPECT_EQ(pane->scale[1], 1.0f);
    EXPECT_EQ(pane->anchor, 0x11);
    EXPECT_EQ(pane->parentAttachment, 0x11);
    EXPECT_EQ(pane->WorldMatrix(), nullptr);
    EXPECT_EQ(pane->LocalMatrix(), nullptr);
    pane->Release();
}

TEST_F(PaneFixture, CapacityBlockIsRoundedDownToSixteenBytes) {
    CPane* pane = CreatePaneOfKind(&source.memory, 0, "p", nullptr, 1, 1, false);
    const uint64_t before = heap.heap.GetUsedSize();
    pane->ReserveCapacity(3, 1, heap.handle);
    // 3 x 8 + 1 x 16 + 15 = 55, rounded down to 48.
    EXPECT_EQ(heap.heap.GetUsedSize() - before, 48u);
    pane->Release();
    EXPECT_EQ(heap.heap.GetUsedSize(), before);
}

TEST_F(PaneFixture, TransformResults) {
    CPane* root = Make("root");
    CPane* child = Make("child");
    ASSERT_TRUE(CPane::AttachChild(root, child, false));
    EXPECT_EQ(root->UpdateWorldTransform(nullptr, false), 1) << "first update is full";
    EXPECT_EQ(root->UpdateWorldTransform(nullptr, false), 0) << "nothing changed";
    root->SetTranslation(5, 6, 0);
    EXPECT_EQ(root->UpdateWorldTransform(nullptr, false), 2) << "a move only";
    EXPECT_EQ(root->WorldMatrix()->r[3].x, 5.0f);
    EXPECT_EQ(root->WorldMatrix()->r[3].y, 6.0f);

    // The child hangs from the parent's centre (attachment 0x11) and follows the move.
    child->UpdateWorldTransform(nullptr, true);
    EXPECT_EQ(child->WorldMatrix()->r[3].x, 5.0f);

    // A parent scaled by 2: a child move of 10 moves the child's world position by 20.
    root->SetScale(2, 2);
    root->UpdateWorldTransform(nullptr, false);
    EXPECT_EQ(child->UpdateWorldTransform(nullptr, true), 1);
    const float x0 = child->WorldMatrix()->r[3].x;
    child->SetTranslation(10, 0, 0);
    EXPECT_EQ(child->UpdateWorldTransform(nullptr, true), 2);
    EXPECT_FLOAT_EQ(child->WorldMatrix()->r[3].x - x0, 20.0f);

    // Scale 1.001 lies within tolerance: the move is not corrected.
    root->SetScale(1.001f, 1.001f);
    root->UpdateWorldTransform(nullptr, false);
    child->UpdateWorldTransform(nullptr, true);
    const float x1 = child->WorldMatrix()->r[3].x;
    child->SetTranslation(20, 0, 0);
    EXPECT_EQ(child->UpdateWorldTransform(nullptr, true), 2);
    EXPECT_FLOAT_EQ(child->WorldMatrix()->r[3].x - x1, 10.0f);

    // Moving a rotated pane needs the full product.
    root->SetRotation(0, 0, 90);
    root->SetFlags(root->Flags() | CPane::kRotated);
    EXPECT_EQ(root->UpdateWorldTransform(nullptr, false), 1);
    root->SetTranslation(1, 1, 0);
    EXPECT_EQ(root->UpdateWorldTransform(nullptr, false), 1);
    child->Release();
    root->Release();
}

TEST_F(PaneFixture, AttachmentPointsAndScreenRect) {
    scl_test::SclTestHeap layoutHeap{1u << 20};
    CLayout* layout = CLayout::Allocate(&layoutHeap.heap, nullptr, nullptr, 0, 8 * 1024, false);
    ASSERT_NE(layout, nullptr);
    layout->SetScreenSize(1280, 720);
    layout->SetCapacities(layoutHeap.handle, 0, 2, 0, 0);
    CPane* root = CreatePaneOfKind(&layout->Memory(), 0, "root", nullptr, 200, 100, false);
    CPane* child = CreatePaneOfKind(&layout->Memory(), 0, "child", nullptr, 101, 11, false);
    root->ReserveCapacity(1, 0, layoutHeap.handle);
    layout->AddPane(root);
    layout->AddPane(child);
    child->parentAttachment = 0x00;  // top left of the parent
    ASSERT_TRUE(CPane::AttachChild(root, child, false));
    child->UpdateWorldTransform(nullptr, false);
    EXPECT_EQ(child->WorldMatrix()->r[3].x, -100.0f);
    EXPECT_EQ(child->WorldMatrix()->r[3].y, 50.0f);
    int32_t rect[4];
    child->anchor = 0x11;
    child->GetScreenRect(rect);
    // Width 101 centred: the offset is trunc(-101 / 2) = -50, apart from the position.
    EXPECT_EQ(rect[0], 640 - 100 - 50);
    EXPECT_EQ(rect[1], 360 - 50 - 5);
    EXPECT_EQ(rect[2], 101);
    EXPECT_EQ(rect[3], 11);
    root->Release();
    child->Release();
    layout->Release();
}

TEST_F(PaneFixture, AttachKeepingPlacementKeepsTheWorldPosition) {
    CPane* root = Make("root");
    CPane* child = Make("child");
    root->SetTranslation(30, 40, 0);
    root->SetScale(2, 2);
    root->UpdateWorldTransform(nullptr, false);
    child->SetTranslation(50, 60, 0);
    child->UpdateWorldTransform(nullptr, false);
    ASSERT_TRUE(CPane::AttachChild(root, child, true));
    child->UpdateWorldTransform(nullptr, false);
    EXPECT_NEAR(child->WorldMatrix()->r[3].x, 50.0f, 1e-4);
    EXPECT_NEAR(child->WorldMatrix()->r[3].y, 60.0f, 1e-4);
    EXPECT_NEAR(child->scale[0], 0.5f, 1e-6);
    child->Release();
    root->Release();
}

TEST_F(PaneFixture, ARefusedChildNeitherParentsNorCounts) {
    CPane* parent = CreatePaneOfKind(&source.memory, 0, "parent", nullptr, 1, 1, false);
    parent->ReserveCapacity(1, 0, heap.handle);
    CPane* a = Make("a");
    CPane* b = Make("b");
    EXPECT_TRUE(CPane::AttachChild(parent, a, false));
    EXPECT_FALSE(CPane::AttachChild(parent, b, false));
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(b->PeekRefCount(), 1);
    EXPECT_FALSE(CPane::AttachChild(a, a, false)) << "a pane is not its own child";
    parent->Release();
    a->Release();
    b->Release();
}

TEST_F(PaneFixture, VisibilityFollowsTheHierarchy) {
    CPane* parent = Make("parent");
    CPane* child = Make("child");
    CPane::AttachChild(parent, child, false);
    parent->SetVisible(false);
    EXPECT_FALSE(child->IsVisibleInHierarchy());
    parent->SetVisible(true);
    EXPECT_TRUE(child->IsVisibleInHierarchy());
    parent->Release();
    child->Release();
}

TEST_F(PaneFixture, ChannelWritesClampAndRound) {
    CPane* pane = Make("p");
    const std::pair<float, bool> visibility[] = {{0.5f, false}, {1.0f, true}, {256.0f, false}};
    for (auto [value, shown] : visibility) {
        pane->WriteAnimationChannel(0, 6, 54, value);
        EXPECT_EQ(!(pane->Flags() & CPane::kHidden), shown) << value;
    }
    const std::pair<float, uint32_t> colours[] = {{1.2f, 255u}, {-0.3f, 0u}, {0.5f, 127u}};
    for (auto [value, byte] : colours) {
        pane->WriteAnimationChannel(0, 3, 20 + 4 + 3, value);  // corner 1, alpha
        EXPECT_EQ(pane->GetVertexColor(1) >> 24, byte) << value;
        EXPECT_EQ(pane->GetVertexColor(1) & 0xFFFFFFu, 0xFFFFFFu);
    }
    pane->translationFactors[0] = 2.0f;
    pane->WriteAnimationChannel(0, 0, 0, 3.0f);
    EXPECT_EQ(pane->LocalMatrix()->r[3].x, 6.0f);
    EXPECT_TRUE(pane->Flags() & CPane::kTranslationChanged);
    pane->sizeFactors[1] = 0.5f;
    pane->WriteAnimationChannel(0, 1, 9, 41.0f);
    EXPECT_EQ(pane->height, 20);
    pane->Release();
}

TEST_F(PaneFixture, BindingsFollowTheKindAndTheEnableMask) {
    CPane* pane = Make("p");
    CLayoutCurve* curve = CreateCurve(&source.memory, true);
    curve->ReserveKeys(heap.handle, 1);
    SLayoutCurveKey key;
    key.leavingValue = key.arrivingValue = 7.0f;
    curve->AddKey(key);
    curve->SetRange(0, 0, -1e9f, 1e9f);
    EXPECT_FALSE(pane->BindAnimationCurve(12, curve, false, 0)) << "colour records are not this kind's";
    EXPECT_EQ(pane->BindingCount(), 0u);
    EXPECT_TRUE(pane->BindAnimationCurve(0, curve, false, 0));
    EXPECT_FALSE(pane->BindAnimationCurve(0, curve, false, 0)) << "already animated";
    EXPECT_TRUE(pane->BindAnimationCurve(0, curve, true, 0));
    EXPECT_EQ(pane->BindingCount(), 1u);
    EXPECT_EQ(curve->PeekRefCount(), 2);
    SAnimationEnableMask mask;
    mask.bits = SAnimationEnableMask::kAll & ~1u;  // group 0 off
    pane->ApplyAnimationBindings(0, mask);
    EXPECT_EQ(pane->LocalMatrix()->r[3].x, 0.0f);
    pane->ApplyAnimationBindings(0, SAnimationEnableMask{});
    EXPECT_EQ(pane->LocalMatrix()->r[3].x, 7.0f);
    curve->Release();
    pane->Release();
}

} // namespace pane_test
