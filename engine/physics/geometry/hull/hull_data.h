#pragma once
// Convex hulls loaded from "HLP_" blobs (embedded in collision files) and shared read-only by
// every convex primitive that places them. The loader checks the whole image once, so the
// queries (convex_hull.h) read it in place without further checks.
//
//   HullData* hull = jxgl::ParseHullBlob(bytes, size, &allocator);   // null: refused
//   const uint32_t v = hull->VertexCount();
//   hull->Release();
//
// Image layout (little-endian, offsets from the blob's first byte):
//   0 "HLP_"  4 version (≥ 51; 51 once loaded)  8 not read  12 size (≤ 65535)
//   16 face count F   20 offset of the face table (three u16 vertex indices per face)
//   24 vertex count V   28 u16 offset of the vertex table (four f32 per vertex)
//   30 u16 offset of the face-candidate directory (0: none)
//   32 the vertex-candidate directory: per octant 0..7 a u16 offset (from the image start)
//      and a u16 length of a list of u16 vertex indices; present when octant 0's length is
//      not 0.
// The face-candidate directory has the same shape, its offsets counted from the directory
// itself, its lists holding face indices. An octant's bits: 1 x > 0, 2 y > 0, 4 z > 0.
//
// Besides magic, version and size, the loader refuses a hull without vertices, tables or
// lists that leave the image or are misaligned, and indices past the vertex or face count.

#include "engine/physics/geometry/primitive_records.h"
#include "engine/physics/geometry/shape_blob.h"

#include <cstdint>

namespace jxgl {

/// "HLP_" as its 32-bit value.
inline constexpr uint32_t kHullBlobMagic = 0x5F504C48u;
/// The oldest version the loader accepts, and the version every loaded copy carries.
inline constexpr uint32_t kHullBlobVersion = 51;
/// The largest image the loader accepts.
inline constexpr uint32_t kHullBlobMaxSize = 0xFFFF;
/// Bytes of the header with the vertex-candidate directory.
inline constexpr uint32_t kHullBlobHeaderSize = 64;

/// A list of u16 indices inside the image.
struct HullIndexList {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    /// Entry i.
    uint32_t operator[](uint32_t i) const { return uint32_t(bytes[2 * i] | bytes[2 * i + 1] << 8); }
};

/// The shared hull: object header, then the checked image.
class HullData final : public CShapeBlobData {
public:
    /// F.
    uint32_t FaceCount() const { return BlobU32(16); }
    /// Vertex index k (0..2) of face f.
    uint32_t FaceIndex(uint32_t f, int k) const {
        const uint8_t* p = Blob() + BlobU32(20) + 6u * f + 2u * uint32_t(k);
        return uint32_t(p[0] | p[1] << 8);
    }
    /// V.
    uint32_t VertexCount() const { return BlobU32(24); }
    /// Vertex i as stored (w as written).
    const S_FLOAT_VECTOR4& Vertex(uint32_t i) const {
        return reinterpret_cast<const S_FLOAT_VECTOR4*>(Blob() + U16(28))[i];
    }
    /// True when the hull lists candidate vertices per octant.
    bool HasVertexDirectory() const { return U16(34) != 0; }
    /// The candidate vertices of an octant (empty without a directory).
    HullIndexList VertexCandidates(uint32_t octant) const;
    /// True when the hull lists candidate faces per octant.
    bool HasFaceDirectory() const { return U16(30) != 0; }
    /// The candidate faces of an octant (empty without a directory).
    HullIndexList FaceCandidates(uint32_t octant) const;

private:
    friend HullData* ParseHullBlob(const void*, uint64_t, IMemoryAllocator*);
    friend class CShapeBlobData;
    HullData() = default;
    uint32_t U16(uint32_t offset) const { return uint32_t(Blob()[offset] | Blob()[offset + 1] << 8); }
};

/// True when the image of `size` bytes is a hull blob the queries can read safely.
bool HullBlobIsValid(const uint8_t* image, uint64_t size);
/// Copies an embedded blob of which `bytes` bytes are readable; null when refused, when the
/// blob claims more bytes than given, or when the allocation fails. The copy carries the
/// magic "HLP_" and version 51.
HullData* ParseHullBlob(const void* image, uint64_t bytes, IMemoryAllocator* allocator);

} // namespace jxgl
