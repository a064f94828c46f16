#pragma once
// G1CO collision files (magic bytes "OC1G"): the collision of one object as a list of up to
// 127 primitives (boxes, spheres, cylinders, capsules), or a mesh or hull blob. The collision
// system reads one into a CollisionSet: the created shapes.
//
//   jxgl::CollisionSet* set = system->LoadCollisionSet(stream);
//   for (uint32_t i = 0; set && i < set->ShapeCount(); ++i) world->AddShape(set->Shape(i));
//   set->Release();   // releases the shapes
//
// Header (16 bytes, little-endian): magic, version (≥ 50), one unread byte, the number of
// further header bytes to skip, the record count (signed, 1..127), the content type (1 mesh,
// 2 hull, other: primitive list) and the total size including the header. A primitive list is
// `count` kind bytes followed by the records: box 80 bytes, sphere 20, cylinder and capsule 40.
// A mesh or hull file holds one blob and gives one shape over it (the other entries null); the
// set keeps a reference to the blob's data as well.

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class CCollisionShape;
class IMemoryAllocator;
class BvhMeshData;
class HullData;

/// The shapes read from one collision file.
class CollisionSet final : public CResource {
public:
    /// Releases the shapes and frees the set.
    void OnFinalRelease() override;

    uint32_t ShapeCount() const { return m_count; }
    /// Shape i, or null when it could not be created.
    CCollisionShape* Shape(uint32_t i) const { return i < m_count ? m_shapes[i] : nullptr; }

private:
    friend class CCollisionSystem;
    CollisionSet() { m_refCount = 1; }
    ~CollisionSet() override = default;

    IMemoryAllocator* m_allocator = nullptr;
    CCollisionShape** m_shapes = nullptr;
    uint32_t m_count = 0;
    BvhMeshData* m_mesh = nullptr;  ///< the mesh content's data, one reference
    HullData* m_hull = nullptr;     ///< the hull content's data, one reference
};

/// The 16-byte header of a collision file.
struct CollisionFileHeader {
    uint32_t magic;         ///< 0x4731434F, the bytes "OC1G"
    uint32_t version;
    uint8_t unused;
    uint8_t skip;
    int8_t count;
    uint8_t contentType;
    int32_t totalSize;
};
static_assert(sizeof(CollisionFileHeader) == 16, "the collision file header is 16 bytes");

/// The magic of collision files.
inline constexpr uint32_t kCollisionFileMagic = 0x4731434F;

} // namespace jxgl
