// Instance placements, the fitted instance volume and the settings handed to the destruction
// displayset.

#include "engine/scene/model_placeable/object/placeable/model_instance_settings.h"

#include "engine/core/database/object_handle.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/placeable/placeable.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quon::impl_jxgl {

namespace model_instance_settings {

constexpr jxgl::SAllocTag kPlacementTag{kModelRequesterTag, 0, nullptr};

Vector4 Turn(const Quaternion& q, const Vector4& v) {
    const Vector4 direction{v.x, v.y, v.z, 0.0f};
    Vector4 out;
    jxgl::RotateVectorByQuaternion(&out, &q, &direction);
    return out;
}

void LetGo(SDestructionInstanceSettings* s, CTaskContext* context, CQuonSystem* system) {
    if (s->pendingSource != nullptr) ReleasePackedObjectRef(s->pendingSource, context, system);
    s->pendingSource = nullptr;
}

} // namespace model_instance_settings

bool ComputeInstancePlacements(SInstancePlacementTable* table, const SInstanceSource& source, std::uint32_t lastLevel,
                               jxgl::IMemoryAllocator* allocator, const Vector4& position, const Quaternion& rotation) {
    if (table->block != nullptr) return true;
    const bool own = (source.flags & SInstanceSource::kOwnPositions) != 0;
    const std::uint64_t n = own ? source.ownCount : source.sourceCount;
    const std::uint64_t levels = std::uint64_t{lastLevel} + 1;
    const std::uint64_t bytes = n * 32 * levels + levels;
    void* block = allocator->AllocateAlignedZeroed(bytes, 16, model_instance_settings::kPlacementTag);
    if (block == nullptr) return false;
    *table = SInstancePlacementTable{};
    table->block = block;
    table->positions = static_cast<Vector4*>(block);
    table->rotations = reinterpret_cast<Quaternion*>(table->positions + n * levels);
    table->ready = reinterpret_cast<std::uint8_t*>(table->rotations + n * levels);
    table->count = static_cast<std::uint32_t>(n);
    table->levels = static_cast<std::uint32_t>(levels);
    const Vector4* positions = own ? source.ownPositions : source.sourcePositions;
    for (std::uint64_t i = 0; i < n && positions != nullptr; ++i) {
        const Quaternion local = own || source.sourceRotations == nullptr ? Quaternion{0.0f, 0.0f, 0.0f, 1.0f}
                                                                           : source.sourceRotations[i];
        const Vector4 turned = model_instance_settings::Turn(rotation, positions[i]);
        Quaternion world;
        jxgl::MultiplyQuaternion(&world, &rotation, &local);
        for (std::uint64_t level = 0; level < levels; ++level) {
            table->positions[level * n + i] = Vector4{turned.x + position.x, turned.y + position.y, turned.z + position.z, 1.0f};
            table->rotations[level * n + i] = world;
        }
    }
    *table->ready = 1;
    return true;
}

void ReleaseInstancePlacements(SInstancePlacementTable* table, jxgl::IMemoryAllocator* allocator) {
    if (table->block != nullptr) allocator->Free(table->block);
    *table = SInstancePlacementTable{};
}

bool FitInstanceVolume(const SInstanceVolumeInput& input, SInstanceVolumeFit* out) {
    *out = SInstanceVolumeFit{};
    float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool any = false;
    for (std::uint32_t i = 0; input.instances != nullptr && i < input.count; ++i) {
        const SVolumeInstance& instance = input.instances[i];
        if (instance.part < 0 || input.parts == nullptr || static_cast<std::uint32_t>(instance.part) >= input.partCount) {
            continue;
        }
        const SVolumePart& part = input.parts[instance.part];
        for (const Vector4& corner : {part.min, part.max}) {
            const Vector4 p = model_instance_settings::Turn(instance.rotation, corner);
            const float world[3] = {p.x + instance.position.x + instance.offset.x, p.y + instance.position.y + instance.offset.y,
                                    p.z + instance.position.z + instance.offset.z};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], world[k]);
                high[k] = std::max(high[k], world[k]);
            }
        }
        any = true;
    }
    if (!any) return false;
    SInstanceVolumeFit fit;
    for (int k = 0; k < 3; ++k) {
        const float range = input.rangeMax[k] - input.rangeMin[k];
        if (!(std::fabs(range) > 0.0f) || !std::isfinite(range)) return false;  // an empty range maps nothing
        const float scale = (high[k] - low[k]) / range;
        const float offset = low[k] - scale * input.rangeMin[k];
        fit.offset[k] = offset + (offset - (high[k] + low[k]) * 0.5f) * 0.03f;
        fit.scale[k] = scale * 1.01f;
    }
    *out = fit;
    return true;
}

void SetInstanceVolume(SDestructionInstanceSettings* s, bool on, float x, float y, float z, const std::uint32_t words[8],
                       const Vector4& base) {
    s->flags = on ? s->flags | SDestructionInstanceSettings::kFlagVolume : s->flags & ~SDestructionInstanceSettings::kFlagVolume;
    for (int i = 0; i < 8; ++i) s->volumeWords[i] = words[i];
    s->volumeWords[3] = 0;
    s->volumeWords[7] = 0;
    s->volumeBase[0] = base.x + x;
    s->volumeBase[1] = base.y + y;
    s->volumeBase[2] = base.z + z;
    s->volumeFourth = base.w;
}

void SetDisplaysetFlagsAndVectors(SDestructionInstanceSettings* s, const bool flags[4], float a, float b,
                                  const Vector4& vectorA, const Vector4& vectorB, float c) {
    constexpr std::uint32_t bits[4] = {0x2u, 0x1000u, 0x2000u, 0x8000u};
    std::uint32_t f = s->flags & ~(SDestructionInstanceSettings::kFlagsOfVectors | SDestructionInstanceSettings::kFlagVectorsCleared);
    for (int i = 0; i < 4; ++i) {
        if (flags[i]) f |= bits[i];
    }
    s->flags = f;
    s->vectorA = vectorA;
    s->vectorB = Vector4{vectorB.x, vectorB.y, vectorB.z, 1.0f};
    s->vectorBExtra = vectorB.w;
    s->values[0] = a;
    s->values[1] = b;
    s->values[2] = c;
}

void SetDisplaysetFlags2(SDestructionInstanceSettings* s, bool first, bool second) {
    s->flags &= ~SDestructionInstanceSettings::kFlagsSecond;
    if (first) s->flags |= 0x800u;
    if (second) s->flags |= 0x10000u;
}

bool SetTransformSourceObject(SDestructionInstanceSettings* s, CQuonSystem* system, CTaskContext* context,
                              std::uint32_t nameHash) {
    if (s->transformSourceHash != nameHash) model_instance_settings::LetGo(s, context, system);
    s->transformSourceHash = nameHash;
    if (s->pendingSource == nullptr) {
        CObjectHandle* handle = system->FindObject(context, nameHash);
        CObjectRecord* record = handle != nullptr ? GetHandleTarget(handle) : nullptr;
        if (record != nullptr && AddPackedObjectRef(record)) s->pendingSource = record;
        if (handle != nullptr) ReleaseObjectHandle(handle, context, system);
    }
    CObjectRecord* record = s->pendingSource;
    if (record != nullptr && !record->ProceedSetup(context, system)) return false;
    s->sourceScale = Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    s->sourcePosition = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    if (record != nullptr && record->instance != nullptr && record->typeInfo != nullptr &&
        IsOrDerivesFromPlaceable(record->typeInfo, system)) {
        auto* placeable = static_cast<IPlaceable*>(record->instance);
        Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f}, position{0.0f, 0.0f, 0.0f, 1.0f};
        placeable->GetWorldScale(&scale);
        placeable->GetWorldPosition(&position);
        s->sourceScale = Vector4{scale.x, scale.y, scale.z, 1.0f};
        s->sourcePosition = Vector4{position.x, position.y, position.z, 1.0f};
    }
    model_instance_settings::LetGo(s, context, system);
    return true;
}

} // namespace quon::impl_jxgl
