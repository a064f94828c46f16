// The screen-layout system object: one system at a time, optional heaps, refused heaps, locked heaps over a
// shared parent, the quad declaration, blur targets and a teardown that leaves nothing behind.

#include "engine/scl/system/screen_layout_system.h"

#include "engine/core/math/matrix_math.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "engine/scl/font/bitmap_font.h"
#include "engine/scl/math/texture_region.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/render/glyph_cache.h"
#include "engine/scl/render/glyph_writer.h"
#include "engine/scl/render/layout_draw_list.h"
#include "engine/scl/render/layout_renderer.h"
#include "engine/scl/render/render_job_queue.h"
#include "engine/scl/render/text_converter.h"
#include "engine/scl/system/layout_list_view.h"
#include "engine/scl/system/layout_scroll_view.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/engine/scl/scl_test_heap.h"
#include "tests/support/system_heap.h"
#include "tools/scl/g1n_font_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace screen_layout_system_test {

namespace {

using jxgl::scl::CScreenLayoutSystem;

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

// A font whose "!" has the given bitmap encoding.
jxgl::scl::CBitmapFont* MakeFont(jxgl::IMemoryAllocator& heap, uint8_t encoding) {
    tools::G1NFontSpec spec;
    tools::G1NFont& font = spec.fonts.emplace_back();
    font.glyphs.push_back({4, 4, 0, 4, 4, 0, 0, 4, uint32_t{encoding} << 28});
    font.map.push_back({'!', 1});
    spec.pool.assign(16, 0x80);
    const std::vector<uint8_t> file = tools::WriteG1NFont(spec);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    return static_cast<jxgl::scl::CBitmapFont*>(jxgl::scl::LoadBitmapFont(stream, &heap));
}

TEST(BitmapFont, EightBitIsReadFromTheExclamationMarkOfFontZero) {
    scl_test::SclTestHeap heap{1u << 20};
    for (uint8_t encoding : {0, 1, 2, 3}) {
        jxgl::scl::CBitmapFont* font = MakeFont(heap.heap, encoding);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(jxgl::scl::IsFont8Bit(*font), encoding == 2);
        font->Release();
    }
    {
        // Font 0's block placed past the end of the file (in a heap whose blocks the
        // sanitizer bounds one by one).
        test::SystemHeap bounded;
        tools::G1NFontSpec spec;
        spec.fonts.emplace_back();
        std::vector<uint8_t> file = tools::WriteG1NFont(spec);
        const uint32_t far = static_cast<uint32_t>(file.size()) - 8;
        std::memcpy(file.data() + 32, &far, 4);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        auto* font = static_cast<jxgl::scl::CBitmapFont*>(jxgl::scl::LoadBitmapFont(stream, &bounded));
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(jxgl::scl::IsFont8Bit(*font));
        font->Release();
        EXPECT_EQ(bounded.liveBlocks, 0);
    }
    tools::G1NFontSpec empty;   // no font at all
    const std::vector<uint8_t> file = tools::WriteG1NFont(empty);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    auto* font = static_cast<jxgl::scl::CBitmapFont*>(jxgl::scl::LoadBitmapFont(stream, &heap.heap));
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(jxgl::scl::IsFont8Bit(*font));
    font->Release();
}

void ReleaseAll(std::initializer_list<jxgl::CResource*> objects) {
    for (jxgl::CResource* object : objects) object->Release();
}

// A text job standing in for the text drawing side's, so cancelling can be seen.
struct FakeTextJob final : jxgl::scl::IRenderJob {
    FakeTextJob(jxgl::IMemoryAllocator* heap, int32_t kind) : IRenderJob(heap), kind(kind) {}
    int32_t Kind() const override { return kind; }
    int32_t Priority() const override { return 1; }
    int32_t Execute(jxgl::scl::CLayoutRenderer*) override { return jxgl::scl::kJobFinished; }
    int32_t kind;
};

void PostFakeTextJob(CScreenLayoutSystem& system, int32_t kind) {
    jxgl::IMemoryAllocator* heap = system.Heap(CScreenLayoutSystem::kPrimaryHeap);
    void* memory = heap->Allocate(sizeof(FakeTextJob), {40, 0, nullptr});
    ASSERT_NE(memory, nullptr);
    ASSERT_TRUE(system.JobQueue()->Post(new (memory) FakeTextJob(heap, kind)));
}

TEST_F(SystemInHeap, DrawListsCarryTheSharedPartsAndTheDataCopySizeOnlyInTextModeOne) {
    const uint64_t before = parent.heap.GetUsedSize();
    for (int32_t mode : {1, 0}) {
        settings.textDrawingMode = mode;
        CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings);
        ASSERT_NE(system, nullptr);
        jxgl::scl::SLayoutDrawListSizes sizes{1000, 2000, 64, 77, 8, 16, 32};
        jxgl::scl::CLayoutDrawListRing* kept = system->CreateDrawList(3, sizes, nullptr, nullptr, nullptr, true);
        jxgl::scl::CLayoutDrawListRing* loose = system->CreateDrawList(3, sizes, nullptr, nullptr, nullptr, false);
        ASSERT_TRUE(kept && loose);
        EXPECT_EQ(system->CreateDrawList(0, sizes, nullptr, nullptr, nullptr, true), nullptr);
        EXPECT_EQ(kept->PeekRefCount(), 2);
        EXPECT_EQ(loose->PeekRefCount(), 1);
        EXPECT_EQ(system->DrawLists().Count(), 1u);
        const jxgl::scl::SLayoutDrawListSetup& setup = kept->Setup();
        EXPECT_EQ(setup.sizes.dataCopyBytes, mode == 1 ? 77u : 0u);
        EXPECT_EQ(setup.sizes.extraDataBytes, 32u);
        EXPECT_EQ(setup.jobQueue, system->JobQueue());
        EXPECT_EQ(setup.registry, &system->JobRegistry());
        EXPECT_EQ(setup.atlasHeap, system->Heap(CScreenLayoutSystem::kDrawListHeap));
        kept->Release();
        loose->Release();
        system->Release();   // lets go of the registered list
        EXPECT_EQ(parent.heap.GetUsedSize(), before) << mode;
    }
}

TEST_F(SystemInHeap, GlyphResourcesAndTheFirstFontReachEveryRenderer) {
    const uint64_t before = parent.heap.GetUsedSize();
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings);
    ASSERT_NE(system, nullptr);
    jxgl::scl::CLayoutRenderer* first = system->CreateLayoutRenderer(0, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Id(), 0);
    EXPECT_EQ(first->Mode(), 0u);
    EXPECT_EQ(first->TextDrawer(), nullptr);
    EXPECT_EQ(first->DrawParameters(), &system->DrawParameters());

    auto* cache = jxgl::scl::CreateOwned<jxgl::scl::CGlyphCache>(&parent.heap, 1024u, 1u, true);
    auto* writer = jxgl::scl::CreateOwned<jxgl::scl::CGlyphWriter>(&parent.heap, 4096u);
    ASSERT_TRUE(cache && writer);
    ASSERT_TRUE(system->SetGlyphResources(cache, writer));
    ASSERT_NE(first->TextDrawer(), nullptr);
    EXPECT_EQ(first->TextDrawer()->Writer(), writer);
    EXPECT_EQ(first->GlyphCache(), cache);
    EXPECT_NE(system->Heap(CScreenLayoutSystem::kTextConverterHeap), nullptr);
    EXPECT_TRUE(system->TextConverter()->Initialised());
    EXPECT_EQ(system->TextConverter()->Allocator()->Serving(), system->Heap(CScreenLayoutSystem::kTextConverterHeap));
    system->SetGlyphWriterOption(4096);
    EXPECT_EQ(writer->QuadMode(), 4096u);

    jxgl::scl::CBitmapFont* grey = MakeFont(parent.heap, 2);
    jxgl::scl::CBitmapFont* other = MakeFont(parent.heap, 0);
    system->InitFont(grey);
    system->InitFont(other);   // the first font stays
    EXPECT_EQ(system->Font(), grey);
    EXPECT_TRUE(system->EightBitFont());
    EXPECT_TRUE(first->TextDrawer()->EightBitFont());
    EXPECT_EQ(cache->Font(), grey);
    EXPECT_EQ(system->TextConverter()->Font(), grey);
    EXPECT_EQ(system->LineHeight(), 32);
    jxgl::scl::CLayoutRenderer* second = system->CreateLayoutRenderer(1, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Id(), 1);
    ASSERT_NE(second->TextDrawer(), nullptr);
    EXPECT_TRUE(second->TextDrawer()->EightBitFont());

    system->ReleaseFont();
    EXPECT_FALSE(system->FontInitialised());
    EXPECT_EQ(cache->Font(), nullptr);
    EXPECT_EQ(system->TextConverter()->Font(), nullptr);
    EXPECT_EQ(grey->PeekRefCount(), 1);
    system->InitFont(other);   // a released font makes room for the next
    EXPECT_EQ(system->Font(), other);
    EXPECT_FALSE(system->EightBitFont());

    ReleaseAll({first, second, cache, writer, grey, other});
    system->Release();
    EXPECT_EQ(parent.heap.GetUsedSize(), before);
}

TEST_F(SystemInHeap, ChangingTheFontCancelsTextJobsAndResetsEachRendererOnce) {
    const uint64_t before = parent.heap.GetUsedSize();
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings);
    ASSERT_NE(system, nullptr);
    jxgl::scl::CBitmapFont* font = MakeFont(parent.heap, 0);
    jxgl::scl::CBitmapFont* next = MakeFont(parent.heap, 0);
    auto* cache = jxgl::scl::CreateOwned<jxgl::scl::CGlyphCache>(&parent.heap, 1024u, 1u, true);
    auto* nextCache = jxgl::scl::CreateOwned<jxgl::scl::CGlyphCache>(&parent.heap, 1024u, 1u, true);
    ASSERT_TRUE(font && next && cache && nextCache);
    EXPECT_FALSE(system->ChangeFont(next, nextCache));   // before InitFont: nothing changes
    EXPECT_EQ(system->JobQueue()->Count(jxgl::scl::CRenderJobQueue::kPosting), 0u);
    EXPECT_EQ(system->GlyphCache(), nullptr);

    jxgl::scl::CLayoutRenderer* renderers[2] = {system->CreateLayoutRenderer(1, nullptr),
                                               system->CreateLayoutRenderer(1, nullptr)};
    // 33 registered draw lists hold a glyph page, one does not.
    std::vector<jxgl::scl::CLayoutDrawListRing*> rings;
    for (int i = 0; i < 34; ++i) {
        rings.push_back(system->CreateDrawList(2, {}, nullptr, nullptr, nullptr, true));
        ASSERT_NE(rings.back(), nullptr);
        if (i != 0) rings.back()->SetGlyphPageFont(font);
    }
    system->SetGlyphResources(cache, nullptr);
    system->InitFont(font);
    PostFakeTextJob(*system, jxgl::scl::kTextConvertWithDrawJob);
    PostFakeTextJob(*system, jxgl::scl::kTextDrawJob);
    system->JobQueue()->TakePosted();   // these two now wait in the working list
    PostFakeTextJob(*system, jxgl::scl::kTextDrawJob);

    ASSERT_TRUE(system->ChangeFont(next, nextCache));
    jxgl::scl::CRenderJobQueue& queue = *system->JobQueue();
    EXPECT_EQ(queue.Count(jxgl::scl::CRenderJobQueue::kWorking), 0u);
    ASSERT_EQ(queue.Count(jxgl::scl::CRenderJobQueue::kPosting), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const jxgl::scl::IRenderJob* job = queue.List(jxgl::scl::CRenderJobQueue::kPosting)[i];
        EXPECT_EQ(job->Kind(), jxgl::scl::kResetFontSystemJob);
        EXPECT_EQ(job->TargetRenderer(), renderers[i]->Id());
    }
    EXPECT_EQ(system->Font(), next);
    EXPECT_EQ(system->GlyphCache(), nextCache);
    EXPECT_EQ(system->TextConverter()->Font(), next);

    queue.TakePosted();
    queue.RunWorking(renderers[0], renderers[0]->Id());
    EXPECT_EQ(renderers[0]->Font(), next);
    EXPECT_EQ(renderers[0]->GlyphCache(), nextCache);
    EXPECT_EQ(rings[0]->GlyphPageFont(), nullptr);
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(rings[i]->GlyphPageFont(), next) << i;
    for (int i = 32; i <= 33; ++i) EXPECT_EQ(rings[i]->GlyphPageFont(), font) << i;   // past the 31 carried
    EXPECT_EQ(queue.Count(jxgl::scl::CRenderJobQueue::kWorking), 1u);   // renderer 1's job waits for it

    for (jxgl::scl::CLayoutDrawListRing* ring : rings) ring->Release();
    for (jxgl::scl::CLayoutRenderer* renderer : renderers) renderer->Release();
    ReleaseAll({font, next, cache, nextCache});
    system->Release();
    EXPECT_EQ(parent.heap.GetUsedSize(), before);
}

TEST_F(SystemInHeap, ViewsComeWithTheirMaskItems) {
    const uint64_t before = parent.heap.GetUsedSize();
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(nullptr, nullptr, &parent.heap, settings);
    ASSERT_NE(system, nullptr);
    jxgl::scl::CLayoutListView* list = system->CreateListView();
    jxgl::scl::CLayoutScrollView* scroll = system->CreateScrollView();
    jxgl::scl::CLayoutMaskItem* mask = system->CreateMaskItem();
    ASSERT_TRUE(list && scroll && mask);
    EXPECT_EQ(list->System(), system);
    ASSERT_NE(list->MaskItem(), nullptr);
    EXPECT_EQ(list->MaskItem()->SubKind(), 2);
    EXPECT_NE(scroll->MaskItem(), list->MaskItem());
    EXPECT_EQ(mask->PeekRefCount(), 1);
    EXPECT_EQ(jxgl::scl::CLayoutScrollView::Create(&parent.heap, nullptr), nullptr);
    list->Release();
    scroll->Release();
    mask->Release();
    system->Release();
    EXPECT_EQ(parent.heap.GetUsedSize(), before);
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

TEST_F(DeviceSystem, RenderTexturesFollowTheOutputSizeAndKeptOnesAreShared) {
    ASSERT_TRUE(Make());
    jxgl::IMemoryAllocator& heap = services.Allocator();
    jxgl::scl::SScreenLayoutSystemSettings settings;
    CScreenLayoutSystem* system = CScreenLayoutSystem::Create(device, nullptr, nullptr, settings);
    ASSERT_NE(system, nullptr);
    jxgl::scl::CLayout* layout = jxgl::scl::CLayout::Allocate(&heap, device, system, 0, 16 * 1024, false);
    ASSERT_NE(layout, nullptr);
    jxgl::scl::CAllocatorHandle* handle = jxgl::scl::CreateAllocatorHandle(&heap, &heap);
    ASSERT_TRUE(layout->SetCapacities(handle, 4, 1, 1, 1));
    EXPECT_EQ(layout->CreateScreenRenderTexture(), nullptr);   // no output size yet
    system->SetOutputResolution(640, 360);

    jxgl::CTexture* screen = layout->CreateScreenRenderTexture();
    jxgl::CTexture* half = layout->CreateHalfScreenRenderTexture();
    ASSERT_TRUE(screen && half);
    EXPECT_EQ(screen->slot.width, 640);
    EXPECT_EQ(half->slot.width, 320);
    EXPECT_EQ(half->slot.height, 180);
    EXPECT_EQ(layout->RenderTextureCount(), 0u);   // neither is kept
    EXPECT_EQ(screen->Release(), 0);
    EXPECT_EQ(half->Release(), 0);

    jxgl::CTexture* kept = layout->CreateLayoutRenderTexture(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->PeekRefCount(), 2);
    EXPECT_EQ(layout->AcquireRenderTexture(640, 360, 1), kept);
    EXPECT_EQ(layout->AcquireRenderTexture(640, 360, 1), kept);
    EXPECT_EQ(kept->PeekRefCount(), 4);
    EXPECT_EQ(layout->RenderTextureCount(), 1u);
    std::vector<jxgl::CTexture*> others;
    for (int16_t i = 1; i < 8; ++i) others.push_back(layout->AcquireRenderTexture(16 * i, 16, 1));
    for (jxgl::CTexture* other : others) ASSERT_NE(other, nullptr);
    EXPECT_EQ(layout->RenderTextureCount(), 8u);
    EXPECT_EQ(layout->AcquireRenderTexture(8, 8, 1), nullptr);   // no room for another size
    EXPECT_EQ(layout->CreateLayoutRenderTexture(1), nullptr);
    EXPECT_EQ(layout->AcquireRenderTexture(32, 16, 1), others[1]);   // a kept size still shares
    others[1]->Release();
    layout->ReleaseRenderTexture(kept);
    EXPECT_EQ(layout->RenderTextureCount(), 7u);
    EXPECT_EQ(kept->PeekRefCount(), 3);
    layout->ReleaseRenderTexture(kept);   // no longer kept: ignored
    EXPECT_EQ(kept->PeekRefCount(), 3);
    for (int i = 0; i < 3; ++i) kept->Release();

    // The device texture behind each kind of handle.
    jxgl::CTexture* picture = device->CreateRenderTexture(64, 32, 1, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    const jxgl::scl::SLayoutPoint corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    jxgl::scl::CTextureRegion* region = jxgl::scl::CreateTextureRegion(&heap, "part", {picture, false}, corners);
    ASSERT_NE(region, nullptr);
    jxgl::STextureSlot resource;
    const jxgl::scl::STextureHandle* byObject = layout->BindTextureObject("object", picture, false);
    const jxgl::scl::STextureHandle* byRegion = layout->BindTextureRegion("region", region, false);
    const jxgl::scl::STextureHandle* byResource = layout->BindTextureResource("resource", &resource, false);
    const jxgl::scl::STextureHandle* unbound = layout->BindTexture("unbound", {}, nullptr, false);
    ASSERT_TRUE(byObject && byRegion && byResource && unbound);
    const jxgl::STextureSlot* out = nullptr;
    EXPECT_TRUE(layout->GetHandleTexture(byObject, false, &out));
    EXPECT_EQ(out, &picture->slot);
    EXPECT_TRUE(layout->GetHandleTexture(byResource, false, &out));
    EXPECT_EQ(out, &resource);
    EXPECT_FALSE(layout->GetHandleTexture(byRegion, false, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(layout->GetHandleTexture(byRegion, true, &out));
    EXPECT_EQ(out, &picture->slot);
    EXPECT_FALSE(layout->GetHandleTexture(unbound, true, &out));
    jxgl::scl::STextureHandle foreign = *byObject;
    foreign.layout = nullptr;
    EXPECT_FALSE(layout->GetHandleTexture(&foreign, true, &out));

    for (jxgl::CTexture* other : others) other->Release();
    region->Release();
    layout->Release();
    jxgl::scl::ReleaseAllocatorHandle(handle);
    EXPECT_EQ(picture->Release(), 0);
    EXPECT_EQ(system->Release(), 0);
}

} // namespace

} // namespace screen_layout_system_test
