// Shape-pair dispatch tables; see shape_pair_dispatch.h.
//
// The routines: the geometry library's pair queries and contact generators for every pair of
// the primitive kinds (box, sphere, cylinder, capsule, triangle, convex), each of them
// against a collision mesh, and each of them and the mesh against a height grid.

#include "engine/physics/collision/world/shape_pair_dispatch.h"

#include "engine/physics/collision/kinds/grid_pairs.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/pairs/box_box.h"
#include "engine/physics/geometry/pairs/convex_contacts.h"
#include "engine/physics/geometry/pairs/convex_pairs.h"
#include "engine/physics/geometry/pairs/cylinder_pairs.h"
#include "engine/physics/geometry/pairs/mesh_pairs.h"
#include "engine/physics/geometry/pairs/sphere_pairs.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/geometry/triangle_triangle.h"
#include "engine/physics/grid/height_grid_data.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace jxgl {

namespace shape_pair_dispatch {

using V4 = S_FLOAT_VECTOR4;
using OverlapFn = bool (*)(const void*, const void*);
using PenetrationFn = bool (*)(V4*, V4*, const void*, const void*, V4*);
using ClosestFn = bool (*)(V4*, V4*, const void*, const void*);
using ContactFn = int (*)(ContactManifold&, const void*, const void*);

struct PairRoutines {
    OverlapFn overlap;
    PenetrationFn penetration;
    ClosestFn closest;
    ContactFn contacts;
};

V4 W1(const V4& v) { return {v.x, v.y, v.z, 1.0f}; }

// --- adapters from the typed pair routines to the table's untyped entries ----------------
template <class A, class B, bool (*F)(const A&, const B&)>
bool Overlap(const void* a, const void* b) {
    return F(*static_cast<const A*>(a), *static_cast<const B*>(b));
}
// The higher kind's overlap test with the arguments exchanged.
template <class A, class B, bool (*F)(const B&, const A&)>
bool OverlapSwapped(const void* a, const void* b) {
    return F(*static_cast<const B*>(b), *static_cast<const A*>(a));
}
template <class A, class B, bool (*F)(V4*, V4*, const A&, const B&, V4*)>
bool Penetration(V4* onA, V4* onB, const void* a, const void* b, V4* normal) {
    return F(onA, onB, *static_cast<const A*>(a), *static_cast<const B*>(b), normal);
}
template <class A, class B, bool (*F)(V4&, V4&, const A&, const B&, V4*)>
bool PenetrationRef(V4* onA, V4* onB, const void* a, const void* b, V4* normal) {
    return F(*onA, *onB, *static_cast<const A*>(a), *static_cast<const B*>(b), normal);
}
template <class A, class B, bool (*F)(V4*, V4*, const A&, const B&)>
bool Closest(V4* onA, V4* onB, const void* a, const void* b) {
    return F(onA, onB, *static_cast<const A*>(a), *static_cast<const B*>(b));
}
template <class A, class B, bool (*F)(V4&, V4&, const A&, const B&)>
bool ClosestRef(V4* onA, V4* onB, const void* a, const void* b) {
    return F(*onA, *onB, *static_cast<const A*>(a), *static_cast<const B*>(b));
}
template <class A, class B, int32_t (*F)(CollisionContact&, const A&, const B&)>
int OneContactOf(ContactManifold& manifold, const void* a, const void* b) {
    return F(manifold.contacts[0], *static_cast<const A*>(a), *static_cast<const B*>(b));
}
template <class A, class B, int32_t (*F)(ContactManifold&, const A&, const B&)>
int ManifoldOf(ContactManifold& manifold, const void* a, const void* b) {
    return F(manifold, *static_cast<const A*>(a), *static_cast<const B*>(b));
}

// One row of the primitive pairs: the pair routines of the geometry library by name.
using Convex = ConvexPrimitive;

// The routines of the rows between kinds 0..5 (the primitive pairs), indexed [lower][higher];
// the records come in ascending kind order.
PairRoutines ConvexRow(int lower, int higher) {
    switch (lower * 8 + higher) {
    case 0 * 8 + 0:
        return {Overlap<Obb, Obb, ObbOverlapsObb>, Penetration<Obb, Obb, ObbObbPenetration>,
                Closest<Obb, Obb, ObbObbClosestPoints>, OneContactOf<Obb, Obb, ObbObbContact>};
    case 0 * 8 + 1:
        return {Overlap<Obb, Sphere, ObbOverlapsSphere>, Penetration<Obb, Sphere, ObbSpherePenetration>,
                Closest<Obb, Sphere, ObbSphereClosestPoints>, OneContactOf<Obb, Sphere, ObbSphereContact>};
    case 0 * 8 + 2:
        return {Overlap<Obb, Cylinder, ObbCylinderOverlap>, Penetration<Obb, Cylinder, ObbCylinderPenetration>,
                Closest<Obb, Cylinder, ObbCylinderClosestPoints>, OneContactOf<Obb, Cylinder, ObbCylinderContacts>};
    case 0 * 8 + 3:
        return {Overlap<Obb, Capsule, ObbCapsuleOverlap>, Penetration<Obb, Capsule, ObbCapsulePenetration>,
                Closest<Obb, Capsule, ObbCapsuleClosestPoints>, OneContactOf<Obb, Capsule, ObbCapsuleContacts>};
    case 0 * 8 + 4:
        return {Overlap<Obb, Triangle, ObbOverlapsTriangle>, Penetration<Obb, Triangle, ObbTrianglePenetration>,
                Closest<Obb, Triangle, ObbTriangleClosestPoints>, OneContactOf<Obb, Triangle, ObbTriangleContact>};
    case 0 * 8 + 5:
        return {Overlap<Obb, Convex, ObbOverlapsConvex>, PenetrationRef<Obb, Convex, ObbConvexPenetration>,
                ClosestRef<Obb, Convex, ObbConvexClosestPoints>, ManifoldOf<Obb, Convex, ObbConvexContact>};
    case 1 * 8 + 1:
        return {Overlap<Sphere, Sphere, SphereOverlapsSphere>, Penetration<Sphere, Sphere, SphereSpherePenetration>,
                Closest<Sphere, Sphere, SphereSphereClosestPoints>, OneContactOf<Sphere, Sphere, SphereSphereContact>};
    case 1 * 8 + 2:
        return {Overlap<Sphere, Cylinder, SphereOverlapsCylinder>,
                Penetration<Sphere, Cylinder, SphereCylinderPenetration>,
                Closest<Sphere, Cylinder, SphereCylinderClosestPoints>,
                OneContactOf<Sphere, Cylinder, SphereCylinderContact>};
    case 1 * 8 + 3:
        return {Overlap<Sphere, Capsule, SphereOverlapsCapsule>, Penetration<Sphere, Capsule, SphereCapsulePenetration>,
                Closest<Sphere, Capsule, SphereCapsuleClosestPoints>,
                OneContactOf<Sphere, Capsule, SphereCapsuleContact>};
    case 1 * 8 + 4:
        return {Overlap<Sphere, Triangle, SphereOverlapsTriangle>,
                Penetration<Sphere, Triangle, SphereTrianglePenetration>,
                Closest<Sphere, Triangle, SphereTriangleClosestPoints>,
                OneContactOf<Sphere, Triangle, SphereTriangleContact>};
    case 1 * 8 + 5:
        return {Overlap<Sphere, Convex, SphereOverlapsConvex>, Penetration<Sphere, Convex, SphereConvexPenetration>,
                Closest<Sphere, Convex, SphereConvexClosestPoints>, ManifoldOf<Sphere, Convex, SphereConvexContact>};
    case 2 * 8 + 2:
        return {Overlap<Cylinder, Cylinder, CylinderCylinderOverlap>,
                Penetration<Cylinder, Cylinder, CylinderCylinderPenetration>,
                Closest<Cylinder, Cylinder, CylinderCylinderClosestPoints>,
                OneContactOf<Cylinder, Cylinder, CylinderCylinderContacts>};
    case 2 * 8 + 3:
        return {Overlap<Cylinder, Capsule, CylinderCapsuleOverlap>,
                Penetration<Cylinder, Capsule, CylinderCapsulePenetration>,
                Closest<Cylinder, Capsule, CylinderCapsuleClosestPoints>,
                OneContactOf<Cylinder, Capsule, CylinderCapsuleContacts>};
    case 2 * 8 + 4:
        return {OverlapSwapped<Cylinder, Triangle, TriangleCylinderOverlap>,
                Penetration<Cylinder, Triangle, CylinderTrianglePenetration>,
                Closest<Cylinder, Triangle, CylinderTriangleClosestPoints>,
                OneContactOf<Cylinder, Triangle, CylinderTriangleContact>};
    case 2 * 8 + 5:
        return {Overlap<Cylinder, Convex, CylinderOverlapsConvex>,
                PenetrationRef<Cylinder, Convex, CylinderConvexPenetration>,
                ClosestRef<Cylinder, Convex, CylinderConvexClosestPoints>,
                ManifoldOf<Cylinder, Convex, CylinderConvexContact>};
    case 3 * 8 + 3:
        return {Overlap<Capsule, Capsule, CapsuleCapsuleOverlap>,
                Penetration<Capsule, Capsule, CapsuleCapsulePenetration>,
                Closest<Capsule, Capsule, CapsuleCapsuleClosestPoints>,
                OneContactOf<Capsule, Capsule, CapsuleCapsuleContacts>};
    case 3 * 8 + 4:
        return {Overlap<Capsule, Triangle, CapsuleTriangleOverlap>,
                Penetration<Capsule, Triangle, CapsuleTrianglePenetration>,
                Closest<Capsule, Triangle, CapsuleTriangleClosestPoints>,
                OneContactOf<Capsule, Triangle, CapsuleTriangleContact>};
    case 3 * 8 + 5:
        return {Overlap<Capsule, Convex, CapsuleOverlapsConvex>,
                PenetrationRef<Capsule, Convex, CapsuleConvexPenetration>,
                ClosestRef<Capsule, Convex, CapsuleConvexClosestPoints>,
                ManifoldOf<Capsule, Convex, CapsuleConvexContact>};
    case 4 * 8 + 4:
        return {Overlap<Triangle, Triangle, TriangleOverlapsTriangle>,
                Penetration<Triangle, Triangle, TriangleTrianglePenetration>,
                Closest<Triangle, Triangle, TriangleTriangleClosestPoints>,
                OneContactOf<Triangle, Triangle, TriangleTriangleContact>};
    case 4 * 8 + 5:
        return {Overlap<Triangle, Convex, TriangleOverlapsConvex>,
                PenetrationRef<Triangle, Convex, TriangleConvexPenetration>,
                ClosestRef<Triangle, Convex, TriangleConvexClosestPoints>,
                ManifoldOf<Triangle, Convex, TriangleConvexContact>};
    case 5 * 8 + 4:  // convex first: the height-grid row's per-triangle routines
        return {Overlap<Convex, Triangle, ConvexOverlapsTriangle>,
                PenetrationRef<Convex, Triangle, ConvexTrianglePenetration>,
                ClosestRef<Convex, Triangle, ConvexTriangleClosestPoints>,
                ManifoldOf<Convex, Triangle, ConvexTriangleContact>};
    case 5 * 8 + 5:
        return {Overlap<Convex, Convex, ConvexOverlapsConvex>, PenetrationRef<Convex, Convex, ConvexConvexPenetration>,
                ClosestRef<Convex, Convex, ConvexConvexClosestPoints>,
                ManifoldOf<Convex, Convex, ConvexConvexContact>};
    default: return PairRoutines{};
    }
}

// The rows of a primitive kind against a collision mesh.
template <class X>
constexpr PairRoutines kMeshRow{Overlap<X, CollisionMesh, MeshOverlap>, Penetration<X, CollisionMesh, MeshPenetration>,
                                Closest<X, CollisionMesh, MeshClosestPoints>,
                                ManifoldOf<X, CollisionMesh, MeshGenerateContacts>};

PairRoutines MeshRow(int lower) {
    switch (lower) {
    case kShapeBox: return kMeshRow<Obb>;
    case kShapeSphere: return kMeshRow<Sphere>;
    case kShapeCylinder: return kMeshRow<Cylinder>;
    case kShapeCapsule: return kMeshRow<Capsule>;
    case kShapeTriangle: return kMeshRow<Triangle>;
    case kShapeConvex: return kMeshRow<ConvexPrimitive>;
    default: return PairRoutines{};
    }
}

// --- height grid rows: the grid bodies per kind ---------------------------------------------
int NoContacts(ContactManifold&, const void*, const void*) { return 0; }

template <class X, int32_t (*Contacts)(ContactManifold&, const X&, const HeightGrid&)>
constexpr PairRoutines kGridRow{Overlap<X, HeightGrid, GridOverlap>, Penetration<X, HeightGrid, GridPenetration>,
                                Closest<X, HeightGrid, GridClosestPoints>, ManifoldOf<X, HeightGrid, Contacts>};

PairRoutines GridRow(int lower) {
    switch (lower) {
    case kShapeBox: return kGridRow<Obb, ObbGridContacts>;
    case kShapeSphere: return kGridRow<Sphere, SphereGridContacts>;
    case kShapeCylinder: return kGridRow<Cylinder, CylinderGridContacts>;
    case kShapeCapsule: return kGridRow<Capsule, CapsuleGridContacts>;
    case kShapeTriangle: return kGridRow<Triangle, TriangleGridContacts>;
    case kShapeConvex: return kGridRow<ConvexPrimitive, ConvexGridContacts>;
    case kShapeMesh: {
        // The mesh meets the grid in the three questions but makes no contacts.
        PairRoutines r{Overlap<CollisionMesh, HeightGrid, GridOverlap>,
                       Penetration<CollisionMesh, HeightGrid, GridPenetration>,
                       Closest<CollisionMesh, HeightGrid, GridClosestPoints>, NoContacts};
        return r;
    }
    default: return PairRoutines{};
    }
}

struct Tables {
    uint32_t keys[kShapePairCount];
    PairRoutines rows[kShapePairCount];
    int8_t index[8][8];

    Tables() {
        int row = 0;
        for (auto& line : index)
            for (int8_t& cell : line) cell = -1;
        for (int lower = 0; lower < 8; ++lower) {
            for (int higher = lower; higher < 8; ++higher) {
                if ((lower == kShapeMesh && higher == kShapeMesh) || (lower == kShapeHeightGrid && higher == kShapeHeightGrid))
                    continue;
                keys[row] = uint32_t(higher) * 65536u + uint32_t(lower);
                rows[row] = higher == kShapeHeightGrid ? GridRow(lower)
                            : higher == kShapeMesh       ? MeshRow(lower)
                                                         : ConvexRow(lower, higher);
                index[lower][higher] = index[higher][lower] = int8_t(row);
                ++row;
            }
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// The row's contact generator, or for rows without one a contact from the penetration
// witness points.
int OneContact(const PairRoutines& row, ContactManifold& manifold, const void* lower, const void* higher) {
    if (row.contacts != nullptr) return row.contacts(manifold, lower, higher);
    V4 a, b, n;
    if (row.penetration == nullptr || !row.penetration(&a, &b, lower, higher, &n)) return 0;
    CollisionContact& contact = manifold.contacts[0];
    contact.pointA = W1(a);
    contact.pointB = W1(b);
    contact.normal = GeoWithW(n, 0.0f);
    contact.featureA = 0;
    contact.featureB = 0;
    return 1;
}

const void* RecordOf(const CCollisionShape& shape) { return &shape.Data<unsigned char>(); }

} // namespace shape_pair_dispatch

namespace spd = shape_pair_dispatch;

const uint32_t ShapePairKindTable[kShapePairCount] = {
    0x00000, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000, 0x10001, 0x20001, 0x30001, 0x40001,
    0x50001, 0x60001, 0x70001, 0x20002, 0x30002, 0x40002, 0x50002, 0x60002, 0x70002, 0x30003, 0x40003, 0x50003,
    0x60003, 0x70003, 0x40004, 0x50004, 0x60004, 0x70004, 0x50005, 0x60005, 0x70005, 0x70006};

int FindShapePairIndex(uint8_t kindA, uint8_t kindB) {
    if (kindA >= 8 || kindB >= 8) return -1;
    return spd::GetTables().index[kindA][kindB];
}

bool ShapePairHasRoutines(int index) {
    return index >= 0 && index < kShapePairCount && spd::GetTables().rows[index].overlap != nullptr;
}

bool TestShapeOverlap(const CCollisionShape& a, const CCollisionShape& b) {
    const int row = FindShapePairIndex(a.kind, b.kind);
    if (row < 0) return false;
    const spd::PairRoutines& r = spd::GetTables().rows[row];
    if (r.overlap == nullptr) return false;
    return a.kind > b.kind ? r.overlap(spd::RecordOf(b), spd::RecordOf(a)) : r.overlap(spd::RecordOf(a), spd::RecordOf(b));
}

bool ComputeShapePenetration(S_FLOAT_VECTOR4* onA, S_FLOAT_VECTOR4* onB, const CCollisionShape& a,
                             const CCollisionShape& b, S_FLOAT_VECTOR4* normal) {
    const int row = FindShapePairIndex(a.kind, b.kind);
    if (row < 0) return false;
    const spd::PairRoutines& r = spd::GetTables().rows[row];
    if (r.penetration == nullptr) return false;
    const bool swapped = a.kind > b.kind;
    const bool hit = swapped ? r.penetration(onB, onA, spd::RecordOf(b), spd::RecordOf(a), normal)
                             : r.penetration(onA, onB, spd::RecordOf(a), spd::RecordOf(b), normal);
    if (swapped && normal != nullptr) *normal = {-normal->x, -normal->y, -normal->z, normal->w};
    return hit;
}

bool ComputeShapeClosestPoints(S_FLOAT_VECTOR4* onA, S_FLOAT_VECTOR4* onB, const CCollisionShape& a,
                               const CCollisionShape& b) {
    const int row = FindShapePairIndex(a.kind, b.kind);
    if (row < 0) return false;
    const spd::PairRoutines& r = spd::GetTables().rows[row];
    if (r.closest == nullptr) return false;
    return a.kind > b.kind ? r.closest(onB, onA, spd::RecordOf(b), spd::RecordOf(a))
                           : r.closest(onA, onB, spd::RecordOf(a), spd::RecordOf(b));
}

uint64_t GenerateShapeContacts(ContactManifold& manifold, const CCollisionShape& a, const CCollisionShape& b) {
    const int row = FindShapePairIndex(a.kind, b.kind);
    if (row < 0) return 0;
    const spd::PairRoutines& r = spd::GetTables().rows[row];
    const bool swapped = a.kind > b.kind;
    const CCollisionShape& lower = swapped ? b : a;
    const CCollisionShape& higher = swapped ? a : b;
    manifold.againstMeshOrGrid = (higher.kind == kShapeMesh || higher.kind == kShapeHeightGrid) ? 1 : 0;
    // Mesh–height grid has no contact routine: count 0.
    const int n = spd::OneContact(r, manifold, spd::RecordOf(lower), spd::RecordOf(higher));
    manifold.count = n;
    manifold.hasContacts = n != 0 ? 1 : 0;
    if (swapped)
        for (int i = 0; i < n; ++i) FlipContact(manifold.contacts[i]);
    return uint64_t(n);
}

} // namespace jxgl
