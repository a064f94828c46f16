#pragma once
// What the seventeen animation object types share: the type info (name, path hash, one or
// two parents, a fixed property table), reading an object's property values against that
// table, holding the objects it names, and the safe view of a record as a model animation.
//
//   constexpr quon::SAnimationProperty kRows[] = {{"FrameCount", 0x5000001u}, {"FPS", 0x5000001u}};
//   class CMyTypeInfo final : public quon::CAnimationTypeInfo {
//   public:
//       CMyTypeInfo() : CAnimationTypeInfo("My", hash, quon::kAnimationUtilTypeHash, 0, kRows) {}
//       bool Create(...) override {
//           quon::SAnimationValues v(values, kRows);
//           std::uint32_t frames = 1;
//           v.Read(0, &frames);
//           ...
//       }
//   };
//
// A record is seen as a model animation (GetModelAnimation) only when its type info says
// its instances begin with IModelAnimationDataObject (IModelAnimationTypeInfo), so data of
// another layout is never read through the interface.

#include "engine/core/data/animation/model_animation.h"
#include "engine/core/object/type_info.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

/// Folders of the animation types.
inline constexpr std::uint32_t kAnimationFolderTypeHash = 0x06E25663u;    ///< TypeInfo::Object::Animation
inline constexpr std::uint32_t kAnimationUtilTypeHash = 0x982545C1u;      ///< ...::Animation::Util
inline constexpr std::uint32_t kModelAnimationTypeHash = 0xD7806262u;     ///< ...::Animation::Data::Model
inline constexpr std::uint32_t kAnimationRTRigTypeHash = 0xAED6E751u;     ///< ...::Animation::RTRig
inline constexpr std::uint32_t kResourceFolderTypeHash = 0x286AD296u;     ///< TypeInfo::Resource
inline constexpr std::uint32_t kFCurveAnimationTypeHash = 0xC27BF870u;    ///< ...::Animation::Data::FCurve

/// Requests of the animation objects carry this requester tag.
inline constexpr std::uint32_t kAnimationRequester = 12393u;

/// One row of a type's property table: the name (its type path hash is the name hash) and
/// the type code (count 0: an array of any length).
struct SAnimationProperty {
    const char* name = nullptr;
    std::uint32_t typeCode = 0;
};

/// An object's property values read against a type's table. Scalars are copied when a value
/// has the row's whole type code; arrays are found by name and element type and used in place.
class SAnimationValues {
public:
    SAnimationValues(const PropertyValueList* values, std::span<const SAnimationProperty> rows)
        : m_values(values), m_rows(rows) {}

    /// The value of row `row`, or null when the list lacks it.
    const PropertyValue* Find(std::uint32_t row) const;
    /// Copies row `row`'s value into `*out` (sizeof(T) × the row's count bytes) when present.
    template <typename T>
    bool Read(std::uint32_t row, T* out) const {
        const PropertyValue* value = FindExact(row);
        if (value == nullptr || value->data == nullptr) return false;
        std::memcpy(out, value->data, GetPropertyValueSize(value->typeCode));
        return true;
    }
    /// Row `row`'s array in place (empty when absent); `present` tells absent from empty.
    template <typename T>
    std::span<const T> Array(std::uint32_t row, bool* present = nullptr) const {
        const PropertyValue* value = Find(row);
        if (present != nullptr) *present = value != nullptr;
        if (value == nullptr || value->data == nullptr) return {};
        return {static_cast<const T*>(value->data), TypeCodeCount(value->typeCode)};
    }

private:
    const PropertyValue* FindExact(std::uint32_t row) const;

    const PropertyValueList* m_values;
    std::span<const SAnimationProperty> m_rows;
};

/// The type info shared by the animation types.
class CAnimationTypeInfo : public IObjectTypeInfo {
public:
    CAnimationTypeInfo(const char* name, std::uint32_t hash, std::uint32_t parent0, std::uint32_t parent1,
                       std::span<const SAnimationProperty> properties)
        : m_name(name), m_hash(hash), m_parents{parent0, parent1}, m_properties(properties) {}

    /// The table's rows from `first`.
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// The last component of the path.
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return m_hash; }
    /// 2 with a second parent, else 1.
    std::uint32_t GetParentCount() override { return m_parents[1] != 0 ? 2u : 1u; }
    /// 0 past the count.
    std::uint32_t GetParentHash(std::uint32_t index) override {
        return index < GetParentCount() ? m_parents[index] : 0u;
    }
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }
    /// Types without set-up are ready at creation.
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t*, std::uint8_t*) override {
        return true;
    }

    /// The property table.
    std::span<const SAnimationProperty> Properties() const { return m_properties; }

protected:
    /// `size` bytes (16-aligned) from the allocator of the record's memory kind, or null.
    void* AllocateInstance(CQuonSystem* system, const CObjectRecord* record, std::size_t size);
    /// Gives an instance's memory back.
    void FreeInstance(CQuonSystem* system, const CObjectRecord* record, void* memory);
    /// Stores the instance and marks every step done but the first `pendingSteps`.
    static void Publish(CObjectRecord* record, void* instance, std::uint32_t pendingSteps);
    /// The failed-creation path: logs `why`, clears the instance, flushes the release list.
    static bool FailCreation(CObjectRecord* record, CQuonSystem* system, const char* name, const char* why);
    /// Clears the instance and flushes the record's release list (after a destroy).
    static void FinishDestroy(CObjectRecord* record, CQuonSystem* system);

private:
    const char* m_name;
    std::uint32_t m_hash;
    std::uint32_t m_parents[2];
    std::span<const SAnimationProperty> m_properties;
};

/// Takes one reference and one user on the object named `nameHash` (null for 0 or none).
CObjectRecord* AcquireAnimationReference(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash);
/// Gives a reference back (null ignored) and clears the slot.
void ReleaseAnimationReference(CObjectRecord** slot, CTaskContext* context, CQuonSystem* system);
/// Releases `count` slots.
void ReleaseAnimationReferences(CObjectRecord** slots, std::uint32_t count, CTaskContext* context,
                                CQuonSystem* system);
/// Resolves `hashes` into `out` in chunks of 16; answers false (after releasing every slot
/// filled so far) at the first hash that names nothing.
bool AcquireAnimationReferences(std::span<const std::uint32_t> hashes, CObjectRecord** out, CTaskContext* context,
                                CQuonSystem* system);
/// Advances a referenced object's set-up once: 0 not yet, 1 ready with an instance, -1 ready
/// without one. Null counts as ready.
int PollAnimationReference(CObjectRecord* record, CTaskContext* context, CQuonSystem* system);

/// The record's instance as a model animation: only for types that derive from Data::Model
/// and whose instances implement the interface; null otherwise.
IModelAnimationDataObject* GetModelAnimation(const CObjectRecord* record, CQuonSystem* system);
/// Whether the record's type is, or derives from, `hash`.
bool RecordIsOrDerivesFrom(const CObjectRecord* record, CQuonSystem* system, std::uint32_t hash);

} // namespace quon
