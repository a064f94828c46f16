// Shader parameter tables: row layout from a descriptor chain, attach and detach of storage,
// the compare-before-write setters with their dirty ranges, and the shared table's active rows.

#include "engine/gfx/shader/params/shader_parameter_table.h"

#include "engine/core/services/core_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace jxgl {

namespace shader_parameter_table {

constexpr uint32_t kElementSizes[8] = {0, 4, 8, 12, 16, 4, 4, 64};

uint32_t ChainRows(const ParameterDescriptor* descriptor) {
    return descriptor == nullptr ? 0 : descriptor->inheritedCount + descriptor->ownCount;
}

/// Float equality as a change test: unequal or NaN on either side is a change; 0.0 and -0.0
/// are equal.
bool FloatsEqual(const float* a, const float* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

void WidenDirtyRange(SShaderParameterRow& row, uint32_t first, uint32_t count) {
    const uint32_t newFirst = std::min<uint32_t>(first, row.dirtyFirst);
    const uint32_t end = std::max<uint32_t>(uint32_t{row.dirtyFirst} + row.dirtyCount, first + count);
    row.dirtyFirst = static_cast<uint16_t>(newFirst);
    row.dirtyCount = static_cast<uint16_t>(std::min<uint32_t>(end - newFirst, 0xFFFF));
}

/// Elements of `type` the row's attached storage has room for.
uint32_t StorageElements(const SShaderParameterRow& row, uint32_t elementSize) {
    if (!row.HasStorage() || elementSize == 0) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(row.reserved / elementSize, 0xFFFFFFFFu));
}

} // namespace shader_parameter_table

using namespace shader_parameter_table;

uint32_t ShaderElementSize(int32_t type) { return type >= 0 && type < 8 ? kElementSizes[type] : 0; }

bool CShaderParameterTable::Init(const ParameterDescriptor* chain) {
    std::memset(static_cast<void*>(this), 0, sizeof(CShaderParameterTable));
    descriptor = chain;
    refCount = 1;
    const uint32_t rows = ChainRows(chain);
    if (rows > kMaxRows) return false;
    rowCount = rows;
    InitRows(chain);
    return true;
}

void CShaderParameterTable::InitRows(const ParameterDescriptor* d) {
    if (d == nullptr) return;
    InitRows(d->parent);
    for (uint32_t i = 0; i < d->ownCount; ++i) {
        const ParameterDescriptorEntry& entry = d->entries[i];
        SShaderParameterRow& row = Rows()[d->inheritedCount + i];
        std::memset(static_cast<void*>(&row), 0, sizeof row);
        row.elementType = static_cast<int8_t>(entry.elementType);
        row.elementCount = entry.arrayCount;
        const int32_t type = row.elementType;
        const bool needsStorage = type == kShaderMatrix ||
                                  (type != kShaderInt && type != kShaderBool && entry.arrayCount != 0) ||
                                  entry.arrayCount > 4;
        row.valueSource = needsStorage ? kValueNone : kValueInline;
        for (uint32_t s = 0; s < kStageCount; ++s) {
            row.StageIndex(s) = (entry.stageMask >> s & 1u) != 0 ? static_cast<int16_t>(rowsPerStage[s]++) : -1;
        }
    }
}

CShaderParameterTable* CShaderParameterTable::Create(IMemoryAllocator* heap, const ParameterDescriptor* chain,
                                                     uint32_t extraBytes) {
    if (heap == nullptr && EngineServices() != nullptr) heap = EngineServices()->GetAllocator();
    const uint32_t rows = ChainRows(chain);
    if (heap == nullptr || rows > kMaxRows) return nullptr;
    void* memory = heap->AllocateAligned(SizeFor(rows) + extraBytes, 16, SAllocTag{kAllocRequester});
    if (memory == nullptr) return nullptr;
    auto* table = static_cast<CShaderParameterTable*>(memory);
    table->Init(chain);
    table->allocator = heap;
    return table;
}

CShaderParameterTable* CShaderParameterTable::InitShared(SShaderSharedRows* prefix, const ParameterDescriptor* chain) {
    auto* table = reinterpret_cast<CShaderParameterTable*>(prefix + 1);
    if (!table->Init(chain)) return nullptr;
    prefix->activeMask = 0;
    prefix->activeCount = 0;
    std::memset(prefix->list, 0, 4);
    return table;
}

bool CShaderParameterTable::SetActiveRows(uint64_t mask) {
    if (rowCount < kMaxRows && (mask >> rowCount) != 0) return false;
    if (static_cast<uint32_t>(__builtin_popcountll(mask)) > SShaderSharedRows::kMaxActive) return false;
    SShaderSharedRows* shared = SharedRows();
    const uint64_t old = shared->activeMask;
    shared->activeMask = mask;
    uint32_t count = 0;
    uint32_t perStage[kStageCount] = {};
    for (uint64_t bits = mask; bits != 0; bits &= bits - 1) {
        const auto r = static_cast<uint32_t>(__builtin_ctzll(bits));
        shared->list[count++] = static_cast<uint8_t>(r);
        SShaderParameterRow& row = Rows()[r];
        const bool wasActive = (old >> r & 1u) != 0;
        for (uint32_t s = 0; s < kStageCount; ++s) {
            if (!wasActive) row.RegisterBase(s) = 0;
            if (row.StageIndex(s) >= 0) row.StageIndex(s) = static_cast<int16_t>(perStage[s]++);
        }
    }
    shared->activeCount = count;
    std::memcpy(rowsPerStage, perStage, sizeof perStage);
    return true;
}

void CShaderParameterTable::MarkAllDirty() {
    for (uint32_t r = 0; r < rowCount; ++r) {
        SShaderParameterRow& row = Rows()[r];
        if (row.valueSource == kValueNone) continue;
        MarkDirty(r);
        row.dirtyFirst = 0;
        row.dirtyCount = std::min(row.elementCount, std::max(row.uploadedVP[0], row.uploadedVP[1]));
    }
}

void CShaderParameterTable::Release() {
    if (--refCount > 0 || allocator == nullptr) return;
    allocator->Free(this);
}

const ParameterDescriptorEntry* CShaderParameterTable::EntryOf(uint32_t row) const {
    for (const ParameterDescriptor* d = descriptor; d != nullptr; d = d->parent) {
        if (row >= d->inheritedCount) {
            return row < d->inheritedCount + d->ownCount ? &d->entries[row - d->inheritedCount] : nullptr;
        }
    }
    return nullptr;
}

bool CShaderParameterTable::ChainHolds(const ParameterDescriptor* wanted) const {
    for (const ParameterDescriptor* d = descriptor; d != nullptr; d = d->parent) {
        if (d == wanted) return true;
    }
    return false;
}

bool CShaderParameterTable::Attach(uint32_t r, uint16_t source, void* data, uint32_t sizeWord, uint64_t bytes) {
    const ParameterDescriptorEntry* entry = EntryOf(r);
    if (entry == nullptr) return false;
    const int32_t type = static_cast<int8_t>(entry->elementType);
    if (entry->arrayCount == 0 && type != kShaderMatrix) return false;
    if (entry->arrayCount >= 1 && entry->arrayCount <= 4 && (type == kShaderInt || type == kShaderBool)) return false;
    SShaderParameterRow& row = Rows()[r];
    if (data == nullptr) {
        row.valueSource = kValueNone;
        row.value.attached.data = nullptr;
        row.value.attached.size = 0;
        row.reserved = 0;
        row.elementCount = entry->arrayCount;
        dirtyMask &= ~(uint64_t{1} << (r & 63));
        return true;
    }
    row.valueSource = source;
    row.value.attached.data = data;
    row.value.attached.size = sizeWord;
    row.reserved = bytes;
    if (row.elementCount == 0) return true;
    const uint32_t size = ShaderElementSize(row.elementType);
    const uint32_t count = size == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(bytes / size, 0xFFFF));
    const uint32_t oldEnd = uint32_t{row.dirtyFirst} + row.dirtyCount;
    row.elementCount = static_cast<uint16_t>(count);
    row.dirtyFirst = static_cast<uint16_t>(std::min<uint32_t>(count, row.dirtyFirst));
    row.dirtyCount = static_cast<uint16_t>(std::min(oldEnd, count) - row.dirtyFirst);
    return true;
}

bool CShaderParameterTable::AttachArray(uint32_t row, void* data, uint32_t size) {
    return Attach(row, kValueArray, size == 0 ? nullptr : data, size, size);
}

bool CShaderParameterTable::AttachBlock(uint32_t row, void* data, uint32_t size) {
    return Attach(row, kValueBlock, size == 0 ? nullptr : data, size, size);
}

bool CShaderParameterTable::AttachIndexedBlock(uint32_t row, void* block) {
    if (block == nullptr) return Attach(row, kValueIndexedBlock, nullptr, 0, 0);
    uint32_t words[3];
    std::memcpy(words, block, sizeof words);
    uint8_t* data = static_cast<uint8_t*>(block) + 16 + uint64_t{words[2]} * words[0];
    const auto difference = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(data));
    return Attach(row, kValueIndexedBlock, data, difference, words[0]);
}

void SetShaderParameterValue(CShaderParameterTable* table, uint32_t r, int32_t type, const void* value) {
    SShaderParameterRow* row = table != nullptr ? table->Row(r) : nullptr;
    if (row == nullptr || value == nullptr || type < kShaderFloat || type > kShaderMatrix) return;
    if (type == kShaderMatrix) {
        // A matrix lives in attached storage; without room for one nothing is written.
        if (StorageElements(*row, 64) == 0) return;
        auto* stored = static_cast<float*>(row->value.attached.data);
        if (FloatsEqual(stored, static_cast<const float*>(value), 16)) return;
        table->MarkDirty(r);
        std::memcpy(stored, value, 64);
        return;
    }
    const uint32_t bytes = ShaderElementSize(type);
    bool equal;
    if (type <= kShaderFloat4) {
        equal = FloatsEqual(row->value.floats, static_cast<const float*>(value), bytes / 4);
    } else {
        equal = std::memcmp(row->value.words, value, 4) == 0;
    }
    if (equal && row->valueSource == kValueInline) return;
    table->MarkDirty(r);
    row->valueSource = kValueInline;
    std::memcpy(row->value.words, value, bytes);
}

void SetShaderParameterArray(CShaderParameterTable* table, uint32_t r, int32_t type, uint32_t count,
                             const void* values) {
    SShaderParameterRow* row = table != nullptr ? table->Row(r) : nullptr;
    if (row == nullptr || values == nullptr || type < kShaderFloat || type > kShaderMatrix || count == 0) return;
    const uint32_t size = ShaderElementSize(type);
    if ((type == kShaderInt || type == kShaderBool) && row->elementCount <= 4) {
        // Up to four words live inline.
        const uint32_t n = std::min<uint32_t>(count, 4);
        const bool changed = std::memcmp(row->value.words, values, n * 4) != 0;
        row->valueSource = kValueInline;
        std::memcpy(row->value.words, values, n * 4);
        if (changed) {
            table->MarkDirty(r);
            WidenDirtyRange(*row, 0, n);
        }
        return;
    }
    const uint32_t n = std::min(count, StorageElements(*row, size));
    if (n == 0) return;
    table->MarkDirty(r);
    WidenDirtyRange(*row, 0, n);
    std::memcpy(row->value.attached.data, values, uint64_t{n} * size);
}

void SetConstantSlotFloat4(CShaderParameterTable* table, uint32_t r, const float value[4]) {
    SShaderParameterRow* row = table != nullptr ? table->Row(r) : nullptr;
    if (row == nullptr || value == nullptr) return;
    const float* stored = row->value.floats;
    if (row->valueSource == kValueInline && stored[0] == value[0] && stored[1] == value[1] && stored[2] == value[2] &&
        stored[3] == value[3]) {
        return;
    }
    // An attached row turns inline: its storage is forgotten, not freed (its owner frees it).
    row->valueSource = kValueInline;
    row->reserved = 0;
    std::memcpy(row->value.floats, value, 16);
    table->MarkDirty(r);
}

} // namespace jxgl
