#pragma once
// The displayset type catalogue: the nineteen displayset types (and the "ShaderBindTables"
// type beside them) with their names, hashes, parents, property tables and the number of
// set-up steps a create leaves pending. One table-driven type info serves every row; until a
// type's own create is built it makes an empty instance (no draw items, no bounds) that is
// ready once its set-up runs, one mark per step. The Model type has its own create
// (model_displayset.h); every type's set-up runs its steps (displayset_setup.h).
//
//   quon::InstallDisplaysetTypeRegistrationSteps();   // before the catalogue runs
//   const quon::SDisplaysetTypeRow* model = quon::FindDisplaysetTypeRow(quon::kModelDisplaysetTypeHash);
//
// The descriptors point at one shared empty annotation; creates apply the defaults.

#include "engine/core/object/object_type_info_base.h"

#include <cstdint>
#include <span>

namespace quon {

inline constexpr std::uint32_t k3DFolderTypeHash = 0x0E63FCF8u;
inline constexpr std::uint32_t kDisplaysetFolderTypeHash = 0x1EAC5978u;
/// How engine code recognises a Model displayset.
inline constexpr std::uint32_t kModelDisplaysetTypeHash = 0xD40B3C8Fu;
/// TypeInfo::Object::3D::ShaderBindTables (beside the displayset folder, not in it).
inline constexpr std::uint32_t kShaderBindTablesTypeHash = 0x2EB03E5Fu;
inline constexpr std::uint32_t kLodModelDisplaysetTypeHash = 0x7EDA1FC0u;

/// One property: its name and type code (element type in bits 24..27, count in 0..23).
struct SDisplaysetProperty {
    const char* name;
    std::uint32_t typeCode;
};

/// One catalogue row.
struct SDisplaysetTypeRow {
    const char* typeName;
    std::uint32_t hash;
    std::uint32_t parentHash;
    std::span<const SDisplaysetProperty> properties;
    std::uint32_t setupSteps;  ///< steps a create leaves pending
};

/// Every row, in the catalogue's table order.
std::span<const SDisplaysetTypeRow> DisplaysetTypeRows();
/// The row of a type hash, or null.
const SDisplaysetTypeRow* FindDisplaysetTypeRow(std::uint32_t hash);

/// The type info of one row.
class CDisplaysetTypeInfo final : public IObjectTypeInfo {
public:
    explicit CDisplaysetTypeInfo(const SDisplaysetTypeRow* row) : m_row(row) {}
    const SDisplaysetTypeRow& Row() const { return *m_row; }

    /// Up to `maxCount` descriptors from index `first`; answers how many were written.
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return m_row->hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? m_row->parentHash : 0; }
    /// The Model's own create, else an empty instance; the row's set-up steps left pending.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Frees the instance and flushes the record's resource handles.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    /// Runs the type's set-up steps, one mark each.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

private:
    const SDisplaysetTypeRow* m_row;
};

/// The type info of a row's hash (null for an unknown hash).
CDisplaysetTypeInfo* GetDisplaysetTypeInfo(std::uint32_t hash);

/// Installs the registration step of every row in the type catalogue; answers how many took.
std::uint32_t InstallDisplaysetTypeRegistrationSteps();

} // namespace quon
