#pragma once
// NavPath and NavPathPoint: a path is a doubly linked list of (x, z) points allocated from
// the block pool of its NavWorld. While a path exists its world holds one more reference
// (NavWorld::NewPath / NavWorld::FreePath), so a world outlives the paths made from it.

#include <cstdint>

namespace jxgl {

class NavWorld;

/// One point of a path (a 32-byte pool block).
struct NavPathPoint {
    NavPathPoint* prev = nullptr;
    NavPathPoint* next = nullptr;
    float x = 0.0f;
    float z = 0.0f;
    uint8_t floor = 0;
    int16_t polygon = -1;   ///< polygon in which the path continues; -1 before a port jump and at the end
    int16_t edge = -1;      ///< edge crossed to reach the point, -1 none
};
static_assert(sizeof(NavPathPoint) == 32);

/// A path (a 32-byte pool block).
struct NavPath {
    NavWorld* owner = nullptr;
    NavPathPoint* first = nullptr;
    float length = 0.0f;    ///< 2D length, set by the builder
    float cost = 0.0f;      ///< accumulated search cost, 0 where no search made the path
    uint16_t count = 0;     ///< number of points
    uint8_t searched = 0;   ///< 1 when made by the graph search (or smoothing such a path)

    /// Last point, or null for an empty path.
    NavPathPoint* Last() const;
    /// The point at index min(max(index, 0), count - 1); false (out unchanged) when empty.
    bool PointAt(int32_t index, float& x, float& z) const;
};
static_assert(sizeof(NavPath) == 32);

/// Bytes of the pool blocks of paths and points.
inline constexpr uint64_t kNavPathBlockBytes = 32;

} // namespace jxgl
