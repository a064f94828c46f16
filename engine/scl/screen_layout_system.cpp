// The screen-layout system object: creation with its heaps and shared records, teardown.

#include "engine/scl/screen_layout_system.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/services/lock_object_memory_allocator.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/gpu_resource.h"
#include "engine/gfx/resource/vertex_declaration.h"
#include "engine/scl/layout.h"
#include "engine/scl/layout_builder.h"
#include "engine/scl/pane.h"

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

template <class T>
void ReleaseSlot(T*& slot) {
    if (slot != nullptr) slot->Release();
    slot = nullptr;
}

} // namespace screen_layout_system_detail

using screen_layout_system_detail::ReleaseSlot;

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
    ReleaseSlot(m_blurA);
    ReleaseSlot(m_blurB);
    m_blurA = a;
    m_blurB = b;
}

void CScreenLayoutSystem::SetSharedResource(uint32_t index, jxgl::CResource* resource) {
    if (index >= 5) return;
    if (resource != nullptr) resource->IncrementRefCount();
    ReleaseSlot(m_shared[index]);
    m_shared[index] = resource;
}

void CScreenLayoutSystem::Teardown() {
    if (m_allocator != nullptr) {
        ReleaseSlot(m_font);
        ReleaseSlot(m_glyphCache);
        ReleaseSlot(m_glyphWriter);
        ReleaseSlot(m_vertexDeclaration);
        ReleaseSlot(m_textConverter);
        ReleaseSlot(m_jobQueue);
        ReleaseSlot(m_layoutShader);
        for (jxgl::CResource*& shared : m_shared) ReleaseSlot(shared);
        ReleaseSlot(m_blurA);
        ReleaseSlot(m_blurB);
        // A locked heap holds a reference of its own on its lock until it is destroyed below.
        for (SLayoutSystemHeap& heap : m_heaps) ReleaseSlot(heap.lock);
        ReleaseAllocatorHandle(m_fallbackHandle);
        ReleaseAllocatorHandle(m_fourthHeapHandle);
        for (uint32_t i = 0; i < m_drawLists.Count(); ++i) {
            if (jxgl::CResource* list = m_drawLists.At(i)) list->Release();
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
    m_font = m_glyphCache = m_glyphWriter = nullptr;
    m_fontInitialised = m_eightBitFont = 0;
    m_device = nullptr;
    m_layoutShader = nullptr;
    m_vertexDeclaration = nullptr;
    for (jxgl::CResource*& shared : m_shared) shared = nullptr;
    m_itemAllocation.Clear();
    m_vertexStride = 0;
    m_fallbackHandle = m_fourthHeapHandle = nullptr;
}

} // namespace jxgl::scl
