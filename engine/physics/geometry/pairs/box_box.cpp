// Box against box: contact, penetration and closest points from the separating-axis test.
#include "engine/physics/geometry/pairs/box_box.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"

#include <algorithm>
#include <cmath>

namespace jxgl {

namespace box_box {

float Half(const Obb& box, int k) { return (&box.halfExtents.x)[k]; }

S_FLOAT_VECTOR4 Unit(const S_FLOAT_VECTOR4& v) {
    const float length = GeoLength(v);
    return length > 0.0f ? GeoWithW(GeoScale(v, 1.0f / length), 0.0f) : GeoVec(0.0f, 1.0f, 0.0f);
}

S_FLOAT_VECTOR4 Point1(const S_FLOAT_VECTOR4& p) { return GeoWithW(p, 1.0f); }

ShapeFeatureKey FaceKey(uint64_t faceId) { return MakeFeatureKey(kFeatureFace, faceId); }
ShapeFeatureKey VertexKey(BoxCornerCode code) { return MakeFeatureKey(kFeatureVertex, code); }
ShapeFeatureKey EdgeKey(BoxCornerCode a, BoxCornerCode b) {
    return MakeFeatureKey(kFeatureEdge, std::min(a, b), std::max(a, b));
}

// The face, corner or edge a box shows towards a direction.
struct Shown {
    S_FLOAT_VECTOR4 points[4];
    BoxCornerCode codes[4] = {0, 0, 0, 0};
    uint64_t count = 0;
    uint64_t FaceId() const { return codes[0] & codes[1] & codes[2] & codes[3]; }
    ShapeFeatureKey Key() const {
        if (count == 4) return FaceKey(FaceId());
        if (count == 2) return EdgeKey(codes[0], codes[1]);
        return VertexKey(codes[0]);
    }
};

Shown ShownInDirection(const Obb& box, const S_FLOAT_VECTOR4& direction) {
    Shown shown;
    shown.count = BoxFeaturePointsInDirection(box, direction, shown.points, shown.codes);
    return shown;
}

// One face of box F facing the other box O: n is the face's outward unit normal (from F
// towards O), `row` 0 when F is box A. Results go to the A or B slots by row.
struct Face {
    const Obb* F;
    const Obb* O;
    int row;
    int axis;
    S_FLOAT_VECTOR4 n;
    Shown corners;
};

Face MakeFace(const Obb& F, const Obb& O, int row, int axis, const S_FLOAT_VECTOR4& outward) {
    Face face{&F, &O, row, axis, outward, {}};
    const uint64_t faceBit = GeoDot(F.axis[axis], outward) >= 0.0f ? 8u << axis : 1u << axis;
    BoxFaceCornerPoints(F, faceBit, face.corners.points);
    BoxFaceCornerCodes(faceBit, face.corners.codes);
    face.corners.count = 4;
    return face;
}

void Put(CollisionContact& contact, int row, const S_FLOAT_VECTOR4& onF, ShapeFeatureKey keyF,
         const S_FLOAT_VECTOR4& onO, ShapeFeatureKey keyO) {
    CollisionContact written = contact;
    (row == 0 ? written.pointA : written.pointB) = Point1(onF);
    (row == 0 ? written.pointB : written.pointA) = Point1(onO);
    (row == 0 ? written.featureA : written.featureB) = keyF;
    (row == 0 ? written.featureB : written.featureA) = keyO;
    contact = written;
}

// The deepest point of O towards F with its two lateral coordinates clamped into F's face
// (depth kept), and that point lifted onto the face plane when it lies below it.
void ClampIntoFace(const Obb& F, int axis, const S_FLOAT_VECTOR4& n, const Obb& O, S_FLOAT_VECTOR4& L,
                   S_FLOAT_VECTOR4& onFace) {
    const S_FLOAT_VECTOR4 v = GeoSub(ObbSupport(O, GeoNegate3(n)), F.centre);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    const float qa = std::clamp(GeoDot(v, F.axis[a]), -Half(F, a), Half(F, a));
    const float qb = std::clamp(GeoDot(v, F.axis[b]), -Half(F, b), Half(F, b));
    L = GeoMulAdd(GeoMulAdd(GeoMulAdd(F.centre, F.axis[axis], GeoDot(v, F.axis[axis])), F.axis[a], qa), F.axis[b], qb);
    const float h = GeoDot(L, n) - GeoDot(GeoMulAdd(F.centre, n, Half(F, axis)), n);
    onFace = h >= -GeometrySmallTolerance ? L : GeoMulAdd(L, n, -h);
}

void FaceFace(const Face& face, const Shown& other, CollisionContact& contact) {
    S_FLOAT_VECTOR4 L, onFace;
    ClampIntoFace(*face.F, face.axis, face.n, *face.O, L, onFace);
    Put(contact, face.row, onFace, FaceKey(face.corners.FaceId()), L, FaceKey(other.FaceId()));
}

// A point moved along n onto the plane of the face's first corner.
S_FLOAT_VECTOR4 OntoFacePlane(const Face& face, const S_FLOAT_VECTOR4& p) {
    return GeoMulAdd(p, face.n, GeoDot(face.n, face.corners.points[0]) - GeoDot(face.n, p));
}

void FaceVertex(const Face& face, const Shown& other, CollisionContact& contact) {
    const S_FLOAT_VECTOR4& p = other.points[0];
    Put(contact, face.row, OntoFacePlane(face, p), FaceKey(face.corners.FaceId()), p, VertexKey(other.codes[0]));
}

void FaceEdge(const Face& face, const Shown& edge, CollisionContact& contact) {
    const S_FLOAT_VECTOR4& n = face.n;
    const S_FLOAT_VECTOR4& c0 = face.corners.points[0];
    float a = FLT_MAX;
    int deepest = -1;
    for (int e = 0; e < 2; ++e) {
        const S_FLOAT_VECTOR4& p = edge.points[e];
        if (!ObbContainsPoint(*face.F, p)) continue;
        const float value = -std::fabs(GeoDot(n, p) - GeoDot(n, c0));
        if (value < a) a = value, deepest = e;
    }
    const Segment otherEdge{edge.points[0], edge.points[1]};
    S_FLOAT_VECTOR4 onFaceEdge[4], onOtherEdge[4];
    float cosine[4];
    int candidate = -1;
    float candidateDistance = -1.0f;
    for (int j = 0; j < 4; ++j) {
        const Segment faceEdge{face.corners.points[j], face.corners.points[(j + 1) % 4]};
        const bool apart = SegmentSegmentClosestPoints({&faceEdge, &otherEdge}, &onFaceEdge[j], &onOtherEdge[j], nullptr);
        const S_FLOAT_VECTOR4 gap = GeoWithW(GeoSub(onFaceEdge[j], onOtherEdge[j]), 0.0f);
        cosine[j] = apart ? std::fabs(GeoDot(Unit(gap), n)) : 1.0f;
        const bool joined = !apart || (cosine[j] >= 0.99995f && cosine[j] <= 1.00005f);
        if (joined && GeoLengthSquared(gap) > candidateDistance) candidate = j, candidateDistance = GeoLengthSquared(gap);
    }
    const ShapeFeatureKey faceKey = FaceKey(face.corners.FaceId());
    if (deepest >= 0 && (candidate < 0 || candidateDistance < a * a)) {
        const S_FLOAT_VECTOR4& p = edge.points[deepest];
        Put(contact, face.row, OntoFacePlane(face, p), faceKey, p, VertexKey(edge.codes[deepest]));
        return;
    }
    int j = candidate;
    if (j < 0) {
        j = 0;
        for (int k = 1; k < 4; ++k) {
            if (cosine[k] >= cosine[j]) j = k;
        }
    }
    Put(contact, face.row, onFaceEdge[j], EdgeKey(face.corners.codes[j], face.corners.codes[(j + 1) % 4]),
        onOtherEdge[j], EdgeKey(edge.codes[0], edge.codes[1]));
}

// Dispatches on what the other box shows towards the face.
void FaceAgainst(const Face& face, const Shown& other, CollisionContact& contact) {
    if (other.count == 2) {
        FaceEdge(face, other, contact);
    } else if (other.count == 1) {
        FaceVertex(face, other, contact);
    } else {
        FaceFace(face, other, contact);  // a face, or nothing named (a non-finite direction)
    }
}

void FaceContact(BoxSatContext& c, CollisionContact& contact, int row, int axis, const S_FLOAT_VECTOR4& D) {
    const Obb& F = row == 0 ? *c.boxA : *c.boxB;
    const Obb& O = row == 0 ? *c.boxB : *c.boxA;
    S_FLOAT_VECTOR4 n = Unit(F.axis[axis]);
    c.contactNormal = n;
    if (!(GeoDot(n, D) >= 0.0f)) n = GeoNegate3(n);
    contact.normal = GeoNegate3(n);
    FaceAgainst(MakeFace(F, O, row, axis, n), ShownInDirection(O, GeoNegate3(n)), contact);
}

// The face of F whose axis is most aligned with the direction (from F towards O), its normal
// the unit axis turned along the direction.
Face FaceTowards(const Obb& F, const Obb& O, int row, const S_FLOAT_VECTOR4& direction) {
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (std::fabs(GeoDot(F.axis[k], direction)) > std::fabs(GeoDot(F.axis[axis], direction))) axis = k;
    }
    S_FLOAT_VECTOR4 outward = Unit(F.axis[axis]);
    if (GeoDot(outward, direction) < 0.0f) outward = GeoNegate3(outward);
    return MakeFace(F, O, row, axis, outward);
}

// The corner or edge of a box along a direction, as the edge penetration step walks it.
struct Walked {
    S_FLOAT_VECTOR4 point;
    int edgeAxis = -1;
    Segment Edge(const Obb& box) const {
        const float h = Half(box, edgeAxis);
        return {GeoMulAdd(point, box.axis[edgeAxis], -h), GeoMulAdd(point, box.axis[edgeAxis], h)};
    }
};

Walked WalkTowards(const Obb& box, const S_FLOAT_VECTOR4& direction) {
    Walked w{box.centre};
    for (int k = 0; k < 3; ++k) {
        const float p = GeoDot(box.axis[k], direction);
        if (std::fabs(p) > GeometryTolerance) {
            w.point = GeoMulAdd(w.point, box.axis[k], p > 0.0f ? Half(box, k) : -Half(box, k));
        } else {
            w.edgeAxis = k;
        }
    }
    return w;
}

// Points of the two boxes along the edge axis n (from A to B).
void EdgePoints(const Obb& A, const Obb& B, const S_FLOAT_VECTOR4& n, S_FLOAT_VECTOR4& onA, S_FLOAT_VECTOR4& onB) {
    const Walked wa = WalkTowards(A, n), wb = WalkTowards(B, GeoNegate3(n));
    if (wa.edgeAxis >= 0 && wb.edgeAxis >= 0) {
        const Segment ea = wa.Edge(A), eb = wb.Edge(B);
        SegmentSegmentClosestPoints({&ea, &eb}, &onA, &onB, nullptr);
    } else if (wa.edgeAxis >= 0) {
        onB = wb.point;
        onA = SegmentClosestPoint(wa.Edge(A), onB);
    } else if (wb.edgeAxis >= 0) {
        onA = wa.point;
        onB = SegmentClosestPoint(wb.Edge(B), onA);
    } else {
        onA = wa.point;
        onB = wb.point;
    }
}

void EdgeContact(BoxSatContext& c, CollisionContact& contact, int i, int j, const S_FLOAT_VECTOR4& T) {
    const Obb &A = *c.boxA, &B = *c.boxB;
    S_FLOAT_VECTOR4 n = Unit(GeoCross(A.axis[i], B.axis[j]));
    c.contactNormal = n;
    if (GeoDot(n, T) < 0.0f) n = GeoNegate3(n);
    contact.normal = GeoNegate3(n);
    const Shown a = ShownInDirection(A, n), b = ShownInDirection(B, GeoNegate3(n));
    if (a.count == 2 && b.count == 2) {
        const Segment ea{a.points[0], a.points[1]}, eb{b.points[0], b.points[1]};
        S_FLOAT_VECTOR4 onA, onB;
        SegmentSegmentClosestPoints({&ea, &eb}, &onA, &onB, nullptr);
        Put(contact, 0, onA, a.Key(), onB, b.Key());
    } else if (a.count == 4 && b.count != 4) {
        FaceAgainst(FaceTowards(A, B, 0, n), b, contact);
    } else if (b.count == 4 && a.count != 4) {
        FaceAgainst(FaceTowards(B, A, 1, GeoNegate3(n)), a, contact);
    } else if (a.count == 4 && b.count == 4) {
        FaceFace(FaceTowards(A, B, 0, n), b, contact);
    } else {
        // A corner against an edge or a corner: the points of the edge penetration step, so
        // the contact always carries points.
        S_FLOAT_VECTOR4 onA, onB;
        EdgePoints(A, B, n, onA, onB);
        Put(contact, 0, onA, a.Key(), onB, b.Key());
    }
}

void FacePenetration(BoxSatContext& c, S_FLOAT_VECTOR4& onA, S_FLOAT_VECTOR4& onB, int row, int axis,
                     const S_FLOAT_VECTOR4& T) {
    const Obb& F = row == 0 ? *c.boxA : *c.boxB;
    const Obb& O = row == 0 ? *c.boxB : *c.boxA;
    S_FLOAT_VECTOR4 b = F.axis[axis];
    const float bt = GeoDot(b, T);
    if (row == 0 ? bt <= 0.0f : bt > 0.0f) b = GeoNegate3(b);
    S_FLOAT_VECTOR4 L, P;
    ClampIntoFace(F, axis, b, O, L, P);
    onA = row == 0 ? P : L;
    onB = row == 0 ? L : P;
    c.contactNormal = b;
}

void EdgePenetration(BoxSatContext& c, S_FLOAT_VECTOR4& onA, S_FLOAT_VECTOR4& onB, int i, int j,
                     const S_FLOAT_VECTOR4& T) {
    S_FLOAT_VECTOR4 n = Unit(GeoCross(c.boxA->axis[i], c.boxB->axis[j]));
    if (GeoDot(n, T) < 0.0f) n = GeoNegate3(n);
    EdgePoints(*c.boxA, *c.boxB, n, onA, onB);
    c.contactNormal = GeoNegate3(n);
}

bool Overlap(BoxSatContext& c, const Obb& A, const Obb& B, S_FLOAT_VECTOR4& T) {
    c.boxA = &A;
    c.boxB = &B;
    T = GeoWithW(GeoSub(B.centre, A.centre), 0.0f);
    return ObbSeparatingAxisTest(c, T);
}

} // namespace box_box

float BoxSatChooseAxis(BoxSatContext& c) {
    for (int k = 6; k < 15; ++k) {
        if (c.margin[k] == FLT_MAX) continue;
        const int i = (k - 6) / 3, j = (k - 6) % 3;
        const int i1 = i == 0 ? 1 : 0, i2 = i == 2 ? 1 : 2;
        const float length = std::sqrt(c.R(i1, j) * c.R(i1, j) + c.R(i2, j) * c.R(i2, j));
        c.margin[k] = c.margin[k] / length * 1.0005f;
    }
    int best = 0;
    for (int k = 1; k < 15; ++k) {
        if (c.margin[k] < c.margin[best]) best = k;
    }
    c.bestAxis = uint64_t(best);
    return c.margin[best];
}

void BoxContactFromSat(BoxSatContext& c, CollisionContact& contact, const S_FLOAT_VECTOR4& T) {
    BoxSatChooseAxis(c);
    const int k = int(c.bestAxis);
    if (k <= 2) {
        box_box::FaceContact(c, contact, 0, k, T);
    } else if (k <= 5) {
        box_box::FaceContact(c, contact, 1, k - 3, GeoNegate3(T));
    } else {
        box_box::EdgeContact(c, contact, (k - 6) / 3, (k - 6) % 3, T);
    }
    const bool apart = !PointsEqualWithin(contact.pointA, contact.pointB, GeometryTolerance);
    const float facing = apart ? GeoDot(GeoSub(contact.pointA, contact.pointB), contact.normal) : GeoDot(T, contact.normal);
    if (facing < 0.0f) contact.normal = GeoNegate3(contact.normal);
    contact.normal.w = 0.0f;
    // Only face–vertex and edge–edge pairs keep their feature types; the rest become faces.
    const uint64_t ta = FeatureKeyType(contact.featureA), tb = FeatureKeyType(contact.featureB);
    const bool kept = (ta == kFeatureFace && tb == kFeatureVertex) || (ta == kFeatureVertex && tb == kFeatureFace) ||
                      (ta == kFeatureEdge && tb == kFeatureEdge);
    if (!kept) {
        contact.featureA &= ~uint64_t{0xFF};
        contact.featureB &= ~uint64_t{0xFF};
    }
}

void BoxPenetrationFromSat(BoxSatContext& c, S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const S_FLOAT_VECTOR4& T,
                           S_FLOAT_VECTOR4* normalOut) {
    BoxSatChooseAxis(c);
    const int k = int(c.bestAxis);
    S_FLOAT_VECTOR4 onA, onB;
    if (k <= 2) {
        box_box::FacePenetration(c, onA, onB, 0, k, T);
    } else if (k <= 5) {
        box_box::FacePenetration(c, onA, onB, 1, k - 3, T);
    } else {
        box_box::EdgePenetration(c, onA, onB, (k - 6) / 3, (k - 6) % 3, T);
    }
    *outA = box_box::Point1(onA);
    *outB = box_box::Point1(onB);
    if (normalOut != nullptr) {
        const S_FLOAT_VECTOR4 n = GeoWithW(c.contactNormal, 0.0f);
        *normalOut = GeoDot(n, T) < 0.0f ? GeoNegate3(n) : n;
    }
}

int32_t ObbObbContact(CollisionContact& contact, const Obb& boxA, const Obb& boxB) {
    BoxSatContext c{};
    S_FLOAT_VECTOR4 T;
    if (!box_box::Overlap(c, boxA, boxB, T)) return 0;
    BoxContactFromSat(c, contact, T);
    return 1;
}

bool ObbObbPenetration(S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const Obb& boxA, const Obb& boxB,
                       S_FLOAT_VECTOR4* normalOut) {
    BoxSatContext c{};
    S_FLOAT_VECTOR4 T;
    if (!box_box::Overlap(c, boxA, boxB, T)) return false;
    BoxPenetrationFromSat(c, outA, outB, T, normalOut);
    return true;
}

bool ObbObbClosestPoints(S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const Obb& boxA, const Obb& boxB) {
    BoxSatContext c{};
    S_FLOAT_VECTOR4 T;
    if (box_box::Overlap(c, boxA, boxB, T)) return false;
    S_FLOAT_VECTOR4 p = ObbSupport(boxA, T);
    S_FLOAT_VECTOR4 q = ObbClosestPoint(boxB, p);
    p = ObbClosestPoint(boxA, q);
    q = ObbClosestPoint(boxB, p);
    p = ObbClosestPoint(boxA, q);
    *outA = box_box::Point1(p);
    *outB = box_box::Point1(q);
    return true;
}

bool ObbAabbClosestPoints(S_FLOAT_VECTOR4* outA, S_FLOAT_VECTOR4* outB, const Obb& boxA, const Aabb& boxB) {
    return ObbObbClosestPoints(outA, outB, boxA, ObbFromAabb(boxB));
}

} // namespace jxgl
