// The "Empty" and "Coordinate" type infos.

#include "engine/scene/placeable/empty_type_info.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/placeable/empty_object.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quon {

namespace {

struct SBaseProperty {
    std::uint32_t typeCode;
    const char* name;
    const char* annotation;
};

const SBaseProperty kBaseProperties[3] = {
    {0x8000003u, "WorldPosition", "<Comment>World position.</Comment><UnitCount>3</UnitCount>"},
    {0x8000004u, "WorldQuaternion", "<Comment>World rotation as a quaternion.</Comment><UnitCount>4</UnitCount>"},
    {0x8000003u, "WorldScale", "<Comment>World scale.</Comment><UnitCount>3</UnitCount>"},
};

constexpr jxgl::SAllocTag kPlaceableTag{kObjectSystemRequester, 0, nullptr};

} // namespace

bool WritePropertyFloats(PropertyValueList* values, std::uint32_t nameHash, const float* source, std::uint32_t count) {
    const PropertyValue* value = FindPropertyValue(values, nameHash, E_PropertyFloat);
    if (value == nullptr || value->data == nullptr) return false;
    const std::uint32_t room = std::min(count, TypeCodeCount(value->typeCode));
    // The value list hands its data area to the writer to fill.
    std::memcpy(const_cast<void*>(value->data), source, room * sizeof(float));
    return true;
}

template <std::uint32_t H, class O, bool W>
std::uint32_t TEmptyObjectTypeInfo<H, O, W>::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                         std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < 3 && written < maxCount; ++i, ++written) {
        const SBaseProperty& p = kBaseProperties[i];
        MakePropertyDescriptor(&out[written], TypePathHash(p.name), &p.name, TypeCodeElementType(p.typeCode),
                               TypeCodeCount(p.typeCode), &p.annotation);
    }
    return written;
}

template <std::uint32_t H, class O, bool W>
const char** TEmptyObjectTypeInfo<H, O, W>::GetName(const char** out) {
    *out = H == kEmptyPlaceableTypeHash ? "Empty" : "Coordinate";
    return out;
}

template <std::uint32_t H, class O, bool W>
bool TEmptyObjectTypeInfo<H, O, W>::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                        const PropertyValueList* values) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    void* const destinations[3] = {position, rotation, scale};
    const std::uint32_t sizes[3] = {12, 16, 12};
    this->CopyPropertyValues(destinations, sizes, 3, values);
    const Quaternion unit = NormalizeRotationOrDefault(Quaternion{rotation[0], rotation[1], rotation[2], rotation[3]});
    const float normalised[4] = {unit.x, unit.y, unit.z, unit.w};
    for (float& s : scale) {
        if (!(s >= kPlaceableMinExtent)) s = kPlaceableMinExtent;  // NaN too
    }

    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->AllocateAligned(sizeof(O), 16, kPlaceableTag) : nullptr;
    if (memory == nullptr) {
        jxgl::DebugPrintf("placeable not created: no memory for the object\n");
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
        return false;
    }
    record->instance = static_cast<IPlaceable*>(new (memory) O(position, normalised, scale));
    SetPendingSetupSteps(record->state, 0, 0);
    return true;
}

template <std::uint32_t H, class O, bool W>
void TEmptyObjectTypeInfo<H, O, W>::Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) {
    if (auto* placeable = static_cast<IPlaceable*>(record->instance)) {
        auto* object = static_cast<O*>(placeable);
        object->ReleaseAttachment(system);
        object->~O();
        if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind)) {
            allocator->Free(object);
        }
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

template <std::uint32_t H, class O, bool W>
std::uint32_t TEmptyObjectTypeInfo<H, O, W>::GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                               std::uint32_t first) {
    const std::uint32_t offsets[3] = {EmptyObjectPositionOffset(), EmptyObjectRotationOffset(),
                                      EmptyObjectScaleOffset()};
    std::uint32_t written = GetDescriptors(out, maxCount, first);
    for (std::uint32_t i = 0; i < written; ++i) {
        out[i].typeCode |= kTypeCodeCopied;
        // The instance is stored as its IPlaceable pointer, which is the object's start.
        out[i].annotation = offsets[first + i];
    }
    return written;
}

template <std::uint32_t H, class O, bool W>
bool TEmptyObjectTypeInfo<H, O, W>::ReadPropertyValue(CObjectRecord* record, std::uint32_t baseTypeHash,
                                                   PropertyValueList* values) {
    if (baseTypeHash != kPlaceableTypeHash || record == nullptr || record->instance == nullptr) return false;
    for (std::uint32_t hash : {kWorldPositionHash, kWorldQuaternionHash, kWorldScaleHash}) {
        if (FindPropertyValue(values, hash, E_PropertyFloat) == nullptr) return false;
    }
    auto* object = static_cast<CEmptyObject*>(static_cast<IPlaceable*>(record->instance));
    if constexpr (W) {
        Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
        Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
        object->GetWorldPosition(&position);
        object->GetWorldRotation(&rotation);
        object->GetWorldScale(&scale);
        WritePropertyFloats(values, kWorldPositionHash, &position.x, 3);
        WritePropertyFloats(values, kWorldQuaternionHash, &rotation.x, 4);
        WritePropertyFloats(values, kWorldScaleHash, &scale.x, 3);
    } else {
        WritePropertyFloats(values, kWorldPositionHash, object->m_position, 3);
        WritePropertyFloats(values, kWorldQuaternionHash, object->m_rotation, 4);
        WritePropertyFloats(values, kWorldScaleHash, object->m_scale, 3);
    }
    return true;
}

template class TEmptyObjectTypeInfo<kEmptyPlaceableTypeHash, CEmptyObject, false>;
template class TEmptyObjectTypeInfo<kCoordinateTypeHash, CCoordinateObject, true>;

CEmptyTypeInfo* GetEmptyTypeInfo() {
    static CEmptyTypeInfo s_type;
    return &s_type;
}

CCoordinateTypeInfo* GetCoordinateTypeInfo() {
    static CCoordinateTypeInfo s_type;
    return &s_type;
}

std::uint32_t InstallPlaceableTypeRegistrationSteps() {
    std::uint32_t installed = 0;
    installed += SetTypeRegistrationStep(kEmptyPlaceableTypeHash, [](CQuonSystem* system, const STypeCatalogueStep& step,
                                                            const STypeStepArguments&) {
        return RegisterTypeInfo(system, step.hash, GetEmptyTypeInfo());
    }) ? 1u : 0u;
    installed += SetTypeRegistrationStep(kCoordinateTypeHash, [](CQuonSystem* system, const STypeCatalogueStep& step,
                                                                 const STypeStepArguments&) {
        return RegisterTypeInfo(system, step.hash, GetCoordinateTypeInfo());
    }) ? 1u : 0u;
    return installed;
}

} // namespace quon
