#pragma once
// Swing data resources: a swing file ("VXGQ") read whole, its header checked, and the rest
// handed to the swing chain builder; the resource keeps the built chain set. A file whose
// header does not hold still gives a resource, with no chains (and a debug message).
//
//   auto* swing = static_cast<const quon::SSwingData*>(GetResourceIfReady(entry, system));
//   std::int32_t chains = swing->body->chainCount;
//
// Header: "VXGQ", u32 header word, i16 chain count, 2 bytes, a 6-character version text
// whose characters 3..5 are its decimal digits, then (version >= 14 and header word >= 32)
// 2 skipped bytes and a 16-byte parameter block; older files must have a header word of
// at most 20 and get the parameter block {100.0, 0, 0, 0}.

#include "engine/physics/cloth/swing_chains.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
}

namespace quon {

class CEngineResourceTypeInfo;
struct SResourceLoadRequest;

/// The resource: the body pointer (what users read), then the body.
struct SSwingData {
    jxgl::SwingBody* body = nullptr;
    jxgl::SwingBody storage;
};

/// The message a refused header prints.
inline constexpr const char* kSwingInvalidMessage = "Error. Swing File is Invalid.\n";

/// Parses and checks the header at the reader's position; true (element value 72, accepted
/// flag 1) when accepted.
bool CheckSwingHeader(jxgl::SwingFileReader* reader);
/// Reads stream bytes start..end into a new buffer from `allocator` and checks the header.
/// False without a check on a failed allocation or a short read.
bool LoadSwingFile(jxgl::SwingFileReader* reader, jxgl::IInputStream& stream, std::uint64_t start, std::uint64_t end,
                   jxgl::IMemoryAllocator* allocator);

/// The SwingData kind's load and release.
void* LoadSwingDataResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream);
void ReleaseSwingDataResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data);

} // namespace quon
