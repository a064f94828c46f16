#pragma once
// Triangle meshes with a bounding-volume tree, loaded from "HVB_" blobs (embedded in collision
// files or as mesh files of their own) and shared read-only by every collision mesh that
// places them. The loaders check the whole image once, so the queries read it in place
// without further checks.
//
//   BvhMeshData* data = jxgl::ParseBvhBlob(bytes, size, &allocator);   // null: refused
//   const jxgl::MeshTreeNode& root = data->Root();
//   data->Release();
//
// Image layout (little-endian, offsets from the blob's first byte; 48-byte header):
//   0 "HVB_"   4 version (≥ 50)   12 size of the image   16 node count (written, not read)
//   20 offset of the root node    24 triangle count      28 offset of the triangle table
//   (three u16 vertex indices each)   32 vertex count (written, not read)
//   36 offset of the vertex table (four f32 each)   40 plane-table offset (always 0 once loaded)
// Nodes are 48 bytes: box maximum and minimum corners, child count (0: a leaf, at most 8),
// first child counted in nodes from the node itself, a leaf's triangle count and first
// triangle.
//
// Besides magic, version and size, the loaders refuse an image whose tree leaves it or loops
// (a first child of 0, more than 8 children, children past the end, a tree deeper than
// kMeshTreeMaxDepth or with more nodes than fit), whose leaves name triangles past the count,
// whose triangles name vertices past the vertex table, or whose tables are misaligned.

#include "engine/physics/geometry/primitive_records.h"
#include "engine/physics/geometry/shape_blob.h"

#include <cstdint>

namespace jxgl {

class IInputStream;

/// One node of the tree, in place in the image.
struct MeshTreeNode {
    Aabb box;                ///< maximum corner, then minimum corner
    uint32_t childCount;     ///< 0 for a leaf
    uint32_t firstChild;     ///< in nodes from this node; the children follow one another
    uint32_t triangleCount;  ///< of a leaf
    uint32_t firstTriangle;  ///< of a leaf; its triangles follow one another

    /// Child i (i < childCount).
    const MeshTreeNode& Child(uint32_t i) const { return this[firstChild + i]; }
    /// True for a leaf.
    bool IsLeaf() const { return childCount == 0; }
};
static_assert(sizeof(MeshTreeNode) == 48, "tree nodes are 48 bytes");

/// "HVB_" as its 32-bit value.
inline constexpr uint32_t kBvhBlobMagic = 0x5F425648u;
/// The oldest version the loaders accept.
inline constexpr uint32_t kBvhBlobMinVersion = 50;
/// Bytes of the blob header.
inline constexpr uint32_t kBvhBlobHeaderSize = 48;
/// The deepest tree the loaders accept (the walks recurse once per level).
inline constexpr uint32_t kMeshTreeMaxDepth = 64;
/// Children a node may have (the walks keep eight pending children per level).
inline constexpr uint32_t kMeshTreeMaxChildren = 8;

/// The shared mesh: object header, then the checked image.
class BvhMeshData final : public CShapeBlobData {
public:
    /// The root node.
    const MeshTreeNode& Root() const {
        return *reinterpret_cast<const MeshTreeNode*>(Blob() + BlobU32(20));
    }
    /// Triangles in the triangle table.
    uint32_t TriangleCount() const { return BlobU32(24); }
    /// Vertex index k (0..2) of triangle t.
    uint16_t TriangleIndex(uint32_t t, int k) const {
        const uint8_t* p = Blob() + BlobU32(28) + 6u * t + 2u * uint32_t(k);
        return uint16_t(p[0] | p[1] << 8);
    }
    /// Vertex i as stored (w as written).
    const S_FLOAT_VECTOR4& Vertex(uint32_t i) const {
        return reinterpret_cast<const S_FLOAT_VECTOR4*>(Blob() + BlobU32(36))[i];
    }

    /// Vertices the vertex table has room for (every stored triangle's indices are below it).
    uint32_t VertexCapacity() const { return (BlobSize() - BlobU32(36)) / 16; }

private:
    friend BvhMeshData* ParseBvhBlob(const void*, uint64_t, IMemoryAllocator*);
    friend BvhMeshData* LoadBvhMeshData(IInputStream&, IMemoryAllocator*);
    friend class CShapeBlobData;
    BvhMeshData() = default;
};

/// True when the image of `size` bytes is a BVH blob the queries can read safely (header,
/// tables and the whole tree; see the file comment).
bool BvhBlobIsValid(const uint8_t* image, uint64_t size);
/// Copies an embedded blob of which `bytes` bytes are readable; null when refused, when the
/// blob claims more bytes than given, or when the allocation fails. The copy's plane-table
/// offset reads 0.
BvhMeshData* ParseBvhBlob(const void* image, uint64_t bytes, IMemoryAllocator* allocator);
/// Reads a mesh file (a bare blob) from the stream; null, nothing kept, on a short read or a
/// refused image.
BvhMeshData* LoadBvhMeshData(IInputStream& stream, IMemoryAllocator* allocator);

} // namespace jxgl
