// Packed shader constant blocks.

#include "engine/scene/model/side/packed_constant_block.h"

#include <cstring>

namespace jxgl {

namespace packed_constant_block {

constexpr uint32_t kFieldShift[4] = {0, 4, 8, 16};

/// Bytes of the entries of kinds below `k`.
size_t EntryBytesBefore(uint32_t layout, uint32_t k) {
    size_t bytes = 0;
    for (uint32_t i = 0; i < k; ++i) bytes += size_t{PackedConstantBlock::Units(layout, i)} * PackedConstantBlock::kUnitEntries[i] * 16u;
    return bytes;
}

} // namespace packed_constant_block

uint32_t PackedConstantBlock::Units(uint32_t layout, uint32_t k) {
    return k < 4 ? (layout >> packed_constant_block::kFieldShift[k]) & 0xFu : 0u;
}

size_t PackedConstantBlock::ByteSize(uint32_t layout) {
    size_t bytes = packed_constant_block::EntryBytesBefore(layout, 4);
    if ((layout & kSingleSlotBit) != 0) bytes += 16;
    if ((layout & kValueAreaBit) != 0) bytes += size_t{Units(layout, 0)} * 4u;
    return bytes;
}

bool PackedConstantBlock::Init(uint32_t layout, void* memory, size_t bytes) {
    const size_t needed = ByteSize(layout);
    if ((memory == nullptr && needed > 0) || bytes < needed) return false;
    m_memory = static_cast<uint8_t*>(memory);
    m_layout = layout;
    m_changed = false;
    if (needed > 0) std::memset(m_memory, 0, needed);
    if (float* area = ValueArea()) {
        for (uint32_t i = 0; i < Units(layout, 0); ++i) area[i] = 1.0f;
    }
    return true;
}

uint8_t* PackedConstantBlock::Entries(uint32_t k) const {
    if (m_memory == nullptr || Units(m_layout, k) == 0) return nullptr;
    return m_memory + packed_constant_block::EntryBytesBefore(m_layout, k);
}

float* PackedConstantBlock::SingleSlot() const {
    if (m_memory == nullptr || (m_layout & kSingleSlotBit) == 0) return nullptr;
    return reinterpret_cast<float*>(m_memory + packed_constant_block::EntryBytesBefore(m_layout, 4));
}

float* PackedConstantBlock::ValueArea() const {
    if (m_memory == nullptr || (m_layout & kValueAreaBit) == 0 || Units(m_layout, 0) == 0) return nullptr;
    const size_t slot = (m_layout & kSingleSlotBit) != 0 ? 16 : 0;
    return reinterpret_cast<float*>(m_memory + packed_constant_block::EntryBytesBefore(m_layout, 4) + slot);
}

bool PackedConstantBlock::SetSingleValue(const float value[4]) {
    float* slot = SingleSlot();
    if (slot == nullptr) return false;
    std::memcpy(slot, value, 16);
    m_changed = true;
    return true;
}

uint32_t PackedConstantBlock::SetFirstEntries(const void* units, uint32_t count) {
    uint8_t* entries = Entries(0);
    const uint32_t n = count < Units(m_layout, 0) ? count : Units(m_layout, 0);
    if (entries == nullptr || units == nullptr || n == 0) return 0;
    std::memcpy(entries, units, size_t{n} * 32u);
    m_changed = true;
    return n;
}

} // namespace jxgl
