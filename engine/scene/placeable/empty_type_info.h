#pragma once
// The type infos of the transform-only placeables built on CEmptyObject: "Empty"
// (TypeInfo::Object::3D::Placeable::Empty) and "Coordinate". Both read "WorldPosition",
// "WorldQuaternion" and "WorldScale" (defaults (0, 0, 0), (0, 0, -1, 0), (1, 1, 1); the
// rotation normalised, each scale component at least 1.1920929e-5), are ready at once, lay
// the three fields out for in-place writes, and write them back for the placeable base type:
// "Empty" its local fields, "Coordinate" its world values.
//
//   quon::InstallPlaceableTypeRegistrationSteps();   // before the start-up registration
//   CObjectRecord* record = system.CreateObject(nullptr, quon::GetEmptyTypeInfo(), &values, 0);

#include "engine/core/object/object_type_info_base.h"
#include "engine/scene/placeable/placeable.h"

#include <cstdint>

namespace quon {

/// TypeInfo::Object::3D::Placeable::Empty and ::Coordinate.
inline constexpr std::uint32_t kEmptyPlaceableTypeHash = 0x7B4B0CC4u;
inline constexpr std::uint32_t kCoordinateTypeHash = 0x0115D17Fu;

/// Names and hashes of the three base properties.
inline constexpr std::uint32_t kWorldPositionHash = 0x27D889E5u;
inline constexpr std::uint32_t kWorldQuaternionHash = 0xF52EA910u;
inline constexpr std::uint32_t kWorldScaleHash = 0xFEA9E4F8u;

class CEmptyObject;
class CCoordinateObject;

/// The type info of a CEmptyObject type whose instances are `Object`. `WorldWriteBack`
/// selects the write-back variant.
template <std::uint32_t Hash, class Object, bool WorldWriteBack>
class TEmptyObjectTypeInfo final : public TObjectTypeInfoBase<Hash, kPlaceableTypeHash, true> {
public:
    /// "WorldPosition", "WorldQuaternion", "WorldScale".
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    /// Builds the instance from the three values; ready at once.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Frees the attachment and the instance, flushes the record's release list.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    /// The three fields with bit 31 set in their type codes; the fourth field their offsets.
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t*, std::uint8_t*) override {
        return true;
    }
    /// For the placeable base type: writes the three values into `values`; false for any other
    /// hash or when one of the three is missing.
    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t baseTypeHash, PropertyValueList* values) override;
};

using CEmptyTypeInfo = TEmptyObjectTypeInfo<kEmptyPlaceableTypeHash, CEmptyObject, false>;
using CCoordinateTypeInfo = TEmptyObjectTypeInfo<kCoordinateTypeHash, CCoordinateObject, true>;

/// The singletons.
CEmptyTypeInfo* GetEmptyTypeInfo();
CCoordinateTypeInfo* GetCoordinateTypeInfo();

/// Writes `count` floats (at most the value's own count) into the data area of the value named
/// `nameHash` with element type f32; false when the list has no such value. The export of a
/// placeable's transform values.
bool WritePropertyFloats(PropertyValueList* values, std::uint32_t nameHash, const float* source, std::uint32_t count);

/// Installs the registration steps of the placeable types in the type catalogue; answers how
/// many were installed.
std::uint32_t InstallPlaceableTypeRegistrationSteps();

} // namespace quon
