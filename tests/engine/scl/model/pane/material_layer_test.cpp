// Material layers and pane utilities: the minimum layer count, allocator selection down to
// exhaustion, placement in a block, corner coordinates with tiling, texture change reports,
// depth comparison, list walking and the pane attachment adapter.

#include "engine/scl/model/pane/material_layer.h"

#include "engine/core/math/matrix_math.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scl/base/layout_memory.h"
#include "engine/scl/math/layout_curve.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane_utilities.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace material_layer_test {

using namespace jxgl::scl;

struct LayerFixture : ::testing::Test {
    scl_test::SclTestHeap heap{1u << 20};
    scl_test::SclTestMemory source{heap, 16 * 1024};
    CPane* pane = nullptr;
    SMaterialLayerSet set;

    void SetUp() override {
        pane = CreatePaneOfKind(&source.memory, 1, "Picture", nullptr, 100, 100, false);
        ASSERT_NE(pane, nullptr);
        set.pane = pane;
    }
    void TearDown() override {
        ReleaseMaterialLayers(set, false);
        pane->Release();
    }
};

TEST_F(LayerFixture, TheMinimumCountWinsAndLayersAreWiredToThePane) {
    set.minimumCount = 2;
    const uint64_t before = heap.heap.GetUsedSize();
    ASSERT_TRUE(CreateMaterialLayers(set, 1, heap.handle));
    EXPECT_EQ(set.createdCount, 2);
    EXPECT_EQ(set.visibleCount, 2);
    EXPECT_EQ(set.created, 1);
    for (uint32_t i = 0; i < 2; ++i) {
        SLayerTextureBinding* binding = GetLayerTextureBinding(set, i);
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->owner, pane);
        EXPECT_EQ(binding->layerIndex, static_cast<int32_t>(i));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(set.layers[i]) % 16, 0u);
        EXPECT_EQ(set.layers[i]->allocator, &heap.heap);
    }
    EXPECT_EQ(GetLayerTextureBinding(set, 2), nullptr);
    EXPECT_GE(heap.heap.GetUsedSize() - before, 2 * kMaterialLayerBytes);
    ReleaseMaterialLayers(set, false);
    EXPECT_EQ(heap.heap.GetUsedSize(), before);
}

TEST_F(LayerFixture, WithEveryAllocatorExhaustedNoLayerIsMade) {
    scl_test::SclTestHeap tiny{4096};
    std::vector<void*> fill;  // leave no room for a layer
    while (tiny.heap.GetLargestFreeSize() > kMaterialLayerBytes) fill.push_back(tiny.heap.Allocate(64, {40, 0, nullptr}));
    EXPECT_EQ(SelectAllocatorForSize(pane, kMaterialLayerBytes, tiny.handle), nullptr);  // no layout, no system
    EXPECT_EQ(AllocateMaterialLayer(pane, tiny.handle, nullptr), nullptr);
    EXPECT_FALSE(CreateMaterialLayers(set, 1, tiny.handle));
    EXPECT_EQ(set.createdCount, 0);
    EXPECT_EQ(GetLayerTextureBinding(set, 0), nullptr);
    // A preferred allocator that can serve wins.
    EXPECT_EQ(SelectAllocatorForSize(pane, kMaterialLayerBytes, heap.handle), heap.handle);
    for (void* p : fill) tiny.heap.Free(p);
}

TEST_F(LayerFixture, PlacementNeedsRoomForEveryLayer) {
    alignas(16) unsigned char block[3 * kMaterialLayerBytes];
    EXPECT_FALSE(PlaceMaterialLayers(set, block, 2 * kMaterialLayerBytes, 3));
    EXPECT_EQ(set.createdCount, 0);
    ASSERT_TRUE(PlaceMaterialLayers(set, block, sizeof block, 3));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(set.layers[2]) - block, static_cast<ptrdiff_t>(2 * kMaterialLayerBytes));
    ReleaseMaterialLayers(set, true);
}

TEST_F(LayerFixture, CornersFollowVisibilityTilingAndTheStoredRectangle) {
    ASSERT_TRUE(CreateMaterialLayers(set, 1, heap.handle));
    struct Case {
        uint32_t index, corner;
        uint8_t tiling;
        float tileW, tileH;
        SVector2 expected;
    };
    const Case cases[] = {
        {5, 3, 0, 1, 1, {1, 1}},               // not visible: the unit rectangle
        {0, 1, 0, 1, 1, {1, 0}},               // the stored corner
        {0, 3, 2, 64, 32, {2, 3}},             // whole tiles: 1.5625 and 3.125 rounded
        {0, 3, 1, 64, 32, {1.5625f, 3.125f}},  // tiles as they fall
        {0, 2, 1, 0, 32, {0, 1}},              // a zero tile size does not tile
    };
    for (const Case& c : cases) {
        SLayerTextureBinding& binding = set.layers[0]->textureBinding;
        binding.tilingMode = c.tiling;
        binding.tileWidth = c.tileW;
        binding.tileHeight = c.tileH;
        const SVector2 corner = GetLayerCorner(set, c.index, c.corner);
        EXPECT_FLOAT_EQ(corner.x, c.expected.x) << c.index << " " << c.corner << " " << int(c.tiling);
        EXPECT_FLOAT_EQ(corner.y, c.expected.y);
    }
}

TEST(LayerTextureBinding, ReportsEachChangeWithItsPropertyName) {
    struct Seen {
        std::vector<std::string> names;
        const STextureHandle* oldHandle = nullptr;
        const STextureHandle* newHandle = nullptr;
        int32_t layer = -1;
    } seen[2];
    SLayerTextureBinding binding;
    binding.owner = &seen[0];
    binding.ownerOffset = sizeof(Seen);  // the report goes to the second record
    binding.layerIndex = 2;
    binding.onChange = [](void* owner, const char* property, const STextureChange& change) {
        Seen& s = *static_cast<Seen*>(owner);
        s.names.emplace_back(property);
        s.oldHandle = change.oldHandle;
        s.newHandle = change.newHandle;
        s.layer = change.layerIndex;
    };
    STextureHandle a, b;
    binding.SetTexture(&a, false);
    binding.SetTexture(&b, true);
    EXPECT_TRUE(seen[0].names.empty());
    EXPECT_EQ(seen[1].names, (std::vector<std::string>{"TextureHandle", "TextureHandleByID"}));
    EXPECT_EQ(seen[1].oldHandle, &a);
    EXPECT_EQ(seen[1].newHandle, &b);
    EXPECT_EQ(seen[1].layer, 2);
}

TEST_F(LayerFixture, DepthComparisonUsesTheLayoutTolerance) {
    CPane* other = CreatePaneOfKind(&source.memory, 0, "Other", nullptr, 10, 10, false);
    ASSERT_NE(other, nullptr);
    struct Case {
        float a, b;
        int32_t expected;
    };
    for (const Case& c : {Case{1.0f, 1.001f, 0}, Case{2.0f, 1.0f, 1}, Case{1.0f, 2.0f, 2}, Case{0.0f, 0.0015f, 2}}) {
        pane->depth = c.a;
        other->depth = c.b;
        EXPECT_EQ(ComparePaneDepth(*pane, *other), c.expected) << c.a << " " << c.b;
    }
    other->Release();
}

TEST(PaneUtilities, ListWalkLayoutLivenessAndTheAttachmentAdapter) {
    scl_test::SclTestHeap heap{1u << 20};
    CLayout* layout = CLayout::Allocate(&heap.heap, nullptr, nullptr, 0, 16 * 1024, false);
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(layout->SetCapacities(heap.handle, 0, 2, 0, 0));
    CPane* panes[2];
    for (CPane*& pane : panes) {
        pane = CreatePaneOfKind(&layout->Memory(), 0, "p", nullptr, 10, 10, false);
        ASSERT_TRUE(layout->AddPane(pane));
        pane->Release();
    }
    EXPECT_EQ(NextInLayoutList(panes[0]), panes[1]);
    EXPECT_EQ(NextInLayoutList(panes[1]), nullptr);
    EXPECT_TRUE(IsPaneLayoutAlive(panes[0]));
    EXPECT_FALSE(IsPaneLayoutAlive(nullptr));

    panes[0]->SetTranslation(5.0f, -3.0f, 2.0f);
    panes[0]->UpdateLocalMatrix();
    panes[0]->UpdateSubtree(nullptr, true);
    CPaneAttachment attachment(panes[0]);
    float position[4];
    attachment.GetPosition(position);
    EXPECT_FLOAT_EQ(position[0], 5.0f);
    EXPECT_FLOAT_EQ(position[1], -3.0f);
    jxgl::S_FLOAT_MATRIX44 inverse, product;
    attachment.GetInverseMatrix(0, &inverse);
    attachment.GetTransformedMatrix(0, &product, &inverse);  // inverse × matrix = identity
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.at(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
    }
    layout->Release();
}

} // namespace material_layer_test

namespace material_layer_test {

// A two-key linear curve from `from` to `to` over frames 0..10.
CLayoutCurve* LinearCurve(SLayoutMemory& memory, scl_test::SclTestHeap& heap, float from, float to) {
    CLayoutCurve* curve = CreateCurve(&memory, true);
    curve->ReserveKeys(heap.handle, 2);
    SLayoutCurveKey a, b;
    a.frame = 0.0f, a.leavingValue = a.arrivingValue = from, a.interpolation = kCurveLinear;
    b.frame = 10.0f, b.leavingValue = b.arrivingValue = to, b.interpolation = kCurveLinear;
    curve->AddKey(a);
    curve->AddKey(b);
    curve->SetRange(10.0f, from, -1e30f, 1e30f);
    return curve;
}

TEST_F(LayerFixture, TextureLayerChannelsFollowTheirLayerFlagsAndPatternsSelectAMapTexture) {
    CPane* frame = CreatePaneOfKind(&source.memory, 3, "Frame", nullptr, 10, 10, false);
    ASSERT_NE(frame, nullptr);
    frame->ReserveCapacity(0, 4, heap.handle);
    auto* kind3 = static_cast<CKindPane*>(frame);
    CLayoutCurve* layer0 = LinearCurve(source.memory, heap, 0.0f, 10.0f);
    CLayoutCurve* layer1 = LinearCurve(source.memory, heap, 0.0f, 20.0f);
    CLayoutCurve* pattern = LinearCurve(source.memory, heap, 0.0f, 9.0f);
    ASSERT_TRUE(frame->BindAnimationCurve(36, layer0, false, 0));   // layer 0 translation x
    ASSERT_TRUE(frame->BindAnimationCurve(41, layer1, false, 0));   // layer 1 translation x
    ASSERT_TRUE(frame->BindAnimationCurve(51, pattern, false, 0));  // layer 0 pattern
    EXPECT_EQ(frame->GetAnimationCurve(41, 0), layer1);
    EXPECT_EQ(frame->GetAnimationCurve(41, 1), nullptr);

    STextureHandle handles[3];
    ASSERT_TRUE(kind3->ReservePatterns(0, 0, 3));
    for (int i = 0; i < 3; ++i) kind3->Layer(0)->maps[0].patterns[i] = &handles[i];

    SAnimationEnableMask onlyLayer1;
    onlyLayer1.bits = 1u << 10;  // group 4, layer 1
    frame->ApplyAnimationBindings(5.0f, onlyLayer1);
    EXPECT_EQ(kind3->Layer(0)->translation[0], 0.0f);
    EXPECT_FLOAT_EQ(kind3->Layer(1)->translation[0], 10.0f);

    frame->ApplyAnimationBindings(5.0f, SAnimationEnableMask{});
    EXPECT_FLOAT_EQ(kind3->Layer(0)->translation[0], 5.0f);
    EXPECT_EQ(kind3->Layer(0)->pattern, 2u);  // 4.5 truncated, kept inside three patterns
    EXPECT_EQ(kind3->Layer(0)->maps[0].texture, &handles[2]);

    // A pane kind without texture layers takes none of these channels.
    CPane* plain = CreatePaneOfKind(&source.memory, 0, "Plain", nullptr, 10, 10, false);
    ASSERT_NE(plain, nullptr);
    plain->ReserveCapacity(0, 4, heap.handle);
    EXPECT_FALSE(plain->BindAnimationCurve(36, layer0, false, 0));
    EXPECT_EQ(plain->BindingCount(), 0u);
    plain->Release();
    for (CLayoutCurve* curve : {layer0, layer1, pattern}) curve->Release();
    frame->Release();
}

/// A pane kind with one set of material layers that records every rebinding it is told of.
struct LayeredPane final : CPane {
    static LayeredPane* Make(SLayoutMemory* memory) {
        void* place = memory->AllocateAligned(sizeof(LayeredPane), 16, kLayoutTag);
        auto* pane = new (place) LayeredPane(memory);
        pane->SetFlags(pane->Flags() | CPane::kConstructed | CPane::kNotifications);
        pane->IncrementRefCount();
        pane->layers.pane = pane;
        return pane;
    }
    ~LayeredPane() override { ReleaseMaterialLayers(layers, false); }
    int32_t GetLayerCount(int32_t set) const override { return set == 0 ? layers.visibleCount : 0; }
    SLayerTextureBinding* LayerTextureBinding(int32_t layer, int32_t set) override {
        return set == 0 ? GetLayerTextureBinding(layers, static_cast<uint32_t>(layer)) : nullptr;
    }
    void RebindLayerTexture(int32_t layer, int32_t, const STextureHandle* old, const STextureHandle* now) override {
        rebinds.push_back({layer, old, now});
    }
    struct Rebind {
        int32_t layer;
        const STextureHandle* old;
        const STextureHandle* now;
    };
    SMaterialLayerSet layers;
    std::vector<Rebind> rebinds;

private:
    explicit LayeredPane(SLayoutMemory* memory)
        : CPane(memory, memory->Mode(), "layered", nullptr, 1, &m_matrices[0], &m_matrices[1], false, 1, nullptr) {}
    jxgl::S_FLOAT_MATRIX44 m_matrices[2];
};

struct NotificationFixture : ::testing::Test {
    scl_test::SclTestHeap heap{1u << 20};
    CLayout* layout = nullptr;
    LayeredPane* pane = nullptr;
    jxgl::STextureSlot slots[2];
    STextureHandle* bound[2] = {};

    void SetUp() override {
        layout = CLayout::Allocate(&heap.heap, nullptr, nullptr, 0, 16 * 1024, false);
        ASSERT_NE(layout, nullptr);
        ASSERT_TRUE(layout->SetCapacities(heap.handle, 4, 2, 1, 1));
        bound[0] = layout->BindTextureResource("first", &slots[0], false);
        bound[1] = layout->BindTextureResource("second", &slots[1], false);
        ASSERT_TRUE(bound[0] && bound[1]);
        pane = LayeredPane::Make(&layout->Memory());
        ASSERT_TRUE(layout->AddPane(pane));
        pane->Release();
        SetMaterialLayerCount(pane->layers, 2);   // not created yet: the minimum
        ASSERT_TRUE(CreateMaterialLayers(pane->layers, 1, heap.handle));
    }
    void TearDown() override { layout->Release(); }
};

TEST_F(NotificationFixture, HandleChangesRebindOnlyLayersOfThisLayout) {
    ASSERT_EQ(pane->layers.createdCount, 2);
    SLayerTextureBinding* binding = GetLayerTextureBinding(pane->layers, 1);
    binding->SetTexture(bound[0], false);
    STextureHandle foreign = *bound[1];
    foreign.layout = nullptr;
    binding->SetTexture(&foreign, false);   // another layout's handle: no rebinding
    binding->SetTexture(nullptr, false);
    ASSERT_EQ(pane->rebinds.size(), 2u);
    EXPECT_EQ(pane->rebinds[0].layer, 1);
    EXPECT_EQ(pane->rebinds[0].now, bound[0]);
    EXPECT_EQ(pane->rebinds[1].old, &foreign);
    EXPECT_EQ(pane->rebinds[1].now, nullptr);
    pane->SetFlags(pane->Flags() & ~CPane::kNotifications);
    binding->SetTexture(bound[1], false);
    EXPECT_EQ(pane->rebinds.size(), 2u);
}

TEST_F(NotificationFixture, ReleasingTheLayersClearsEachTextureFirst) {
    GetLayerTextureBinding(pane->layers, 0)->SetTexture(bound[0], false);
    GetLayerTextureBinding(pane->layers, 1)->SetTexture(bound[1], false);
    pane->rebinds.clear();
    const uint64_t used = heap.heap.GetUsedSize();
    ReleaseMaterialLayers(pane->layers, false);
    ASSERT_EQ(pane->rebinds.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pane->rebinds[i].layer, i);
        EXPECT_EQ(pane->rebinds[i].old, bound[i]);
        EXPECT_EQ(pane->rebinds[i].now, nullptr);
    }
    EXPECT_LE(heap.heap.GetUsedSize() + 2 * kMaterialLayerBytes, used);   // both layers returned
    EXPECT_EQ(pane->layers.pane, nullptr);
    EXPECT_EQ(pane->layers.createdCount, 0);
    EXPECT_EQ(pane->layers.created, 0);
    EXPECT_EQ(GetLayerTextureBinding(pane->layers, 0), nullptr);
}

TEST_F(NotificationFixture, ChangesByIdLookTheBoundTextureUpAndStoreIt) {
    SLayerTextureBinding* binding = GetLayerTextureBinding(pane->layers, 0);
    binding->SetTexture(bound[0], false);
    pane->rebinds.clear();
    binding->SetTextureHandleById(1);
    ASSERT_EQ(pane->rebinds.size(), 1u);
    EXPECT_EQ(pane->rebinds[0].old, bound[0]);
    EXPECT_EQ(pane->rebinds[0].now, bound[1]);
    EXPECT_EQ(binding->handle, bound[1]);   // stored back without a second report
    EXPECT_EQ(pane->rebinds.size(), 1u);
    EXPECT_TRUE(pane->Flags() & CPane::kNotifications);
    binding->SetTextureHandleById(2);   // the bound count: nothing is looked up
    EXPECT_EQ(pane->rebinds.size(), 1u);
    EXPECT_EQ(binding->handle, nullptr);
    binding->SetTextureHandleById(-1);   // none
    ASSERT_EQ(pane->rebinds.size(), 2u);
    EXPECT_EQ(pane->rebinds[1].now, nullptr);
    // A layer past the visible count is not the pane's concern.
    SetMaterialLayerCount(pane->layers, 1);
    GetLayerTextureBinding(pane->layers, 0)->SetTexture(bound[1], false);
    pane->layers.layers[1]->textureBinding.SetTexture(bound[0], false);
    EXPECT_EQ(pane->rebinds.size(), 3u);
}

TEST_F(NotificationFixture, LayerCountsShowHideAndGrowFromTheLayout) {
    SMaterialLayerSet& set = pane->layers;
    SetMaterialLayerCount(set, 1);
    EXPECT_EQ(set.visibleCount, 1);
    EXPECT_EQ(GetLayerTextureBinding(set, 1), nullptr);
    SetLayerCorner(set, 1, 3, {5, 5});   // hidden: ignored
    EXPECT_EQ(set.layers[1]->corners[3].x, 1.0f);
    SetMaterialLayerCount(set, 2);
    SetLayerCorner(set, 1, 3, {5, 6});
    EXPECT_EQ(set.layers[1]->corners[3].y, 6.0f);
    SetMaterialLayerCount(set, 5);   // grows to the three a set holds
    EXPECT_EQ(set.createdCount, 3);
    EXPECT_EQ(set.visibleCount, 3);
    ASSERT_NE(set.layers[2], nullptr);
    EXPECT_EQ(set.layers[2]->textureBinding.owner, pane);
    EXPECT_EQ(set.layers[2]->textureBinding.layerIndex, 2);
    set.layers[2]->textureBinding.SetAllocator(heap.handle);
    EXPECT_EQ(set.layers[2]->textureBinding.patterns.Allocator(), heap.handle);
}

} // namespace material_layer_test
