// Layout allocation, the capacity block, pane bookkeeping and the destruction order.
//
// Capacity block (unless the arrays grow on their own): one zero-filled block from the
// layout's allocator holding, in order, the texture entries, one handle node per entry, the
// pane list nodes, the animation definition pointers, the pane group pointers, the 8 render
// texture pointers and room for twice as many animations as definitions. The tables are
// fixed-size views of it and refuse entries once full.

#include "engine/scl/model/layout/layout.h"

#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/animation/pane_group.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/model/pane_kinds/pane_factory.h"

#include <cstring>
#include <limits>
#include <new>

namespace jxgl::scl {

namespace layout {

// Adds `count` elements of `size` bytes to a running total; false on overflow.
bool AddBytes(uint64_t* total, uint64_t count, uint64_t size) {
    if (size != 0 && count > (std::numeric_limits<uint64_t>::max() - *total) / size) return false;
    *total += count * size;
    return true;
}

} // namespace layout

using namespace layout;

CLayout* CLayout::Allocate(IMemoryAllocator* heap, CGraphicsDevice* device, jxgl::CResource* owner,
                           int32_t builderOption, uint64_t extraBytes, bool growingArrays) {
    if (!heap || extraBytes > std::numeric_limits<uint32_t>::max()) return nullptr;
    CLayoutMemoryBlock* chunk = CLayoutMemoryBlock::Create(heap, sizeof(CLayout) + extraBytes, 16);
    if (!chunk) return nullptr;
    // Carve the object first, with no fallback: it must sit at the start of the chunk.
    SLayoutMemory carver;
    carver.Init(chunk, nullptr);
    void* place = carver.AllocateAligned(sizeof(CLayout), 16, kLayoutTag);
    carver.Release();
    if (!place) {
        chunk->Release();
        return nullptr;
    }
    auto* layout = new (place) CLayout(chunk, heap, device, owner, builderOption, growingArrays);
    chunk->Release();  // the layout's carve and its memory source hold the chunk now
    return layout;
}

CLayout::CLayout(CLayoutMemoryBlock* chunk, IMemoryAllocator* heap, CGraphicsDevice* device, jxgl::CResource* owner,
                 int32_t builderOption, bool growingArrays)
    : m_chunk(chunk), m_device(device), m_owner(owner), m_builderOption(builderOption) {
    m_refCount = 1;
    m_memory.Init(chunk, heap);
    if (m_owner) m_owner->IncrementRefCount();
    if (growingArrays) m_flags |= kGrowingArrays;
}

CLayout::~CLayout() {
    m_memory.Release();
    m_textures.BindAllocator(nullptr);
    m_animationData.BindAllocator(nullptr);
    m_groups.BindAllocator(nullptr);
    m_animations.BindAllocator(nullptr);
    m_renderTextures.BindAllocator(nullptr);
}

void CLayout::OnFinalRelease() {
    m_refCount = 1;
    DestroyContents();
    m_refCount = 0;
    if (m_paneBackReferences == 0) DestroySelf();
}

void CLayout::DropPaneBackReference() {
    if (m_paneBackReferences > 0) --m_paneBackReferences;
    if (m_paneBackReferences == 0 && m_refCount == 0 && m_contentsDestroyed) DestroySelf();
}

void CLayout::DestroyContents() {
    if (!m_chunk || m_contentsDestroyed) return;
    for (uint32_t i = 0; i < m_textures.Count(); ++i) {
        if (STextureHandle* handle = m_textures[i].handle) handle->Release();
    }
    m_textures.ClearCount();
    boundTextures = 0;
    unboundTextures = 0;
    // Panes first leave the list, then lose the layout's reference: a pane destroyed here
    // finds the list already without it.
    while (m_panes.Count() != 0) {
        CPane* pane = m_panes.Pop();
        if (pane) {
            pane->m_node = nullptr;
            pane->Release();
        }
    }
    for (uint32_t i = 0; i < m_animations.Count(); ++i) {
        if (m_animations[i]) m_animations[i]->Release();
    }
    m_animations.ClearCount();
    for (uint32_t i = 0; i < m_animationData.Count(); ++i) {
        if (CLayoutAnimationData* data = m_animationData[i]) {
            data->Reset();  // drops the target group references
            data->Release();
        }
    }
    m_animationData.ClearCount();
    for (uint32_t i = 0; i < m_groups.Count(); ++i) {
        if (m_groups[i]) m_groups[i]->Release();
    }
    m_groups.ClearCount();
    for (uint32_t i = 0; i < m_renderTextures.Count(); ++i) {
        if (m_renderTextures[i]) m_renderTextures[i]->Release();
    }
    m_renderTextures.ClearCount();
    m_textureHandles.Release();
    m_panes.Release();
    FreeCapacityBlock();
    if (m_owner) m_owner->Release();
    m_owner = nullptr;
    ReleaseAllocatorHandle(m_allocator);
    m_allocator = nullptr;
    m_contentsDestroyed = true;
}

void CLayout::DestroySelf() {
    CLayoutMemoryBlock* chunk = m_chunk;
    this->~CLayout();
    if (chunk) chunk->Release();
}

bool CLayout::Draw(void* context) {
    bool all = true;
    for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
        CPane* pane = node->payload;
        if (pane && !pane->Parent() && !pane->DrawTree(context, 0)) all = false;
    }
    return all;
}

void CLayout::FreeCapacityBlock() {
    if (!m_capacityBlock) return;
    m_textures.ReleaseStorage();
    m_animationData.ReleaseStorage();
    m_groups.ReleaseStorage();
    m_animations.ReleaseStorage();
    m_renderTextures.ReleaseStorage();
    if (m_allocator) m_allocator->Free(m_capacityBlock);
    m_capacityBlock = nullptr;
}

bool CLayout::SetCapacities(CAllocatorHandle* allocator, uint32_t textures, uint32_t panes, uint32_t groups,
                            uint32_t animationData) {
    RetainAllocatorHandle(allocator);
    ReleaseAllocatorHandle(m_allocator);
    m_allocator = allocator;
    const uint64_t animations = uint64_t{animationData} * 2;
    if (m_flags & kGrowingArrays) {
        m_textures.BindAllocator(allocator);
        m_textureHandles.BindAllocator(allocator);
        m_panes.BindAllocator(allocator);
        m_animationData.BindAllocator(allocator);
        m_groups.BindAllocator(allocator);
        m_animations.BindAllocator(allocator);
        m_renderTextures.BindAllocator(allocator);
        m_textures.Reserve(textures);
        m_textureHandles.Reserve(textures);
        m_panes.Reserve(panes);
        m_animationData.Reserve(animationData);
        m_groups.Reserve(groups);
        m_animations.Reserve(animations);
        m_renderTextures.Reserve(kMaxRenderTextures);
        return true;
    }
    if (m_capacityBlock || !allocator) return false;
    uint64_t size = 0;
    const bool fits = AddBytes(&size, textures, sizeof(SLayoutTextureEntry)) &&
                      AddBytes(&size, textures, sizeof(CLayoutList<STextureHandle>::SNode)) &&
                      AddBytes(&size, panes, sizeof(CPane::ListNode)) &&
                      AddBytes(&size, animationData, sizeof(CLayoutAnimationData*)) &&
                      AddBytes(&size, groups, sizeof(CPaneGroup*)) &&
                      AddBytes(&size, kMaxRenderTextures, sizeof(jxgl::CResource*)) &&
                      AddBytes(&size, animations, sizeof(CLayoutAnimation*));
    if (!fits) return false;
    void* block = allocator->Allocate(size);
    if (!block) return false;
    std::memset(block, 0, size);
    m_capacityBlock = block;
    auto* next = static_cast<unsigned char*>(block);
    m_textures.Wrap(next, textures);
    next += uint64_t{textures} * sizeof(SLayoutTextureEntry);
    m_textureHandles.UseNodeBuffer(next, uint64_t{textures} * sizeof(CLayoutList<STextureHandle>::SNode));
    next += uint64_t{textures} * sizeof(CLayoutList<STextureHandle>::SNode);
    m_panes.UseNodeBuffer(next, uint64_t{panes} * sizeof(CPane::ListNode));
    next += uint64_t{panes} * sizeof(CPane::ListNode);
    m_animationData.Wrap(next, animationData);
    next += uint64_t{animationData} * sizeof(CLayoutAnimationData*);
    m_groups.Wrap(next, groups);
    next += uint64_t{groups} * sizeof(CPaneGroup*);
    m_renderTextures.Wrap(next, kMaxRenderTextures);
    next += kMaxRenderTextures * sizeof(jxgl::CResource*);
    m_animations.Wrap(next, animations);
    return true;
}

bool CLayout::AddPane(CPane* pane) {
    if (!pane) return false;
    const auto index = static_cast<int16_t>(m_panes.Count());
    if (!m_panes.Push(pane)) return false;
    pane->IncrementRefCount();
    if (pane->m_layout != this) {
        if (pane->m_layout) pane->m_layout->DropPaneBackReference();
        pane->m_layout = this;
        AddPaneBackReference();
    }
    pane->m_listIndex = index;
    pane->m_node = m_panes.Last();
    pane->OnAddedToLayout();
    if (m_panesEnabled == 0) {
        pane->m_flags |= CPane::kDisabled;
    } else {
        pane->m_flags &= ~CPane::kDisabled;
    }
    return true;
}

CPane* CLayout::AddDynamicPane(const char* name, int32_t kind, const SPaneCreateParams& params,
                               uint32_t childCapacity) {
    if (!(m_flags & kGrowingArrays) && m_panes.Count() >= m_panes.Capacity()) return nullptr;
    SPaneFactory factory;
    factory.Init(m_device, &m_memory, nullptr, m_builderOption);
    CPane* pane = factory.CreatePane(kind, name, nullptr, params, (m_flags & kGrowingArrays) != 0);
    if (!pane) return nullptr;
    pane->ReserveCapacity(childCapacity, 0, m_allocator);
    const bool added = AddPane(pane);
    pane->Release();  // the layout's reference remains when it was added
    return added ? pane : nullptr;
}

bool CLayout::AddPaneGroup(CPaneGroup* group) {
    if (!group) return false;
    const auto index = static_cast<int16_t>(m_groups.Count());
    if (!m_groups.Push(group)) return false;
    group->SetGroupIndex(index);
    return true;
}

bool CLayout::AddAnimationData(CLayoutAnimationData* data) { return data && m_animationData.Push(data); }

bool CLayout::AddAnimation(CLayoutAnimation* animation) { return animation && m_animations.Push(animation); }

bool CLayout::AddRenderTexture(jxgl::CResource* texture) {
    if (!texture || m_renderTextures.Count() >= kMaxRenderTextures) return false;
    return m_renderTextures.Push(texture);
}

CLayoutAnimationData* CLayout::AnimationData(uint32_t index) const {
    return index < m_animationData.Count() ? m_animationData[index] : nullptr;
}

CPaneGroup* CLayout::PaneGroup(uint32_t index) const { return index < m_groups.Count() ? m_groups[index] : nullptr; }

CLayoutAnimation* CLayout::Animation(uint32_t index) const {
    return index < m_animations.Count() ? m_animations[index] : nullptr;
}

CPane* CLayout::FindPaneByName(const char* name) {
    if (!name) return nullptr;
    for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
        CPane* pane = node->payload;
        if (pane && std::strcmp(pane->Name(), name) == 0) return pane;
    }
    return nullptr;
}

CPane* CLayout::FindPaneById(uint32_t id) {
    for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
        if (node->payload && node->payload->PaneId() == id) return node->payload;
    }
    return nullptr;
}

CPane* CLayout::FindPaneByIndex(int32_t index) {
    for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
        if (node->payload && node->payload->ListIndex() == index) return node->payload;
    }
    return nullptr;
}

void CLayout::SetPanesEnabled(uint32_t value) {
    m_panesEnabled = value;
    for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
        CPane* pane = node->payload;
        if (!pane) continue;
        if (value == 0) {
            pane->m_flags |= CPane::kDisabled;
        } else {
            pane->m_flags &= ~CPane::kDisabled;
        }
    }
}

void CLayout::SetScreenSize(int32_t width, int32_t height) {
    m_screenWidth = width;
    m_screenHeight = height;
    baseScreenWidth = width;
    baseScreenHeight = height;
}

} // namespace jxgl::scl
