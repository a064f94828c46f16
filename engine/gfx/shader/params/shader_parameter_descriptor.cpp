// Shader parameter descriptor lookups.

#include "engine/gfx/shader/params/shader_parameter_descriptor.h"

#include <cstring>

namespace jxgl {

namespace shader_parameter_descriptor {

bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

int32_t Pack(uint32_t row, uint32_t index) { return static_cast<int32_t>(row | (index << 8)); }

} // namespace shader_parameter_descriptor

using shader_parameter_descriptor::Pack;
using shader_parameter_descriptor::SameName;

int32_t FindShaderParameterSlot(const ParameterDescriptor* descriptor, const char* name) {
    for (const ParameterDescriptor* d = descriptor; d != nullptr; d = d->parent) {
        for (uint32_t i = 0; i < d->ownCount; ++i) {
            if (SameName(d->entries[i].name, name)) return Pack(d->inheritedCount + i, i);
        }
    }
    return -1;
}

int32_t FindShaderParameterIndex(const ParameterDescriptor* descriptor, const char* name) {
    const int32_t slot = FindShaderParameterSlot(descriptor, name);
    return slot < 0 ? -1 : (slot & 0xFF);
}

int32_t FindShaderParameterByHint(const ParameterDescriptor* descriptor, uint32_t hint, const char* name) {
    const uint32_t row = hint & 0xFFu;
    const uint32_t index = (hint >> 8) & 0x3Fu;
    // The block holding the hinted row.
    const ParameterDescriptor* holder = descriptor;
    while (holder != nullptr && row < holder->inheritedCount) holder = holder->parent;
    if (holder != nullptr && row < holder->inheritedCount + holder->ownCount) {
        const uint32_t own = row - holder->inheritedCount;
        if (SameName(holder->entries[own].name, name)) return Pack(row, own);
    }
    for (const ParameterDescriptor* d = descriptor; d != nullptr; d = d->parent) {
        if (index < d->ownCount && SameName(d->entries[index].name, name)) return Pack(d->inheritedCount + index, index);
    }
    return FindShaderParameterSlot(descriptor, name);
}

} // namespace jxgl
