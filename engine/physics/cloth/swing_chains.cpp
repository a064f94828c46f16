// Swing-bone chains; see swing_chains.h.

#include "engine/physics/cloth/swing_chains.h"

#include "engine/core/memory/memory_allocator.h"

#include <cstring>

namespace jxgl {

void InitSwingBody(SwingBody* body) {
    if (body == nullptr) return;
    *body = SwingBody{};
    body->setUp = 1;
}

bool BuildSwingChains(SwingBody* body, const SwingFileReader* reader, const void* /*skeleton*/,
                      IMemoryAllocator* /*allocator*/) {
    if (body == nullptr || reader == nullptr || reader->accepted == 0) return false;
    std::memcpy(&body->parameter, reader->parameters, sizeof(float));
    body->version = reader->version;
    // Chain records are not read yet: the set stays empty.
    return true;
}

void DestroySwingChains(SwingBody* body) {
    if (body == nullptr) return;
    if (body->chains != nullptr && body->allocator != nullptr && body->chainCount >= 0) {
        for (std::int32_t i = 0; i < body->chainCount; ++i) {
            if (body->chains[i].destroy != nullptr) body->chains[i].destroy(&body->chains[i], 0);
        }
        body->allocator->Free(body->chains);
    }
    body->chains = nullptr;
    body->chainCount = 0;
}

} // namespace jxgl
