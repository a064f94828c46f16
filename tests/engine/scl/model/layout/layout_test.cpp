#include "engine/scl/model/layout/layout.h"

#include "engine/scl/math/layout_math.h"
#include "engine/scl/math/texture_region.h"
#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/animation/pane_group.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"

#include "engine/gfx/resource/base/gpu_resource.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace layout_test {

using namespace jxgl::scl;

/// A counted stand-in for texture objects and owners that records its final release.
struct CountedThing : jxgl::CResource {
    CountedThing() { m_refCount = 1; }
    void OnFinalRelease() override { released = true; }
    bool released = false;
};

struct LayoutFixture : ::testing::Test {
    scl_test::SclTestHeap heap{1u << 20};
    uint32_t baseline = 0;
    CLayout* layout = nullptr;

    void SetUp() override {
        baseline = heap.heap.GetUsedBlockCount();
        layout = CLayout::Allocate(&heap.heap, nullptr, nullptr, 0, 16 * 1024, false);
        ASSERT_NE(layout, nullptr);
        ASSERT_TRUE(layout->SetCapacities(heap.handle, 2, 3, 2, 2));
    }
    void TearDown() override {
        if (layout) layout->Release();
        EXPECT_EQ(heap.heap.GetUsedBlockCount(), baseline) << "the layout left nothing behind";
    }
    CPane* AddNewPane(const char* name) {
        CPane* pane = CreatePaneOfKind(&layout->Memory(), 0, name, nullptr, 100, 50, false);
        if (!pane) return nullptr;
        const bool added = layout->AddPane(pane);
        pane->Release();  // the layout's reference remains
        return added ? pane : nullptr;
    }
};

TEST_F(LayoutFixture, TheLastPaneKeepsAReleasedLayoutAlive) {
    CPane* pane = AddNewPane("Held");
    ASSERT_NE(pane, nullptr);
    pane->IncrementRefCount();  // a holder outside the layout, such as the user interface
    EXPECT_EQ(layout->PaneBackReferences(), 1);
    CLayoutMemoryBlock* chunk = layout->Chunk();
    layout->Release();
    layout = nullptr;
    // The contents are gone, the chunk and the pane remain.
    EXPECT_EQ(pane->Layout() != nullptr, true);
    EXPECT_GT(chunk->PeekRefCount(), 0);
    EXPECT_GT(heap.heap.GetUsedBlockCount(), baseline);
    pane->Release();
}

TEST_F(LayoutFixture, AFullPaneListRefusesWithoutSideEffects) {
    ASSERT_NE(AddNewPane("a"), nullptr);
    ASSERT_NE(AddNewPane("b"), nullptr);
    ASSERT_NE(AddNewPane("c"), nullptr);
    CPane* extra = CreatePaneOfKind(&layout->Memory(), 1, "d", nullptr, 1, 1, false);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(layout->AddPane(extra));
    EXPECT_EQ(extra->PeekRefCount(), 1);
    EXPECT_EQ(extra->Layout(), nullptr);
    EXPECT_EQ(layout->PaneBackReferences(), 3);
    extra->Release();
}

TEST_F(LayoutFixture, FindsPanesByNameIdAndIndex) {
    CPane* title2 = AddNewPane("Title2");
    CPane* first = AddNewPane("Same");
    CPane* second = AddNewPane("Same");
    EXPECT_EQ(layout->FindPaneByName("Title"), nullptr) << "a prefix is not a match";
    EXPECT_EQ(layout->FindPaneByName("Title2"), title2);
    EXPECT_EQ(layout->FindPaneByName("Same"), first);
    EXPECT_EQ(layout->FindPaneById(HashLayoutName("Same")), first);
    EXPECT_EQ(layout->FindPaneByIndex(2), second);
    EXPECT_EQ(layout->FindPaneByIndex(3), nullptr);
    EXPECT_EQ(first->PaneId(), HashLayoutName("Same"));
    EXPECT_EQ(first->NameLength(), 4u);
}

TEST_F(LayoutFixture, DisabledPanesIncludeThoseAddedLater) {
    CPane* before = AddNewPane("before");
    layout->SetPanesEnabled(0);
    CPane* after = AddNewPane("after");
    EXPECT_TRUE(before->Flags() & CPane::kDisabled);
    EXPECT_TRUE(after->Flags() & CPane::kDisabled);
    layout->SetPanesEnabled(1);
    EXPECT_FALSE(after->Flags() & CPane::kDisabled);
}

TEST_F(LayoutFixture, GroupsAnimationsAndDefinitionsGoWithTheLayout) {
    CPane* pane = AddNewPane("p");
    CPaneGroup* group = CreatePaneGroup(&layout->Memory(), layout, false);
    ASSERT_NE(group, nullptr);
    group->ReserveMembers(heap.handle, 1);
    EXPECT_TRUE(group->AddMember(pane));
    EXPECT_TRUE(layout->AddPaneGroup(group));
    EXPECT_EQ(group->GroupIndex(), 0);
    CLayoutAnimationData* data = CreateAnimationData(&layout->Memory(), layout, false);
    ASSERT_NE(data, nullptr);
    data->Reserve(heap.handle, 1, 1);
    EXPECT_TRUE(data->AddTarget(group));
    EXPECT_TRUE(layout->AddAnimationData(data));
    SLayoutAnimationFactory factory;
    factory.Init(&layout->Memory(), layout->Allocator());
    CLayoutAnimation* animation = factory.CreateAnimationInstance(data);
    factory.Release();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Kind(), 2);
    EXPECT_TRUE(layout->AddAnimation(animation));
    auto* texture = new CountedThing;
    EXPECT_TRUE(layout->AddRenderTexture(texture));
    layout->Release();
    layout = nullptr;
    EXPECT_TRUE(texture->released);
    delete texture;
}

TEST_F(LayoutFixture, ChildrenInheritAlphaOnlyThroughTheParentsFlag) {
    CPane* parent = AddNewPane("parent");
    CPane* a = AddNewPane("a");
    CPane* b = AddNewPane("b");
    parent->ReserveCapacity(2, 0, heap.handle);
    CPane::AttachChild(parent, a, false);
    CPane::AttachChild(parent, b, false);
    parent->ColourRecord()[6] = 128;
    a->ColourRecord()[6] = 255;
    b->ColourRecord()[6] = 200;
    parent->SetFlags(parent->Flags() | CPane::kPassAlpha);
    layout->UpdateLayoutPaneTransforms(nullptr, 1.0f / 60.0f);
    EXPECT_EQ(parent->effectiveAlpha, 128);
    EXPECT_EQ(a->effectiveAlpha, 128);
    EXPECT_EQ(b->effectiveAlpha, 100);
    parent->SetFlags(parent->Flags() & ~CPane::kPassAlpha);
    layout->UpdateLayoutPaneTransforms(nullptr, 1.0f / 60.0f);
    EXPECT_EQ(a->effectiveAlpha, 255);
    EXPECT_EQ(b->effectiveAlpha, 200);
}

TEST_F(LayoutFixture, DepthSortIsStableWithinTolerance) {
    CPane* first = AddNewPane("first");
    CPane* second = AddNewPane("second");
    layout->SetLayoutFlags(layout->LayoutFlags() | CLayout::kSortByDepth);
    // Depth is minus the world z without an eye point.
    first->SetTranslation(0, 0, -1.0f);
    second->SetTranslation(0, 0, -1.0005f);
    layout->UpdateLayoutPaneTransforms(nullptr, 0);
    EXPECT_EQ(layout->Panes().First()->payload, first) << "equal within tolerance: order kept";
    second->SetTranslation(0, 0, -2.0f);
    layout->UpdateLayoutPaneTransforms(nullptr, 0);
    EXPECT_EQ(layout->Panes().First()->payload, second);
    EXPECT_EQ(layout->FindPaneByIndex(0), first) << "list indices survive the sort";
    // A rotation of 0.001 degrees does not count as rotated.
    first->SetRotation(0, 0, 0.001f);
    layout->UpdateLayoutPaneTransforms(nullptr, 0);
    EXPECT_FALSE(first->Flags() & CPane::kRotated);
}

TEST_F(LayoutFixture, AdvancingClearsTheFrameEventHook) {
    CLayoutAnimationData* data = CreateAnimationData(&layout->Memory(), layout, false);
    data->Reserve(heap.handle, 0, 0);
    data->SetName("Intro");
    data->endFrame = 30;
    ASSERT_TRUE(layout->AddAnimationData(data));
    EXPECT_EQ(layout->CreateAnimation("Intr"), nullptr);
    CLayoutAnimation* animation = layout->CreateAnimation("Intro");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(layout->Animation(0), animation);
    animation->Release();
    layout->PlayLayoutAnimation(0, 0, true);
    layout->PlayLayoutAnimation(7, 0, true);  // no such id: nothing
    EXPECT_TRUE(layout->IsAnimationPlaying(0));
    int owner = 0;
    SetLayoutFrameEventHook([](CLayoutAnimation*, int32_t, uint32_t, uint32_t, void*, const uint8_t*, uint32_t) {},
                            &owner);
    layout->AdvanceLayoutAnimations(1.0f / 60.0f);
    EXPECT_EQ(LayoutFrameEventHookFunction(), nullptr);
    EXPECT_EQ(LayoutFrameEventHookUserData(), nullptr);
    EXPECT_GT(layout->Animation(0)->currentFrame, 0.0f);
}

TEST(Layout, GrowingArraysHaveNoCapacityBlockAndGrow) {
    scl_test::SclTestHeap heap{1u << 20};
    const uint32_t baseline = heap.heap.GetUsedBlockCount();
    CLayout* layout = CLayout::Allocate(&heap.heap, nullptr, nullptr, 0, 8 * 1024, true);
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(layout->SetCapacities(heap.handle, 0, 1, 0, 0));
    for (int i = 0; i < 3; ++i) {
        CPane* pane = CreatePaneOfKind(&layout->Memory(), 0, "p", nullptr, 1, 1, true);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(layout->AddPane(pane)) << i;
        EXPECT_TRUE(pane->Flags() & CPane::kExternalMemory);
        pane->Release();
    }
    layout->Release();
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), baseline);
}

TEST(Layout, AllocationFailsWithoutRoomAndHoldsTheOwner) {
    scl_test::SclTestHeap heap{1u << 16};
    EXPECT_EQ(CLayout::Allocate(&heap.heap, nullptr, nullptr, 0, 1u << 20, false), nullptr);
    CountedThing owner;
    CLayout* layout = CLayout::Allocate(&heap.heap, nullptr, &owner, 1, 1024, false);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(owner.PeekRefCount(), 2);
    EXPECT_EQ(layout->BuilderOption(), 1);
    EXPECT_EQ(layout->PanesEnabled(), 1u);
    EXPECT_EQ(layout->view.viewPoint[3], 1.0f);
    layout->Release();
    EXPECT_EQ(owner.PeekRefCount(), 1);
}

TEST(TextureHandle, OnlyObjectsAndRegionsAreCounted) {
    CountedThing texture;
    CountedThing region;
    int resource = 0;
    STextureHandle handles[3] = {STextureHandle::ForSlot(0), STextureHandle::ForSlot(1), STextureHandle::ForSlot(2)};
    const STextureSource sources[3] = {STextureSource::FromResource(&resource), STextureSource::FromObject(&texture),
                                       STextureSource::FromRegion(&region)};
    EXPECT_EQ(texture.PeekRefCount(), 2);
    for (int i = 0; i < 3; ++i) sources[i].FillHandle(&handles[i], nullptr);
    EXPECT_EQ(handles[0].kind, kTextureHandleResource);
    EXPECT_EQ(handles[1].kind, kTextureHandleObject);
    EXPECT_EQ(handles[2].kind, kTextureHandleRegion);
    for (STextureSource source : sources) source.Release();
    EXPECT_EQ(texture.PeekRefCount(), 2) << "the handle keeps the object alive";
    EXPECT_EQ(region.PeekRefCount(), 2);
    for (STextureHandle& handle : handles) handle.Release();
    EXPECT_EQ(texture.PeekRefCount(), 1);
    EXPECT_EQ(region.PeekRefCount(), 1);
    EXPECT_EQ(handles[1].slot, -1);
    STextureSource none;
    STextureHandle untouched = STextureHandle::ForSlot(4);
    none.FillHandle(&untouched, nullptr);
    EXPECT_EQ(untouched.kind, kTextureHandleNone);
}

struct TexturePane : CPane {
    // A pane kind that counts the texture notifications it hears.
    static TexturePane* Make(SLayoutMemory* memory) {
        void* place = memory->AllocateAligned(sizeof(TexturePane), 16, kLayoutTag);
        auto* pane = new (place) TexturePane(memory);
        pane->SetFlags(pane->Flags() | CPane::kConstructed);
        pane->IncrementRefCount();
        return pane;
    }
    void OnAllTexturesBound() override { ++allBound; }
    void OnTextureRebound(const STextureHandle* old, const STextureSource& source) override {
        ++rebound;
        lastOldKind = old->kind;
        lastSourceWasRegion = source.isRegion != 0;
    }
    int allBound = 0;
    int rebound = 0;
    int32_t lastOldKind = -2;
    bool lastSourceWasRegion = false;

private:
    explicit TexturePane(SLayoutMemory* memory)
        : CPane(memory, memory->Mode(), "textured", nullptr, 0, &m_matrices[0], &m_matrices[1], false, 1, nullptr) {}
    jxgl::S_FLOAT_MATRIX44 m_matrices[2];
};

TEST_F(LayoutFixture, BindingFillsTheTableAndTellsThePanesOnce) {
    TexturePane* pane = TexturePane::Make(&layout->Memory());
    layout->AddPane(pane);
    pane->Release();
    jxgl::STextureSlot plain;
    plain.width = 64;
    plain.height = 32;
    // Declared without a texture, as a layout file does.
    STextureHandle* declared = layout->BindTexture("bg", STextureSource{}, nullptr, false);
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->kind, kTextureHandleNone);
    EXPECT_EQ(layout->unboundTextures, 1);
    EXPECT_EQ(layout->BindTexture("bg", STextureSource{}, nullptr, true), nullptr) << "an empty source binds nothing";

    EXPECT_EQ(layout->BindTextureResource("bg", &plain, false), declared);
    EXPECT_EQ(layout->unboundTextures, 0);
    EXPECT_EQ(layout->boundTextures, 1u);
    EXPECT_EQ(pane->allBound, 1);
    EXPECT_EQ(layout->BindTextureResource("bg", &plain, false), nullptr) << "bound and no replace";
    uint32_t w = 0, h = 0;
    layout->GetTextureSize(declared, &w, &h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);

    CTextureRegion* region = CreateTextureRegion(&heap.heap, "part", {&plain, true}, nullptr);
    EXPECT_EQ(layout->BindTextureRegion("bg", region, true), declared);
    EXPECT_EQ(pane->rebound, 1);
    EXPECT_EQ(pane->lastOldKind, kTextureHandleResource);
    EXPECT_TRUE(pane->lastSourceWasRegion);
    EXPECT_EQ(declared->kind, kTextureHandleRegion);
    EXPECT_EQ(declared->slot, 0);
    EXPECT_EQ(region->PeekRefCount(), 2) << "the handle holds the region";
    EXPECT_EQ(pane->allBound, 1) << "told once";
    EXPECT_EQ(layout->GetTextureEntryOf(declared), layout->GetTextureEntry(0));
    region->Release();
}

TEST_F(LayoutFixture, TheTableRefusesLongNamesAndOtherLayoutsHandles) {
    jxgl::STextureSlot plain;
    plain.width = 8;
    const std::string longest(63, 'n');
    EXPECT_NE(layout->BindTextureResource(longest.c_str(), &plain, false), nullptr);
    EXPECT_EQ(layout->BindTextureResource(std::string(64, 'm').c_str(), &plain, false), nullptr);
    EXPECT_EQ(layout->FindTextureHandle(longest.c_str())->slot, 0);
    EXPECT_NE(layout->BindTextureResource("second", &plain, false), nullptr);
    EXPECT_EQ(layout->BindTextureResource("third", &plain, false), nullptr) << "the table holds two";

    scl_test::SclTestHeap otherHeap{1u << 20};
    CLayout* other = CLayout::Allocate(&otherHeap.heap, nullptr, nullptr, 0, 4096, false);
    other->SetCapacities(otherHeap.handle, 1, 0, 0, 0);
    STextureHandle* foreign = other->BindTextureResource("x", &plain, false);
    uint32_t w = 1, h = 1;
    layout->GetTextureSize(foreign, &w, &h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(layout->GetTextureEntryOf(foreign), nullptr);
    other->Release();
}

} // namespace layout_test
