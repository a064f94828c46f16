// Cylinder pairs over the portal solver, and the one-contact builders.
#include "engine/physics/geometry/pairs/cylinder_pairs.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/portal_solver.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/geometry/support_shape.h"

namespace jxgl {

namespace cylinder_pairs {

enum class Run { kClosest, kPenetration, kOverlap };

template <typename SupportA, typename SupportB, typename RecordA, typename RecordB>
bool Solve(Run run, S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const RecordA& a, const RecordB& b,
           S_FLOAT_VECTOR4* normalOut) {
    const SupportA sa(&a);
    const SupportB sb(&b);
    CPortalSolver solver;
    solver.Begin(&sa, &sb);
    if (run == Run::kOverlap) return solver.Overlaps();
    S_FLOAT_VECTOR4 normal{};
    const bool answered = run == Run::kClosest ? solver.FindClosestPoints()
                                               : solver.Penetrate(normalOut != nullptr ? &normal : nullptr);
    if (!answered) return false;
    *outA = GeoWithW(solver.pointA, 1.0f);
    *outB = GeoWithW(solver.pointB, 1.0f);
    if (run == Run::kPenetration && normalOut != nullptr) *normalOut = normal;
    return true;
}

using CylSupport = CCylinderSupport;

// The first shape's and the second shape's keys for a contact, vertex keys cut short.
ShapeFeatureKey Cut(ShapeFeatureKey key) {
    return FeatureKeyType(key) == kFeatureVertex ? key & ((uint64_t{1} << 22) - 1) : key;
}

template <typename Penetrate, typename FeatureA, typename FeatureB>
int32_t Contact(CollisionContact& contact, Penetrate&& penetrate, FeatureA&& featureA, FeatureB&& featureB) {
    S_FLOAT_VECTOR4 a, b, n;
    if (!penetrate(&a, &b, &n)) return 0;
    contact.pointA = GeoWithW(a, 1.0f);
    contact.pointB = GeoWithW(b, 1.0f);
    contact.normal = n;
    ShapeFeatureKey keyA = 0, keyB = 0;
    featureA(keyA, GeoWithW(a, 0.0f), n);
    featureB(keyB, GeoWithW(b, 0.0f), GeoNegate3(n));
    contact.featureA = Cut(keyA);
    contact.featureB = Cut(keyB);
    return 1;
}

} // namespace cylinder_pairs

using cylinder_pairs::Run;
using cylinder_pairs::CylSupport;

Segment CylinderGetSegment(const Cylinder& cylinder) { return CapsuleGetSegment(cylinder); }

bool CylinderCylinderClosestPoints(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Cylinder& first,
                                   const Cylinder& second) {
    return cylinder_pairs::Solve<CylSupport, CylSupport>(Run::kClosest, outFirst, outSecond, first, second, nullptr);
}
bool CylinderCylinderPenetration(S_FLOAT_VECTOR4* outFirst, S_FLOAT_VECTOR4* outSecond, const Cylinder& first,
                                 const Cylinder& second, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CylSupport, CylSupport>(Run::kPenetration, outFirst, outSecond, first, second, normalOut);
}
bool CylinderCylinderOverlap(const Cylinder& first, const Cylinder& second) {
    return cylinder_pairs::Solve<CylSupport, CylSupport>(Run::kOverlap, nullptr, nullptr, first, second, nullptr);
}
bool CylinderSegmentClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSegment, const Cylinder& cylinder,
                                  const Segment& segment) {
    return cylinder_pairs::Solve<CylSupport, CSegmentSupport>(Run::kClosest, outCylinder, outSegment, cylinder, segment,
                                                              nullptr);
}
bool CylinderSegmentPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outSegment, const Cylinder& cylinder,
                                const Segment& segment, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CylSupport, CSegmentSupport>(Run::kPenetration, outCylinder, outSegment, cylinder,
                                                              segment, normalOut);
}
bool CylinderCapsuleSolverPenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule,
                                      const Cylinder& cylinder, const Capsule& capsule, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CylSupport, CCapsuleSupport>(Run::kPenetration, outCylinder, outCapsule, cylinder,
                                                              capsule, normalOut);
}
bool TriangleCylinderClosestPoints(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCylinder, const Triangle& triangle,
                                   const Cylinder& cylinder) {
    return cylinder_pairs::Solve<CTriangleSupport, CylSupport>(Run::kClosest, outTriangle, outCylinder, triangle,
                                                               cylinder, nullptr);
}
bool TriangleCylinderPenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outCylinder, const Triangle& triangle,
                                 const Cylinder& cylinder, S_FLOAT_VECTOR4* normalOut) {
    return cylinder_pairs::Solve<CTriangleSupport, CylSupport>(Run::kPenetration, outTriangle, outCylinder, triangle,
                                                               cylinder, normalOut);
}
bool TriangleCylinderOverlap(const Triangle& triangle, const Cylinder& cylinder) {
    return cylinder_pairs::Solve<CTriangleSupport, CylSupport>(Run::kOverlap, nullptr, nullptr, triangle, cylinder,
                                                               nullptr);
}
bool CylinderTriangleClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outTriangle, const Cylinder& cylinder,
                                   const Triangle& triangle) {
    return TriangleCylinderClosestPoints(outTriangle, outCylinder, triangle, cylinder);
}
bool CylinderTrianglePenetration(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outTriangle, const Cylinder& cylinder,
                                 const Triangle& triangle, S_FLOAT_VECTOR4* normalOut) {
    if (!TriangleCylinderPenetration(outTriangle, outCylinder, triangle, cylinder, normalOut)) return false;
    if (normalOut != nullptr) *normalOut = GeoNegate3(*normalOut);
    return true;
}

bool CylinderCapsuleClosestPoints(S_FLOAT_VECTOR4* outCylinder, S_FLOAT_VECTOR4* outCapsule, const Cylinder& cylinder,
                                  const Capsule& capsule) {
    S_FLOAT_VECTOR4 a, b;
    if (!CylinderSegmentClosestPoints(&a, &b, cylinder, CapsuleGetSegment(capsule))) return false;
    const S_FLOAT_VECTOR4 d = GeoSub(a, b);
    const float r = capsule.radius;
    if (!(GeoLengthSquared(d) - r * r >= GeometrySmallTolerance)) return false;
    *outCylinder = a;
    *outCapsule = GeoWithW(GeoMulAdd(b, d, r / GeoLength(d)), 1.0f);
    return true;
}

bool CylinderCapsuleOverlap(const Cylinder& cylinder, const Capsule& capsule) {
    S_FLOAT_VECTOR4 a, b;
    if (!CylinderSegmentClosestPoints(&a, &b, cylinder, CapsuleGetSegment(capsule))) return true;
    return GeoLengthSquared(GeoSub(a, b)) - capsule.radius * capsule.radius < GeometrySmallTolerance;
}

int32_t ObbCapsuleContacts(CollisionContact& contact, const Obb& box, const Capsule& capsule) {
    return cylinder_pairs::Contact(
        contact, [&](auto* a, auto* b, auto* n) { return ObbCapsulePenetration(a, b, box, capsule, n); },
        [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& p, const S_FLOAT_VECTOR4& n) { ObbContactFeature(k, box, p, n); },
        [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& p, const S_FLOAT_VECTOR4& n) {
            CapsuleContactFeature(k, capsule, p, n);
        });
}

int32_t CapsuleCapsuleContacts(CollisionContact& contact, const Capsule& first, const Capsule& second) {
    return cylinder_pairs::Contact(
        contact, [&](auto* a, auto* b, auto* n) { return CapsuleCapsulePenetration(a, b, first, second, n); },
        [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& p, const S_FLOAT_VECTOR4& n) {
            CapsuleContactFeature(k, first, p, n);
        },
        [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& p, const S_FLOAT_VECTOR4& n) {
            CapsuleContactFeature(k, second, p, n);
        });
}

int32_t CylinderCylinderContacts(CollisionContact& contact, const Cylinder& first, const Cylinder& second) {
    return cylinder_pairs::Contact(
        contact, [&](auto* a, auto* b, auto* n) { return CylinderCylinderPenetration(a, b, first, second, n); },
        [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& p, const S_FLOAT_VECTOR4& n) {
            CylinderContactFeature(k, first, p, n);
        },
        [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& p, const S_FLOAT_VECTOR4& n) {
            CylinderContactFeature(k, second, p, n);
        });
}

} // namespace jxgl
