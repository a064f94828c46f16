#pragma once
// Writer of G1CO collision files (magic bytes "OC1G"): a primitive list of boxes, spheres,
// cylinders and capsules, or a raw content blob for the mesh and hull types. Every header
// field can be overridden so tests and fuzz seeds can make bad files too.
//
//   tools::CollisionFileSpec spec;
//   spec.primitives.push_back(tools::CollisionSphere({0, 1, 0}, 0.5f));
//   std::vector<uint8_t> file = tools::BuildCollisionFile(spec);

#include <cstdint>
#include <vector>

namespace tools {

/// One primitive record: kind 0 box (centre, three axes, half extents), 1 sphere (centre,
/// radius), 2 cylinder and 3 capsule (centre, axis, half length, radius); other kinds write a
/// kind byte and no record.
struct CollisionPrimitive {
    uint8_t kind = 1;
    float centre[4] = {0, 0, 0, 0};
    float axes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  ///< box axes; axes[0] is the axis-shape axis
    float halfExtents[4] = {0.5f, 0.5f, 0.5f, 0};
    float halfLength = 0.5f;
    float radius = 0.5f;
};

/// A box with identity axes.
CollisionPrimitive CollisionBox(const float (&centre)[3], const float (&half)[3]);
/// A sphere.
CollisionPrimitive CollisionSphere(const float (&centre)[3], float radius);
/// A cylinder (kind 2) or capsule (kind 3) along the y axis.
CollisionPrimitive CollisionAxisShape(uint8_t kind, const float (&centre)[3], float halfLength, float radius);

/// The file to write.
struct CollisionFileSpec {
    uint32_t version = 50;
    uint8_t skip = 0;                 ///< further header bytes (written as zeros)
    int count = -1;                   ///< record count byte; −1: the number of primitives
    uint8_t contentType = 0;          ///< 1 mesh, 2 hull, other: primitive list
    int64_t sizeOverride = -1;        ///< total size word; −1: the real size
    std::vector<CollisionPrimitive> primitives;
    std::vector<uint8_t> blob;        ///< content of types 1 and 2
    const char* magic = "OC1G";
};

/// The file's bytes.
std::vector<uint8_t> BuildCollisionFile(const CollisionFileSpec& spec);

} // namespace tools
