// The 3D shader kinds' type infos and their registry (shader_kind_type_info.h,
// shader_kind_registry.h).

#include "engine/scene/shader_kinds/shader_kind_registry.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/shader_kinds/shader_kind_table.h"
#include "engine/scene/shader_kinds/shader_kind_type_info.h"

#include <new>

namespace quon::impl_jxgl {

C3DShaderKindTypeInfo* Get3DShaderKindTypeInfo(std::uint32_t index) {
    // Built together on the first use (a thread-safe static), kept to the end of the run.
    alignas(C3DShaderKindTypeInfo) static unsigned char s_bytes[kShaderKindCount * sizeof(C3DShaderKindTypeInfo)];
    static C3DShaderKindTypeInfo* const s_kinds = [] {
        auto* kinds = reinterpret_cast<C3DShaderKindTypeInfo*>(s_bytes);
        const std::span<const SShaderKindEntry> table = ShaderKinds();
        for (std::uint32_t i = 0; i < kShaderKindCount; ++i) {
            ::new (static_cast<void*>(kinds + i)) C3DShaderKindTypeInfo(table[i].Name(), table[i].hash, ShaderKindRow(i));
        }
        return kinds;
    }();
    return index < kShaderKindCount ? s_kinds + index : nullptr;
}

bool Register3DShaderKinds(CQuonSystem* system) {
    for (std::uint32_t i = 0; i < kShaderKindCount; ++i) {
        C3DShaderKindTypeInfo* kind = Get3DShaderKindTypeInfo(i);
        if (!RegisterTypeInfo(system, kind->GetHash(), kind)) return false;
    }
    return true;
}

} // namespace quon::impl_jxgl
