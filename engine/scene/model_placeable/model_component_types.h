#pragma once
// The eight small object types that live beside the model placeable and are found by name:
// ClothCollision (a collision body following a model for cloth and hair), ManipulateBone
// (per-bone curves), ModelIllusionParams (after-image parameters by label),
// ModelRenderPartsSetTypeContainer (the twelve render-part sets of a model), ModelProperty
// and ModelPropertyAnimation (animated model properties), Sorted (model placeables in
// priority order) and Instances (a fixed-capacity instance container). Each is an object type
// created from its property values; ModelIllusionParams and Instances are ready at once, the
// others wait in one set-up step for the objects they name.
//
//   quon::impl_jxgl::RegisterModelComponentTypes(system);   // during type registration
//   auto* params = static_cast<quon::impl_jxgl::CModelIllusionParams*>(record->instance);
//   const quon::impl_jxgl::SIllusionParams* p = params->Find(label);

#include "engine/core/object/object_type_info_base.h"
#include "engine/scene/model_placeable/object/placeable/quiet_placeable.h"

#include <atomic>
#include <cstdint>

namespace quon {

class CSrtModelAttachment;

namespace impl_jxgl {

class CModelPlaceable;

/// The shape a ClothCollision object describes: kind, id, local scale, 3-row local matrix.
struct SClothCollisionShape {
    std::uint32_t kind = 0;
    std::uint32_t reserved0 = 0;
    std::int32_t id = -1;
    std::uint32_t reserved1 = 0;
    float localScale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float localMatrix[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  ///< rows x, y, z
    float localTranslation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::int16_t collUsage = 0;
};

/// "ClothCollision": a collision body placed relative to the model it follows.
class CClothCollision final : public CQuietPlaceable {
public:
    void AddWorldPosition(const Vector4& delta) override;
    void AddWorldRotation(const Quaternion&) override {}
    bool IsReady() override { return true; }
    void SetWorldPosition(const Vector4& position) override;
    void SetWorldRotation(const Quaternion&) override {}
    void GetWorldPosition(Vector4* out) override;
    void GetWorldRotation(Quaternion* out) override;
    /// SetParentMatrix: keeps `objectId` here and in the attachment, which takes the parent
    /// transform; clears flag bit 1. False without an attachment or parent.
    bool Attach(CQuonSystem* system, std::int32_t attachmentId, std::uint32_t objectId, const VectorSRT* parent,
                bool needReset) override;
    /// The unit box about the shape's local translation.
    bool GetLocalBounds(CQuonSystem* system, Vector4* min, Vector4* max) override;

    SClothCollisionShape shape;
    CObjectRecord* parentModel = nullptr;      ///< one reference and one user
    CSrtModelAttachment* attachment = nullptr; ///< id -1, identity
    std::uint32_t* targetIds = nullptr;        ///< {n, ids} runs: cloth, ponytail, hair, soft body
    std::uint32_t flags = 0;                   ///< bit 0: shape moved; bit 1: parent transform stale
    std::uint32_t parentValue = 0;             ///< the value of the last parent transform
    jxgl::IMemoryAllocator* allocator = nullptr;

    /// The ids of run `run` (0 cloth, 1 ponytail, 2 hair, 3 soft body) and their count.
    const std::uint32_t* TargetRun(std::uint32_t run, std::uint32_t* count) const;
};

/// Binds a ClothCollision object to its target model's simulations: its collision set (the
/// object itself) goes to the chains and hair groups its id runs name, the runs are freed and
/// every chain restarts. False when the model has no pose; true at once when the pose has
/// neither a dynamics context nor soft bodies.
bool BindClothCollision(CClothCollision* object, CModelPlaceable* target);

/// "ManipulateBone": scale, rotation and translation curves (x, y, z per bone) and bone ids.
struct CManipulateBone {
    CObjectRecord** curves[3] = {nullptr, nullptr, nullptr};  ///< one block, split in three
    std::uint32_t* boneIds[3] = {nullptr, nullptr, nullptr};  ///< one block, split in three
    std::uint32_t boneCounts[3] = {0, 0, 0};
};

/// One after-image parameter record.
struct SIllusionParams {
    float fadePower;
    float lifeSpan;
    float blurLength;
    float opacity;
};

/// "ModelIllusionParams": labels ascending, each with its parameters (one block).
struct CModelIllusionParams {
    SIllusionParams* params = nullptr;
    std::uint32_t* labels = nullptr;
    std::uint32_t count = 0;

    /// The parameters of `label`, or null.
    const SIllusionParams* Find(std::uint32_t label) const;
};

/// "ModelRenderPartsSetTypeContainer": the twelve part-set records in property order.
struct CModelRenderPartsSetTypeContainer {
    static constexpr std::uint32_t kSlots = 12;
    CObjectRecord* sets[kSlots] = {};
};
// Models read the instance as its twelve set records (the parts groups of a Model displayset).
static_assert(sizeof(CModelRenderPartsSetTypeContainer) == sizeof(CObjectRecord*) * 12, "twelve records, nothing else");

/// "ModelProperty": a property name hash and its curves.
struct CModelProperty {
    std::uint32_t nameHash = 0;
    CObjectRecord** curves = nullptr;
    std::uint32_t curveCount = 0;
    float clipLength = 0.0f;
};

/// "ModelPropertyAnimation": its model properties.
struct CModelPropertyAnimation {
    CObjectRecord** properties = nullptr;
    std::uint32_t count = 0;
};

/// "Sorted": model placeables in ascending priority (stable).
class SortedContainer final : public CFixedPlaceable {
public:
    std::uint32_t reserved0 = 0;
    CObjectRecord** members = nullptr;   ///< one reference and one user each
    std::uint32_t* memberKeys = nullptr; ///< the priorities, ascending
    std::uint32_t memberCount = 0;
    std::uint32_t reserved1 = 0;
    std::int64_t timeBudgetTicks = 0;    ///< two milliseconds in timer ticks
};

/// One entry of an Instances container.
struct SInstanceEntry {
    CObjectRecord* record;
};

/// "Instances": up to `capacity` instance records under a spin lock.
class InstancesContainer final : public CFixedPlaceable {
public:
    /// Adds `record` (one reference and one user) when there is room; false when full.
    bool Add(CObjectRecord* record);
    /// Gives every record back under the lock; the count becomes 0.
    void ReleaseAll(CTaskContext* context, CQuonSystem* system);

    SInstanceEntry* instances = nullptr;  ///< the entries behind the container
    std::uint32_t capacity = 0;
    std::uint32_t instanceCount = 0;
    std::uint32_t reserved = 0;
    std::atomic<std::uint32_t> lock{0};
};

/// The type info of one component type: its table of properties and its own create, destroy
/// and set-up. The shared answers: one parent, no runtime table, no clone.
class CModelComponentTypeInfo : public IObjectTypeInfo {
public:
    /// One property of the table.
    struct SProperty {
        std::uint32_t typeCode;
        const char* name;
    };

    CModelComponentTypeInfo(const char* name, std::uint32_t hash, std::uint32_t parent, const SProperty* properties,
                            std::uint32_t propertyCount)
        : m_name(name), m_hash(hash), m_parent(parent), m_properties(properties), m_propertyCount(propertyCount) {}

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override {
        *out = m_name;
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? m_parent : 0; }
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

    /// The value of property `index` (its count and data), from `values`.
    const PropertyValue* FindValue(const PropertyValueList* values, std::uint32_t index) const;

private:
    const char* m_name;
    std::uint32_t m_hash;
    std::uint32_t m_parent;
    const SProperty* m_properties;
    std::uint32_t m_propertyCount;
};

/// The eight singletons, by type hash (null for any other hash).
CModelComponentTypeInfo* GetModelComponentTypeInfo(std::uint32_t hash);
/// The eight type hashes, in registration order.
const std::uint32_t* GetModelComponentTypeHashes(std::uint32_t* count);

} // namespace impl_jxgl
} // namespace quon
