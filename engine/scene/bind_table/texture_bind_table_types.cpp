// The texture bind table resource types (see texture_bind_table_types.h).

#include "engine/scene/bind_table/texture_bind_table_types.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/object/type_registry.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/bind_table/texture_bind_table.h"

namespace quon {

namespace texture_bind_table_types {

constexpr std::uint32_t kCsvFileTypeHash = 0xC087E8D0u;  ///< TypeInfo::Resource::General::CSVFile

std::uint32_t BindTableHash() {
    static const std::uint32_t hash = TypePathHash("TypeInfo::Resource::JXGL::TextureBindTable");
    return hash;
}
std::uint32_t JxglFolderHash() {
    static const std::uint32_t hash = TypePathHash("TypeInfo::Resource::JXGL");
    return hash;
}

template <bool Csv>
bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    return RegisterTypeInfo(system, step.hash,
                            Csv ? GetTextureBindTableCsvFileTypeInfo() : GetTextureBindTableBinaryFileTypeInfo());
}

} // namespace texture_bind_table_types

bool CTextureBindTableFileTypeInfo::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

void CTextureBindTableFileTypeInfo::Detach(CQuonSystem* system) {
    if (m_system == system) m_system = nullptr;
}

const char** CTextureBindTableFileTypeInfo::GetName(const char** out) {
    *out = m_csv ? "TextureBindTableCSVFile" : "TextureBindTableBinaryFile";
    return out;
}

std::uint32_t CTextureBindTableFileTypeInfo::GetHash() {
    static const std::uint32_t binary = TypePathHash("TypeInfo::Resource::JXGL::TextureBindTableBinaryFile");
    static const std::uint32_t csv = TypePathHash("TypeInfo::Resource::JXGL::TextureBindTableCSVFile");
    return m_csv ? csv : binary;
}

std::uint32_t CTextureBindTableFileTypeInfo::GetParentHash(std::uint32_t index) {
    using namespace texture_bind_table_types;
    // The path's folder first, then the kinds it is: CSV text (CSV form) and bind table.
    const std::uint32_t csv[3] = {JxglFolderHash(), kCsvFileTypeHash, BindTableHash()};
    const std::uint32_t binary[2] = {JxglFolderHash(), BindTableHash()};
    if (m_csv) return index < 3 ? csv[index] : 0;
    return index < 2 ? binary[index] : 0;
}

void* CTextureBindTableFileTypeInfo::Load(SResourceLoadRequest*, jxgl::IInputStream* stream) {
    if (stream == nullptr || m_system == nullptr) return nullptr;
    jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(m_system);
    return m_csv ? LoadTextureBindTableCsv(*stream, allocator) : LoadTextureBindTableBinary(*stream, allocator);
}

void CTextureBindTableFileTypeInfo::Release(SResourceLoadRequest*, void* data) {
    if (m_system != nullptr) ReleaseTextureBindTable(static_cast<STextureBindTable*>(data), GetInstanceAllocator(m_system));
}

CTextureBindTableFileTypeInfo* GetTextureBindTableBinaryFileTypeInfo() {
    static CTextureBindTableFileTypeInfo type(false);
    return &type;
}

CTextureBindTableFileTypeInfo* GetTextureBindTableCsvFileTypeInfo() {
    static CTextureBindTableFileTypeInfo type(true);
    return &type;
}

std::uint32_t InstallTextureBindTableTypeRegistrationSteps() {
    using namespace texture_bind_table_types;
    std::uint32_t installed = 0;
    if (SetTypeRegistrationStep(GetTextureBindTableBinaryFileTypeInfo()->GetHash(), &RegisterStep<false>)) ++installed;
    if (SetTypeRegistrationStep(GetTextureBindTableCsvFileTypeInfo()->GetHash(), &RegisterStep<true>)) ++installed;
    return installed;
}

} // namespace quon
