// The 3D shader kinds' type infos and their registry (shader_kind_type_info.h,
// shader_kind_registry.h).

#include "engine/gfx/shader/kinds/shader_kind_registry.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/catalogue/type_info_placeholder.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/shader/kinds/shader_kind_type_info.h"

#include <new>

namespace quon::impl_jxgl {

namespace shader_kind_registry {

/// The 8-byte zero value every kind shares as type data and as its descriptors' fourth field.
constexpr std::uint64_t kZero = 0;

constexpr const char* kDependencyName = "JXGL3DShaderRenderStateObjectHash";
constexpr const char* kPackageName = "G1SFileResourceHash";

} // namespace shader_kind_registry

const void* C3DShaderKindTypeInfo::GetTypeData() { return &shader_kind_registry::kZero; }

std::uint32_t C3DShaderKindTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                    std::uint32_t first) {
    using namespace shader_kind_registry;
    static const std::uint32_t kDependencyHash = TypePathHash(kDependencyName);
    std::uint32_t written = 0;
    for (std::uint32_t index = first; written < maxCount && index <= 1; ++index) {
        PropertyDescriptor& d = out[written++];
        d.typeCode = index == 0 ? MakeTypeCode(5, 1) : MakeTypeCode(5, 0);
        d.nameHash = index == 0 ? kPackagePropertyHash : kDependencyHash;
        d.name = index == 0 ? kPackageName : kDependencyName;
        d.annotation = reinterpret_cast<std::uintptr_t>(&kZero);
    }
    return written;
}

bool C3DShaderKindTypeInfo::Create(CTaskContext*, CQuonSystem*, CObjectRecord* record, const PropertyValueList*) {
    if (record == nullptr) return false;
    record->instance = CTypeInfoPlaceholder::EmptyInstance();
    // acq_rel: a reader that sees the steps done also sees the instance pointer.
    record->state.fetch_or(CObjectRecord::kStepMask, std::memory_order_acq_rel);
    return true;
}

void C3DShaderKindTypeInfo::Destroy(CTaskContext*, CQuonSystem*, CObjectRecord* record) {
    if (record != nullptr) record->instance = nullptr;
}

bool C3DShaderKindTypeInfo::ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step,
                                         std::uint8_t*) {
    if (step != nullptr) *step = 8;
    return true;
}

C3DShaderKindTypeInfo* Get3DShaderKindTypeInfo(std::uint32_t index) {
    // Built together on the first use (a thread-safe static), kept to the end of the run.
    alignas(C3DShaderKindTypeInfo) static unsigned char s_bytes[kShaderKindCount * sizeof(C3DShaderKindTypeInfo)];
    static C3DShaderKindTypeInfo* const s_kinds = [] {
        auto* kinds = reinterpret_cast<C3DShaderKindTypeInfo*>(s_bytes);
        const std::span<const SShaderKindEntry> table = ShaderKinds();
        for (std::uint32_t i = 0; i < kShaderKindCount; ++i) {
            ::new (static_cast<void*>(kinds + i)) C3DShaderKindTypeInfo(table[i].Name(), table[i].hash);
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
