// The render resource cache: content-keyed, counted render value entries.

#include "engine/render/render_resource_cache.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/services/resource_base.h"
#include "engine/render/deferred_release_list.h"

#include <cstring>
#include <new>

namespace quon {

namespace render_resource_cache {

std::uint32_t AddCount(RenderValue* entry, int32_t delta) {
    std::atomic_ref<std::uint32_t> count(entry->refCount);
    return count.fetch_add(static_cast<std::uint32_t>(delta), std::memory_order_acq_rel) + static_cast<std::uint32_t>(delta);
}

/// Where the resource of element `i` sits, for the kinds whose elements hold one; null
/// otherwise.
jxgl::CResource** ResourceSlot(std::uint32_t kind, void* data, std::uint32_t i) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    switch (kind) {
    case RenderValueReference:
    case RenderValueLockedReference:
    case RenderValueShaderState:
    case RenderValueVertexProgram:
    case RenderValuePixelProgram:
    case RenderValuePostEffect:
    case RenderValuePostEffect3:
        return reinterpret_cast<jxgl::CResource**>(bytes + static_cast<std::size_t>(i) * 8);
    case RenderValueReferenceWords:
        return reinterpret_cast<jxgl::CResource**>(bytes + static_cast<std::size_t>(i) * 24);
    case RenderValueAdoptedReference:
        return reinterpret_cast<jxgl::CResource**>(bytes + static_cast<std::size_t>(i) * 16);
    case RenderValueObjectSlot:
        return reinterpret_cast<jxgl::CResource**>(bytes + static_cast<std::size_t>(i) * 64 + 56);
    default:
        return nullptr;
    }
}

void TakeReference(std::uint32_t kind, jxgl::CResource* object) {
    if (object == nullptr || kind == RenderValueAdoptedReference || kind == RenderValueObjectSlot) return;
    if (kind == RenderValueLockedReference && object->IsOsObject()) {
        static_cast<jxgl::COsObject*>(object)->AddRef();
    } else {
        object->IncrementRefCount();
    }
}

/// Applies a kind's copy rule to one element already copied byte for byte.
void AdjustCopiedElement(std::uint32_t kind, std::uint8_t* element) {
    switch (kind) {
    case RenderValueMaterialBlock:
        std::memset(element + 66, 0, 2);
        std::memset(element + 72, 0, 8);
        break;
    case RenderValueObjectSlot:
        std::memset(element, 0, 4);
        std::memset(element + 52, 0, 12);
        break;
    case RenderValueWordAndCounter:
        std::memset(element + 8, 0, 8);
        break;
    default:
        break;
    }
}

} // namespace render_resource_cache

using namespace render_resource_cache;

CRenderResourceCache::CRenderResourceCache(jxgl::IMemoryAllocator* allocator, CDeferredReleaseList* releaseList)
    : m_allocator(allocator), m_releaseList(releaseList) {}

CRenderResourceCache::~CRenderResourceCache() {
    AcquireExclusiveLock(m_lock, nullptr);
    for (RenderValue* entry : m_entries) FreeEntry(entry);
    m_entries.clear();
    ReleaseExclusiveLock(m_lock);
}

void* CRenderResourceCache::AllocateBytes(std::uint64_t bytes) {
    if (m_allocator != nullptr) return m_allocator->Allocate(bytes, SAllocTag{kRendererRequester, 0, nullptr});
    return ::operator new(bytes, std::nothrow);
}

void CRenderResourceCache::FreeBytes(void* block) {
    if (block == nullptr) return;
    if (m_allocator != nullptr) {
        m_allocator->Free(block);
    } else {
        ::operator delete(block);
    }
}

void CRenderResourceCache::FreeEntry(RenderValue* entry) {
    FreeBytes(const_cast<void*>(entry->data));
    FreeBytes(entry);
}

std::uint32_t CRenderResourceCache::EntryCount() const {
    AcquireSharedLock(m_lock, nullptr);
    const auto n = static_cast<std::uint32_t>(m_entries.size());
    ReleaseSharedLock(m_lock);
    return n;
}

RenderValue* CRenderResourceCache::Find(const RenderValue& value) const {
    AcquireSharedLock(m_lock, nullptr);
    const auto it = m_entries.find(const_cast<RenderValue*>(&value));
    RenderValue* found = it != m_entries.end() ? *it : nullptr;
    ReleaseSharedLock(m_lock);
    return found;
}

RenderValue* CRenderResourceCache::MakeEntry(CTaskContext* context, const RenderValue& value) {
    const std::uint32_t kind = value.Kind();
    const std::uint32_t count = value.Count();
    const std::uint64_t size = RenderValueByteSize(value);
    if (size != 0 && value.data == nullptr) return nullptr;
    auto* entry = static_cast<RenderValue*>(AllocateBytes(sizeof(RenderValue)));
    if (entry == nullptr) return nullptr;
    void* data = nullptr;
    if (size != 0) {
        data = AllocateBytes((size + 3) & ~std::uint64_t{3});
        if (data == nullptr) {
            FreeBytes(entry);
            return nullptr;
        }
        std::memcpy(data, value.data, size);
    }
    entry->refCount = 1;
    entry->typeWord = value.Identity() | kRenderValueCached;
    entry->data = data;

    const std::uint32_t elementSize = RenderValueElementSize(kind);
    if (kind == RenderValueList) {
        // Members are shared values of their own: the list holds one reference on each.
        auto** members = static_cast<RenderValue**>(data);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (members[i] == nullptr) continue;
            RenderValue* member = Acquire(context, *members[i]);
            if (member == nullptr) {
                for (std::uint32_t k = 0; k < i; ++k) {
                    if (members[k] != nullptr) Release(context, members[k]);
                }
                FreeEntry(entry);
                return nullptr;
            }
            members[i] = member;
        }
        return entry;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        AdjustCopiedElement(kind, static_cast<std::uint8_t*>(data) + static_cast<std::size_t>(i) * elementSize);
        if (jxgl::CResource** slot = ResourceSlot(kind, data, i)) TakeReference(kind, *slot);
    }
    return entry;
}

void CRenderResourceCache::RetireContents(CTaskContext* context, RenderValue* entry) {
    const std::uint32_t kind = entry->Kind();
    const std::uint32_t count = entry->Count();
    void* data = const_cast<void*>(entry->data);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (kind == RenderValueList) {
            if (RenderValue* member = static_cast<RenderValue**>(data)[i]) Release(context, member);
            continue;
        }
        jxgl::CResource** slot = ResourceSlot(kind, data, i);
        if (slot == nullptr) break;
        if (*slot == nullptr) continue;
        if (m_releaseList != nullptr) {
            m_releaseList->Queue(*slot);  // not queued (kept) when no item can be had
        } else {
            (*slot)->Release();
        }
        *slot = nullptr;
    }
}

RenderValue* CRenderResourceCache::Acquire(CTaskContext* context, const RenderValue& value) {
    if (value.Kind() >= kRenderValueKindCount) return nullptr;
    RenderValue* probe = const_cast<RenderValue*>(&value);
    AcquireSharedLock(m_lock, context);
    auto it = m_entries.find(probe);
    if (it != m_entries.end()) {
        RenderValue* found = *it;
        AddCount(found, 1);
        ReleaseSharedLock(m_lock);
        return found;
    }
    ReleaseSharedLock(m_lock);

    RenderValue* entry = MakeEntry(context, value);
    if (entry == nullptr) return nullptr;

    AcquireExclusiveLock(m_lock, context);
    auto [at, inserted] = m_entries.insert(entry);
    if (inserted) {
        ReleaseExclusiveLock(m_lock);
        return entry;
    }
    // Another thread inserted an equal value meanwhile: share it, drop the copy.
    RenderValue* found = *at;
    AddCount(found, 1);
    ReleaseExclusiveLock(m_lock);
    RetireContents(context, entry);
    FreeEntry(entry);
    return found;
}

std::uint32_t CRenderResourceCache::Release(CTaskContext* context, const RenderValue* value) {
    if (value == nullptr) return 0;
    RenderValue* probe = const_cast<RenderValue*>(value);
    // While the count stays above 0 a shared look-up is enough. The last reference is
    // dropped under the exclusive lock, which no acquire can overlap, so an entry is retired
    // exactly when nobody holds it and is never touched after another thread freed it.
    AcquireSharedLock(m_lock, context);
    auto it = m_entries.find(probe);
    RenderValue* entry = it != m_entries.end() ? *it : probe;
    if ((entry->typeWord & kRenderValueCached) == 0) {
        ReleaseSharedLock(m_lock);
        return 0;  // a request whose value was never interned: nothing to drop
    }
    std::atomic_ref<std::uint32_t> count(entry->refCount);
    std::uint32_t before = count.load(std::memory_order_acquire);
    while (before > 1 && !count.compare_exchange_weak(before, before - 1, std::memory_order_acq_rel)) {
    }
    ReleaseSharedLock(m_lock);
    if (before > 1) return before - 1;
    if (before == 0) return 0;

    AcquireExclusiveLock(m_lock, context);
    const std::uint32_t left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left != 0) {
        ReleaseExclusiveLock(m_lock);
        return left;
    }
    it = m_entries.find(entry);
    if (it != m_entries.end() && *it == entry) m_entries.erase(it);
    ReleaseExclusiveLock(m_lock);
    RetireContents(context, entry);
    FreeEntry(entry);
    return 0;
}

} // namespace quon
