#pragma once
// The two resource types of texture bind tables: TextureBindTableBinaryFile and
// TextureBindTableCSVFile load their stream as an STextureBindTable (the CSV form keeping its
// text) from the system's instance allocator and free it again on release.
//
//   quon::InstallTextureBindTableTypeRegistrationSteps();   // before start-up registration
//   auto* table = static_cast<const quon::STextureBindTable*>(quon::GetResourceIfReady(entry, system));

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {


/// A texture bind table resource type of either form.
class CTextureBindTableFileTypeInfo final : public IResourceTypeInfo {
public:
    explicit CTextureBindTableFileTypeInfo(bool csv) : m_csv(csv) {}
    bool Attach(CQuonSystem* system) override;
    void Detach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override;
    /// TypeInfo::Resource::JXGL, then (CSV form) TypeInfo::Resource::General::CSVFile, then
    /// TypeInfo::Resource::JXGL::TextureBindTable.
    std::uint32_t GetParentCount() override { return m_csv ? 3 : 2; }
    std::uint32_t GetParentHash(std::uint32_t index) override;
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;

private:
    bool m_csv;
    CQuonSystem* m_system = nullptr;
};

/// The binary and the CSV type info.
CTextureBindTableFileTypeInfo* GetTextureBindTableBinaryFileTypeInfo();
CTextureBindTableFileTypeInfo* GetTextureBindTableCsvFileTypeInfo();

/// Installs both types' registration steps in the type catalogue; answers how many.
std::uint32_t InstallTextureBindTableTypeRegistrationSteps();

} // namespace quon
