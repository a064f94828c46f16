// Height-grid ray cast; see height_grid_ray.h.

#include "engine/physics/collision/kinds/height_grid_ray.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/ray_cast.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace jxgl {

namespace height_grid_ray {

struct Query {
    S_FLOAT_VECTOR4 hitPoint;
    S_FLOAT_VECTOR4 hitNormal;
    S_FLOAT_VECTOR4 start;  ///< grid frame
    S_FLOAT_VECTOR4 direction;
    float maxDistance;
    const HeightGridData* grid;
};

bool Below(const Query& q, const S_FLOAT_VECTOR4& p) {
    const HeightGridData& g = *q.grid;
    return p.y - g.offsetY <= HeightGridSampleHeight(g, p.x - g.offsetX, p.z - g.offsetZ);
}

bool March(Query& q, const S_FLOAT_VECTOR4& s, const S_FLOAT_VECTOR4& e) {
    const HeightGridData& g = *q.grid;
    const float c = g.Header().cellSize;
    const S_FLOAT_VECTOR4 step = GeoScale(q.direction, c);
    const uint64_t n = uint64_t(std::floor(GeoLength(GeoSub(e, s)) / c)) + 2;
    S_FLOAT_VECTOR4 prev = s, cur = s;
    const bool side0 = Below(q, s);
    for (uint64_t i = 1; i < n; ++i) {
        prev = cur;
        cur = i == n - 1 ? e : GeoAdd(cur, step);
        if (Below(q, cur) != side0) break;
    }
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    HeightGridCellOfPoint(g, prev.x, prev.z, &c0, &r0);
    HeightGridCellOfPoint(g, cur.x, cur.z, &c1, &r1);
    if (c0 > c1) std::swap(c0, c1);
    if (r0 > r1) std::swap(r0, r1);
    Ray ray;
    ray.start = q.start;
    ray.direction = q.direction;
    float best = FLT_MAX;
    for (int r = r0; r <= r1; ++r) {
        for (int col = c0; col <= c1; ++col) {
            Triangle triangles[2];
            HeightGridCellTriangles(g, col, r, triangles);
            for (const Triangle& t : triangles) {
                S_FLOAT_VECTOR4 hit{};
                if (!RayIntersectTriangle(&hit, t, ray)) continue;
                const float d = GeoLengthSquared(GeoSub(hit, q.start));
                if (d < best) {
                    best = d;
                    q.hitPoint = GeoWithW(hit, 0.0f);
                    q.hitNormal = PlaneNormal(t.plane);
                }
            }
        }
    }
    if (best > GeoLengthSquared(GeoSub(e, q.start))) return false;
    q.hitPoint = GeoSub(q.hitPoint, {g.offsetX, g.offsetY, g.offsetZ, 0.0f});
    return true;
}

bool Cast(Query& q) {
    const HeightGridData& g = *q.grid;
    const HeightGridImageHeader& h = g.Header();
    Aabb box{{g.extentX, h.maxHeight + 1.0f, g.extentZ, 0.0f}, {0.0f, h.minHeight - 1.0f, 0.0f, 0.0f}};
    AabbEnsureNonEmpty(box);
    const float tol = GeometryTolerance;
    const S_FLOAT_VECTOR4& s = q.start;
    const bool outside = s.x <= box.min.x - tol || s.y <= box.min.y - tol || s.z <= box.min.z - tol ||
                         s.x >= box.max.x + tol || s.y >= box.max.y + tol || s.z >= box.max.z + tol;
    Ray ray;
    ray.start = s;
    ray.direction = q.direction;
    RaySlabHit slab{};
    S_FLOAT_VECTOR4 marchStart = s, marchEnd{};
    if (outside) {
        if (!RayCastAabbSlabs(&slab, box, ray)) return false;
        const S_FLOAT_VECTOR4 entry = GeoMulAdd(s, q.direction, slab.t);
        const float distance = GeoLength(GeoSub(entry, s));
        if (q.maxDistance > 0.0f && q.maxDistance < distance) return false;
        if (q.maxDistance > 0.0f) q.maxDistance -= distance;
        marchStart = GeoWithW(entry, 0.0f);
        Ray back;
        back.start = GeoMulAdd(marchStart, q.direction, 2.0f * GeoLength(GeoSub(box.max, box.min)));
        back.direction = GeoNegate3(q.direction);
        RaySlabHit far{};
        if (!RayCastAabbSlabs(&far, box, back)) return false;  // grazing: no defined end
        marchEnd = GeoMulAdd(back.start, back.direction, far.t);
    } else {
        if (!RayCastAabbSlabs(&slab, box, ray)) return false;
        marchEnd = GeoMulAdd(s, q.direction, slab.t);
    }
    if (q.maxDistance > 0.0f && GeoLength(GeoSub(marchEnd, marchStart)) > q.maxDistance)
        marchEnd = GeoMulAdd(marchStart, q.direction, q.maxDistance);
    return March(q, GeoWithW(marchStart, 0.0f), GeoWithW(marchEnd, 0.0f));
}

bool Finite(const S_FLOAT_VECTOR4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace height_grid_ray

bool RayIntersectHeightGrid(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const HeightGrid& grid, const Ray& ray,
                            const RayCastOptions* options) {
    if (grid.data == nullptr || !height_grid_ray::Finite(ray.start) || !height_grid_ray::Finite(ray.direction))
        return false;
    const HeightGridData& g = *grid.data;
    height_grid_ray::Query q{};
    q.grid = &g;
    q.start = {ray.start.x + g.offsetX, ray.start.y + g.offsetY, ray.start.z + g.offsetZ, 0.0f};
    q.direction = GeoWithW(ray.direction, 0.0f);
    q.maxDistance = options != nullptr ? options->maxDistance : 0.0f;
    if (!std::isfinite(q.maxDistance)) q.maxDistance = 0.0f;
    if (!height_grid_ray::Cast(q)) return false;
    *point = GeoWithW(q.hitPoint, 1.0f);
    *normal = GeoWithW(q.hitNormal, 0.0f);
    return true;
}

} // namespace jxgl
