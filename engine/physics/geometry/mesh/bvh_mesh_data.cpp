// Loading and checking "HVB_" mesh blobs.
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"

#include "engine/file/stream/input_stream.h"

#include <cstring>

namespace jxgl {

namespace bvh_mesh_data {

constexpr uint32_t kPlaneTableOffset = 40;

struct Image {
    const uint8_t* bytes;
    uint64_t size;
    uint32_t U32(uint32_t offset) const { return LoadU32(bytes + offset); }
};

bool HeaderIsValid(const uint8_t* header) {
    return LoadU32(header) == kBvhBlobMagic && LoadU32(header + 4) >= kBvhBlobMinVersion &&
           LoadU32(header + 12) >= kBvhBlobHeaderSize;
}

// Every triangle's vertex indices lie inside the vertex table (which runs to the image's end).
bool TrianglesAreValid(const Image& image, uint32_t triangleCount) {
    const uint32_t triangles = image.U32(28);
    const uint32_t vertices = image.U32(36);
    const BlobBounds bounds{image.size};
    if (triangles % 2 != 0 || !bounds.Holds(triangles, triangleCount, 6)) return false;
    if (vertices % 16 != 0 || vertices > image.size) return false;
    const uint64_t vertexCount = (image.size - vertices) / 16;
    for (uint64_t i = 0; i < uint64_t(triangleCount) * 3; ++i) {
        const uint8_t* p = image.bytes + triangles + 2 * i;
        if (uint64_t(p[0] | p[1] << 8) >= vertexCount) return false;
    }
    return true;
}

// Walks the tree without recursion. Children always lie after their parent, so the walk
// ends; counting visits against the node slots of the image also bounds trees whose nodes
// share children.
bool TreeIsValid(const Image& image, uint32_t triangleCount) {
    const uint32_t root = image.U32(20);
    const BlobBounds bounds{image.size};
    if (root % 16 != 0 || !bounds.Holds(root, 1, sizeof(MeshTreeNode))) return false;
    struct Pending {
        uint64_t offset;
        uint32_t depth;
    };
    Pending stack[kMeshTreeMaxDepth * kMeshTreeMaxChildren + 1];
    uint32_t top = 0;
    stack[top++] = {root, 1};
    uint64_t visitsLeft = image.size / sizeof(MeshTreeNode);
    while (top > 0) {
        const Pending node = stack[--top];
        if (visitsLeft-- == 0) return false;
        const uint8_t* p = image.bytes + node.offset;
        const uint32_t childCount = LoadU32(p + 32);
        if (childCount == 0) {
            if (uint64_t(LoadU32(p + 44)) + LoadU32(p + 40) > triangleCount) return false;
            continue;
        }
        const uint32_t firstChild = LoadU32(p + 36);
        if (childCount > kMeshTreeMaxChildren || firstChild == 0 || node.depth >= kMeshTreeMaxDepth) return false;
        const uint64_t first = node.offset + uint64_t(firstChild) * sizeof(MeshTreeNode);
        if (!bounds.Holds(first, childCount, sizeof(MeshTreeNode))) return false;
        for (uint32_t i = childCount; i-- > 0;) stack[top++] = {first + uint64_t(i) * sizeof(MeshTreeNode), node.depth + 1};
    }
    return true;
}

BvhMeshData* Finish(BvhMeshData* data) {
    std::memset(data->Blob() + kPlaneTableOffset, 0, 4);
    return data;
}

} // namespace bvh_mesh_data

bool BvhBlobIsValid(const uint8_t* image, uint64_t size) {
    if (image == nullptr || size < kBvhBlobHeaderSize || !bvh_mesh_data::HeaderIsValid(image)) return false;
    if (LoadU32(image + 12) != size) return false;
    const bvh_mesh_data::Image view{image, size};
    const uint32_t triangleCount = view.U32(24);
    return bvh_mesh_data::TrianglesAreValid(view, triangleCount) && bvh_mesh_data::TreeIsValid(view, triangleCount);
}

BvhMeshData* ParseBvhBlob(const void* image, uint64_t bytes, IMemoryAllocator* allocator) {
    const auto* source = static_cast<const uint8_t*>(image);
    if (source == nullptr || bytes < kBvhBlobHeaderSize || !bvh_mesh_data::HeaderIsValid(source)) return nullptr;
    const uint32_t size = LoadU32(source + 12);
    if (size > bytes || !BvhBlobIsValid(source, size)) return nullptr;
    BvhMeshData* data = BvhMeshData::AllocateBlob<BvhMeshData>(size, allocator);
    if (data == nullptr) return nullptr;
    std::memcpy(data->Blob(), source, size);
    return bvh_mesh_data::Finish(data);
}

BvhMeshData* LoadBvhMeshData(IInputStream& stream, IMemoryAllocator* allocator) {
    uint8_t header[kBvhBlobHeaderSize];
    if (stream.ReadBytes(header, 0, sizeof(header)) != sizeof(header)) return nullptr;
    if (!bvh_mesh_data::HeaderIsValid(header)) return nullptr;
    const uint32_t size = LoadU32(header + 12);
    BvhMeshData* data = BvhMeshData::AllocateBlob<BvhMeshData>(size, allocator);
    if (data == nullptr) return nullptr;
    std::memcpy(data->Blob(), header, sizeof(header));
    const uint64_t rest = uint64_t(size) - sizeof(header);
    if (stream.ReadBytes(data->Blob() + sizeof(header), 0, rest) != rest || !BvhBlobIsValid(data->Blob(), size)) {
        data->Discard();
        return nullptr;
    }
    return bvh_mesh_data::Finish(data);
}

} // namespace jxgl
