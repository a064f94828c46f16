// The model's component object types: their property tables, creates, set-up and destroys.

#include "engine/scene/model_placeable/model_component_types.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"
#include "engine/scene/model_placeable/object/records/model_object_refs.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scene/placeable/empty_type_info.h"
#include "engine/scene/placeable/placeable.h"
#include "engine/scene/placeable/srt_model_attachment.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <cmath>
#include <cstring>
#include <new>

namespace quon::impl_jxgl {

namespace {

constexpr jxgl::SAllocTag kComponentTag{kModelRequesterTag, 0, nullptr};
constexpr std::uint32_t kU32c = 0x5000001u, kU32List = 0x5000000u, kF32List = 0x8000000u;
// Stack room of the radix sorts (bytes).
constexpr std::uint32_t kIllusionSortStack = 65536;
constexpr std::uint32_t kSortedSortStack = 16384;

const char kComponentEmptyEntry[] = "";

// The values of one create, by property index of the type's table.
struct SComponentValues {
    const CModelComponentTypeInfo* type;
    const PropertyValueList* values;

    std::uint32_t Count(std::uint32_t index) const {
        const PropertyValue* v = type->FindValue(values, index);
        return v != nullptr && v->data != nullptr ? TypeCodeCount(v->typeCode) : 0;
    }
    bool Present(std::uint32_t index) const { return type->FindValue(values, index) != nullptr; }
    const std::uint32_t* Words(std::uint32_t index) const {
        const PropertyValue* v = type->FindValue(values, index);
        return v != nullptr ? static_cast<const std::uint32_t*>(v->data) : nullptr;
    }
    const float* Floats(std::uint32_t index) const {
        const PropertyValue* v = type->FindValue(values, index);
        return v != nullptr ? static_cast<const float*>(v->data) : nullptr;
    }
    std::uint32_t Word(std::uint32_t index, std::uint32_t fallback = 0) const {
        const std::uint32_t* w = Words(index);
        return w != nullptr && Count(index) > 0 ? w[0] : fallback;
    }
};

// The failure path every component create shares.
bool FailComponent(CQuonSystem* system, CObjectRecord* record, const char* type, const char* reason) {
    jxgl::DebugPrintf("%s not created: %s\n", type, reason);
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

// Steps 1-7 done (one set-up step left), or all eight.
void PublishComponent(CObjectRecord* record, void* instance, bool ready) {
    record->instance = instance;
    SetPendingSetupSteps(record->state, 0, ready ? 0 : 1);
}

void ReleaseRecords(CObjectRecord** records, std::uint32_t count, CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i] != nullptr) records[i]->ReleaseResolved(context, system);
        records[i] = nullptr;
    }
}

// Whether every record is set up; a ready record without an instance sets `*failed`.
bool AdvanceRecords(CObjectRecord* const* records, std::uint32_t count, CTaskContext* context, CQuonSystem* system,
                    std::uint8_t* failed) {
    bool all = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        CObjectRecord* r = records[i];
        if (r == nullptr) continue;
        if (!r->ProceedSetup(context, system)) {
            all = false;
        } else if (r->instance == nullptr) {
            *failed = 1;
            return false;
        }
    }
    return all;
}

// Stable ascending order of `keys` as a permutation (8 bits a pass); `scratch` holds 2n words.
void RadixOrder(const std::uint32_t* keys, std::uint32_t n, std::uint32_t* order, std::uint32_t* scratch) {
    std::uint32_t* from = order;
    std::uint32_t* to = scratch;
    for (std::uint32_t i = 0; i < n; ++i) from[i] = i;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        std::uint32_t counts[257] = {};
        for (std::uint32_t i = 0; i < n; ++i) ++counts[((keys[from[i]] >> shift) & 0xFFu) + 1];
        for (std::uint32_t b = 0; b < 256; ++b) counts[b + 1] += counts[b];
        for (std::uint32_t i = 0; i < n; ++i) to[counts[(keys[from[i]] >> shift) & 0xFFu]++] = from[i];
        std::uint32_t* t = from;
        from = to;
        to = t;
    }
    // Four passes: the order is back in `order`.
}

// Working words of a radix order: on the stack up to `stackBytes`, else from `allocator`.
class CSortScratch {
public:
    CSortScratch(std::uint32_t n, std::uint32_t stackBytes, jxgl::IMemoryAllocator* allocator) : m_allocator(allocator) {
        const std::uint64_t bytes = std::uint64_t{n} * 2 * sizeof(std::uint32_t);
        if (bytes <= stackBytes && bytes <= sizeof(m_stack)) {
            m_words = m_stack;
        } else if (allocator != nullptr) {
            m_words = static_cast<std::uint32_t*>(allocator->Allocate(bytes, kComponentTag));
            m_owned = m_words != nullptr;
        }
    }
    ~CSortScratch() {
        if (m_owned) m_allocator->Free(m_words);
    }
    CSortScratch(const CSortScratch&) = delete;
    CSortScratch& operator=(const CSortScratch&) = delete;
    std::uint32_t* Words() const { return m_words; }

private:
    std::uint32_t m_stack[kSortedSortStack / sizeof(std::uint32_t)];
    std::uint32_t* m_words = nullptr;
    jxgl::IMemoryAllocator* m_allocator;
    bool m_owned = false;
};

template <class T, class... Args>
T* ConstructIn(jxgl::IMemoryAllocator* allocator, std::uint64_t bytes, Args&&... args) {
    void* memory = allocator != nullptr ? allocator->AllocateAlignedZeroed(bytes, 16, kComponentTag) : nullptr;
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void DestroyIn(jxgl::IMemoryAllocator* allocator, T* object) {
    if (object == nullptr) return;
    object->~T();
    allocator->Free(object);
}

// --- ClothCollision -------------------------------------------------------------------------

enum EClothCollisionProperty : std::uint32_t {
    kCcLocalScale, kCcLocalQuaternion, kCcLocalTranslation, kCcType, kCcTargetCloth, kCcTargetPonytail,
    kCcParentModel, kCcTargetHair, kCcTargetSoftBody, kCcParentUsage, kCcCollUsage,
};
const CModelComponentTypeInfo::SProperty kClothCollisionProperties[] = {
    {0x8000003u, "LocalScale"}, {0x8000004u, "LocalQuaternion"}, {0x8000003u, "LocalTranslation"},
    {kU32c, "Type"}, {kU32List, "TargetClothID"}, {kU32List, "TargetPonytailID"}, {kU32c, "ParentModel"},
    {kU32List, "TargetHairID"}, {kU32List, "TargetSoftBodyID"}, {0x4000001u, "ParentUsage"},
    {0x4000001u, "CollUsage"},
};

class CClothCollisionTypeInfo final : public CModelComponentTypeInfo {
public:
    CClothCollisionTypeInfo()
        : CModelComponentTypeInfo("ClothCollision", kClothCollisionTypeHash, kModelPlaceableTypeHash,
                                  kClothCollisionProperties, 11) {}

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        float scale[3] = {1.0f, 1.0f, 1.0f}, rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f}, translation[3] = {};
        std::uint32_t kind = 0, parentHash = 0;
        std::int32_t parentUsage = 0, collUsage = 0;
        void* const destinations[11] = {scale, rotation, translation, &kind, nullptr, nullptr, &parentHash,
                                        nullptr, nullptr, &parentUsage, &collUsage};
        const std::uint32_t sizes[11] = {12, 16, 12, 4, 0, 0, 4, 0, 0, 4, 4};
        CopyPropertyValues(destinations, sizes, 11, values);
        if (parentHash == 0) {
            PublishComponent(record, nullptr, false);
            return true;
        }
        CModelObjectRefs refs(system, context);
        CObjectRecord* parent = refs.Find(parentHash);
        if (parent != nullptr && (parent->typeInfo == nullptr ||
                                  !IsOrDerivesFromTypeHash(parent->typeInfo, system, kModelPlaceableTypeHash))) {
            refs.Drop(parent);  // a name that is no model counts as missing
            parent = nullptr;
        }
        if (parent == nullptr) return FailComponent(system, record, "ClothCollision", "its model is missing");
        jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
        const SComponentValues v{this, values};
        const std::uint32_t runs[4] = {kCcTargetCloth, kCcTargetPonytail, kCcTargetHair, kCcTargetSoftBody};
        std::uint64_t idCount = 4;
        for (std::uint32_t run : runs) idCount += v.Count(run);
        auto* object = ConstructIn<CClothCollision>(allocator, sizeof(CClothCollision));
        auto* attachment = ConstructIn<CSrtModelAttachment>(allocator, sizeof(CSrtModelAttachment), 0xFFFFFFFFu, VectorSRT{});
        auto* ids = allocator != nullptr
                        ? static_cast<std::uint32_t*>(allocator->Allocate(idCount * sizeof(std::uint32_t), kComponentTag))
                        : nullptr;
        if (object == nullptr || attachment == nullptr || ids == nullptr) {
            DestroyIn(allocator, object);
            DestroyIn(allocator, attachment);
            if (ids != nullptr) allocator->Free(ids);
            refs.Drop(parent);
            return FailComponent(system, record, "ClothCollision", "no memory");
        }
        object->allocator = allocator;
        object->attachment = attachment;
        object->parentModel = parent;
        object->targetIds = ids;
        SClothCollisionShape& shape = object->shape;
        shape.kind = kind;
        shape.collUsage = static_cast<std::int16_t>(collUsage);
        const Quaternion q = NormalizeRotationOrDefault(Quaternion{rotation[0], rotation[1], rotation[2], rotation[3]});
        for (int axis = 0; axis < 3; ++axis) {
            Vector4 unit{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, 0.0f};
            Vector4 row;
            jxgl::RotateVectorByQuaternion(&row, &q, &unit);
            const float s = kind == 5 ? 1.0f : scale[axis];
            shape.localMatrix[axis][0] = row.x * s;
            shape.localMatrix[axis][1] = row.y * s;
            shape.localMatrix[axis][2] = row.z * s;
            shape.localScale[axis] = scale[axis];
            shape.localTranslation[axis] = translation[axis];
        }
        std::uint32_t at = 0;
        for (std::uint32_t run : runs) {
            const std::uint32_t n = v.Count(run);
            ids[at++] = n;
            if (n > 0) std::memcpy(&ids[at], v.Words(run), n * sizeof(std::uint32_t));
            at += n;
        }
        PublishComponent(record, static_cast<IPlaceable*>(object), false);
        return true;
    }

    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CClothCollision*>(static_cast<IPlaceable*>(record->instance));
        record->instance = nullptr;
        if (object != nullptr) {
            jxgl::IMemoryAllocator* allocator = object->allocator;
            CModelPlaceable* model = object->parentModel != nullptr ? AsModelPlaceable(object->parentModel) : nullptr;
            ModelPose* pose = model != nullptr ? (model->pose != nullptr ? model->pose : model->poseAlt) : nullptr;
            if (pose != nullptr && pose->dynamicsContext != nullptr) {
                DetachCollisionSet(static_cast<DynamicsContext*>(pose->dynamicsContext), object);
            }
            if (object->parentModel != nullptr) object->parentModel->ReleaseResolved(context, system);
            DestroyIn(allocator, object->attachment);
            if (object->targetIds != nullptr) allocator->Free(object->targetIds);
            DestroyIn(allocator, object);
        }
        FlushRecordResourceList(record, system);
    }

    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CClothCollision*>(static_cast<IPlaceable*>(record->instance));
        if (object == nullptr) {
            *failed = 1;
            return false;
        }
        if (*step == 0) {
            if (!object->parentModel->ProceedSetup(context, system)) return false;
            // Binding to the model's chains needs its pose.
            CModelPlaceable* model = CModelPlaceable::FromRecord(object->parentModel);
            if (model == nullptr || !BindClothCollision(object, model)) {
                *failed = 1;
                return false;
            }
            *step = 1;
        }
        return true;
    }

    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t baseTypeHash, PropertyValueList* values) override {
        auto* object = record != nullptr ? static_cast<CClothCollision*>(static_cast<IPlaceable*>(record->instance)) : nullptr;
        if (baseTypeHash != kPlaceableTypeHash || object == nullptr) return false;
        const std::uint32_t names[3] = {TypePathHash("LocalTranslation"), TypePathHash("LocalQuaternion"),
                                        TypePathHash("LocalScale")};
        for (std::uint32_t hash : names) {
            if (FindPropertyValue(values, hash, E_PropertyFloat) == nullptr) return false;
        }
        jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
        for (int axis = 0; axis < 3; ++axis) {
            const float* row = object->shape.localMatrix[axis];
            const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
            const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
            m.r[axis] = jxgl::S_FLOAT_VECTOR4{row[0] * inverse, row[1] * inverse, row[2] * inverse, 0.0f};
        }
        Quaternion q;
        jxgl::QuaternionFromMatrix(&q, &m);
        q = NormalizeRotationOrDefault(q);
        const float rotation[4] = {q.x, q.y, q.z, q.w};
        return WritePropertyFloats(values, names[0], object->shape.localTranslation, 3) &&
               WritePropertyFloats(values, names[1], rotation, 4) &&
               WritePropertyFloats(values, names[2], object->shape.localScale, 3);
    }
};

// --- ManipulateBone -------------------------------------------------------------------------

const CModelComponentTypeInfo::SProperty kManipulateBoneProperties[] = {
    {kU32List, "ScaleFCurve"}, {kU32List, "RotationFCurve"}, {kU32List, "TranslationFCurve"},
    {kU32List, "ApplyScaleOIDArray"}, {kU32List, "ApplyRotationOIDArray"}, {kU32List, "ApplyTranslationOIDArray"},
};

class CManipulateBoneTypeInfo final : public CModelComponentTypeInfo {
public:
    CManipulateBoneTypeInfo()
        : CModelComponentTypeInfo("ManipulateBone", kManipulateBoneTypeHash, kObject3DTypeHash,
                                  kManipulateBoneProperties, 6) {}

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        const SComponentValues v{this, values};
        std::uint32_t curves[3], bones[3];
        std::uint64_t curveTotal = 0, boneTotal = 0;
        for (std::uint32_t k = 0; k < 3; ++k) {
            curves[k] = v.Count(k);
            bones[k] = curves[k] / 3;
            if (curves[k] % 3 != 0) return FailComponent(system, record, "ManipulateBone", "curves not in x, y, z threes");
            if (v.Present(3 + k) && v.Count(3 + k) != bones[k]) {
                return FailComponent(system, record, "ManipulateBone", "one bone id per three curves");
            }
            curveTotal += curves[k];
            boneTotal += bones[k];
        }
        jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
        auto* object = ConstructIn<CManipulateBone>(allocator, sizeof(CManipulateBone));
        auto* records = curveTotal > 0 && allocator != nullptr
                            ? static_cast<CObjectRecord**>(allocator->AllocateZeroed(curveTotal * sizeof(CObjectRecord*), kComponentTag))
                            : nullptr;
        auto* ids = boneTotal > 0 && allocator != nullptr
                        ? static_cast<std::uint32_t*>(allocator->AllocateZeroed(boneTotal * sizeof(std::uint32_t), kComponentTag))
                        : nullptr;
        if (object == nullptr || (curveTotal > 0 && records == nullptr) || (boneTotal > 0 && ids == nullptr)) {
            DestroyIn(allocator, object);
            if (records != nullptr) allocator->Free(records);
            if (ids != nullptr) allocator->Free(ids);
            return FailComponent(system, record, "ManipulateBone", "no memory");
        }
        CModelObjectRefs refs(system, context);
        std::uint64_t curveAt = 0, boneAt = 0;
        for (std::uint32_t k = 0; k < 3; ++k) {
            object->curves[k] = curves[k] > 0 ? records + curveAt : nullptr;
            object->boneIds[k] = bones[k] > 0 ? ids + boneAt : nullptr;
            object->boneCounts[k] = bones[k];
            for (std::uint32_t i = 0; i < curves[k]; ++i) records[curveAt + i] = refs.Find(v.Words(k)[i]);
            if (bones[k] > 0 && v.Present(3 + k)) std::memcpy(ids + boneAt, v.Words(3 + k), bones[k] * sizeof(std::uint32_t));
            curveAt += curves[k];
            boneAt += bones[k];
        }
        PublishComponent(record, object, false);
        return true;
    }

    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CManipulateBone*>(record->instance);
        record->instance = nullptr;
        if (object != nullptr) {
            jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
            CObjectRecord** records = FirstBlock(object->curves);
            ReleaseRecords(records, 3 * (object->boneCounts[0] + object->boneCounts[1] + object->boneCounts[2]), context, system);
            if (records != nullptr) allocator->Free(records);
            if (std::uint32_t* ids = FirstBlock(object->boneIds)) allocator->Free(ids);
            DestroyIn(allocator, object);
        }
        FlushRecordResourceList(record, system);
    }

    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CManipulateBone*>(record->instance);
        if (object == nullptr) {
            *failed = 1;
            return false;
        }
        if (*step == 0) {
            const std::uint32_t n = 3 * (object->boneCounts[0] + object->boneCounts[1] + object->boneCounts[2]);
            if (!AdvanceRecords(FirstBlock(object->curves), n, context, system, failed)) return false;
            *step = 1;
        }
        return true;
    }

private:
    // The block that the three split pointers share: the first one that is set.
    template <class T>
    static T* FirstBlock(T* const (&parts)[3]) {
        for (T* p : parts) {
            if (p != nullptr) return p;
        }
        return nullptr;
    }
};

// --- ModelIllusionParams --------------------------------------------------------------------

const CModelComponentTypeInfo::SProperty kIllusionProperties[] = {
    {kU32List, "Labels"}, {kF32List, "FadePowers"}, {kF32List, "LifeSpans"}, {kF32List, "BlurLengths"},
    {kF32List, "Opacities"},
};

class CModelIllusionParamsTypeInfo final : public CModelComponentTypeInfo {
public:
    CModelIllusionParamsTypeInfo()
        : CModelComponentTypeInfo("ModelIllusionParams", kModelIllusionParamsTypeHash, kObject3DTypeHash,
                                  kIllusionProperties, 5) {}

    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        const SComponentValues v{this, values};
        const std::uint32_t n = v.Count(0);
        for (std::uint32_t list = 1; list <= 4; ++list) {
            // The first two lists must match whenever given; the last two only when not empty.
            const bool checked = list <= 2 ? v.Present(list) : v.Count(list) > 0;
            if (checked && v.Count(list) != n) {
                return FailComponent(system, record, "ModelIllusionParams", "a list differs from the labels in length");
            }
        }
        const std::uint32_t* labels = v.Words(0);
        jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
        const std::uint64_t bytes = 32 + 20ull * n;
        auto* block = static_cast<unsigned char*>(allocator != nullptr ? allocator->AllocateAlignedZeroed(bytes, 16, kComponentTag) : nullptr);
        if (block == nullptr) return FailComponent(system, record, "ModelIllusionParams", "no memory");
        auto* object = new (block) CModelIllusionParams();
        object->count = n;
        object->labels = reinterpret_cast<std::uint32_t*>(block + 32);
        object->params = reinterpret_cast<SIllusionParams*>(block + 32 + 4ull * n);
        CSortScratch scratch(n, kIllusionSortStack, GetScratchAllocator(system));
        if (n > 0 && scratch.Words() == nullptr) {
            allocator->Free(block);
            return FailComponent(system, record, "ModelIllusionParams", "no memory to sort");
        }
        std::uint32_t* order = scratch.Words();
        if (n > 0) RadixOrder(labels, n, order, order + n);
        auto param = [&](std::uint32_t list, std::uint32_t k) {
            return v.Count(list) > 0 ? v.Floats(list)[k] : 1.0f;
        };
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t k = order[i];
            if (i > 0 && labels[k] == object->labels[i - 1]) {
                allocator->Free(block);
                return FailComponent(system, record, "ModelIllusionParams", "a label appears twice");
            }
            object->labels[i] = labels[k];
            object->params[i] = SIllusionParams{param(1, k), param(2, k), param(3, k), param(4, k)};
        }
        PublishComponent(record, object, true);
        return true;
    }

    void Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CModelIllusionParams*>(record->instance);
        record->instance = nullptr;
        DestroyIn(GetInstanceAllocator(system), object);
        FlushRecordResourceList(record, system);
    }

    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t*, std::uint8_t*) override {
        return true;
    }
};

// --- ModelRenderPartsSetTypeContainer --------------------------------------------------------

const CModelComponentTypeInfo::SProperty kPartsSetProperties[] = {
    {kU32c, "HiPartsObjectNameHash"}, {kU32c, "MidPartsObjectNameHash"}, {kU32c, "LowPartsObjectNameHash"},
    {kU32c, "CollPartsObjectNameHash"}, {kU32c, "AHiPartsObjectNameHash"}, {kU32c, "AMidPartsObjectNameHash"},
    {kU32c, "ALowPartsObjectNameHash"}, {kU32c, "ACollPartsObjectNameHash"}, {kU32c, "BrkPartsObjectNameHash"},
    {kU32c, "BrkphyPartsObjectNameHash"}, {kU32c, "ActpPartsObjectNameHash"}, {kU32c, "ShadowPartsObjectNameHash"},
};

// The shared shape of the three types whose instance is one list of referenced records.
template <class Instance>
class TRecordListTypeInfo : public CModelComponentTypeInfo {
public:
    using CModelComponentTypeInfo::CModelComponentTypeInfo;

    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<Instance*>(record->instance);
        record->instance = nullptr;
        if (object != nullptr) {
            jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
            std::uint32_t count = 0;
            CObjectRecord** records = List(object, &count);
            ReleaseRecords(records, count, context, system);
            FreeList(allocator, object);
            DestroyIn(allocator, object);
        }
        FlushRecordResourceList(record, system);
    }

    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<Instance*>(record->instance);
        if (object == nullptr) {
            *failed = 1;
            return false;
        }
        if (*step == 0) {
            std::uint32_t count = 0;
            CObjectRecord** records = List(object, &count);
            if (!AdvanceRecords(records, count, context, system, failed)) return false;
            *step = 1;
        }
        return true;
    }

protected:
    virtual CObjectRecord** List(Instance* object, std::uint32_t* count) = 0;
    virtual void FreeList(jxgl::IMemoryAllocator*, Instance*) {}
};

class CPartsSetContainerTypeInfo final : public TRecordListTypeInfo<CModelRenderPartsSetTypeContainer> {
public:
    CPartsSetContainerTypeInfo()
        : TRecordListTypeInfo("ModelRenderPartsSetTypeContainer", kModelRenderPartsSetTypeContainerTypeHash,
                              kObject3DTypeHash, kPartsSetProperties, 12) {}

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        std::uint32_t hashes[12] = {};
        void* destinations[12];
        std::uint32_t sizes[12];
        for (int i = 0; i < 12; ++i) {
            destinations[i] = &hashes[i];
            sizes[i] = 4;
        }
        CopyPropertyValues(destinations, sizes, 12, values);
        auto* object = ConstructIn<CModelRenderPartsSetTypeContainer>(GetInstanceAllocator(system),
                                                                       sizeof(CModelRenderPartsSetTypeContainer));
        if (object == nullptr) return FailComponent(system, record, "ModelRenderPartsSetTypeContainer", "no memory");
        CModelObjectRefs refs(system, context);
        for (int i = 0; i < 12; ++i) object->sets[i] = refs.Find(hashes[i]);
        PublishComponent(record, object, false);
        return true;
    }

protected:
    CObjectRecord** List(CModelRenderPartsSetTypeContainer* object, std::uint32_t* count) override {
        *count = CModelRenderPartsSetTypeContainer::kSlots;
        return object->sets;
    }
};

// --- ModelPropertyAnimation and ModelProperty ------------------------------------------------

const CModelComponentTypeInfo::SProperty kPropertyAnimationProperties[] = {
    {kU32List, "ModelPropertyHashArray"}, {kU32List, "FunctionCurveHashArray"}, {kU32List, "FunctionCurveNumArray"},
    {kF32List, "ClipLengthArray"},
};

class CPropertyAnimationTypeInfo final : public TRecordListTypeInfo<CModelPropertyAnimation> {
public:
    CPropertyAnimationTypeInfo()
        : TRecordListTypeInfo("ModelPropertyAnimation", kModelPropertyAnimationTypeHash, kObject3DTypeHash,
                              kPropertyAnimationProperties, 4) {}

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        const SComponentValues v{this, values};
        const std::uint32_t n = v.Count(0);
        jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
        auto* object = ConstructIn<CModelPropertyAnimation>(allocator, sizeof(CModelPropertyAnimation));
        auto* records = n > 0 && allocator != nullptr
                            ? static_cast<CObjectRecord**>(allocator->AllocateZeroed(n * sizeof(CObjectRecord*), kComponentTag))
                            : nullptr;
        if (object == nullptr || (n > 0 && records == nullptr)) {
            DestroyIn(allocator, object);
            if (records != nullptr) allocator->Free(records);
            return FailComponent(system, record, "ModelPropertyAnimation", "no memory");
        }
        CModelObjectRefs refs(system, context);
        for (std::uint32_t i = 0; i < n; ++i) records[i] = refs.Find(v.Words(0)[i]);
        object->properties = records;
        object->count = n;
        PublishComponent(record, object, false);
        return true;
    }

protected:
    CObjectRecord** List(CModelPropertyAnimation* object, std::uint32_t* count) override {
        *count = object->count;
        return object->properties;
    }
    void FreeList(jxgl::IMemoryAllocator* allocator, CModelPropertyAnimation* object) override {
        if (object->properties != nullptr) allocator->Free(object->properties);
    }
};

const CModelComponentTypeInfo::SProperty kModelPropertyProperties[] = {
    {kU32c, "ModelPropertyNameHash"}, {0x8000001u, "ClipLength"}, {kU32c, "FunctionCurveNum"},
    {kU32List, "FunctionCurveHashArray"},
};

class CModelPropertyTypeInfo final : public TRecordListTypeInfo<CModelProperty> {
public:
    CModelPropertyTypeInfo()
        : TRecordListTypeInfo("ModelProperty", kModelPropertyTypeHash, kObject3DTypeHash, kModelPropertyProperties, 4) {}

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        std::uint32_t nameHash = 0, curveCount = 0;
        float clipLength = 0.0f;
        void* const destinations[4] = {&nameHash, &clipLength, &curveCount, nullptr};
        const std::uint32_t sizes[4] = {4, 4, 4, 0};
        CopyPropertyValues(destinations, sizes, 4, values);
        jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
        auto* object = ConstructIn<CModelProperty>(allocator, sizeof(CModelProperty));
        if (object == nullptr) return FailComponent(system, record, "ModelProperty", "no memory");
        if (nameHash != 0 && curveCount != 0) {
            object->curves = static_cast<CObjectRecord**>(
                allocator->AllocateZeroed(std::uint64_t{curveCount} * sizeof(CObjectRecord*), kComponentTag));
            if (object->curves == nullptr) {
                DestroyIn(allocator, object);
                return FailComponent(system, record, "ModelProperty", "no memory for the curves");
            }
            object->nameHash = nameHash;
            object->curveCount = curveCount;
            object->clipLength = clipLength;
            const SComponentValues v{this, values};
            const std::uint32_t given = v.Count(3);
            CModelObjectRefs refs(system, context);
            for (std::uint32_t i = 0; i < curveCount && i < given; ++i) object->curves[i] = refs.Find(v.Words(3)[i]);
        }
        PublishComponent(record, object, false);
        return true;
    }

protected:
    CObjectRecord** List(CModelProperty* object, std::uint32_t* count) override {
        *count = object->curveCount;
        return object->curves;
    }
    void FreeList(jxgl::IMemoryAllocator* allocator, CModelProperty* object) override {
        if (object->curves != nullptr) allocator->Free(object->curves);
    }
};

// --- Sorted ---------------------------------------------------------------------------------

const CModelComponentTypeInfo::SProperty kSortedProperties[] = {{kU32List, "SortTargets"}, {kU32List, "Priorities"}};

class CSortedTypeInfo final : public CModelComponentTypeInfo {
public:
    CSortedTypeInfo()
        : CModelComponentTypeInfo("Sorted", kSortedContainerTypeHash, kModelFolderTypeHash, kSortedProperties, 2) {}

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        const SComponentValues v{this, values};
        std::uint32_t n = v.Count(0) == v.Count(1) ? v.Count(0) : 0;
        jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
        CObjectRecord** targets = nullptr;
        std::uint32_t* keys = nullptr;
        if (n > 0 && allocator != nullptr) {
            targets = static_cast<CObjectRecord**>(allocator->AllocateZeroed(std::uint64_t{n} * sizeof(CObjectRecord*), kComponentTag));
            keys = static_cast<std::uint32_t*>(allocator->Allocate(std::uint64_t{n} * sizeof(std::uint32_t), kComponentTag));
        }
        auto freeLists = [&]() {
            if (targets != nullptr) allocator->Free(targets);
            if (keys != nullptr) allocator->Free(keys);
            targets = nullptr;
            keys = nullptr;
        };
        if (n > 0 && (targets == nullptr || keys == nullptr)) {
            freeLists();
            return FailComponent(system, record, "Sorted", "no memory");
        }
        CModelObjectRefs refs(system, context);
        for (std::uint32_t i = 0; i < n; ++i) {
            targets[i] = refs.Find(v.Words(0)[i]);
            if (targets[i] == nullptr) {
                // A missing target: the container gets none.
                ReleaseRecords(targets, i, context, system);
                freeLists();
                n = 0;
                break;
            }
            keys[i] = v.Words(1)[i];
        }
        auto* object = ConstructIn<SortedContainer>(allocator, sizeof(SortedContainer));
        CSortScratch scratch(n, kSortedSortStack, allocator);
        if (object == nullptr || (n > 0 && scratch.Words() == nullptr)) {
            ReleaseRecords(targets, n, context, system);
            freeLists();
            DestroyIn(allocator, object);
            return FailComponent(system, record, "Sorted", "no memory");
        }
        if (n > 0) {
            std::uint32_t* order = scratch.Words();
            RadixOrder(keys, n, order, order + n);
            // Apply the order through the second half of the scratch words, one list at a time.
            std::uint32_t* sortedKeys = order + n;
            for (std::uint32_t i = 0; i < n; ++i) sortedKeys[i] = keys[order[i]];
            std::memcpy(keys, sortedKeys, n * sizeof(std::uint32_t));
            CObjectRecord* stackTargets[64];
            CObjectRecord** copy = n <= 64 ? stackTargets
                                           : static_cast<CObjectRecord**>(allocator->Allocate(std::uint64_t{n} * sizeof(CObjectRecord*), kComponentTag));
            if (copy == nullptr) {
                ReleaseRecords(targets, n, context, system);
                freeLists();
                DestroyIn(allocator, object);
                return FailComponent(system, record, "Sorted", "no memory");
            }
            for (std::uint32_t i = 0; i < n; ++i) copy[i] = targets[order[i]];
            std::memcpy(targets, copy, n * sizeof(CObjectRecord*));
            if (copy != stackTargets) allocator->Free(copy);
        }
        object->members = targets;
        object->memberKeys = keys;
        object->memberCount = n;
        jxgl::CCoreServices* services = jxgl::EngineServices();
        object->timeBudgetTicks = (services != nullptr ? services->GetCounterFrequency() : 1000) * 2 / 1000;
        PublishComponent(record, static_cast<IPlaceable*>(object), false);
        return true;
    }

    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<SortedContainer*>(static_cast<IPlaceable*>(record->instance));
        record->instance = nullptr;
        if (object != nullptr) {
            jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
            ReleaseRecords(object->members, object->memberCount, context, system);
            if (object->members != nullptr) allocator->Free(object->members);
            if (object->memberKeys != nullptr) allocator->Free(object->memberKeys);
            DestroyIn(allocator, object);
        }
        FlushRecordResourceList(record, system);
    }

    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<SortedContainer*>(static_cast<IPlaceable*>(record->instance));
        if (object == nullptr) {
            *failed = 1;
            return false;
        }
        if (*step == 0) {
            if (!AdvanceRecords(object->members, object->memberCount, context, system, failed)) return false;
            *step = 1;
        }
        return true;
    }
};

// --- Instances ------------------------------------------------------------------------------

const CModelComponentTypeInfo::SProperty kInstancesProperties[] = {{kU32c, "MaxInstanceNum"}};

class CInstancesTypeInfo final : public CModelComponentTypeInfo {
public:
    CInstancesTypeInfo()
        : CModelComponentTypeInfo("Instances", kInstancesContainerTypeHash, kModelFolderTypeHash, kInstancesProperties, 1) {}

    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        const std::uint32_t capacity = CopyFirstWordValue(this, values);
        jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
        const std::uint64_t bytes = sizeof(InstancesContainer) + 8ull * capacity;
        auto* object = ConstructIn<InstancesContainer>(allocator, bytes);
        if (object == nullptr) return FailComponent(system, record, "Instances", "no memory");
        object->capacity = capacity;
        object->instances = reinterpret_cast<SInstanceEntry*>(object + 1);
        PublishComponent(record, static_cast<IPlaceable*>(object), true);
        return true;
    }

    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<InstancesContainer*>(static_cast<IPlaceable*>(record->instance));
        record->instance = nullptr;
        if (object != nullptr) {
            object->ReleaseAll(context, system);
            DestroyIn(GetInstanceAllocator(system), object);
        }
        FlushRecordResourceList(record, system);
    }

    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t*, std::uint8_t*) override {
        return true;
    }
};

CClothCollisionTypeInfo g_clothCollisionType;
CManipulateBoneTypeInfo g_manipulateBoneType;
CModelIllusionParamsTypeInfo g_illusionParamsType;
CPartsSetContainerTypeInfo g_partsSetContainerType;
CPropertyAnimationTypeInfo g_propertyAnimationType;
CModelPropertyTypeInfo g_modelPropertyType;
CSortedTypeInfo g_sortedType;
CInstancesTypeInfo g_instancesType;

const std::uint32_t kComponentTypeHashes[8] = {
    kClothCollisionTypeHash, kManipulateBoneTypeHash, kModelIllusionParamsTypeHash,
    kModelRenderPartsSetTypeContainerTypeHash, kModelPropertyAnimationTypeHash, kModelPropertyTypeHash,
    kSortedContainerTypeHash, kInstancesContainerTypeHash,
};

} // namespace

std::uint32_t CModelComponentTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                      std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < m_propertyCount && written < maxCount; ++i, ++written) {
        out[written] = PropertyDescriptor{m_properties[i].typeCode, TypePathHash(m_properties[i].name),
                                          m_properties[i].name, reinterpret_cast<std::uintptr_t>(kComponentEmptyEntry)};
    }
    return written;
}

const PropertyValue* CModelComponentTypeInfo::FindValue(const PropertyValueList* values, std::uint32_t index) const {
    if (index >= m_propertyCount) return nullptr;
    return FindPropertyValue(values, TypePathHash(m_properties[index].name),
                             TypeCodeElementType(m_properties[index].typeCode));
}

bool BindClothCollision(CClothCollision* object, CModelPlaceable* target) {
    ModelPose* pose = target->pose != nullptr ? target->pose : target->poseAlt;
    if (pose == nullptr) return false;
    auto* dynamics = static_cast<DynamicsContext*>(pose->dynamicsContext);
    if (dynamics == nullptr && pose->softBodyBinding == nullptr) return true;
    if (object->targetIds != nullptr) {
        std::uint32_t chains = 0, ponytails = 0, hair = 0;
        const std::uint32_t* chainIds = object->TargetRun(0, &chains);
        const std::uint32_t* ponytailIds = object->TargetRun(1, &ponytails);
        const std::uint32_t* hairIds = object->TargetRun(2, &hair);
        if (dynamics != nullptr) AttachCollisionSet(dynamics, object, chainIds, chains, ponytailIds, ponytails, hairIds, hair);
        object->allocator->Free(object->targetIds);
        object->targetIds = nullptr;
    }
    if (dynamics != nullptr) ResetAllChains(dynamics);
    return true;
}

void CClothCollision::AddWorldPosition(const Vector4& delta) {
    // The offset is taken into the attachment's frame, then moves the shape's local translation.
    Quaternion inverse{0.0f, 0.0f, 0.0f, 1.0f};
    if (attachment != nullptr) {
        const Quaternion& r = attachment->m_rotation;
        inverse = Quaternion{-r.x, -r.y, -r.z, r.w};
    }
    Vector4 local;
    jxgl::RotateVectorByQuaternion(&local, &inverse, &delta);
    shape.localTranslation[0] += local.x;
    shape.localTranslation[1] += local.y;
    shape.localTranslation[2] += local.z;
    flags |= 1u;
}

bool CClothCollision::Attach(CQuonSystem*, std::int32_t, std::uint32_t objectId, const VectorSRT* parent, bool) {
    if (attachment == nullptr || parent == nullptr) return false;
    parentValue = objectId;
    attachment->Reset(objectId, *parent);
    flags &= ~2u;
    return true;
}

void CClothCollision::SetWorldPosition(const Vector4& position) {
    shape.localTranslation[0] = position.x;
    shape.localTranslation[1] = position.y;
    shape.localTranslation[2] = position.z;
    flags |= 1u;
}

void CClothCollision::GetWorldPosition(Vector4* out) {
    *out = Vector4{shape.localTranslation[0], shape.localTranslation[1], shape.localTranslation[2], 1.0f};
}

void CClothCollision::GetWorldRotation(Quaternion* out) { *out = Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }

bool CClothCollision::GetLocalBounds(CQuonSystem*, Vector4* min, Vector4* max) {
    *min = Vector4{-shape.localScale[0], -shape.localScale[1], -shape.localScale[2], 1.0f};
    *max = Vector4{shape.localScale[0], shape.localScale[1], shape.localScale[2], 1.0f};
    return true;
}

const std::uint32_t* CClothCollision::TargetRun(std::uint32_t run, std::uint32_t* count) const {
    *count = 0;
    if (targetIds == nullptr || run > 3) return nullptr;
    std::uint32_t at = 0;
    for (std::uint32_t r = 0; r < run; ++r) at += 1 + targetIds[at];
    *count = targetIds[at];
    return &targetIds[at + 1];
}

const SIllusionParams* CModelIllusionParams::Find(std::uint32_t label) const {
    std::uint32_t low = 0, high = count;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (labels[mid] < label) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < count && labels[low] == label ? &params[low] : nullptr;
}

bool InstancesContainer::Add(CObjectRecord* record) {
    if (record == nullptr) return false;
    jxgl::CSpinLockScope guard(lock);
    if (instanceCount >= capacity) return false;
    record->AddRef();
    instances[instanceCount++].record = record;
    return true;
}

void InstancesContainer::ReleaseAll(CTaskContext* context, CQuonSystem* system) {
    jxgl::CSpinLockScope guard(lock);
    for (std::uint32_t i = 0; i < instanceCount; ++i) {
        if (instances[i].record != nullptr) instances[i].record->ReleaseResolved(context, system);
        instances[i].record = nullptr;
    }
    instanceCount = 0;
}

CModelComponentTypeInfo* GetModelComponentTypeInfo(std::uint32_t hash) {
    CModelComponentTypeInfo* const types[8] = {&g_clothCollisionType, &g_manipulateBoneType, &g_illusionParamsType,
                                               &g_partsSetContainerType, &g_propertyAnimationType, &g_modelPropertyType,
                                               &g_sortedType, &g_instancesType};
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (kComponentTypeHashes[i] == hash) return types[i];
    }
    return nullptr;
}

const std::uint32_t* GetModelComponentTypeHashes(std::uint32_t* count) {
    *count = 8;
    return kComponentTypeHashes;
}

} // namespace quon::impl_jxgl
