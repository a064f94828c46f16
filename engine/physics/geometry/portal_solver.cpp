// The portal solver (Minkowski portal refinement).
#include "engine/physics/geometry/portal_solver.h"

#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/support_shape.h"

#include <utility>

namespace jxgl {

namespace portal_solver {

constexpr int kMaxSteps = 128;
constexpr float kFineTolerance = GeometrySmallTolerance;
constexpr float kPortalDepthTolerance = 0.0002f;

S_FLOAT_VECTOR4 Normalised(const S_FLOAT_VECTOR4& v) { return GeoWithW(GeoScale(v, 1.0f / GeoLength(v)), 0.0f); }

// Within ±tolerance on x, y and z, bounds included.
bool AgreeWithin(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float tolerance) {
    return PointsEqualWithin(a, b, tolerance);
}

} // namespace portal_solver

void CPortalSolver::SupportOfDifference(int slot, const S_FLOAT_VECTOR4& direction) {
    const S_FLOAT_VECTOR4 opposite = GeoNegate3(direction);
    shapeB->GetSupport(supportB[slot], direction, &vertexB[slot]);
    shapeA->GetSupport(supportA[slot], opposite, &vertexA[slot]);
    m[slot] = GeoSub(supportB[slot], supportA[slot]);
}

void CPortalSolver::CopySlot(int to, int from) {
    m[to] = m[from];
    supportA[to] = supportA[from];
    supportB[to] = supportB[from];
    vertexA[to] = vertexA[from];
    vertexB[to] = vertexB[from];
}

void CPortalSolver::SwapSlots(int a, int b) {
    std::swap(m[a], m[b]);
    std::swap(supportA[a], supportA[b]);
    std::swap(supportB[a], supportB[b]);
    std::swap(vertexA[a], vertexA[b]);
    std::swap(vertexB[a], vertexB[b]);
}

void CPortalSolver::Begin(const CSupportShape* a, const CSupportShape* b) {
    shapeA = a;
    shapeB = b;
    a->GetCenter(supportA[0]);
    b->GetCenter(supportB[0]);
    m[0] = GeoSub(supportB[0], supportA[0]);
    for (int k = 0; k < 5; ++k) vertexA[k] = vertexB[k] = -1;
    if (GeoNearZero3(m[0], GeometryTolerance)) m[0] = {0.00001f, 0.0f, 0.0f, 0.0f};
}

bool CPortalSolver::DiscoverPortal() {
    using portal_solver::Normalised;
    normal = Normalised(GeoNegate3(m[0]));
    SupportOfDifference(1, normal);
    if (!(GeoDot(m[1], normal) > 0.0f)) return false;
    normal = GeoCross(m[1], m[0]);
    if (GeoNearZero3(normal, GeometryTolerance)) {
        hit = true;  // zero lies on the segment m0–m1: the shapes touch
        return true;
    }
    normal = Normalised(normal);
    SupportOfDifference(2, normal);
    if (!(GeoDot(m[2], normal) > 0.0f)) return false;
    normal = GeoCross(GeoSub(m[1], m[0]), GeoSub(m[2], m[0]));
    if (GeoDot(normal, m[0]) > 0.0f) {
        SwapSlots(1, 2);
        normal = GeoNegate3(normal);
    }
    normal = Normalised(normal);
    for (int step = 0; step < portal_solver::kMaxSteps; ++step) {
        SupportOfDifference(3, normal);
        if (!(GeoDot(m[3], normal) > 0.0f)) return false;
        if (GeoDot(GeoCross(m[1], m[3]), m[0]) < 0.0f) {
            CopySlot(2, 3);
        } else if (GeoDot(GeoCross(m[3], m[2]), m[0]) < 0.0f) {
            CopySlot(1, 3);
        } else {
            return true;
        }
        normal = Normalised(GeoCross(GeoSub(m[1], m[0]), GeoSub(m[2], m[0])));
    }
    return true;
}

bool CPortalSolver::UpdatePortalNormal() {
    normal = GeoCross(GeoSub(m[2], m[1]), GeoSub(m[3], m[1]));
    if (GeoNearZero3(normal, portal_solver::kFineTolerance) || IsVector4NaN(&normal)) return false;
    normal = portal_solver::Normalised(normal);
    if (!hit && GeoDot(normal, m[1]) >= 0.0f) hit = true;
    return true;
}

bool CPortalSolver::FindNextSupport() {
    SupportOfDifference(4, normal);
    if (GeoDot(m[4], normal) <= 0.0f) return true;
    return GeoDot(GeoSub(m[4], m[3]), normal) <= portal_solver::kPortalDepthTolerance;
}

void CPortalSolver::ChoosePortal() {
    const S_FLOAT_VECTOR4 t = GeoCross(m[4], m[0]);
    if (GeoDot(t, m[1]) > 0.0f) {
        CopySlot(GeoDot(t, m[2]) > 0.0f ? 1 : 3, 4);
    } else {
        CopySlot(GeoDot(t, m[3]) > 0.0f ? 2 : 1, 4);
    }
}

bool CPortalSolver::CheckPortalProjection() {
    const Triangle portal = TriangleFromPoints(m[1], m[2], m[3]);
    if (TriangleEdgesContainPoint(portal, {0, 0, 0, 0})) return true;
    const float s = GeoDot(normal, m[0]);
    m[0] = GeoScale(normal, s);
    supportB[0] = GeoAdd(supportA[0], m[0]);
    return false;
}

void CPortalSolver::ComputeContact(S_FLOAT_VECTOR4* normalOut) {
    const float d = GeoDot(m[4], normal);
    for (int k = 0; k < 4; ++k) {
        supportA[k] = GeoMulAdd(supportA[k], normal, d);
        m[k] = GeoSub(supportB[k], supportA[k]);
    }
    float b0 = GeoDot(GeoCross(m[1], m[2]), m[3]);
    float b1 = GeoDot(GeoCross(m[3], m[2]), m[0]);
    float b2 = GeoDot(GeoCross(m[0], m[1]), m[3]);
    float b3 = GeoDot(GeoCross(m[2], m[1]), m[0]);
    float sum = b0 + b1 + b2 + b3;
    if (!(sum > 0.0f)) {
        b0 = 0.0f;
        b1 = GeoDot(GeoCross(m[2], m[3]), normal);
        b2 = GeoDot(GeoCross(m[3], m[1]), normal);
        b3 = GeoDot(GeoCross(m[1], m[2]), normal);
        sum = b1 + b2 + b3;
    }
    S_FLOAT_VECTOR4 p = GeoScale(supportA[0], b0);
    p = GeoMulAdd(p, supportA[1], b1);
    p = GeoMulAdd(p, supportA[2], b2);
    p = GeoMulAdd(p, supportA[3], b3);
    pointB = GeoScale(p, 1.0f / sum);
    pointA = GeoMulAdd(pointB, normal, -d);
    if (normalOut != nullptr) *normalOut = {-normal.x, -normal.y, -normal.z, 0.0f};
}

bool CPortalSolver::Penetrate(S_FLOAT_VECTOR4* normalOut) {
    for (int attempt = 0; attempt < portal_solver::kMaxSteps; ++attempt) {
        hit = false;
        if (!DiscoverPortal()) return false;
        if (hit) {
            pointA = supportA[1];
            pointB = supportB[1];
            if (normalOut != nullptr) {
                if (portal_solver::AgreeWithin(pointA, pointB, GeometryTolerance)) {
                    *normalOut = {0, 1, 0, 0};
                } else {
                    const S_FLOAT_VECTOR4 delta = GeoSub(supportA[1], supportB[1]);
                    *normalOut = GeoWithW(GeoScale(delta, 1.0f / GeoLength(delta)), delta.w);
                }
            }
            return true;
        }
        bool attemptEnded = false;
        for (int step = 0; step < portal_solver::kMaxSteps && !attemptEnded; ++step) {
            if (!UpdatePortalNormal()) {
                attemptEnded = true;
            } else if (FindNextSupport()) {
                if (!hit) return false;
                if (CheckPortalProjection()) {
                    ComputeContact(normalOut);
                    return hit;
                }
                attemptEnded = true;
            } else {
                ChoosePortal();
            }
        }
        if (!attemptEnded) {
            ComputeContact(normalOut);
            return hit;
        }
    }
    normal = portal_solver::Normalised(normal);
    ComputeContact(normalOut);
    return hit;
}

bool CPortalSolver::Overlaps() {
    for (int attempt = 0; attempt < portal_solver::kMaxSteps; ++attempt) {
        hit = false;
        if (!DiscoverPortal()) return false;
        if (hit) return true;
        bool attemptEnded = false;
        for (int step = 0; step < portal_solver::kMaxSteps && !attemptEnded; ++step) {
            if (!UpdatePortalNormal()) {
                attemptEnded = true;
            } else if (hit) {
                return true;
            } else if (FindNextSupport()) {
                return false;
            } else {
                ChoosePortal();
            }
        }
        if (!attemptEnded) return hit;
    }
    return hit;
}

bool CPortalSolver::FindClosestPoints() {
    if (Overlaps()) return false;
    RefineClosestPoints();
    return true;
}

void CPortalSolver::RefineClosestPoints() {
    using portal_solver::AgreeWithin;
    shapeB->GetSupport(supportB[4], normal, &vertexB[4]);
    shapeA->GetClosestPoint(pointA, supportB[4]);
    S_FLOAT_VECTOR4 previousA = pointA, previousB = supportB[4];
    for (int pass = 1; pass <= 3; ++pass) {
        shapeB->GetClosestPoint(pointB, pointA);
        if (AgreeWithin(pointB, previousB, portal_solver::kFineTolerance)) return;
        previousB = pointB;
        shapeA->GetClosestPoint(pointA, pointB);
        if (pass == 3) return;
        if (AgreeWithin(pointA, previousA, portal_solver::kFineTolerance)) return;
        previousA = pointA;
    }
}

} // namespace jxgl
