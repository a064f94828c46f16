#pragma once
// jxgl::PackedConstantBlock: a block of shader constants whose shape one 32-bit layout word
// gives. Four 4-bit fields count units of four kinds of 16-byte entries (2, 4, 6 and 3
// entries a unit); bit 15 adds one more 16-byte slot that the single-value setter writes;
// bit 24 adds an area of 4-byte values (one per unit of the first kind) that start at 1.0.
//
//   layout word: bits 0..3 kind 0 units, 4..7 kind 1, 8..11 kind 2, 16..19 kind 3,
//                bit 15 the single slot, bit 24 the value area
//
//   std::vector<uint8_t> memory(jxgl::PackedConstantBlock::ByteSize(layout));
//   jxgl::PackedConstantBlock block;
//   block.Init(layout, memory.data(), memory.size());
//   block.SetSingleValue(rgba);              // only with bit 15; marks the block changed
//   block.SetFirstEntries(pairs, n);          // up to the first field's count of 32-byte units
//
// The entries lie kind after kind, then the single slot, then the value area.

#include <cstddef>
#include <cstdint>

namespace jxgl {

class PackedConstantBlock {
public:
    /// 16-byte entries per unit of each kind.
    static constexpr uint32_t kUnitEntries[4] = {2, 4, 6, 3};
    static constexpr uint32_t kSingleSlotBit = 1u << 15;
    static constexpr uint32_t kValueAreaBit = 1u << 24;

    /// Units of kind `k` (0..3) the layout word counts.
    static uint32_t Units(uint32_t layout, uint32_t k);
    /// Bytes a block of this layout takes.
    static size_t ByteSize(uint32_t layout);

    /// Lays the block out in `memory` (ByteSize bytes or more; zeroed, the value area at 1.0).
    /// False when the memory is too small.
    bool Init(uint32_t layout, void* memory, size_t bytes);

    /// Copies one 16-byte value into the single slot and marks the block changed; false (and
    /// nothing changed) when the layout has no single slot.
    bool SetSingleValue(const float value[4]);
    /// Copies up to the first kind's unit count of 32-byte units from `units`; answers how
    /// many were copied (and marks the block changed when any).
    uint32_t SetFirstEntries(const void* units, uint32_t count);

    uint32_t Layout() const { return m_layout; }
    /// The entries of kind `k` (null for a kind without units).
    uint8_t* Entries(uint32_t k) const;
    /// The single slot, or null.
    float* SingleSlot() const;
    /// The value area (one float per kind-0 unit), or null.
    float* ValueArea() const;
    bool Changed() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

private:
    uint8_t* m_memory = nullptr;
    uint32_t m_layout = 0;
    bool m_changed = false;
};

} // namespace jxgl
