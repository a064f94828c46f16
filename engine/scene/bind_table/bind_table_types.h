#pragma once
// The resource types of the bind and stage tables (bind_tables.h): OID bind, OID bind Ex,
// material group, parts model group and texture stage tables in their binary and CSV forms,
// shader bind tables (CSV), and the G-buffer material id and ground material type tables
// (CSV, material_tables.h). Each loads its stream into its table and frees it on release.
//
//   quon::InstallBindTableTypeRegistrationSteps();   // before the start-up registration
//   auto* oid = static_cast<const quon::SOidBindTable*>(quon::GetResourceIfReady(entry, system));

#include "engine/scene/resource/resource_kind.h"

#include <cstdint>

namespace quon {

/// The table families.
enum class EBindTableFamily : std::uint8_t {
    Oid,
    OidEx,
    MaterialGroup,
    PartsModelGroup,
    TexStage,
    ShaderBind,
    GBufferMaterialId,
    GroundMaterialType,
};

/// A bind or stage table resource type.
class CBindTableTypeInfo final : public CResourceKindTypeInfo {
public:
    CBindTableTypeInfo(const SResourceKind& kind, EBindTableFamily family);
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;
    EBindTableFamily Family() const { return m_family; }

private:
    EBindTableFamily m_family;
};

/// The type info registered under `hash` when it is one of these tables, else null.
CBindTableTypeInfo* GetBindTableTypeInfo(std::uint32_t hash);
/// Installs the thirteen tables' registration steps; answers how many rows took one.
std::uint32_t InstallBindTableTypeRegistrationSteps();
/// Puts the catalogue's placeholders back.
void RemoveBindTableTypeRegistrationSteps();

} // namespace quon
