// The screen-layout system object: creation with its heaps and shared records, teardown.

#include "engine/scl/system/screen_layout_system.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/services/lock_object_memory_allocator.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "engine/scl/font/bitmap_font.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/render/glyph_cache.h"
#include "engine/scl/render/glyph_writer.h"
#include "engine/scl/render/layout_draw_list.h"
#include "engine/scl/render/layout_mask_item.h"
#include "engine/scl/render/layout_renderer.h"
#include "engine/scl/render/render_job_queue.h"
#include "engine/scl/render/text_converter.h"
#include "engine/scl/render/text_drawer.h"
#include "engine/scl/system/layout_builder.h"
#include "engine/scl/system/layout_list_view.h"
#include "engine/scl/system/layout_scroll_view.h"

#include "platform/os/sync/critical_section.h"

#include <mutex>

#include <new>

namespace jxgl::scl {

namespace screen_layout_system_detail {

CScreenLayoutSystem* g_system = nullptr;

constexpr SAllocTag kTag{kLayoutRequester, 0, nullptr};

// Position, three texture coordinates, colour and (with the batch vertex) the quad's index
// in its batch.
constexpr SVertexElement kQuadElements[6] = {
    {0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}, {0, 20, 1, 0, 5, 1},
    {0, 28, 1, 0, 5, 2}, {0, 36, 13, 0, 10, 0}, {0, 40, 0, 0, 5, 3},
};

} // namespace screen_layout_system_detail


CScreenLayoutSystem* CScreenLayoutSystem::Get() { return screen_layout_system_detail::g_system; }

CScreenLayoutSystem::CScreenLayoutSystem() { Teardown(); }

CScreenLayoutSystem::~CScreenLayoutSystem() {
    Teardown();
    m_drawLists.Release();
    m_renderers.Release();
}

void CScreenLayoutSystem::OnFinalRelease() {
    IMemoryAllocator* from = m_allocator;
    this->~CScreenLayoutSystem();
    from->Free(this);
}

CScreenLayoutSystem* CScreenLayoutSystem::Create(CGraphicsDevice* device, jxgl::CResource* layoutShader,
                                                 IMemoryAllocator* allocator,
                                                 const SScreenLayoutSystemSettings& settings) {
    if (screen_layout_system_detail::g_system != nullptr) return nullptr;
    if (allocator == nullptr) allocator = EngineServices() != nullptr ? EngineServices()->GetAllocator() : nullptr;
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->Allocate(sizeof(CScreenLayoutSystem), screen_layout_system_detail::kTag);
    if (memory == nullptr) return nullptr;
    auto* system = new (memory) CScreenLayoutSystem();
    system->m_allocator = allocator;
    system->m_refCount = 1;
    if (!system->Build(device, layoutShader, allocator, settings)) {
        system->Release();
        return nullptr;
    }
    screen_layout_system_detail::g_system = system;
    return system;
}

bool CScreenLayoutSystem::Build(CGraphicsDevice* device, jxgl::CResource* layoutShader, IMemoryAllocator* allocator,
                                const SScreenLayoutSystemSettings& settings) {
    m_device = device;
    m_settings = settings;
    if (layoutShader != nullptr) {
        layoutShader->IncrementRefCount();
        m_layoutShader = layoutShader;
    }
    const bool batch = settings.batchVertex != 0;
    m_vertexStride = batch ? 44 : 40;
    if (device != nullptr) {
        m_vertexDeclaration = device->FindOrCreateVertexDeclaration(screen_layout_system_detail::kQuadElements, batch ? 6 : 5);
        if (m_vertexDeclaration == nullptr) return false;
    }
    m_drawParameters = SLayoutDrawParameters{};
    m_itemAllocation.Init(device, allocator, settings.textDrawingMode);

    // A heap whose block cannot be had refuses the whole system.
    if (!CreateHeap(kPrimaryHeap, settings.primaryHeapSize) || !CreateHeap(kBuilderHeap, settings.builderHeapSize)) {
        return false;
    }
    if (settings.fourthHeapSize != 0 && !CreateHeap(kFourthHeap, settings.fourthHeapSize)) return false;
    if (settings.offscreenTexture != 0 && settings.drawListHeapSize != 0 &&
        !CreateHeap(kDrawListHeap, settings.drawListHeapSize)) {
        return false;
    }

    CAllocatorHandle* listHandle = CreateAllocatorHandle(allocator, allocator);
    m_fallbackHandle = CreateAllocatorHandle(allocator, allocator);
    if (listHandle == nullptr || m_fallbackHandle == nullptr) {
        ReleaseAllocatorHandle(listHandle);
        return false;
    }
    m_drawLists.BindAllocator(listHandle);
    m_renderers.BindAllocator(listHandle);
    ReleaseAllocatorHandle(listHandle);
    SetLayoutFallbackAllocator(m_fallbackHandle);
    if (m_heaps[kFourthHeap].heap != nullptr) {
        m_fourthHeapHandle = CreateAllocatorHandle(allocator, m_heaps[kFourthHeap].heap);
        if (m_fourthHeapHandle == nullptr) return false;
    }
    m_textConverter = CreateOwned<CTextConverter>(allocator);
    m_jobQueue = CreateRenderJobQueue(allocator);
    if (m_textConverter == nullptr || m_jobQueue == nullptr) return false;
    m_jobRegistry.Init(m_heaps[kPrimaryHeap].heap);
    SetPaneDefaultDrawOption(settings.paneDefaultFlag);
    InitDisplayTargets(m_displayTargets);
    return true;
}

bool CScreenLayoutSystem::CreateHeap(E_Heap which, uint32_t size) {
    SLayoutSystemHeap& slot = m_heaps[which];
    const SAllocTag& tag = screen_layout_system_detail::kTag;
    slot.block = m_allocator->Allocate(size, tag);
    if (slot.block == nullptr) return false;
    if (m_allocator->IsThreadSafe()) {
        slot.lock = EngineServices() != nullptr ? CreateLockObject(EngineServices()) : nullptr;
        void* memory = slot.lock != nullptr ? m_allocator->Allocate(sizeof(CLockObjectMemoryAllocator), tag) : nullptr;
        if (memory == nullptr) return false;
        auto* heap = new (memory) CLockObjectMemoryAllocator(slot.lock);
        slot.heap = heap;
        return heap->Initialize(slot.block, size, 4, 4, 16);
    }
    void* memory = m_allocator->Allocate(sizeof(CMemoryAllocator), tag);
    if (memory == nullptr) return false;
    auto* heap = new (memory) CMemoryAllocator();
    slot.heap = heap;
    return heap->Initialize(slot.block, size, 4, 4, 16);
}

void CScreenLayoutSystem::DestroyHeap(SLayoutSystemHeap& slot) {
    if (slot.heap != nullptr) {
        slot.heap->~IMemoryAllocator();
        m_allocator->Free(slot.heap);
    }
    m_allocator->Free(slot.block);
    slot = SLayoutSystemHeap{};
}

CLayout* CScreenLayoutSystem::CreateLayout(IInputStream* stream, uint64_t offset, uint64_t streamSize,
                                           int32_t extraTextures, int32_t extraPanes, int32_t extraGroups,
                                           int32_t extraDefinitions, int32_t flag, IMemoryAllocator* allocator,
                                           const uint8_t* buildFlag) {
    if (allocator == nullptr) allocator = m_allocator;
    CLayoutBuilder builder(m_device, this, allocator, m_heaps[kBuilderHeap].heap, m_allocator);
    CLayout* layout = nullptr;
    if (builder.OpenFile(stream, offset, streamSize)) {
        const SLayoutFileHeader& header = builder.Header();
        const auto capacity = [](uint32_t fileCount, int32_t extra) {
            const int64_t total = int64_t{fileCount} + extra;
            return static_cast<uint32_t>(total < 0 ? 0 : total);
        };
        layout = builder.Build(capacity(header.textureNameCount, extraTextures), capacity(header.paneCount, extraPanes),
                               capacity(header.groupCount, extraGroups), capacity(header.animationCount, extraDefinitions),
                               flag, buildFlag != nullptr ? *buildFlag : 0);
    }
    builder.Reset();
    return layout;
}

void CScreenLayoutSystem::SetBlurTargets(CTexture* a, CTexture* b) {
    if (a == nullptr || b == nullptr) return;
    a->IncrementRefCount();
    b->IncrementRefCount();
    ReleaseCounted(m_blurA);
    ReleaseCounted(m_blurB);
    m_blurA = a;
    m_blurB = b;
}

void CScreenLayoutSystem::SetSharedResource(uint32_t index, jxgl::CResource* resource) {
    if (index >= 5) return;
    if (resource != nullptr) resource->IncrementRefCount();
    ReleaseCounted(m_shared[index]);
    m_shared[index] = resource;
}

CLayoutDrawListRing* CScreenLayoutSystem::CreateDrawList(uint32_t length, const SLayoutDrawListSizes& sizes,
                                                         IMemoryAllocator* allocator, const void* owner,
                                                         const void* source, bool registerList) {
    CLayoutDrawListRing* ring = CreateOwned<CLayoutDrawListRing>(allocator != nullptr ? allocator : m_allocator);
    if (ring == nullptr) return nullptr;
    SLayoutDrawListSetup setup;
    setup.device = m_device;
    setup.length = length;
    setup.sizes = sizes;
    if (m_settings.textDrawingMode != 1) setup.sizes.dataCopyBytes = 0;
    setup.atlasHeap = m_heaps[kDrawListHeap].heap;
    setup.jobQueue = m_jobQueue;
    setup.registry = &m_jobRegistry;
    setup.owner = owner;
    setup.source = source;
    if (!ring->Init(setup)) {
        ring->Release();
        return nullptr;
    }
    if (registerList) {
        std::lock_guard<platform::os::CriticalSection> hold(COsObject::CountLock());
        if (m_drawLists.Push(ring)) ring->IncrementRefCount();
    }
    return ring;
}

CLayoutRenderer* CScreenLayoutSystem::CreateLayoutRenderer(uint32_t mode, IMemoryAllocator* allocator) {
    CLayoutRenderer* renderer = CreateOwned<CLayoutRenderer>(allocator != nullptr ? allocator : m_allocator);
    if (renderer == nullptr) return nullptr;
    SLayoutRendererSetup setup;
    setup.id = m_rendererCounter++;
    setup.device = m_device;
    setup.shader = m_layoutShader;
    setup.glyphCache = m_glyphCache;
    setup.drawParameters = &m_drawParameters;
    setup.vertexDeclaration = m_vertexDeclaration;
    if (m_device != nullptr && m_device->BackBufferTarget() != nullptr) {
        setup.screenWidth = m_device->BackBufferTarget()->width;
        setup.screenHeight = m_device->BackBufferTarget()->height;
    }
    setup.mode = mode;
    renderer->Init(setup);
    if (m_fontInitialised != 0) {
        CTextDrawer* drawer = CreateOwned<CTextDrawer>(m_allocator, m_glyphWriter);
        if (drawer != nullptr) {
            drawer->SetEightBitFont(m_eightBitFont != 0);
            renderer->SetTextResources(drawer, m_glyphCache);
            drawer->Release();
        }
    }
    if (!m_renderers.Push(renderer)) {
        // A renderer the system cannot keep would miss every later font change.
        renderer->Release();
        return nullptr;
    }
    renderer->IncrementRefCount();
    return renderer;
}

void CScreenLayoutSystem::AttachTextDrawers() {
    for (uint32_t i = 0; i < m_renderers.Count(); ++i) {
        auto* renderer = static_cast<CLayoutRenderer*>(m_renderers.At(i));
        CTextDrawer* drawer = CreateOwned<CTextDrawer>(m_allocator, m_glyphWriter);
        renderer->SetTextResources(drawer, m_glyphCache);
        if (drawer != nullptr) drawer->Release();
    }
}

bool CScreenLayoutSystem::SetGlyphResources(CGlyphCache* glyphCache, CGlyphWriter* glyphWriter) {
    ReplaceCounted(m_glyphCache, glyphCache);
    ReplaceCounted(m_glyphWriter, glyphWriter);
    AttachTextDrawers();
    if (m_heaps[kTextConverterHeap].heap == nullptr && !CreateHeap(kTextConverterHeap, m_settings.textConverterHeapSize)) {
        DestroyHeap(m_heaps[kTextConverterHeap]);
        return false;
    }
    return m_textConverter != nullptr && m_textConverter->Init(m_heaps[kTextConverterHeap].heap, m_glyphCache);
}

void CScreenLayoutSystem::InitFont(CBitmapFont* font) {
    if (m_fontInitialised != 0) return;
    ReplaceCounted(m_font, font);
    m_eightBitFont = font != nullptr && IsFont8Bit(*font) ? 1 : 0;
    if (m_glyphCache != nullptr) m_glyphCache->BindFont(font);
    if (m_textConverter != nullptr) m_textConverter->SetFont(font);
    for (uint32_t i = 0; i < m_renderers.Count(); ++i) {
        if (CTextDrawer* drawer = static_cast<CLayoutRenderer*>(m_renderers.At(i))->TextDrawer()) {
            drawer->SetEightBitFont(m_eightBitFont != 0);
        }
    }
    if (m_glyphWriter != nullptr) m_lineHeight = m_glyphWriter->LineHeight();
    m_fontInitialised = 1;
}

bool CScreenLayoutSystem::ChangeFont(CBitmapFont* font, CGlyphCache* glyphCache) {
    if (m_fontInitialised == 0) return false;
    if (m_jobQueue != nullptr) {
        for (auto list : {CRenderJobQueue::kPosting, CRenderJobQueue::kWorking}) {
            m_jobQueue->Cancel(kTextConvertWithDrawJob, list);
            m_jobQueue->Cancel(kTextDrawJob, list);
        }
    }
    SResetFontSystemJobContext context;
    context.font = font;
    context.glyphCache = glyphCache;
    int32_t carried = 0;
    for (uint32_t i = 0; i < m_drawLists.Count() && carried < kResetFontDrawListSlots - 1; ++i) {
        auto* ring = static_cast<CLayoutDrawListRing*>(m_drawLists.At(i));
        if (ring->GlyphPageFont() != nullptr) context.drawLists[carried++] = ring;
    }
    for (uint32_t i = 0; i < m_renderers.Count() && m_jobQueue != nullptr; ++i) {
        context.rendererId = static_cast<CLayoutRenderer*>(m_renderers.At(i))->Id();
        m_jobQueue->Post(m_jobRegistry.Issue(kResetFontSystemJob, context));
    }
    if (m_textConverter != nullptr) m_textConverter->SetFont(font);
    ReplaceCounted(m_font, font);
    ReplaceCounted(m_glyphCache, glyphCache);
    return true;
}

void CScreenLayoutSystem::SetGlyphWriterOption(uint32_t flags) {
    if (m_glyphWriter != nullptr) m_glyphWriter->SetQuadMode(flags);
}

void CScreenLayoutSystem::ReleaseFont() {
    if (m_fontInitialised == 0) return;
    if (m_glyphCache != nullptr) m_glyphCache->BindFont(nullptr);
    ReleaseCounted(m_font);
    m_fontInitialised = 0;
    if (m_textConverter != nullptr) m_textConverter->Reset();
}

CLayoutListView* CScreenLayoutSystem::CreateListView() { return CLayoutListView::Create(m_allocator, this); }

CLayoutScrollView* CScreenLayoutSystem::CreateScrollView() { return CLayoutScrollView::Create(m_allocator, this); }

CLayoutMaskItem* CScreenLayoutSystem::CreateMaskItem() { return CreateOwned<CLayoutMaskItem>(m_allocator); }

void CScreenLayoutSystem::Teardown() {
    if (m_allocator != nullptr) {
        ReleaseCounted(m_font);
        ReleaseCounted(m_glyphCache);
        ReleaseCounted(m_glyphWriter);
        ReleaseCounted(m_vertexDeclaration);
        ReleaseCounted(m_textConverter);
        ReleaseCounted(m_jobQueue);
        ReleaseCounted(m_layoutShader);
        for (jxgl::CResource*& shared : m_shared) ReleaseCounted(shared);
        ReleaseCounted(m_blurA);
        ReleaseCounted(m_blurB);
        // A locked heap holds a reference of its own on its lock until it is destroyed below.
        for (SLayoutSystemHeap& heap : m_heaps) ReleaseCounted(heap.lock);
        ReleaseAllocatorHandle(m_fallbackHandle);
        ReleaseAllocatorHandle(m_fourthHeapHandle);
        for (uint32_t i = 0; i < m_drawLists.Count(); ++i) {
            if (jxgl::CResource* list = m_drawLists.At(i)) {
                std::lock_guard<platform::os::CriticalSection> hold(COsObject::CountLock());
                list->Release();
            }
        }
        m_drawLists.Clear();
        for (uint32_t i = 0; i < m_renderers.Count(); ++i) {
            if (jxgl::CResource* renderer = m_renderers.At(i)) renderer->Release();
        }
        m_renderers.Clear();
        for (SLayoutSystemHeap& heap : m_heaps) DestroyHeap(heap);
        if (screen_layout_system_detail::g_system == this) screen_layout_system_detail::g_system = nullptr;
        SetLayoutFallbackAllocator(nullptr);
    }
    m_font = nullptr;
    m_glyphCache = nullptr;
    m_glyphWriter = nullptr;
    m_textConverter = nullptr;
    m_jobQueue = nullptr;
    m_jobRegistry = SRenderJobRegistry{};
    m_fontInitialised = m_eightBitFont = 0;
    m_lineHeight = 0;
    m_device = nullptr;
    m_layoutShader = nullptr;
    m_vertexDeclaration = nullptr;
    for (jxgl::CResource*& shared : m_shared) shared = nullptr;
    m_itemAllocation.Clear();
    m_vertexStride = 0;
    m_fallbackHandle = m_fourthHeapHandle = nullptr;
}

} // namespace jxgl::scl
