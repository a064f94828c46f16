#pragma once
// What a resource type's Load and Release receive from the resource scheduler: the system, the
// database generation the object is made for, and (for Load) where the payload comes from and
// the record's decoded properties.
//
//   void* CMyType::Load(quon::SResourceLoadRequest* request, jxgl::IInputStream* stream) {
//       std::vector<uint8_t> bytes(request->unpackedSize);
//       if (stream->ReadBytes(bytes.data(), 0, bytes.size()) != bytes.size()) return nullptr;
//       ...
//   }
//
// The stream already decodes the payload (zlib or stored chunks); it holds unpackedSize bytes.

#include <cstdint>

namespace jxgl {
class IInputStream;
}

namespace quon {

class CQuonSystem;
struct CResourceHeader;
struct PropertyValueList;

/// The create arguments and load context of one resource load (Release gets the first two).
struct SResourceLoadRequest {
    CQuonSystem* system = nullptr;
    /// The database generation: the system's current one, or 1 while none is loaded.
    std::int32_t generation = 0;
    /// The decoded payload (null for Release).
    jxgl::IInputStream* stream = nullptr;
    /// A memory block holding the payload, when the package layer mapped one (else null).
    const void* memoryBlock = nullptr;
    /// The payload's offset in memoryBlock.
    std::uint64_t payloadOffset = 0;
    /// The payload's size as the type reads it.
    std::uint64_t unpackedSize = 0;
    /// The record's properties (null for Release; never null for Load).
    const PropertyValueList* properties = nullptr;
    /// The entry being loaded or released.
    CResourceHeader* entry = nullptr;
};

} // namespace quon
