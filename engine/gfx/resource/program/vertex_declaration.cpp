// Vertex declarations: the element hash, element read-back, the locked reference count and
// the destroyer that takes a declaration out of the device list and out of every input
// signature's layout cache.

#include "engine/gfx/resource/program/vertex_declaration.h"

#include "engine/gfx/resource/program/input_signature.h"

#include <cstring>

namespace jxgl {

uint32_t HashVertexElements(const SVertexElement* elements, uint32_t count) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(elements);
    const uint32_t n = count * static_cast<uint32_t>(sizeof(SVertexElement));
    uint32_t hash = n > 0 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[0]))) : 0;
    uint32_t power = 31;
    for (uint32_t i = 0; i < n; ++i) {
        hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i]))) * power;
        power *= 31;
    }
    return hash;
}

uint32_t CVertexDeclaration::GetElements(SVertexElement* out) const {
    std::memcpy(out, elements, sizeof(SVertexElement) * elementCount);
    return elementCount;
}

void CVertexDeclaration::OnFinalRelease() {
    // Found in the list again after the count reached 0: it lives on.
    if (!EnterListForDestroy(this)) return;
    SResourceServices* services = GetResourceServices();
    Unlink(&services->declarations, this);
    for (CInputSignature* s = services->signatures; s != nullptr; s = s->next) s->RemoveDeclaration(this);
    LeaveList();
    DestroyThroughDevice();
}

} // namespace jxgl
