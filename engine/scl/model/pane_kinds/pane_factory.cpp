// The pane factory's kind table and the layout allocation record.
//
// Kinds 0, 1 and 3..14 come from the drawing-kind creator; kind 2, the text pane, keeps its
// initial text (the tag) as the pane's user string in the same least form until the text pane
// has its own creator. Kind 8 takes its size from nothing: shape panes are sized by their
// geometry.

#include "engine/scl/model/pane_kinds/pane_factory.h"

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"

namespace jxgl::scl {

CPane* SPaneFactory::CreatePane(int32_t kind, const char* name, const char* tag, const SPaneCreateParams& params,
                                bool external) const {
    if (!memory || kind < 0 || kind > 14) return nullptr;
    const bool shape = kind == 8;
    CPane* pane = CreateKindPane(memory, static_cast<uint8_t>(kind), name, tag, shape ? 0 : params.size.width,
                                 shape ? 0 : params.size.height, external);
    if (!pane) return nullptr;
    // A canvas is deferred when the first size byte says so.
    if (kind == 9 && !static_cast<CKindPane*>(pane)->MakeCanvas(params.size.first != 0)) {
        pane->Release();
        return nullptr;
    }
    if (builderOption == 1) {
        pane->SetFlags(pane->Flags() | CPane::kDrawOption);
    } else {
        pane->SetFlags(pane->Flags() & ~CPane::kDrawOption);
    }
    return pane;
}

CLayout* SLayoutAllocationRecord::AllocateLayout(jxgl::CResource* owner, int32_t builderOption, uint64_t extraBytes,
                                                 bool growingArrays) const {
    return CLayout::Allocate(heap, device, owner, builderOption, extraBytes, growingArrays);
}

} // namespace jxgl::scl
