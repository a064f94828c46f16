#pragma once
// Validator objects (TypeInfo::Object::Animation::RTRig::Validator): tie a realtime-rig code
// object to its native code, rig code and rig parameter hashes. The script code object, when
// one is named, is held with one reference and must be set up before the validator is.
//
//   static quon::CValidatorTypeInfo s_validator;                         // registered
//   CObjectRecord* record = system.CreateObject(nullptr, &s_validator, &values, 0);
//   while (!record->ProceedSetup(nullptr, &system)) ...;  // instance null: the code had none

#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

/// TypeInfo::Object::Animation::RTRig and the property name hashes, in descriptor order.
inline constexpr std::uint32_t kRigFolderTypeHash = 0xAED6E751u;
inline constexpr std::uint32_t kRigNativeCodeProperty = 0xD249C9EAu;
inline constexpr std::uint32_t kRigScriptCodeProperty = 0x2B6EB4F6u;
inline constexpr std::uint32_t kRigCodeProperty = 0x95E287D7u;
inline constexpr std::uint32_t kRigParameterProperty = 0xAE7298E9u;

/// The instance of a Validator.
struct SValidatorObject {
    const void* kind = nullptr;
    std::uint32_t nativeCodeHash = 0;
    std::uint32_t scriptCodeHash = 0;
    std::uint32_t rigCodeHash = 0;
    std::uint32_t rigParameterHash = 0;
    std::uint32_t reserved = 0;
    CObjectRecord* scriptCode = nullptr;  ///< held with one reference; none when the hash is 0
    jxgl::IMemoryAllocator* allocator = nullptr;
};

class CValidatorTypeInfo final : public TObjectTypeInfoBase<0x7A06039Fu, kRigFolderTypeHash, true> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    /// Step 0 waits for the script code object; one without an instance sets `*failed`.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

} // namespace quon
