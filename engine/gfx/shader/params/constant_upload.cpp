// Constant uploads of parameter rows and the placement of rows in constant registers.

#include "engine/gfx/shader/params/constant_upload.h"

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

namespace constant_upload {

/// The device stage of a shader-core stage (vertex, pixel, hull, domain, geometry, compute).
constexpr EShaderStage kDeviceStage[6] = {EShaderStage::Vertex, EShaderStage::Pixel,    EShaderStage::Hull,
                                          EShaderStage::Domain, EShaderStage::Geometry, EShaderStage::Compute};

/// Where a row's elements come from and how many there are.
struct Elements {
    const uint8_t* data = nullptr;
    uint32_t available = 0;
};

/// The row's elements of `size` bytes: the inline words for an inline int or bool row, else
/// the attached storage (none without storage).
Elements SourceOf(const SShaderParameterRow& row, uint32_t size) {
    const bool inlineWords = (row.elementType == kShaderInt || row.elementType == kShaderBool) &&
                             row.valueSource == kValueInline;
    if (inlineWords) return {reinterpret_cast<const uint8_t*>(row.value.words), 4};
    if (!row.HasStorage() || size == 0) return {};
    return {static_cast<const uint8_t*>(row.value.attached.data),
            static_cast<uint32_t>(std::min<uint64_t>(row.reserved / size, 0xFFFF))};
}

/// The single matrix of a row, or null when its storage cannot hold one.
const void* MatrixOf(const SShaderParameterRow& row) {
    return row.HasStorage() && row.reserved >= 64 ? row.value.attached.data : nullptr;
}

void CleanRange(SShaderParameterRow& row) {
    row.dirtyFirst = 0;
    row.dirtyCount = 0;
}

/// Uploads one row for every stage that has a location or a register base there.
void UploadAllStages(CGraphicsDevice* device, SShaderParameterRow& row) {
    const uint32_t last = row.extraStagePresence != 0 ? 6 : 2;
    for (uint32_t s = 0; s < last; ++s) {
        if (row.Location(s) != 0) {
            EmitConstants(device, row, s);
        } else if (row.RegisterBase(s) != 0) {
            EmitRegisters(device, row, s);
        }
    }
    CleanRange(row);
}

void UploadOneStage(CGraphicsDevice* device, SShaderParameterRow& row, uint32_t stage) {
    if (row.Location(stage) != 0) EmitConstants(device, row, stage);
    CleanRange(row);
}

/// The registers a placed row takes in a stage: max(uploaded, 1), four each for a matrix.
uint32_t RegistersOf(SShaderParameterRow& row, uint32_t stage) {
    const uint32_t m = row.elementType == kShaderMatrix ? 4 : 1;
    return std::max<uint32_t>(row.Uploaded(stage), 1) * m;
}

/// Whether [start, start + 16 * registers) meets another placed row's range in the stage.
bool OverlapsOtherRow(CShaderParameterTable* table, uint32_t self, uint32_t stage, uint32_t start,
                      uint32_t registers, bool pointOnly) {
    for (uint32_t i = 0; i < table->rowCount; ++i) {
        SShaderParameterRow& other = table->Rows()[i];
        const uint32_t base = other.RegisterBase(stage);
        if (i == self || base == 0) continue;
        const uint64_t otherEnd = uint64_t{base} + 16ull * RegistersOf(other, stage);
        const uint64_t end = pointOnly ? uint64_t{start} + 1 : uint64_t{start} + 16ull * registers;
        if (start < otherEnd && base < end) return true;
    }
    return false;
}

/// Places row `r` from binding entry `entry`; false when it cannot be placed.
bool PlaceRow(CShaderParameterTable* table, uint32_t r, uint32_t stage, const CShaderStageBinding::SEntry& entry,
              uint64_t* bitmap, uint32_t words) {
    SShaderParameterRow& row = table->Rows()[r];
    if (entry.location == 0) return true;
    if (entry.registerBase == 0) return false;
    const uint32_t m = row.elementType == kShaderMatrix ? 4 : 1;
    const uint32_t n = row.elementCount != 0 ? entry.elementCount : 0;
    const uint32_t registers = std::max<uint32_t>(n, 1) * m;
    // Ranges of 64 registers or more cannot be tested in a bitmap: such a row is refused.
    if (registers >= 64) return false;
    const uint32_t base = row.RegisterBase(stage);
    if (base != 0) {
        if (base != entry.registerBase) return false;
        const uint32_t uploaded = row.Uploaded(stage);
        if (uploaded < n) {
            if (TestRegisterRange(bitmap, words, base + 16 * uploaded * m, (n - uploaded) * m)) return false;
            if (OverlapsOtherRow(table, r, stage, base, n * m, false)) return false;
            row.Uploaded(stage) = static_cast<uint16_t>(n);
        }
    } else {
        if (TestRegisterRange(bitmap, words, entry.registerBase, registers)) return false;
        if (OverlapsOtherRow(table, r, stage, entry.registerBase, registers, true)) return false;
        row.Uploaded(stage) = static_cast<uint16_t>(n);
    }
    row.RegisterBase(stage) = entry.registerBase;
    MarkRegisterRange(bitmap, words, entry.registerBase, registers);
    return true;
}

int32_t Reserve(CShaderParameterTable* table, const CShaderStageBinding* binding, uint32_t first, uint64_t* bitmap,
                uint32_t words, uint32_t stage, bool active) {
    if (table == nullptr || binding == nullptr) return 0;
    auto place = [&](uint32_t r) {
        const int16_t i = table->Rows()[r].StageIndex(stage);
        if (i < 0) return true;
        const uint64_t e = uint64_t{first} + static_cast<uint32_t>(i);
        return e < binding->Count() && PlaceRow(table, r, stage, binding->Entries()[e], bitmap, words);
    };
    if (active) {
        const SShaderSharedRows* shared = table->SharedRows();
        for (uint32_t k = 0; k < shared->activeCount && k < SShaderSharedRows::kMaxActive; ++k) {
            if (shared->list[k] < table->rowCount && !place(shared->list[k])) return shared->list[k];
        }
        return -1;
    }
    for (uint32_t r = 0; r < table->rowCount; ++r) {
        if (!place(r)) return static_cast<int32_t>(r);
    }
    return -1;
}

} // namespace constant_upload

using namespace constant_upload;

void EmitConstants(CGraphicsDevice* device, SShaderParameterRow& row, uint32_t stage) {
    const int32_t type = row.elementType;
    if (device == nullptr || stage >= 6 || type < kShaderFloat || type > kShaderMatrix) return;
    const EShaderStage s = kDeviceStage[stage];
    const uint32_t location = row.Location(stage);
    const uint32_t uploaded = row.Uploaded(stage);
    const uint32_t size = ShaderElementSize(type);
    if (uploaded != 0) {
        const Elements source = SourceOf(row, size);
        const uint32_t n = std::min({uploaded, uint32_t{row.dirtyFirst} + row.dirtyCount, source.available});
        if (n != 0) device->RecordWriteConstantArray(s, location, size, n, source.data);
        return;
    }
    if (type == kShaderMatrix) {
        if (const void* matrix = MatrixOf(row)) device->RecordWriteConstants(s, location, matrix, 16);
        return;
    }
    device->RecordWriteConstants(s, location, row.value.words, size / 4);
}

void EmitRegisters(CGraphicsDevice* device, SShaderParameterRow& row, uint32_t stage) {
    const int32_t type = row.elementType;
    if (device == nullptr || stage >= 6 || type < kShaderFloat || type > kShaderMatrix) return;
    const EShaderStage s = kDeviceStage[stage];
    const uint32_t base = row.RegisterBase(stage);
    const uint32_t uploaded = row.Uploaded(stage);
    const uint32_t size = ShaderElementSize(type);
    if (uploaded == 0) {
        if (type == kShaderMatrix) {
            if (const void* matrix = MatrixOf(row)) device->RecordWriteConstants(s, base, matrix, 16);
        } else {
            device->RecordWriteConstants(s, base, row.value.words, type <= kShaderFloat4 ? 4 : 1);
        }
        return;
    }
    const uint32_t f = row.dirtyFirst;
    if (uploaded < f) return;
    const Elements source = SourceOf(row, size);
    if (source.available <= f) return;
    const uint32_t n = std::min({uploaded - f, uint32_t{row.dirtyCount}, source.available - f});
    const uint8_t* from = source.data + uint64_t{f} * size;
    switch (type) {
    case kShaderFloat:
    case kShaderFloat2:
    case kShaderFloat3:
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t words[4] = {};
            std::memcpy(words, from + uint64_t{k} * size, size);
            if (type == kShaderFloat) words[1] = words[2] = words[3] = words[0];
            device->RecordWriteConstants(s, base + 16 * (f + k), words, 4);
        }
        break;
    case kShaderMatrix:
        if (n != 0) device->RecordWriteConstantArray(s, base + 64 * f, size, n, from);
        break;
    default:  // float4, int, bool: one array command
        if (n != 0) device->RecordWriteConstantArray(s, base + 16 * f, size, n, from);
        break;
    }
}

template <class Visit>
void CShaderParameterTable::ForMaskedRows(bool active, uint64_t mask, Visit&& visit) {
    if (!active) {
        for (uint64_t bits = mask; bits != 0; bits &= bits - 1) {
            const auto r = static_cast<uint32_t>(__builtin_ctzll(bits));
            if (r < rowCount) visit(Rows()[r]);
        }
        return;
    }
    const SShaderSharedRows* shared = SharedRows();
    for (uint32_t k = 0; k < shared->activeCount && k < SShaderSharedRows::kMaxActive && mask != 0; ++k) {
        const uint32_t r = shared->list[k];
        if (r >= rowCount || (mask >> r & 1u) == 0) continue;
        mask &= ~(uint64_t{1} << r);
        visit(Rows()[r]);
    }
}

void CShaderParameterTable::FlushAllStages(CGraphicsDevice* device, uint64_t mask) {
    ForMaskedRows(false, mask, [&](SShaderParameterRow& row) { UploadAllStages(device, row); });
}
void CShaderParameterTable::FlushActiveAllStages(CGraphicsDevice* device, uint64_t mask) {
    ForMaskedRows(true, mask, [&](SShaderParameterRow& row) { UploadAllStages(device, row); });
}
void CShaderParameterTable::FlushVertex(CGraphicsDevice* device, uint64_t mask) {
    ForMaskedRows(false, mask, [&](SShaderParameterRow& row) { UploadOneStage(device, row, 0); });
}
void CShaderParameterTable::FlushPixel(CGraphicsDevice* device, uint64_t mask) {
    ForMaskedRows(false, mask, [&](SShaderParameterRow& row) { UploadOneStage(device, row, 1); });
}
void CShaderParameterTable::FlushActiveVertex(CGraphicsDevice* device, uint64_t mask) {
    ForMaskedRows(true, mask, [&](SShaderParameterRow& row) { UploadOneStage(device, row, 0); });
}
void CShaderParameterTable::FlushActivePixel(CGraphicsDevice* device, uint64_t mask) {
    ForMaskedRows(true, mask, [&](SShaderParameterRow& row) { UploadOneStage(device, row, 1); });
}
void CShaderParameterTable::DiscardDirty(uint64_t mask) { ForMaskedRows(false, mask, CleanRange); }
void CShaderParameterTable::DiscardActiveDirty(uint64_t mask) { ForMaskedRows(true, mask, CleanRange); }

int32_t ReserveVertexRegisters(CShaderParameterTable* table, const CShaderStageBinding* binding, uint32_t first,
                               uint64_t* bitmap, uint32_t words) {
    return Reserve(table, binding, first, bitmap, words, 0, false);
}
int32_t ReservePixelRegisters(CShaderParameterTable* table, const CShaderStageBinding* binding, uint32_t first,
                              uint64_t* bitmap, uint32_t words) {
    return Reserve(table, binding, first, bitmap, words, 1, false);
}
int32_t ReserveVertexRegistersActive(CShaderParameterTable* table, const CShaderStageBinding* binding,
                                     uint32_t first, uint64_t* bitmap, uint32_t words) {
    return Reserve(table, binding, first, bitmap, words, 0, true);
}
int32_t ReservePixelRegistersActive(CShaderParameterTable* table, const CShaderStageBinding* binding,
                                    uint32_t first, uint64_t* bitmap, uint32_t words) {
    return Reserve(table, binding, first, bitmap, words, 1, true);
}

} // namespace jxgl
