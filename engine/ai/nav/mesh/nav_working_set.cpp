// Per-query candidate sets: inline words up to 5120 bits, else borrowed words.

#include "engine/ai/nav/mesh/nav_working_set.h"

#include "engine/ai/nav/mesh/nav_mesh_image.h"
#include "engine/core/memory/memory_allocator.h"

#include <cstring>

namespace jxgl {

bool NavWorkingSet::InitEmpty(uint32_t bits, IMemoryAllocator* allocator) {
    Release();
    if (bits == 0 || bits > CBitSet::kMaxBitCount) return false;
    const uint32_t words = (bits + 31) / 32;
    uint32_t* storage = m_inline;
    if (words > kInlineWords) {
        if (allocator == nullptr) return false;
        storage = static_cast<uint32_t*>(
            allocator->Allocate(uint64_t(words) * 4, SAllocTag{kNavAllocRequester, 0, nullptr}));
        if (storage == nullptr) return false;
        m_borrowed = storage;
        m_borrowedFrom = allocator;
    }
    return m_set.AttachFilled(bits, 0, storage);
}

bool NavWorkingSet::InitCopy(const CBitSet& source, IMemoryAllocator* allocator) {
    if (source.GetBitCount() == 0 || source.GetWords() == nullptr) {
        Release();
        return false;
    }
    if (!InitEmpty(source.GetBitCount(), allocator)) return false;
    m_set.CopyFrom(source);
    return true;
}

void NavWorkingSet::Release() {
    m_set.Detach();
    if (m_borrowed != nullptr) m_borrowedFrom->Free(m_borrowed);
    m_borrowed = nullptr;
    m_borrowedFrom = nullptr;
}

} // namespace jxgl
