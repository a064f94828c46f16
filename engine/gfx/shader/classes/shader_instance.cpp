// The parts of the shader makers that do not depend on the class (shader_instance.h).

#include "engine/gfx/shader/classes/shader_instance.h"

namespace jxgl::shader_instance {

SInstanceLayout LayoutInstance(const CShaderPackage* package, uint64_t objectBytes, uint32_t chainBytes,
                               uint32_t rows) {
    SInstanceLayout l;
    l.rows = rows;
    l.chain = RoundUp16(objectBytes);
    l.table = l.chain + RoundUp16(chainBytes);
    const uint64_t tableBytes = rows != 0 ? RoundUp16(CShaderParameterTable::SizeFor(rows)) : 0;
    l.slots = l.table + tableBytes;
    uint64_t programs = 0;
    for (uint32_t s = 0; s < CShaderPackage::kStageCount; ++s) programs += package->ProgramCount(s);
    l.techniques = l.slots + RoundUp16(programs * sizeof(void*));
    const uint64_t blockSize = package->KeyCount(7) != 0 ? package->Word(shader_package_word::kTechniqueBlockSize) : 0;
    l.total = l.techniques + RoundUp16(2 * blockSize);
    return l;
}

CShader* FinishInstance(CShader* shader, uint8_t* block, const SInstanceLayout& layout, CGraphicsDevice* device,
                        CShaderPackage* package, const ParameterDescriptor* descriptor, uint32_t tableCount,
                        CShaderParameterTable* const* tables, IMemoryAllocator* allocator, bool createPrograms,
                        bool releaseSources, CShaderContext* context) {
    CShaderStageBinding** arrays[CShaderPackage::kStageCount] = {};
    auto* slot = reinterpret_cast<CShaderStageBinding**>(block + layout.slots);
    for (uint32_t s = 0; s < CShaderPackage::kStageCount; ++s) {
        const uint32_t n = package->ProgramCount(s);
        arrays[s] = n != 0 ? slot : nullptr;
        slot += n;
    }
    uint8_t* techniques = layout.total > layout.techniques ? block + layout.techniques : nullptr;
    void* table = layout.rows != 0 && RowsOf(descriptor) != 0 ? block + layout.table : nullptr;
    const bool ok = shader->Initialize(device, allocator, package, table, table != nullptr ? descriptor : nullptr,
                                       tableCount, tables, arrays, techniques, context);
    if (!ok) {
        shader->allocator = allocator;
        shader->Release();
        package->Release();
        return nullptr;
    }
    if (createPrograms && !shader->CreateStagePrograms(releaseSources)) {
        package->Release();
        shader->Release();
        return nullptr;
    }
    package->Release();
    return shader;
}

} // namespace jxgl::shader_instance
