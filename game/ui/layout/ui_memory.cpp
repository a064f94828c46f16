// The UI framework's memory (ui_memory.h).

#include "game/ui/layout/ui_memory.h"

#include "game/memory/app_memory_allocator.h"

void* UIAllocate(uint64_t bytes) {
    if (bytes == 0) return nullptr;
    return GetAppHeap(4).AllocateZeroed(bytes, SAllocTag{kUIRequester, 0, nullptr});
}

void UIFree(void* block) {
    if (block != nullptr) GetAppHeap(4).Free(block);
}
