// Shader objects as draw code sees them.

#include "engine/gfx/shader/shader.h"

#include <cstring>

namespace jxgl {

namespace shader_tables {

/// `id` resolved in `table` without a full search: no name, the hinted row when it exists;
/// with a name, the hinted row, then the hinted index in each block, when the name matches.
int32_t ResolveId(CShaderParameterTable* table, uint32_t id, const char* name) {
    const uint32_t row = id & 0xFFu;
    if (name == nullptr) return row < table->rowCount ? static_cast<int32_t>(row) : -1;
    const ParameterDescriptorEntry* entry = table->EntryOf(row);
    if (entry != nullptr && entry->name != nullptr && std::strcmp(entry->name, name) == 0) {
        return static_cast<int32_t>(row);
    }
    const uint32_t index = id >> 8 & 0x3Fu;
    for (const ParameterDescriptor* d = table->descriptor; d != nullptr; d = d->parent) {
        if (index < d->ownCount && d->entries[index].name != nullptr && std::strcmp(d->entries[index].name, name) == 0) {
            return static_cast<int32_t>(d->inheritedCount + index);
        }
    }
    return -1;
}

/// Stores through the setter the row's shape asks for.
void SetRow(CShaderParameterTable* table, int32_t row, int32_t type, uint32_t count, const void* value) {
    if (table->Rows()[row].elementCount != 0) {
        SetShaderParameterArray(table, static_cast<uint32_t>(row), type, count, value);
    } else {
        SetShaderParameterValue(table, static_cast<uint32_t>(row), type, value);
    }
}

} // namespace shader_tables

bool CShader::AddParameterTable(CShaderParameterTable* table) {
    if (table == nullptr) return false;
    for (CShaderParameterTable*& slot : extraTables) {
        if (slot != nullptr) continue;
        table->AddRef();
        slot = table;
        return true;
    }
    return false;
}

CShaderParameterTable* CShader::FindParameterTable(const ParameterDescriptor* descriptor) const {
    for (CShaderParameterTable* table : extraTables) {
        if (table != nullptr && table->ChainHolds(descriptor)) return table;
    }
    return nullptr;
}

CShaderParameterTable* CShader::FindParameter(const char* name, int32_t* row) const {
    *row = -1;
    if (ownTable != nullptr && (*row = FindShaderParameterIndex(ownTable->descriptor, name)) >= 0) return ownTable;
    for (CShaderParameterTable* table : extraTables) {
        if (table != nullptr && (*row = FindShaderParameterIndex(table->descriptor, name)) >= 0) return table;
    }
    *row = -1;
    return nullptr;
}

bool CShader::SetParameterByName(const char* name, int32_t type, uint32_t count, const void* value) {
    int32_t row;
    CShaderParameterTable* table = FindParameter(name, &row);
    if (table == nullptr) return false;
    shader_tables::SetRow(table, row, type, count, value);
    return true;
}

bool CShader::SetParameterById(uint32_t id, int32_t type, uint32_t count, const void* value, const char* name) {
    id &= 0xFFFFu;
    const uint32_t start = (id >> 14) + (id < 0x4000 ? 1u : 0u);
    for (uint32_t i = 0; i < kExtraTables; ++i) {
        CShaderParameterTable* table = extraTables[(i + start - 1) % kExtraTables];
        if (table == nullptr) continue;
        const int32_t row = shader_tables::ResolveId(table, id, name);
        if (row < 0) continue;
        shader_tables::SetRow(table, row, type, count, value);
        return true;
    }
    return false;
}

void CShader::ResolveParameterRefs(SShaderParameterRef* refs, uint32_t count) const {
    if (ownTable == nullptr || refs == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        SShaderParameterRef& ref = refs[i];
        const uint32_t hint = ref.id;
        int32_t found = FindShaderParameterByHint(ownTable->descriptor, hint, ref.name);
        if (found >= 0) {
            ref.id = static_cast<uint16_t>(found);
            continue;
        }
        ref.id = 0xFFFF;
        for (uint32_t k = 1; k <= kExtraTables; ++k) {
            const CShaderParameterTable* table = extraTables[k - 1];
            if (table == nullptr || (found = FindShaderParameterByHint(table->descriptor, hint, ref.name)) < 0) continue;
            ref.id = static_cast<uint16_t>((k << 14) | (static_cast<uint32_t>(found) & 0x3FFFu));
            break;
        }
    }
}

bool CShader::HasName(const char* name) const {
    if (name == nullptr) return false;
    for (const std::string& entry : nameTable) {
        if (entry == name) return true;
    }
    return false;
}

bool CShader::SetGBufferTextures(STextureSlot* const* slots, platform::gpu::GpuView* const* /*views*/, uint32_t count) {
    if (count != 0 && slots == nullptr) return false;
    gbufferSlots.assign(slots, slots + count);
    return true;
}

} // namespace jxgl
