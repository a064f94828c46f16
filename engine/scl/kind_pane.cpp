// The drawing-kind panes' least form and their creator.

#include "engine/scl/kind_pane.h"

#include <new>

namespace jxgl::scl {

bool CKindPane::AcceptsChannelGroup(int32_t /*target*/, int32_t group) const {
    return group == 0 || group == 1 || group == 3 || group == 6;
}

CPane* CreatePaneOfKind(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                        int16_t width, int16_t height, bool external) {
    if (kind == 2) return nullptr;
    return CreateKindPane(memory, kind, name, userString, width, height, external);
}

CPane* CreateKindPane(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                      int16_t width, int16_t height, bool external) {
    if (!memory || kind > 14) return nullptr;
    void* place = memory->AllocateAligned(sizeof(CKindPane), 16, kLayoutTag);
    if (!place) return nullptr;
    auto* pane = new (place) CKindPane(memory, memory->Mode(), name, userString, kind, external);
    pane->width = width;
    pane->height = height;
    pane->SetFlags(pane->Flags() | CPane::kConstructed);
    pane->IncrementRefCount();
    return pane;
}

} // namespace jxgl::scl
