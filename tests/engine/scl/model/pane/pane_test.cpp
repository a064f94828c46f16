#include "engine/scl/model/pane/pane.h"

#include "engine/scl/math/layout_curve.h"
#include "engine/scl/math/layout_math.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane_utilities.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <vector>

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

/// A pane kind with every record the kind channels write, and a list of sub-elements that
/// records which elements were applied.
struct RecordPane final : CPane, ILayoutSubElements {
    static RecordPane* Make(SLayoutMemory* memory) {
        void* place = memory->AllocateAligned(sizeof(RecordPane), 16, kLayoutTag);
        auto* pane = new (place) RecordPane(memory);
        pane->SetFlags(pane->Flags() | CPane::kConstructed);
        pane->IncrementRefCount();
        return pane;
    }
    bool AcceptsChannelGroup(int32_t, int32_t) const override { return true; }
    uint8_t* ByteParameters(int32_t) override { return bytes; }
    SKindColourRecord* KindColourRecord(int32_t) override { return &colour; }
    float* FloatParameter(int32_t) override { return &parameter; }
    float* PairRecord(int32_t) override { return pair; }
    uint32_t* ExtraColours(int32_t) override { return extra; }
    void OnExtraColoursChanged(int32_t) override { ++extraChanges; }
    float* ExtraRecord(int32_t which, int32_t) override { return records[which]; }
    ILayoutSubElements* SubElements() override { return this; }
    int32_t Count() const override { return elementCount; }
    void Select(int32_t index) override { selected = index; }
    void ApplyAt(float) override { applied.push_back(selected); }
    bool AddElement(uint32_t, const float*, const float*, uint32_t) override { return false; }
    bool BindElementCurve(int32_t, CLayoutCurve*) override { return false; }
    void Destroy() override {}

    uint8_t bytes[8] = {};
    SKindColourRecord colour;
    float parameter = 0.0f;
    float pair[2] = {};
    uint32_t extra[4] = {};
    int extraChanges = 0;
    float records[2][2] = {};
    int32_t elementCount = 0;
    int32_t selected = -1;
    std::vector<int32_t> applied;

private:
    explicit RecordPane(SLayoutMemory* memory)
        : CPane(memory, memory->Mode(), "records", nullptr, 0, &m_matrices[0], &m_matrices[1], false, 1, nullptr) {}
    jxgl::S_FLOAT_MATRIX44 m_matrices[2];
};

TEST_F(PaneFixture, KindChannelsWriteTheirRecords) {
    RecordPane* pane = RecordPane::Make(&source.memory);
    const std::pair<int32_t, float> writes[] = {
        {10, 1.2f}, {11, 0.5f}, {13, 1.0f}, {19, 0.5f}, {57, 2.5f}, {55, 3.0f},
        {56, 4.0f}, {67, 1.0f}, {74, 5.0f}, {75, 6.0f}, {76, 7.0f}, {0, 8.0f}};
    for (auto [channel, value] : writes) pane->WriteAnimationChannel(0, AnimationChannelGroup(channel), channel, value);
    EXPECT_EQ(pane->bytes[6], 255);
    EXPECT_EQ(pane->bytes[5], 127);
    EXPECT_EQ(pane->colour.colours[0], 0x0000FF00u);
    EXPECT_EQ(pane->colour.colours[1], 0x7F000000u);
    EXPECT_EQ(pane->parameter, 2.5f);
    EXPECT_EQ(pane->pair[0], 3.0f);
    EXPECT_EQ(pane->pair[1], 4.0f);
    EXPECT_EQ(pane->extra[2], 0x0000FF00u);   // colour (67 - 58) / 4, component 1
    EXPECT_EQ(pane->extraChanges, 1);
    EXPECT_EQ(pane->records[0][1], 5.0f);
    EXPECT_EQ(pane->records[1][1], 6.0f);
    EXPECT_EQ(pane->records[0][0], 0.0f);
    EXPECT_EQ(pane->colour.value, 7.0f);
    EXPECT_EQ(pane->LocalMatrix()->r[3].x, 8.0f);
    pane->WriteAnimationChannel(0, 2, 10, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(pane->bytes[6], 0);
    pane->Release();
}

TEST_F(PaneFixture, TheSubElementPassCoversTheOrderedClampedRange) {
    struct Case {
        int32_t first, last, count;
        bool enabled;
        std::vector<int32_t> applied;
    };
    const Case cases[] = {{5, 2, 3, true, {2}},   {0, 9999, 3, true, {0, 1, 2}}, {-4, 1, 3, true, {0, 1}},
                          {0, 9999, 3, false, {}}, {0, 9999, 0, true, {}},      {1, 1, 3, true, {1}}};
    for (const Case& c : cases) {
        RecordPane* pane = RecordPane::Make(&source.memory);
        pane->elementCount = c.count;
        SAnimationEnableMask mask;
        mask.firstSubElement = c.first;
        mask.lastSubElement = c.last;
        if (!c.enabled) mask.bits &= ~(1u << kSubElementEnableBit);
        pane->ApplyAnimationBindings(0.0f, mask);
        EXPECT_EQ(pane->applied, c.applied) << c.first << ".." << c.last << " of " << c.count;
        pane->Release();
    }
}

/// A shape of three vertices in one set.
struct Triangle final : ILayoutShapeVertices {
    int32_t ShapeVertexCount(int32_t set) const override { return set == 0 ? 3 : 0; }
    bool GetShapeVertex(int32_t, int32_t, int32_t index, float out[3]) const override {
        for (int c = 0; c < 3; ++c) out[c] = v[index][c];
        return true;
    }
    void SetShapeVertex(int32_t, int32_t, int32_t index, const float value[3]) override {
        for (int c = 0; c < 3; ++c) v[index][c] = value[c];
    }
    float v[3][3] = {{1, 1, 0}, {2, 0, 0}, {0, 3, 0}};
};

TEST_F(PaneFixture, ShapeVerticesMoveBetweenPaneSpaces) {
    CPane* a = Make("a");
    CPane* b = Make("b");
    a->SetTranslation(10, 20, 0);
    b->SetTranslation(5, 5, 0);
    b->SetScale(2, 2);
    Triangle shape;
    ASSERT_TRUE(TransformShapeVertices(shape, a, a, 0, 0));   // the same space: untouched
    EXPECT_EQ(shape.v[0][0], 1.0f);
    ASSERT_TRUE(TransformShapeVertices(shape, a, nullptr, 0, 0));
    EXPECT_FLOAT_EQ(shape.v[0][0], 11.0f);
    EXPECT_FLOAT_EQ(shape.v[2][1], 23.0f);
    ASSERT_TRUE(TransformShapeVertices(shape, nullptr, b, 0, 0));
    EXPECT_FLOAT_EQ(shape.v[0][0], 3.0f);    // (11 - 5) / 2
    EXPECT_FLOAT_EQ(shape.v[0][1], 8.0f);    // (21 - 5) / 2
    ASSERT_TRUE(TransformShapeVertices(shape, b, a, 0, 0));   // and back where it started
    EXPECT_FLOAT_EQ(shape.v[1][0], 2.0f);
    EXPECT_FLOAT_EQ(shape.v[1][1], 0.0f);
    b->SetScale(0, 0);   // no inverse: refused, nothing moved
    EXPECT_FALSE(TransformShapeVertices(shape, a, b, 0, 0));
    EXPECT_FLOAT_EQ(shape.v[1][0], 2.0f);
    a->Release();
    b->Release();
}

} // namespace pane_test
