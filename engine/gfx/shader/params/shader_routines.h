#pragma once
// Small routines of the shader core: clearing a block of four matrices, the serial number
// source material features draw per-draw values from, and the keyed record table a material
// feature keeps its per-key records in.
//
//   const uint32_t serial = jxgl::NextShaderSerial();     // 0, 1, ... 255, 0, ...
//   jxgl::KeyedRecordTable& records = ...;
//   records.Allocate(64, nullptr);
//   uint8_t* record = records.Insert(key);                 // null when present or full

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

/// Sets the 64 floats of four 4x4 matrices to 0; answers `matrices`.
float* ClearMatrices4(float* matrices);

/// A serial number source: called with the installed context.
using ShaderSerialSource = uint32_t (*)(void* context);
/// The installed source's next value (CountSerial8 unless replaced).
uint32_t NextShaderSerial();
/// Installs a source and its context; a null source puts CountSerial8 back.
void SetShaderSerialSource(ShaderSerialSource source, void* context);
/// The default source: a process-wide counter 0..255, advanced by one modulo 256 per call.
uint32_t CountSerial8(void* context);

/// A table of 24-byte records keyed by their first u32 (0: free).
class KeyedRecordTable final : public CResource {
public:
    static constexpr uint32_t kRecordBytes = 24;
    static constexpr uint32_t kAllocRequester = 6;

    KeyedRecordTable() { m_refCount = 1; }
    ~KeyedRecordTable() override { ReleaseRecords(); }

    /// Makes zeroed storage for `capacity` records from `allocator` (null: the engine's
    /// allocator); false when storage exists or cannot be had.
    bool Allocate(uint32_t capacity, IMemoryAllocator* allocator);
    /// Returns the storage; capacity and used count 0.
    void ReleaseRecords();
    /// Claims the first free record for `key`; null when the key is among the used records,
    /// the table is full, or the key is 0 (the free mark).
    uint8_t* Insert(uint32_t key);
    /// The record of `key` among the used records, or null.
    uint8_t* Find(uint32_t key) const;
    /// The last reference is gone: the storage is returned (the object itself is its
    /// owner's).
    void OnFinalRelease() override { ReleaseRecords(); }

    uint32_t Capacity() const { return m_capacity; }
    uint32_t UsedCount() const { return m_used; }

private:
    uint32_t Key(uint32_t index) const;

    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    uint8_t* m_records = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    void* m_storage = nullptr;
};

} // namespace jxgl
