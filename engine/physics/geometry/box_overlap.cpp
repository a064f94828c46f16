// Box overlap tests and the fifteen-axis separating-axis test.
#include "engine/physics/geometry/box_overlap.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <cmath>

namespace jxgl {

namespace box_overlap {

float Component(const S_FLOAT_VECTOR4& v, int i) { return (&v.x)[i]; }

// Stores the margin; a margin that is not ≥ 0 (negative or NaN) separates.
bool Separates(BoxSatContext& c, int k, float margin) {
    c.margin[k] = margin;
    return !(margin >= 0.0f);
}

bool FaceAxisA(BoxSatContext& c, const S_FLOAT_VECTOR4& T, int i) {
    const Obb &A = *c.boxA, &B = *c.boxB;
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j) {
        const float r = GeoDot(A.axis[i], B.axis[j]);
        (&c.rotation[j].x)[i] = r;
        (&c.absRotation[j].x)[i] = std::fabs(r);
        sum += std::fabs(r) * Component(B.halfExtents, j);
    }
    c.t[i] = GeoDot(T, A.axis[i]);
    return Separates(c, i, Component(A.halfExtents, i) + sum - std::fabs(c.t[i]));
}

bool FaceAxisB(BoxSatContext& c, const S_FLOAT_VECTOR4& T, int j) {
    const Obb &A = *c.boxA, &B = *c.boxB;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) sum += c.AbsR(i, j) * Component(A.halfExtents, i);
    return Separates(c, 3 + j, sum + Component(B.halfExtents, j) - std::fabs(GeoDot(T, B.axis[j])));
}

bool NearZero(float v) { return v >= -GeometryTolerance && v <= GeometryTolerance; }

bool EdgeAxis(BoxSatContext& c, int i, int j) {
    const int i1 = i == 0 ? 1 : 0, i2 = i == 2 ? 1 : 2;
    const int j1 = j == 0 ? 1 : 0, j2 = j == 2 ? 1 : 2;
    const int k = 6 + 3 * i + j;
    if (NearZero(c.R(i1, j)) || NearZero(c.R(i2, j))) {
        c.margin[k] = FLT_MAX;
        return false;
    }
    const S_FLOAT_VECTOR4 &hA = c.boxA->halfExtents, &hB = c.boxB->halfExtents;
    const float radius = Component(hA, i1) * c.AbsR(i2, j) + Component(hA, i2) * c.AbsR(i1, j) +
                         Component(hB, j1) * c.AbsR(i, j2) + Component(hB, j2) * c.AbsR(i, j1);
    return Separates(c, k, radius - std::fabs(c.t[i2] * c.R(i1, j) - c.t[i1] * c.R(i2, j)));
}

} // namespace box_overlap

bool ObbSatAxisA0(BoxSatContext& c, const S_FLOAT_VECTOR4& T) { return box_overlap::FaceAxisA(c, T, 0); }
bool ObbSatAxisA1(BoxSatContext& c, const S_FLOAT_VECTOR4& T) { return box_overlap::FaceAxisA(c, T, 1); }
bool ObbSatAxisA2(BoxSatContext& c, const S_FLOAT_VECTOR4& T) { return box_overlap::FaceAxisA(c, T, 2); }
bool ObbSatEdgeA0B0(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 0, 0); }
bool ObbSatEdgeA0B1(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 0, 1); }
bool ObbSatEdgeA0B2(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 0, 2); }
bool ObbSatEdgeA1B0(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 1, 0); }
bool ObbSatEdgeA1B1(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 1, 1); }
bool ObbSatEdgeA1B2(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 1, 2); }
bool ObbSatEdgeA2B0(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 2, 0); }
bool ObbSatEdgeA2B1(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 2, 1); }
bool ObbSatEdgeA2B2(BoxSatContext& c) { return box_overlap::EdgeAxis(c, 2, 2); }

bool AabbOverlaps(const Aabb& a, const Aabb& b) {
    for (int i = 0; i < 3; ++i) {
        if (box_overlap::Component(a.min, i) > box_overlap::Component(b.max, i) ||
            box_overlap::Component(b.min, i) > box_overlap::Component(a.max, i)) {
            return false;
        }
    }
    return true;
}

bool ObbSeparatingAxisTest(BoxSatContext& c, const S_FLOAT_VECTOR4& T) {
    if (ObbSatAxisA0(c, T) || ObbSatAxisA1(c, T) || ObbSatAxisA2(c, T)) return false;
    for (int j = 0; j < 3; ++j) {
        if (box_overlap::FaceAxisB(c, T, j)) return false;
    }
    using EdgeTest = bool (*)(BoxSatContext&);
    static const EdgeTest kEdges[9] = {ObbSatEdgeA0B0, ObbSatEdgeA0B1, ObbSatEdgeA0B2,
                                       ObbSatEdgeA1B0, ObbSatEdgeA1B1, ObbSatEdgeA1B2,
                                       ObbSatEdgeA2B0, ObbSatEdgeA2B1, ObbSatEdgeA2B2};
    for (EdgeTest test : kEdges) {
        if (test(c)) return false;
    }
    return true;
}

bool ObbOverlapsObb(const Obb& a, const Obb& b) {
    BoxSatContext c{};
    c.boxA = &a;
    c.boxB = &b;
    return ObbSeparatingAxisTest(c, GeoSub(b.centre, a.centre));
}

bool ObbOverlapsAabb(const Obb& obb, const Aabb& aabb) {
    const Obb b = ObbFromAabb(aabb);
    return ObbOverlapsObb(obb, b);
}

} // namespace jxgl
