#pragma once
// The TOD2 table file: a 32-byte header {magic "TOD2", version 3500, end at 8, base at 12,
// entry count at 28}, the entries' u32 offsets, padding to 16 bytes, then (end - base)
// 16-byte units of data. An offset counts 16-byte units from `base`; the loaded table holds a
// pointer per entry into its data.
//
//   jxgl::CTod2Table* table = jxgl::LoadTod2Table(&stream, allocator);
//   if (table != nullptr) { use(table->Entry(0)); table->Release(); }

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// "TOD2" and "3500" as stored.
inline constexpr uint32_t kTod2Magic = 0x32444F54u;
inline constexpr uint32_t kTod2Version = 0x33353030u;

/// A loaded TOD2 file in one block.
class CTod2Table final : public CResource {
public:
    CTod2Table(IMemoryAllocator* allocator, uint32_t count, const uint8_t** entries, const uint8_t* data,
               uint64_t dataBytes)
        : m_allocator(allocator), m_count(count), m_entries(entries), m_data(data), m_dataBytes(dataBytes) {}
    uint32_t GetEntryCount() const { return m_count; }
    /// The data of entry i (null past the end); it lies inside GetData().
    const uint8_t* Entry(uint32_t i) const { return i < m_count ? m_entries[i] : nullptr; }
    const uint8_t* GetData() const { return m_data; }
    uint64_t GetDataBytes() const { return m_dataBytes; }
    void OnFinalRelease() override;

private:
    IMemoryAllocator* m_allocator;
    uint32_t m_count;
    const uint8_t** m_entries;
    const uint8_t* m_data;
    uint64_t m_dataBytes;
};

/// Loads a TOD2 file; null on a wrong magic or version, end below base, an offset outside
/// base..end - 1, a short read or no memory (nothing kept).
CTod2Table* LoadTod2Table(IInputStream* stream, IMemoryAllocator* allocator);

} // namespace jxgl
