// The generic scene object type infos (see scene_object_types.h).

#include "engine/scene/object/scene_object_types.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/object/scene_objects.h"
#include "engine/scene/placeable/empty_type_info.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace quon {

namespace scene_object_types {

constexpr jxgl::SAllocTag kTag{12393, 0, nullptr};
constexpr std::uint64_t kZeroDefault[2] = {0, 0};
constexpr std::uint32_t kPlaceableFolder = kPlaceableTypeHash;
constexpr std::uint32_t k3DFolder = kObject3DTypeHash;
constexpr std::uint32_t kEffectPlaceableTypeHash = 0xE736B039u;

struct SRow {
    const char* name;
    std::uint32_t typeCode;
};

constexpr std::uint32_t kU32 = 0x5000001u, kS32 = 0x4000001u, kF32 = 0x8000001u, kF32x3 = 0x8000003u,
                        kF32x4 = 0x8000004u, kU32s = 0x5000000u, kU8 = 0x1000001u;

constexpr SRow kTrio[] = {{"WorldPosition", kF32x3}, {"WorldQuaternion", kF32x4}, {"WorldScale", kF32x3}};
constexpr SRow kColorBox[] = {{"WorldPosition", kF32x3}, {"WorldQuaternion", kF32x4}, {"WorldScale", kF32x3},
                              {"Color", kU32}};
constexpr SRow kColorSphere[] = {{"WorldPosition", kF32x3}, {"Radius", kF32}, {"Color", kU32}};
constexpr SRow kGeometryScene[] = {{"Placeables", kU32s}, {"WorldPosition", kF32x3}, {"WorldQuaternion", kF32x4},
                                   {"WorldScale", kF32x3}};
constexpr SRow kGVDCollisionScene[] = {{"Placeables", kU32s}, {"WorldPosition", kF32x3}, {"WorldQuaternion", kF32x4},
                                       {"WorldScale", kF32x3}, {"GroupMask", kU32}};
constexpr SRow kUnionBox[] = {{"Placeables", kU32s}, {"WorldPosition", kF32x3}, {"WorldQuaternion", kF32x4},
                              {"WorldScale", kF32x3}, {"AttachmentID", kS32}, {"UnionType", kU32}};
constexpr SRow kConstraint[] = {
    {"WorldPosition", kF32x3}, {"WorldQuaternion", kF32x4}, {"RelativePosition", kF32x3},
    {"RelativeQuaternion", kF32x4}, {"ConstraintType", kU32}, {"ConstraintFlag", kU32}, {"ConstraintAxisPerm", kU32},
    {"ConstraintAxisIsLocal", kU8}, {"ConstraintIsPin", kU8}, {"EffectorPosition", kF32x3},
    {"EffectorQuaternion", kF32x4}, {"ConstraintAxisPermOrientation", kU32}, {"PositionGainObjectNameHash", kU32},
    {"OrientationGainObjectNameHash", kU32}, {"DirectPositionGain", kF32}, {"DirectOrientationGain", kF32}};
constexpr SRow kProjectionMap[] = {
    {"DisplaysetObjectNameHash", kU32}, {"WorldPosition", kF32x3}, {"WorldQuaternion", kF32x4},
    {"WorldScale", kF32x3}, {"SliceIndex", kF32}, {"Flag", kU32}, {"GroupMask", kU32}, {"AlbedoScale", kF32x3},
    {"ReflectanceScale", kF32}, {"GlossinessScale", kF32}, {"TransparencyScale", kF32}, {"DrawType", kU8},
    {"AlphaThreshold", kU8}};
constexpr SRow kOctree[] = {
    {"Placeables", kU32s}, {"Types", kU32s}, {"WorldPosition", kF32x3}, {"WorldScale", kF32x3},
    {"MaxPlaceables", kU32}, {"Mask", kU32}, {"ScaleBias", kF32}, {"OctreeUpdatedContainerObjectHash", kU32},
    {"EnableShadowVolumeClip", kU32}, {"EnableEffectLocalMinMax", kU32}};
constexpr SRow kStaticConstraintUtil[] = {
    {"PlaceableObjectNameHash", kU32}, {"ConstraintObjectNameHash", kU32}, {"ObjectID", kS32},
    {"AppendScriptArgumentObjectNameHash", 0x5000008u}, {"viewFlag", kU32}, {"ScriptArgumentAppendStartIndex", kS32}};
constexpr SRow kVisibilitySet[] = {{"AutoClear", kU32}, {"VisibilitySetFlags", kU32s}};
constexpr SRow kVisible[] = {{"Visible", kU32}};
constexpr SRow kAutoClear[] = {{"AutoClear", kU32}};

enum class EWriteBack : std::uint8_t { None, World, Local };

class CSceneObjectTypeInfo;
using CreateFn = bool (*)(CSceneObjectTypeInfo* type, CTaskContext*, CQuonSystem*, CObjectRecord*, const SSceneValues&);
using DestroyFn = void (*)(CTaskContext*, CQuonSystem*, void* instance);
using KeptFn = std::span<CObjectRecord* const> (*)(void* instance);

// One row of the family: everything a type info answers.
struct STypeRow {
    const char* name;
    std::uint32_t hash;
    bool placeable;
    std::span<const SRow> properties;
    std::uint32_t setupSteps;
    std::span<const SRow> members;  ///< slot 18 rows
    const std::uint32_t* memberOffsets;
    EWriteBack writeBack;
    CreateFn create;
    DestroyFn destroy;
    KeptFn kept;  ///< what the set-up waits for (null: nothing)
};

class CSceneObjectTypeInfo final : public IObjectTypeInfo {
public:
    explicit CSceneObjectTypeInfo(const STypeRow& row) : m_row(row) {}

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return Write(m_row.properties, out, maxCount, first);
    }
    const char** GetName(const char** out) override {
        *out = m_row.name;
        return out;
    }
    std::uint32_t GetHash() override { return m_row.hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override {
        return index == 0 ? (m_row.placeable ? kPlaceableFolder : k3DFolder) : 0u;
    }
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        const std::uint32_t written = Write(m_row.members, out, maxCount, first);
        for (std::uint32_t i = 0; i < written; ++i) {
            out[i].typeCode |= kTypeCodeCopied;
            out[i].annotation = m_row.memberOffsets[first + i];
        }
        return written;
    }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        return m_row.create(this, context, system, record, SSceneValues(values));
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        if (record->instance != nullptr) {
            void* object = record->instance;
            if (m_row.placeable) static_cast<CEmptyObject*>(static_cast<IPlaceable*>(object))->ReleaseAttachment(system);
            m_row.destroy(context, system, object);
            if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind)) {
                allocator->Free(object);
            }
        }
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        if (m_row.kept == nullptr || record->instance == nullptr) {
            *step = m_row.setupSteps;
            return true;
        }
        const std::span<CObjectRecord* const> kept = m_row.kept(record->instance);
        if (!PollKeptObjects(kept, context, system)) return false;
        if (m_row.hash == kStaticConstraintUtilTypeHash) {
            // Both required objects must have ended with an instance.
            for (CObjectRecord* required : kept.first(2)) {
                if (required == nullptr || required->instance == nullptr) *failed = 1;
            }
        }
        *step = m_row.setupSteps;
        return true;
    }
    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t baseTypeHash, PropertyValueList* values) override;

    /// `size` bytes for the instance (16-aligned), or null.
    void* Allocate(CQuonSystem* system, CObjectRecord* record, std::size_t size) {
        jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
        return allocator != nullptr ? allocator->AllocateAligned(size, 16, kTag) : nullptr;
    }
    void FreeBlock(CQuonSystem* system, CObjectRecord* record, void* memory) {
        if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind)) {
            allocator->Free(memory);
        }
    }
    /// Stores the instance and marks the type's pending set-up steps.
    bool Publish(CObjectRecord* record, void* instance) {
        record->instance = instance;
        SetPendingSetupSteps(record->state, 0, m_row.setupSteps);
        return true;
    }
    bool Fail(CObjectRecord* record, CQuonSystem* system, const char* why) {
        jxgl::DebugPrintf("scene object %s not created: %s\n", m_row.name, why);
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
        return false;
    }

private:
    static std::uint32_t Write(std::span<const SRow> rows, PropertyDescriptor* out, std::uint32_t maxCount,
                               std::uint32_t first) {
        std::uint32_t written = 0;
        while (written < maxCount && first + written < rows.size()) {
            const SRow& row = rows[first + written];
            out[written] = {row.typeCode, TypePathHash(row.name), row.name, reinterpret_cast<std::uintptr_t>(kZeroDefault)};
            ++written;
        }
        return written;
    }

    STypeRow m_row;
};

// Writes `count` floats into the value for `nameHash`; false when the list lacks it.
bool WriteFloats(PropertyValueList* values, std::uint32_t nameHash, const float* source, std::uint32_t count) {
    const PropertyValue* value = FindPropertyValue(values, nameHash, E_PropertyFloat);
    if (value == nullptr || value->data == nullptr) return false;
    // The value list hands its data area to the writer to fill.
    std::memcpy(const_cast<void*>(value->data), source, std::min(count, TypeCodeCount(value->typeCode)) * sizeof(float));
    return true;
}

bool CSceneObjectTypeInfo::ReadPropertyValue(CObjectRecord* record, std::uint32_t baseTypeHash,
                                             PropertyValueList* values) {
    if (m_row.writeBack == EWriteBack::None || baseTypeHash != kPlaceableTypeHash || record == nullptr ||
        record->instance == nullptr) {
        return false;
    }
    for (std::uint32_t hash : {kWorldPositionHash, kWorldQuaternionHash, kWorldScaleHash}) {
        if (FindPropertyValue(values, hash, E_PropertyFloat) == nullptr) return false;
    }
    auto* object = static_cast<CEmptyObject*>(static_cast<IPlaceable*>(record->instance));
    if (m_row.writeBack == EWriteBack::Local) {
        WriteFloats(values, kWorldPositionHash, object->m_position, 3);
        WriteFloats(values, kWorldQuaternionHash, object->m_rotation, 4);
        WriteFloats(values, kWorldScaleHash, object->m_scale, 3);
        return true;
    }
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    object->GetWorldPosition(&position);
    object->GetWorldRotation(&rotation);
    object->GetWorldScale(&scale);
    WriteFloats(values, kWorldPositionHash, &position.x, 3);
    WriteFloats(values, kWorldQuaternionHash, &rotation.x, 4);
    WriteFloats(values, kWorldScaleHash, &scale.x, 3);
    return true;
}

std::size_t Aligned(std::size_t bytes) { return (bytes + 15u) & ~std::size_t{15}; }

// Allocates `T` with `extra` trailing bytes and constructs it; null when memory is short.
template <class T, class... A>
T* New(CSceneObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record, std::size_t extra, void** tail,
       A&&... args) {
    void* memory = type->Allocate(system, record, Aligned(sizeof(T)) + extra);
    if (memory == nullptr) return nullptr;
    if (tail != nullptr) {
        *tail = static_cast<char*>(memory) + Aligned(sizeof(T));
        std::memset(*tail, 0, extra);
    }
    return new (memory) T(std::forward<A>(args)...);
}

template <class T>
bool PublishPlaceable(CSceneObjectTypeInfo* type, CObjectRecord* record, T* object) {
    return type->Publish(record, static_cast<IPlaceable*>(object));
}

template <class T>
void DestroyPlaceable(CTaskContext*, CQuonSystem*, void* instance) {
    static_cast<T*>(static_cast<IPlaceable*>(instance))->~T();
}

void ReleaseAll(SKeptRecords& kept, CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; i < kept.count; ++i) ReleaseKeptObject(&kept.records[i], context, system);
    kept.count = 0;
}

// --- transform-only types ---------------------------------------------------------------------

template <class T>
bool CreateTrioObject(CSceneObjectTypeInfo* type, CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                      const SSceneValues& values) {
    float position[3], rotation[4], scale[3];
    ReadNormalisedTrio(values, position, rotation, scale);
    T* object = New<T>(type, system, record, 0, nullptr, position, rotation, scale);
    if (object == nullptr) return type->Fail(record, system, "no memory for the instance");
    return PublishPlaceable(type, record, object);
}

void DestroyRelease(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* release = static_cast<CReleaseObject*>(static_cast<IPlaceable*>(instance));
    release->ReleaseQueue(context, system);
    release->~CReleaseObject();
}

// --- colour shapes ----------------------------------------------------------------------------

bool CreateColorBox(CSceneObjectTypeInfo* type, CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                    const SSceneValues& values) {
    float position[3], rotation[4], scale[3];
    ReadPlainTrio(values, position, rotation, scale);
    std::uint32_t color = 0xFFFFFFFFu;
    values.Read("Color", kU32, &color, 4);
    auto* object = New<CColorShapeObject>(type, system, record, 0, nullptr, position, rotation, scale, color);
    if (object == nullptr) return type->Fail(record, system, "no memory for the instance");
    return PublishPlaceable(type, record, object);
}

bool CreateColorSphere(CSceneObjectTypeInfo* type, CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                       const SSceneValues& values) {
    float position[3] = {0, 0, 0};
    float radius = 100.0f;
    std::uint32_t color = 0xFFFFFFFFu;
    values.Read("WorldPosition", kF32x3, position, 12);
    values.Read("Radius", kF32, &radius, 4);
    values.Read("Color", kU32, &color, 4);
    const float rotation[4] = {0, 0, 0, 1};
    const float scale[3] = {radius, radius, radius};
    auto* object = New<CColorShapeObject>(type, system, record, 0, nullptr, position, rotation, scale, color);
    if (object == nullptr) return type->Fail(record, system, "no memory for the instance");
    return PublishPlaceable(type, record, object);
}

// --- placeable groups -------------------------------------------------------------------------

template <bool Union>
bool CreateGroup(CSceneObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                 const SSceneValues& values) {
    float position[3], rotation[4], scale[3];
    ReadPlainTrio(values, position, rotation, scale);
    const std::span<const std::uint32_t> names = values.Words("Placeables");
    const std::size_t room = std::max<std::size_t>(names.size(), 16);
    void* tail = nullptr;
    auto* group = New<CPlaceableGroupObject>(type, system, record, (Union ? 3 : 1) * room * sizeof(CObjectRecord*), &tail,
                                             position, rotation, scale);
    if (group == nullptr) return type->Fail(record, system, "no memory for the instance");
    auto** slots = static_cast<CObjectRecord**>(tail);
    group->found.records = slots;
    group->named = static_cast<std::uint32_t>(names.size());
    for (std::uint32_t hash : names) {
        if (CObjectRecord* kept = KeepNamedObject(context, system, hash)) slots[group->found.count++] = kept;
    }
    if constexpr (Union) {
        values.Read("AttachmentID", kS32, &group->attachmentId, 4);
        values.Read("UnionType", kU32, &group->unionType, 4);
        group->effects.records = slots + room;
        group->others.records = slots + 2 * room;
        for (std::uint32_t i = 0; i < group->found.count; ++i) {
            CObjectRecord* found = group->found.records[i];
            const bool effect = found->typeInfo != nullptr && found->typeInfo->GetHash() == kEffectPlaceableTypeHash;
            SKeptRecords& list = effect ? group->effects : group->others;
            list.records[list.count++] = found;  // the lists share the inline array's references
        }
    }
    return PublishPlaceable(type, record, group);
}

void DestroyGroup(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* group = static_cast<CPlaceableGroupObject*>(static_cast<IPlaceable*>(instance));
    ReleaseAll(group->found, context, system);
    group->effects.count = group->others.count = 0;
    group->~CPlaceableGroupObject();
}

std::span<CObjectRecord* const> GroupKept(void* instance) {
    auto* group = static_cast<CPlaceableGroupObject*>(static_cast<IPlaceable*>(instance));
    return {group->found.records, group->found.count};
}

// --- Constraint -------------------------------------------------------------------------------

bool CreateConstraint(CSceneObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                      const SSceneValues& values) {
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    values.Read("WorldPosition", kF32x3, position, 12);
    values.Read("WorldQuaternion", kF32x4, rotation, 16);
    const Quaternion world = NormalizeRotationOrDefault(Quaternion{rotation[0], rotation[1], rotation[2], rotation[3]});
    const float unitRotation[4] = {world.x, world.y, world.z, world.w};
    const float scale[3] = {1, 1, 1};
    auto* c = New<CConstraintObject>(type, system, record, 0, nullptr, position, unitRotation, scale);
    if (c == nullptr) return type->Fail(record, system, "no memory for the instance");
    std::uint32_t kind = 0, flag = 0, perm = 7, permOrientation = 7, positionGain = 0, orientationGain = 0;
    std::uint8_t local = 0, pin = 0;
    values.Read("RelativePosition", kF32x3, c->relativePosition, 12);
    values.Read("RelativeQuaternion", kF32x4, c->relativeRotation, 16);
    values.Read("ConstraintType", kU32, &kind, 4);
    values.Read("ConstraintFlag", kU32, &flag, 4);
    values.Read("ConstraintAxisPerm", kU32, &perm, 4);
    values.Read("ConstraintAxisIsLocal", kU8, &local, 1);
    values.Read("ConstraintIsPin", kU8, &pin, 1);
    values.Read("EffectorPosition", kF32x3, c->effectorPosition, 12);
    values.Read("EffectorQuaternion", kF32x4, c->effectorRotation, 16);
    values.Read("ConstraintAxisPermOrientation", kU32, &permOrientation, 4);
    values.Read("PositionGainObjectNameHash", kU32, &positionGain, 4);
    values.Read("OrientationGainObjectNameHash", kU32, &orientationGain, 4);
    values.Read("DirectPositionGain", kF32, &c->directPositionGain, 4);
    values.Read("DirectOrientationGain", kF32, &c->directOrientationGain, 4);
    for (float* q : {c->relativeRotation, c->effectorRotation}) {
        const Quaternion unit = NormalizeRotationOrDefault(Quaternion{q[0], q[1], q[2], q[3]});
        q[0] = unit.x;
        q[1] = unit.y;
        q[2] = unit.z;
        q[3] = unit.w;
    }
    // Each field masked to its width, so no field spills into the next.
    c->packed = (flag & 0x3u) | (kind & 0x3u) << 2 | (perm & 0x7u) << 4 | (local != 0 ? 0x80u : 0u) |
                (pin != 0 ? 0x100u : 0u) | (permOrientation & 0x7u) << 9;
    c->positionGain = KeepNamedObject(context, system, positionGain);
    c->orientationGain = KeepNamedObject(context, system, orientationGain);
    if ((positionGain != 0 && c->positionGain == nullptr) || (orientationGain != 0 && c->orientationGain == nullptr)) {
        ReleaseKeptObject(&c->positionGain, context, system);
        ReleaseKeptObject(&c->orientationGain, context, system);
        c->~CConstraintObject();
        type->FreeBlock(system, record, c);
        return type->Fail(record, system, "a named gain object does not exist");
    }
    return PublishPlaceable(type, record, c);
}

void DestroyConstraint(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* c = static_cast<CConstraintObject*>(static_cast<IPlaceable*>(instance));
    ReleaseKeptObject(&c->positionGain, context, system);
    ReleaseKeptObject(&c->orientationGain, context, system);
    c->~CConstraintObject();
}

std::span<CObjectRecord* const> ConstraintKept(void* instance) {
    auto* c = static_cast<CConstraintObject*>(static_cast<IPlaceable*>(instance));
    return {&c->positionGain, 2};
}

// --- ProjectionMap ----------------------------------------------------------------------------

bool CreateProjectionMap(CSceneObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                         CObjectRecord* record, const SSceneValues& values) {
    float position[3], rotation[4], scale[3];
    ReadNormalisedTrio(values, position, rotation, scale);
    auto* map = New<CProjectionMapObject>(type, system, record, 0, nullptr, position, rotation, scale);
    if (map == nullptr) return type->Fail(record, system, "no memory for the instance");
    std::uint32_t displaySet = 0, flag = 0;
    values.Read("DisplaysetObjectNameHash", kU32, &displaySet, 4);
    values.Read("SliceIndex", kF32, &map->sliceIndex, 4);
    values.Read("Flag", kU32, &flag, 4);
    values.Read("GroupMask", kU32, &map->groupMask, 4);
    values.Read("AlbedoScale", kF32x3, map->albedoScale, 12);
    values.Read("ReflectanceScale", kF32, &map->reflectanceScale, 4);
    values.Read("GlossinessScale", kF32, &map->glossinessScale, 4);
    values.Read("TransparencyScale", kF32, &map->transparencyScale, 4);
    values.Read("DrawType", kU8, &map->drawType, 1);
    values.Read("AlphaThreshold", kU8, &map->alphaThreshold, 1);
    map->flags = flag | 1u;
    map->displaySet = KeepNamedObject(context, system, displaySet);
    return PublishPlaceable(type, record, map);
}

void DestroyProjectionMap(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* map = static_cast<CProjectionMapObject*>(static_cast<IPlaceable*>(instance));
    ReleaseKeptObject(&map->displaySet, context, system);
    map->~CProjectionMapObject();
}

std::span<CObjectRecord* const> ProjectionMapKept(void* instance) {
    return {&static_cast<CProjectionMapObject*>(static_cast<IPlaceable*>(instance))->displaySet, 1};
}

// --- octree objects ---------------------------------------------------------------------------

bool CreateOctree(CSceneObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                  const SSceneValues& values) {
    float position[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    std::uint32_t maxPlaceables = 1024, container = 0;
    values.Read("WorldPosition", kF32x3, position, 12);
    values.Read("WorldScale", kF32x3, scale, 12);
    values.Read("MaxPlaceables", kU32, &maxPlaceables, 4);
    if (maxPlaceables == 0) return type->Fail(record, system, "MaxPlaceables is 0");
    for (float s : scale) {
        if (!(s >= 1.0f)) return type->Fail(record, system, "a scale component below 1");
    }
    maxPlaceables = std::min(maxPlaceables, kOctreeMaxPlaceables);
    const float rotation[4] = {0, 0, 0, 1};
    void* tail = nullptr;
    auto* octree = New<COctreeObject>(type, system, record, maxPlaceables * sizeof(SOctreeEntry), &tail, position,
                                      rotation, scale);
    if (octree == nullptr) return type->Fail(record, system, "no memory for the instance and its entries");
    octree->entries = static_cast<SOctreeEntry*>(tail);
    octree->capacity = maxPlaceables;
    values.Read("Mask", kU32, &octree->mask, 4);
    values.Read("ScaleBias", kF32, &octree->scaleBias, 4);
    values.Read("OctreeUpdatedContainerObjectHash", kU32, &container, 4);
    values.Read("EnableShadowVolumeClip", kU32, &octree->shadowVolumeClip, 4);
    values.Read("EnableEffectLocalMinMax", kU32, &octree->effectLocalMinMax, 4);
    for (int i = 0; i < 3; ++i) {
        octree->boundsMin[i] = position[i];
        octree->boundsMax[i] = position[i] + scale[i];
    }
    octree->updatedContainer = KeepNamedObject(context, system, container);
    const std::span<const std::uint32_t> names = values.Words("Placeables");
    const std::span<const std::uint32_t> types = values.Words("Types");
    for (std::size_t i = 0; i < names.size() && i < types.size() && octree->count < octree->capacity; ++i) {
        CObjectRecord* found = KeepNamedObject(context, system, names[i]);
        if (found == nullptr) continue;
        if (found->typeInfo == nullptr || (found->typeInfo->GetHash() != kPlaceableTypeHash &&
                                           !IsDerivedFromType(found->typeInfo, system, kPlaceableTypeHash))) {
            ReleaseKeptObject(&found, context, system);  // not a placeable: skipped
            continue;
        }
        octree->entries[octree->count++] = SOctreeEntry{found, types[i]};
    }
    return PublishPlaceable(type, record, octree);
}

void DestroyOctree(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* octree = static_cast<COctreeObject*>(static_cast<IPlaceable*>(instance));
    ReleaseKeptObject(&octree->updatedContainer, context, system);
    // Every entry goes back, whatever its type value.
    for (std::uint32_t i = 0; i < octree->count; ++i) ReleaseKeptObject(&octree->entries[i].record, context, system);
    octree->count = 0;
    octree->~COctreeObject();
}

std::span<CObjectRecord* const> OctreeKept(void* instance) {
    return {&static_cast<COctreeObject*>(static_cast<IPlaceable*>(instance))->updatedContainer, 1};
}

bool CreateUpdatedContainer(CSceneObjectTypeInfo* type, CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                            const SSceneValues&) {
    const float position[3] = {0, 0, 0}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
    void* tail = nullptr;
    auto* container = New<COctreeUpdatedContainerObject>(type, system, record, 1024 * sizeof(CObjectRecord*), &tail,
                                                         position, rotation, scale);
    if (container == nullptr) return type->Fail(record, system, "no memory for the instance");
    container->list.records = static_cast<CObjectRecord**>(tail);
    container->capacity = 1024;
    return PublishPlaceable(type, record, container);
}

void DestroyUpdatedContainer(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* container = static_cast<COctreeUpdatedContainerObject*>(static_cast<IPlaceable*>(instance));
    ReleaseAll(container->list, context, system);
    container->~COctreeUpdatedContainerObject();
}

// --- plain objects ----------------------------------------------------------------------------

bool CreateOctreeManager(CSceneObjectTypeInfo* type, CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                         const SSceneValues&) {
    void* tail = nullptr;
    auto* manager = New<COctreeManagerObject>(type, system, record, 2 * 512 * sizeof(CObjectRecord*), &tail);
    if (manager == nullptr) return type->Fail(record, system, "no memory for the instance");
    manager->lists[0].records = static_cast<CObjectRecord**>(tail);
    manager->lists[1].records = manager->lists[0].records + 512;
    manager->capacity = 512;
    return type->Publish(record, manager);
}

void DestroyOctreeManager(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* manager = static_cast<COctreeManagerObject*>(instance);
    for (SKeptRecords& list : manager->lists) ReleaseAll(list, context, system);
    manager->~COctreeManagerObject();
}

bool CreateStaticConstraintUtil(CSceneObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                                CObjectRecord* record, const SSceneValues& values) {
    std::uint32_t placeable = 0, constraint = 0;
    std::uint32_t arguments[8] = {};
    values.Read("PlaceableObjectNameHash", kU32, &placeable, 4);
    values.Read("ConstraintObjectNameHash", kU32, &constraint, 4);
    values.Read("AppendScriptArgumentObjectNameHash", 0x5000008u, arguments, 32);
    auto* util = New<CStaticConstraintUtilObject>(type, system, record, 0, nullptr);
    if (util == nullptr) return type->Fail(record, system, "no memory for the instance");
    values.Read("ObjectID", kS32, &util->objectId, 4);
    values.Read("viewFlag", kU32, &util->viewFlag, 4);
    values.Read("ScriptArgumentAppendStartIndex", kS32, &util->appendStart, 4);
    util->placeable = KeepNamedObject(context, system, placeable);
    util->constraint = KeepNamedObject(context, system, constraint);
    if (util->placeable == nullptr || util->constraint == nullptr) {
        ReleaseKeptObject(&util->placeable, context, system);
        ReleaseKeptObject(&util->constraint, context, system);
        util->~CStaticConstraintUtilObject();
        type->FreeBlock(system, record, util);
        return type->Fail(record, system, "the placeable and the constraint are required");
    }
    for (int i = 0; i < 8; ++i) util->arguments[i] = KeepNamedObject(context, system, arguments[i]);
    return type->Publish(record, util);
}

void DestroyStaticConstraintUtil(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* util = static_cast<CStaticConstraintUtilObject*>(instance);
    ReleaseKeptObject(&util->placeable, context, system);
    ReleaseKeptObject(&util->constraint, context, system);
    for (CObjectRecord*& argument : util->arguments) ReleaseKeptObject(&argument, context, system);
    util->~CStaticConstraintUtilObject();
}

std::span<CObjectRecord* const> StaticConstraintUtilKept(void* instance) {
    return {&static_cast<CStaticConstraintUtilObject*>(instance)->placeable, 2};
}

bool CreateVisibilitySetFlag(CSceneObjectTypeInfo* type, CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                             const SSceneValues&) {
    auto* flag = New<CVisibilitySetFlagObject>(type, system, record, 0, nullptr);
    if (flag == nullptr) return type->Fail(record, system, "no memory for the instance");
    return type->Publish(record, flag);
}

void DestroyTrivial(CTaskContext*, CQuonSystem*, void*) {}

bool CreateVisibilitySet(CSceneObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                         CObjectRecord* record, const SSceneValues& values) {
    const std::span<const std::uint32_t> names = values.Words("VisibilitySetFlags");
    void* tail = nullptr;
    auto* set = New<CVisibilitySetObject>(type, system, record, names.size() * sizeof(CObjectRecord*), &tail);
    if (set == nullptr) return type->Fail(record, system, "no memory for the instance");
    values.Read("AutoClear", kU32, &set->autoClear, 4);
    set->flags.records = static_cast<CObjectRecord**>(tail);
    set->flags.count = static_cast<std::uint32_t>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) set->flags.records[i] = KeepNamedObject(context, system, names[i]);
    return type->Publish(record, set);
}

void DestroyVisibilitySet(CTaskContext* context, CQuonSystem* system, void* instance) {
    auto* set = static_cast<CVisibilitySetObject*>(instance);
    ReleaseAll(set->flags, context, system);
    set->~CVisibilitySetObject();
}

std::span<CObjectRecord* const> VisibilitySetKept(void* instance) {
    auto* set = static_cast<CVisibilitySetObject*>(instance);
    return {set->flags.records, set->flags.count};
}

// --- the family -------------------------------------------------------------------------------

const std::uint32_t kTrioOffsets[3] = {EmptyObjectPositionOffset(), EmptyObjectRotationOffset(),
                                       EmptyObjectScaleOffset()};
const std::uint32_t kVisibleOffset[1] = {static_cast<std::uint32_t>(offsetof(CVisibilitySetFlagObject, visible))};
const std::uint32_t kAutoClearOffset[1] = {static_cast<std::uint32_t>(offsetof(CVisibilitySetObject, autoClear))};

CSceneObjectTypeInfo s_types[] = {
    CSceneObjectTypeInfo({"GlobalEmpty", kGlobalEmptyTypeHash, true, kTrio, 0, kTrio, kTrioOffsets, EWriteBack::World,
                          CreateTrioObject<CGlobalEmptyObject>, DestroyPlaceable<CGlobalEmptyObject>, nullptr}),
    CSceneObjectTypeInfo({"Null", kNullTypeHash, true, kTrio, 0, kTrio, kTrioOffsets, EWriteBack::World,
                          CreateTrioObject<CNullObject>, DestroyPlaceable<CNullObject>, nullptr}),
    CSceneObjectTypeInfo({"Release", kReleaseTypeHash, true, kTrio, 0, kTrio, kTrioOffsets, EWriteBack::World,
                          CreateTrioObject<CReleaseObject>, DestroyRelease, nullptr}),
    CSceneObjectTypeInfo({"ColorBox", kColorBoxTypeHash, true, kColorBox, 0, {}, nullptr, EWriteBack::World,
                          CreateColorBox, DestroyPlaceable<CColorShapeObject>, nullptr}),
    CSceneObjectTypeInfo({"ColorSphere", kColorSphereTypeHash, true, kColorSphere, 0, {}, nullptr, EWriteBack::World,
                          CreateColorSphere, DestroyPlaceable<CColorShapeObject>, nullptr}),
    CSceneObjectTypeInfo({"GeometryScene", kGeometrySceneTypeHash, true, kGeometryScene, 1, {}, nullptr,
                          EWriteBack::None, CreateGroup<false>, DestroyGroup, GroupKept}),
    CSceneObjectTypeInfo({"GVDCollisionScene", kGVDCollisionSceneTypeHash, true, kGVDCollisionScene, 1, {}, nullptr,
                          EWriteBack::None, CreateGroup<false>, DestroyGroup, GroupKept}),
    CSceneObjectTypeInfo({"UnionBox", kUnionBoxTypeHash, true, kUnionBox, 1, {}, nullptr, EWriteBack::None,
                          CreateGroup<true>, DestroyGroup, GroupKept}),
    CSceneObjectTypeInfo({"Constraint", kConstraintTypeHash, true, kConstraint, 1, {}, nullptr, EWriteBack::World,
                          CreateConstraint, DestroyConstraint, ConstraintKept}),
    CSceneObjectTypeInfo({"ProjectionMap", kProjectionMapTypeHash, true, kProjectionMap, 1, kTrio, kTrioOffsets,
                          EWriteBack::Local, CreateProjectionMap, DestroyProjectionMap, ProjectionMapKept}),
    CSceneObjectTypeInfo({"Octree", kOctreeTypeHash, true, kOctree, 1, {}, nullptr, EWriteBack::None, CreateOctree,
                          DestroyOctree, OctreeKept}),
    CSceneObjectTypeInfo({"OctreeUpdatedContainer", kOctreeUpdatedContainerTypeHash, true, {}, 0, {}, nullptr,
                          EWriteBack::None, CreateUpdatedContainer, DestroyUpdatedContainer, nullptr}),
    CSceneObjectTypeInfo({"OctreeManager", kOctreeManagerTypeHash, false, {}, 0, {}, nullptr, EWriteBack::None,
                          CreateOctreeManager, DestroyOctreeManager, nullptr}),
    CSceneObjectTypeInfo({"StaticConstraintUtil", kStaticConstraintUtilTypeHash, false, kStaticConstraintUtil, 2, {},
                          nullptr, EWriteBack::None, CreateStaticConstraintUtil, DestroyStaticConstraintUtil,
                          StaticConstraintUtilKept}),
    CSceneObjectTypeInfo({"VisibilitySetFlag", kVisibilitySetFlagTypeHash, false, {}, 0, kVisible, kVisibleOffset,
                          EWriteBack::None, CreateVisibilitySetFlag, DestroyTrivial, nullptr}),
    CSceneObjectTypeInfo({"VisibilitySet", kVisibilitySetTypeHash, false, kVisibilitySet, 1, kAutoClear,
                          kAutoClearOffset, EWriteBack::None, CreateVisibilitySet, DestroyVisibilitySet,
                          VisibilitySetKept}),
};

IObjectTypeInfo* s_pointers[std::size(s_types)] = {};

bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    IObjectTypeInfo* type = GetSceneObjectTypeInfo(step.hash);
    return type != nullptr && RegisterTypeInfo(system, step.hash, type);
}

} // namespace scene_object_types

IObjectTypeInfo* GetSceneObjectTypeInfo(std::uint32_t hash) {
    for (auto& type : scene_object_types::s_types) {
        if (type.GetHash() == hash) return &type;
    }
    return nullptr;
}

IObjectTypeInfo* const* GetSceneObjectTypeInfos(std::uint32_t* count) {
    using namespace scene_object_types;
    for (std::size_t i = 0; i < std::size(s_types); ++i) s_pointers[i] = &s_types[i];
    *count = static_cast<std::uint32_t>(std::size(s_types));
    return s_pointers;
}

std::uint32_t InstallSceneObjectTypeRegistrationSteps() {
    std::uint32_t installed = 0;
    for (auto& type : scene_object_types::s_types) {
        installed += SetTypeRegistrationStep(type.GetHash(), scene_object_types::RegisterStep) ? 1u : 0u;
    }
    return installed;
}

} // namespace quon
