// Names in layout character arrays and the shared fixed block.

#include "engine/scl/base/layout_fixed_storage.h"

#include <cstring>

namespace jxgl::scl {

bool SetArrayText(CLayoutArray<char>& array, const char* text, bool keepStorage) {
    if (!text) text = "";
    const uint64_t length = std::strlen(text);
    if (keepStorage) {
        if (array.Mode() == -1 || length + 1 > array.Capacity()) return false;
    } else if (!array.Reserve(length + 1)) {
        return false;
    }
    array.ClearCount();
    for (uint64_t i = 0; i <= length; ++i) array.Push(text[i]);
    return true;
}

void* SLayoutFixedBlock::Take(CAllocatorHandle* preferred, uint64_t size) {
    if (block) return nullptr;
    CAllocatorHandle* picked = PickAllocatorWithRoom(preferred, LayoutFallbackAllocator(), size);
    if (!picked) return nullptr;
    block = picked->Allocate(size);
    if (block) source = RetainAllocatorHandle(picked);
    return block;
}

void SLayoutFixedBlock::Free() {
    if (source) source->Free(block);
    ReleaseAllocatorHandle(source);
    source = nullptr;
    block = nullptr;
}

} // namespace jxgl::scl
