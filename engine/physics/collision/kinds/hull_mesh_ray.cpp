// Ray casts against collision meshes and convex hulls; see hull_mesh_ray.h.
#include "engine/physics/collision/kinds/hull_mesh_ray.h"

#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "engine/physics/geometry/mesh/mesh_tree_walk.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/ray_cast.h"

#include <cfloat>
#include <cmath>

namespace jxgl {

namespace hull_mesh_ray {

bool Finite(const S_FLOAT_VECTOR4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The ray in the primitive's frame; false for a singular placement or a non-finite ray.
bool LocalRay(const PlacedPrimitive& shape, const Ray& ray, Ray& local) {
    if (!Finite(ray.start) || !Finite(ray.direction)) return false;
    S_FLOAT_MATRIX44 inverse;
    if (!InvertAffineMatrix(&inverse, &shape.placement)) return false;
    local = ray;
    RayTransform(local, inverse);
    return Finite(local.start) && Finite(local.direction);
}

// Carries a local hit back: the point through the placement (w 1), the normal through its
// upper 3x3 and renormalised (w 0).
void ToWorld(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& localPoint, const S_FLOAT_VECTOR4& localNormal,
             S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal) {
    const S_FLOAT_VECTOR4 p = GeoWithW(localPoint, 1.0f), n = GeoWithW(localNormal, 0.0f);
    S_FLOAT_VECTOR4 wp, wn;
    TransformVector4(&wp, &shape.placement, &p);
    TransformVector4(&wn, &shape.placement, &n);
    const float length = GeoLength(wn);
    *point = GeoWithW(wp, 1.0f);
    *normal = length > 0.0f ? GeoWithW(GeoScale(wn, 1.0f / length), 0.0f) : GeoWithW(wn, 0.0f);
}

// The working record of the mesh cast.
struct MeshRayQuery {
    S_FLOAT_VECTOR4 bestPoint;
    S_FLOAT_VECTOR4 bestNormal;
    const Ray* ray;
    uint8_t hit;
    float bestDistanceSq;
    uint8_t cullBackFaces;
};

// The leaf step: every triangle of a leaf whose box the ray meets; never stops the walk.
bool MeshRayLeaf(MeshRayQuery& query, const CollisionMesh& mesh, const MeshTreeNode& leaf) {
    RaySlabHit slab{};
    if (!RayCastAabbSlabs(&slab, leaf.box, *query.ray)) return false;
    MeshLeafVisit(*mesh.mesh, leaf, mesh.flipWinding != 0, [&](const Triangle& t) {
        const S_FLOAT_VECTOR4 n = PlaneNormal(t.plane);
        if (query.cullBackFaces != 0 && GeoDot(n, query.ray->direction) > 0.0f) return false;
        S_FLOAT_VECTOR4 p;
        if (!RayIntersectTriangle(&p, t, *query.ray)) return false;
        query.hit = 1;
        const float dSq = GeoLengthSquared(GeoWithW(GeoSub(p, query.ray->start), 0.0f));
        if (dSq < query.bestDistanceSq) {
            query.bestPoint = GeoWithW(p, 1.0f);
            query.bestNormal = GeoWithW(n, 0.0f);
            query.bestDistanceSq = dSq;
        }
        return false;
    });
    return false;
}

// The first face the ray meets among those facing the way that fits where it starts: from
// outside the faces turned towards the ray, from inside those turned away. False for none.
bool HullRayFirstFace(const HullData& hull, const Ray& ray, bool inside, S_FLOAT_VECTOR4& point,
                      S_FLOAT_VECTOR4& normal) {
    for (uint32_t f = 0; f < hull.FaceCount(); ++f) {
        Triangle t{};
        t.a = GeoWithW(hull.Vertex(hull.FaceIndex(f, 0)), 0.0f);
        t.b = GeoWithW(hull.Vertex(hull.FaceIndex(f, 1)), 0.0f);
        t.c = GeoWithW(hull.Vertex(hull.FaceIndex(f, 2)), 0.0f);
        TriangleUpdatePlane(t);
        const S_FLOAT_VECTOR4 n = PlaneNormal(t.plane);
        if ((GeoDot(n, ray.direction) > 0.0f) != inside) continue;
        S_FLOAT_VECTOR4 p;
        if (!RayIntersectTriangle(&p, t, ray)) continue;
        point = GeoWithW(p, 1.0f);
        normal = GeoWithW(n, 0.0f);
        return true;
    }
    return false;
}

} // namespace hull_mesh_ray

bool RayIntersectMesh(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const CollisionMesh& mesh, const Ray& ray,
                      const RayCastOptions* options) {
    if (mesh.mesh == nullptr) return false;
    Ray local;
    if (!hull_mesh_ray::LocalRay(mesh, ray, local)) return false;
    hull_mesh_ray::MeshRayQuery query{{}, {}, &local, 0, FLT_MAX, uint8_t(options != nullptr ? options->cullBackFaces : 0)};
    MeshTreeVisit(
        *mesh.mesh,
        [&](const MeshTreeNode& node) {
            RaySlabHit slab{};
            return RayCastAabbSlabs(&slab, node.box, local);
        },
        [&](const MeshTreeNode& leaf) { return hull_mesh_ray::MeshRayLeaf(query, mesh, leaf); });
    if (query.hit == 0) return false;
    hull_mesh_ray::ToWorld(mesh, query.bestPoint, query.bestNormal, point, normal);
    return true;
}

bool RayIntersectConvex(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const ConvexPrimitive& convex,
                        const Ray& ray) {
    if (convex.hull == nullptr) return false;
    Ray local;
    if (!hull_mesh_ray::LocalRay(convex, ray, local)) return false;
    const bool inside = ConvexPrimitiveContainsPoint(convex, ray.start);
    S_FLOAT_VECTOR4 p, n;
    if (!hull_mesh_ray::HullRayFirstFace(*convex.hull, local, inside, p, n)) return false;
    hull_mesh_ray::ToWorld(convex, p, n, point, normal);
    return true;
}

} // namespace jxgl
