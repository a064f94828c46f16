#pragma once
// Static screen-layout texture info resources: a u32 record count C and C records of 104
// bytes, kept as stored behind a small head; the screen-layout runtime reads record i.
//
//   const std::uint8_t* info = quon::GetStaticLayoutTexInfo(resource, 3);   // null: no record 3

#include <cstdint>

namespace jxgl {
class IInputStream;
}

namespace quon {

class CEngineResourceTypeInfo;
struct SResourceLoadRequest;

/// The resource's head; the records follow 16-byte aligned.
struct SStaticLayoutTexInfo {
    const std::uint8_t* records = nullptr;
    std::uint32_t count = 0;
};
/// Bytes of one record.
inline constexpr std::uint32_t kStaticLayoutTexInfoRecordSize = 104;

/// The record at `index`, or null when the index is not below the count (or no resource).
const std::uint8_t* GetStaticLayoutTexInfo(const SStaticLayoutTexInfo* info, std::uint32_t index);

/// The StaticScreenLayoutTexInfoFile kind's load and release.
void* LoadStaticLayoutTexInfoResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request,
                                      jxgl::IInputStream& stream);
void ReleaseStaticLayoutTexInfoResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data);

} // namespace quon
