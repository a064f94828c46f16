// Loading and checking "HLP_" hull blobs.
#include "engine/physics/geometry/hull/hull_data.h"

#include <cstring>

namespace jxgl {

namespace hull_data {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

// A list of `count` u16 indices at `offset`, each below `limit`.
bool ListIsValid(const uint8_t* image, uint64_t size, uint64_t offset, uint32_t count, uint32_t limit) {
    if (offset % 2 != 0 || !BlobBounds{size}.Holds(offset, count, 2)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (U16(image + offset + 2 * i) >= limit) return false;
    }
    return true;
}

bool DirectoriesAreValid(const uint8_t* image, uint64_t size, uint32_t faces, uint32_t vertices) {
    if (U16(image + 34) != 0) {
        for (uint32_t o = 0; o < 8; ++o) {
            if (!ListIsValid(image, size, U16(image + 32 + 4 * o), U16(image + 34 + 4 * o), vertices)) return false;
        }
    }
    const uint32_t directory = U16(image + 30);
    if (directory == 0) return true;
    if (!BlobBounds{size}.Holds(directory, 8, 4)) return false;
    for (uint32_t o = 0; o < 8; ++o) {
        const uint8_t* entry = image + directory + 4 * o;
        if (!ListIsValid(image, size, uint64_t(directory) + U16(entry), U16(entry + 2), faces)) return false;
    }
    return true;
}

} // namespace hull_data

HullIndexList HullData::VertexCandidates(uint32_t octant) const {
    if (!HasVertexDirectory()) return {};
    return {Blob() + U16(32 + 4 * octant), U16(34 + 4 * octant)};
}

HullIndexList HullData::FaceCandidates(uint32_t octant) const {
    if (!HasFaceDirectory()) return {};
    const uint32_t directory = U16(30);
    return {Blob() + directory + U16(directory + 4 * octant), U16(directory + 4 * octant + 2)};
}

bool HullBlobIsValid(const uint8_t* image, uint64_t size) {
    if (image == nullptr || size < kHullBlobHeaderSize || size > kHullBlobMaxSize) return false;
    if (LoadU32(image) != kHullBlobMagic || LoadU32(image + 4) < kHullBlobVersion || LoadU32(image + 12) != size)
        return false;
    const uint32_t faces = LoadU32(image + 16);
    const uint32_t vertices = LoadU32(image + 24);
    const uint32_t vertexTable = hull_data::U16(image + 28);
    const BlobBounds bounds{size};
    if (vertices == 0 || vertexTable % 16 != 0 || !bounds.Holds(vertexTable, vertices, 16)) return false;
    const uint32_t faceTable = LoadU32(image + 20);
    if (faces > size || !hull_data::ListIsValid(image, size, faceTable, 3 * faces, vertices)) return false;
    return hull_data::DirectoriesAreValid(image, size, faces, vertices);
}

HullData* ParseHullBlob(const void* image, uint64_t bytes, IMemoryAllocator* allocator) {
    const auto* source = static_cast<const uint8_t*>(image);
    if (source == nullptr || bytes < 16) return nullptr;
    const uint32_t size = LoadU32(source + 12);
    if (size > bytes || !HullBlobIsValid(source, size)) return nullptr;
    HullData* hull = HullData::AllocateBlob<HullData>(size, allocator);
    if (hull == nullptr) return nullptr;
    std::memcpy(hull->Blob(), source, size);
    const uint32_t version = kHullBlobVersion;
    std::memcpy(hull->Blob() + 4, &version, 4);
    return hull;
}

} // namespace jxgl
