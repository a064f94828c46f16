#pragma once
// The RBF data resource: a 16-byte header (version at 4: "0000" and "0001" are version 1,
// later ones their number; group count at 12), then per group {u32 record count, u32 record
// bytes (8 or more)} and its records, each starting {u32 kind, u32 driver id}. The resource
// keeps each group's records and the distinct driver ids of the kind-10 records (at most 256)
// with how many records name each.
//
//   jxgl::CRbfData* rbf = jxgl::LoadRbfData(&stream, allocator);
//   if (rbf == nullptr) log("Error. RBF File is Invalid.\n");

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// Driver ids a resource may list.
inline constexpr uint32_t kRbfMaxDriverIds = 256;
/// The kind of the records whose driver ids are listed.
inline constexpr uint32_t kRbfDriverKind = 10;
/// What callers log when a file is refused.
inline constexpr const char* kRbfInvalidMessage = "Error. RBF File is Invalid.\n";

/// One group of records.
struct RbfGroup {
    uint32_t recordCount;
    uint32_t recordBytes;
    const uint8_t* records;
};

/// A loaded RBF file.
class CRbfData final : public CResource {
public:
    uint32_t version = 0;
    uint32_t groupCount = 0;
    RbfGroup* groups = nullptr;
    uint32_t driverIdCount = 0;
    uint8_t driverIds[kRbfMaxDriverIds] = {};
    uint32_t driverRecordCounts[kRbfMaxDriverIds] = {};

    explicit CRbfData(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    void OnFinalRelease() override;

private:
    IMemoryAllocator* m_allocator;
};

/// Loads an RBF file; null on a short read, a record below 8 bytes, a driver id past the
/// byte list or more than 256 ids, or no memory (nothing kept).
CRbfData* LoadRbfData(IInputStream* stream, IMemoryAllocator* allocator);

} // namespace jxgl
