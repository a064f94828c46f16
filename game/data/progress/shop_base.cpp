// The shop base: its entry buffer in application heap 0.

#include "game/data/progress/shop_base.h"

#include "game/memory/app_memory_allocator.h"

bool CShopBase::Construct(uint32_t capacity, uint8_t extra) {
    Destroy();
    m_extra = extra;
    void* buffer = GetAppHeap(0).AllocateZeroed(uint64_t{capacity > 0 ? capacity : 1} * sizeof(uint32_t),
                                                SAllocTag{kGameRequester, 0, nullptr});
    if (buffer == nullptr) return false;
    m_entries = static_cast<uint32_t*>(buffer);
    m_capacity = capacity;
    return true;
}

void CShopBase::Destroy() {
    if (m_entries != nullptr) GetAppHeap(0).Free(m_entries);
    m_entries = nullptr;
    m_count = 0;
    m_capacity = 0;
}
