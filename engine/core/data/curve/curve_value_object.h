#pragma once
// Curve value objects (FCurveValue, FCurveValue2, FCurveValue3): one, two or three curve
// objects found by object name hash, held with one reference each, and a current value of as
// many floats that animation code writes and exposes as the instance value "CurrentValue".
//
//   static quon::CFCurveValueTypeInfo s_value1(1), s_value2(2), s_value3(3);   // registered
//   auto* value = static_cast<quon::SFCurveValueObject*>(record->instance);
//   quon::SetCurveValueCurrent(value, quon::EvaluateCurveObject(&system, t, value->curves[0], 0.0f));
//
// Creation fails, holding nothing, when a hash names no object, or an object that is not a
// set-up curve (an FCurve or a type derived from it).

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

/// TypeInfo::Object::Animation::Util.
inline constexpr std::uint32_t kAnimationUtilTypeHash = 0x982545C1u;
/// "FCurveAnimationDataObjectNameHash" and "CurrentValue".
inline constexpr std::uint32_t kCurveNameHashProperty = 0xA4746423u;
inline constexpr std::uint32_t kCurrentValueProperty = 0x4CFA0098u;

/// The instance of a curve value object.
struct SFCurveValueObject {
    const void* kind = nullptr;                ///< the type info that made it
    float current[3] = {};                     ///< "CurrentValue": the first `count` are used
    CObjectRecord* curves[3] = {};             ///< each held with one reference
    std::uint32_t count = 0;                   ///< 1, 2 or 3
    jxgl::IMemoryAllocator* allocator = nullptr;
};

/// Byte offset of the current value in the instance (directly after its first pointer).
inline constexpr std::uint32_t kCurrentValueOffset = 8;

/// Stores the first float of the current value.
void SetCurveValueCurrent(SFCurveValueObject* instance, float value);

/// The type info of the curve value types: `count` 1, 2 or 3 curves.
class CFCurveValueTypeInfo final : public IObjectTypeInfo {
public:
    explicit CFCurveValueTypeInfo(std::uint32_t count);

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override;
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kAnimationUtilTypeHash : 0; }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    /// The one exposed instance value "CurrentValue" (type code 0x8800000n, offset 8).
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step, std::uint8_t*) override {
        *step = 8;
        return true;
    }
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

    std::uint32_t GetCurveCount() const { return m_count; }

private:
    std::uint32_t m_count;
};

} // namespace quon
