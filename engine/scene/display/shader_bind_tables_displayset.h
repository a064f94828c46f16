#pragma once
// quon::ShaderBindTablesInstance: the instance of a "ShaderBindTables" object, which draws
// nothing and holds a list of shader bind table resources for other objects (a Model's common
// swap tables). Its create references one resource per non-zero hash of
// "JXGLShaderBindTableResourceHash"; its one set-up step fills the table slots with the loaded
// data in property order (null for a zero hash).
//
//   const quon::SDisplaysetSetupMembers* m = instance->GetSetupMembers();
//   for (std::uint32_t i = 0; i < m->tableCount; ++i) UseTable(m->tables[i]);

#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/displayset_setup.h"

#include <cstdint>

namespace quon {

class IObjectTypeInfo;
struct CResourceHeader;
struct PropertyValueList;

class ShaderBindTablesInstance final : public DisplaysetInstance {
public:
    /// Nothing to draw.
    void GetDrawItems(std::uint32_t category, float variant, const DrawItem** items, std::uint32_t* count) override;
    SDisplaysetSetupMembers* GetSetupMembers() override { return &members; }

    std::uint32_t count = 0;
    CResourceHeader** entries = nullptr;  ///< per slot, null for a zero hash (the record holds the references)
    const void** tables = nullptr;        ///< per slot, the loaded data once set up
    SDisplaysetSetupMembers members;
};

/// The create: false (no reference left, no instance) when a non-zero hash names no resource
/// or memory is short.
bool CreateShaderBindTablesDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                                      CObjectRecord* record, const PropertyValueList* values);
/// Frees the instance and gives the resource references back.
void DestroyShaderBindTablesDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                                       CObjectRecord* record);
/// The set-up step: once every resource is loaded, each slot gets its own entry's data.
/// False while waiting.
bool SetUpShaderBindTables(const SDisplaysetSetupCall& call, ShaderBindTablesInstance* instance);

} // namespace quon
