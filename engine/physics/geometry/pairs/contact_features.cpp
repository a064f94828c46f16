// Contact feature keys and their expansion into points.
#include "engine/physics/geometry/pairs/contact_features.h"

#include "engine/core/math/math_kernels.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <cmath>

namespace jxgl {

namespace contact_features {

// The f32 nearest 0.0175: axes within it of perpendicular to a direction.
constexpr float kPerpendicular = 0.0175f;
constexpr uint64_t kLow37 = (uint64_t{1} << 37) - 1;
constexpr uint64_t kLow22 = (uint64_t{1} << 22) - 1;

struct FaceCorners {
    uint64_t side;
    BoxCornerCode codes[4];
};
// In the order in which the first set side bit decides.
constexpr FaceCorners kFaces[6] = {
    {1, {7, 35, 49, 21}}, {8, {42, 14, 28, 56}}, {2, {7, 14, 42, 35}},
    {16, {49, 56, 28, 21}}, {4, {14, 7, 21, 28}}, {32, {35, 42, 56, 49}},
};

const FaceCorners* FaceOf(uint64_t sides) {
    for (const FaceCorners& f : kFaces)
        if (sides & f.side) return &f;
    return nullptr;
}

// The free axis of an edge's side bits: x when neither x bit is set, else y, else z.
int FreeAxis(uint64_t sides) {
    if ((sides & 9) == 0) return 0;
    if ((sides & 18) == 0) return 1;
    return 2;
}

// Half extent of axis a with the box made non-empty: (maximum, minimum).
void AxisRange(const Obb& box, int a, float& hi, float& lo) {
    hi = (&box.halfExtents.x)[a];
    lo = -hi;
    if (lo == hi) lo -= GeometryTolerance;
}

ShapeFeatureKey EdgeKey(ShapeFeatureKey key, BoxCornerCode a, BoxCornerCode b) {
    if (b < a) std::swap(a, b);
    return (key & ~kLow37) | MakeFeatureKey(kFeatureEdge, a, b);
}

// Edge (0, 1) with the key's bits above 36 kept.
ShapeFeatureKey AxisEdgeKey(ShapeFeatureKey key) { return (key & ~kLow37) | MakeFeatureKey(kFeatureEdge, 0, 1); }

// Side contact: edge (0, 1); otherwise the end on the point's side as `endType` 1 or 0.
void AxisShapeKey(ShapeFeatureKey& key, const AxisShape& shape, const S_FLOAT_VECTOR4& point,
                  const S_FLOAT_VECTOR4& normal, uint64_t endType) {
    SupportFeature edge{};
    float axisDot = 0.0f;
    if (AxisShapeGetSideEdge(shape, normal, edge, axisDot)) {
        key = AxisEdgeKey(key);
    } else {
        key = MakeFeatureKey(endType, GeoDot(GeoSub(point, shape.centre), shape.axis) > 0.0f ? 1 : 0);
    }
}

S_FLOAT_VECTOR4 WithW1(const S_FLOAT_VECTOR4& v) { return GeoWithW(v, 1.0f); }

uint64_t Finish(ShapeFeatureQuery& query, uint64_t count) { return query.count = count; }

uint64_t AxisShapeVertices(ShapeFeatureQuery& query, const AxisShape& shape) {
    query.featureRadius = shape.radius;
    const Segment ends = CapsuleGetSegment(shape);
    if (FeatureKeyType(query.feature) == kFeatureEdge) {
        query.points[0] = WithW1(ends.p0);
        query.points[1] = WithW1(ends.p1);
        query.vertexIds[0] = 0;
        query.vertexIds[1] = 1;
        return Finish(query, 2);
    }
    const uint64_t first = FeatureKeyFirst(query.feature);
    query.points[0] = WithW1((first & 0xFF) != 0 ? ends.p1 : ends.p0);
    query.vertexIds[0] = uint16_t(first);
    return Finish(query, 1);
}

// Points (w 1, world) of vertices named by indices, all checked against `limit`.
template <typename VertexFn>
bool PlaceVertices(ShapeFeatureQuery& query, const PlacedPrimitive& shape, const uint64_t* ids, int n, uint64_t limit,
                   VertexFn vertex) {
    for (int k = 0; k < n; ++k)
        if (ids[k] >= limit) return false;
    for (int k = 0; k < n; ++k) {
        query.points[k] = WithW1(ShapePointToWorld(shape, vertex(uint32_t(ids[k]))));
        query.vertexIds[k] = uint16_t(ids[k]);
    }
    return true;
}

// The world normal of the plane through three local vertices.
S_FLOAT_VECTOR4 FaceNormal(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b,
                           const S_FLOAT_VECTOR4& c) {
    const S_FLOAT_VECTOR4 n = ConvexRotateDirection(shape, PlaneNormal(PlaneThroughPoints(a, b, c)));
    const float length = GeoLength(n);
    return {n.x / length, n.y / length, n.z / length, 0.0f};
}

// The vertex ids a hull or mesh key names (count 1, 2 or 3) and whether it is a face of
// three vertices given directly (type 5).
int KeyVertexIds(ShapeFeatureKey key, uint64_t ids[3]) {
    switch (FeatureKeyType(key)) {
    case kFeatureEdge:
        ids[0] = FeatureKeyFirst(key), ids[1] = FeatureKeySecond(key);
        return 2;
    case kFeatureHullTriangle:
        ids[0] = key >> 8 & 0xFFFF, ids[1] = key >> 24 & 0xFFFF, ids[2] = key >> 40 & 0xFFFF;
        return 3;
    default:
        ids[0] = FeatureKeyFirst(key);
        return 1;
    }
}

} // namespace contact_features

BoxDirectionClass ClassifyBoxDirection(const Obb& box, const S_FLOAT_VECTOR4& direction) {
    BoxDirectionClass c{0, 0, box};
    for (int a = 0; a < 3; ++a) {
        const float dot = GeoDot(box.axis[a], direction);
        if (dot > contact_features::kPerpendicular) {
            c.sides |= uint64_t{8} << a;
        } else if (dot < -contact_features::kPerpendicular) {
            c.sides |= uint64_t{1} << a;
        } else {
            ++c.perpendicular;
        }
    }
    return c;
}

void BoxContactFeatureKey(const BoxDirectionClass& boxClass, ShapeFeatureKey& key, const S_FLOAT_VECTOR4& point) {
    uint64_t sides = boxClass.sides;
    uint64_t perpendicular = boxClass.perpendicular;
    if (perpendicular == 2) {
        key = (key & ~contact_features::kLow37) | MakeFeatureKey(kFeatureFace) | (sides << 8);
        const S_FLOAT_VECTOR4 local = ObbWorldToLocalPoint(boxClass.box, point);
        uint64_t onSides = 0;
        int onCount = 0;
        for (int a = 0; a < 3; ++a) {
            float hi = 0.0f, lo = 0.0f;
            contact_features::AxisRange(boxClass.box, a, hi, lo);
            const float p = (&local.x)[a];
            if (std::fabs(p - lo) <= GeometryTolerance) {
                onSides |= uint64_t{1} << a, ++onCount;
            } else if (std::fabs(p - hi) <= GeometryTolerance) {
                onSides |= uint64_t{8} << a, ++onCount;
            }
        }
        if (onCount < 2) return;
        sides = onSides;
        perpendicular = onCount == 2 ? 1 : 0;
    }
    if (perpendicular == 1) {
        const int free = contact_features::FreeAxis(sides);
        key = contact_features::EdgeKey(key, BoxCornerCode(sides | 1u << free), BoxCornerCode(sides | 8u << free));
    } else if (perpendicular == 0) {
        const BoxCornerCode code = BoxCornerCode(sides);
        BoxCornerCode neighbour = code;
        for (int a = 0; a < 3; ++a) {
            if (code & 1u << a) {
                neighbour = (code & ~(1u << a)) | 8u << a;
                break;
            }
        }
        key = (uint64_t(neighbour) << 22) | MakeFeatureKey(kFeatureVertex, code);
    }
}

S_FLOAT_VECTOR4 BoxCornerPoint(const Obb& box, BoxCornerCode code) {
    S_FLOAT_VECTOR4 p = GeoWithW(box.centre, 0.0f);
    for (int a = 0; a < 3; ++a) {
        float hi = 0.0f, lo = 0.0f;
        contact_features::AxisRange(box, a, hi, lo);
        p = GeoMulAdd(p, box.axis[a], (code & 8u << a) ? hi : lo);
    }
    return GeoWithW(p, 0.0f);
}

bool BoxFaceCornerCodes(uint64_t sides, BoxCornerCode codes[4]) {
    const contact_features::FaceCorners* face = contact_features::FaceOf(sides);
    if (face == nullptr) return false;
    for (int k = 0; k < 4; ++k) codes[k] = face->codes[k];
    return true;
}

bool BoxFaceCornerPoints(const Obb& box, uint64_t sides, S_FLOAT_VECTOR4 points[4]) {
    BoxCornerCode codes[4];
    if (!BoxFaceCornerCodes(sides, codes)) return false;
    for (int k = 0; k < 4; ++k) points[k] = BoxCornerPoint(box, codes[k]);
    return true;
}

uint64_t BoxFeaturePointsInDirection(const Obb& box, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4 points[4],
                                     BoxCornerCode codes[4]) {
    const BoxDirectionClass c = ClassifyBoxDirection(box, direction);
    BoxCornerCode found[4];
    uint64_t count = 0;
    if (c.perpendicular == 2) {
        if (!BoxFaceCornerCodes(c.sides, found)) return 0;
        count = 4;
    } else if (c.perpendicular == 1) {
        const int free = contact_features::FreeAxis(c.sides);
        found[0] = BoxCornerCode(c.sides | 1u << free);
        found[1] = BoxCornerCode(c.sides | 8u << free);
        count = 2;
    } else if (c.perpendicular == 0) {
        found[0] = BoxCornerCode(c.sides);
        count = 1;
    }
    for (uint64_t k = 0; k < count; ++k) {
        codes[k] |= found[k];
        points[k] = BoxCornerPoint(box, found[k]);
    }
    return count;
}

void ObbContactFeature(ShapeFeatureKey& key, const Obb& box, const S_FLOAT_VECTOR4& point, const S_FLOAT_VECTOR4& normal) {
    BoxContactFeatureKey(ClassifyBoxDirection(box, normal), key, point);
}

void CapsuleContactFeature(ShapeFeatureKey& key, const AxisShape& capsule, const S_FLOAT_VECTOR4& point,
                           const S_FLOAT_VECTOR4& normal) {
    contact_features::AxisShapeKey(key, capsule, point, normal, kFeatureVertex);
}

void CylinderContactFeature(ShapeFeatureKey& key, const AxisShape& cylinder, const S_FLOAT_VECTOR4& point,
                            const S_FLOAT_VECTOR4& normal) {
    contact_features::AxisShapeKey(key, cylinder, point, normal, kFeatureCylinderCap);
}

void SphereContactFeature(ShapeFeatureKey& key, const Sphere&, const S_FLOAT_VECTOR4&, const S_FLOAT_VECTOR4&) {
    key = (key & ~contact_features::kLow22) | kFeatureVertex;
}

void TriangleContactFeature(ShapeFeatureKey& key, const Triangle&, const S_FLOAT_VECTOR4&, const S_FLOAT_VECTOR4&) {
    key = (key & ~contact_features::kLow22) | kFeatureFace;
}

uint64_t ObbFeatureVertices(ShapeFeatureQuery& query, const Obb& box) {
    query.featureRadius = 0.0f;
    const ShapeFeatureKey key = query.feature;
    if (FeatureKeyType(key) == kFeatureFace) {
        const uint64_t sides = key >> 8 & 0xFF;
        BoxCornerCode codes[4];
        if (!BoxFaceCornerCodes(sides, codes)) return contact_features::Finish(query, 0);
        for (int k = 0; k < 4; ++k) {
            query.points[k] = contact_features::WithW1(BoxCornerPoint(box, codes[k]));
            query.vertexIds[k] = uint16_t(codes[k]);
        }
        // The face of the first side bit: its axis, negated on a minimum side.
        BoxCornerCode common = codes[0] & codes[1] & codes[2] & codes[3];
        int axis = 0;
        while (axis < 3 && !(common & (9u << axis))) ++axis;
        S_FLOAT_VECTOR4 n = box.axis[axis];
        if (common & (1u << axis)) n = GeoNegate3(n);
        const float length = GeoLength(n);
        query.faceNormal = {n.x / length, n.y / length, n.z / length, 0.0f};
        return contact_features::Finish(query, 4);
    }
    const bool edge = FeatureKeyType(key) == kFeatureEdge;
    const BoxCornerCode codes[2] = {BoxCornerCode(FeatureKeyFirst(key)), BoxCornerCode(FeatureKeySecond(key))};
    for (int k = 0; k < (edge ? 2 : 1); ++k) {
        query.points[k] = contact_features::WithW1(BoxCornerPoint(box, codes[k]));
        query.vertexIds[k] = uint16_t(codes[k]);
    }
    return contact_features::Finish(query, edge ? 2 : 1);
}

uint64_t SphereFeatureVertices(ShapeFeatureQuery& query, const Sphere& sphere) {
    query.points[0] = contact_features::WithW1(sphere.centre);
    query.vertexIds[0] = 0;
    query.featureRadius = sphere.radius;
    return contact_features::Finish(query, 1);
}

uint64_t CylinderFeatureVertices(ShapeFeatureQuery& query, const AxisShape& cylinder) {
    return contact_features::AxisShapeVertices(query, cylinder);
}

uint64_t CapsuleFeatureVertices(ShapeFeatureQuery& query, const AxisShape& capsule) {
    return contact_features::AxisShapeVertices(query, capsule);
}

uint64_t TriangleFeatureVertices(ShapeFeatureQuery& query, const Triangle& triangle) {
    const S_FLOAT_VECTOR4 sum = GeoAdd(GeoAdd(triangle.a, triangle.b), triangle.c);
    query.points[0] = contact_features::WithW1(GeoScale(sum, 0.33333334f));
    query.vertexIds[0] = 0;
    query.featureRadius = 0.0f;
    return contact_features::Finish(query, 1);
}

uint64_t ConvexFeatureVertices(ShapeFeatureQuery& query, const ConvexPrimitive& convex) {
    query.featureRadius = 0.0f;
    const HullData& hull = *convex.hull;
    const auto vertex = [&](uint32_t i) { return hull.Vertex(i); };
    uint64_t ids[3];
    int n = 0;
    if (FeatureKeyType(query.feature) == kFeatureFace) {
        const uint64_t face = query.feature >> 8 & 0x1FFFFFFF;
        if (face >= hull.FaceCount()) return contact_features::Finish(query, 0);
        for (int k = 0; k < 3; ++k) ids[k] = hull.FaceIndex(uint32_t(face), k);
        n = 3;
    } else {
        n = contact_features::KeyVertexIds(query.feature, ids);
    }
    if (!contact_features::PlaceVertices(query, convex, ids, n, hull.VertexCount(), vertex))
        return contact_features::Finish(query, 0);
    if (n == 3)
        query.faceNormal = contact_features::FaceNormal(convex, vertex(uint32_t(ids[0])), vertex(uint32_t(ids[1])),
                                                        vertex(uint32_t(ids[2])));
    return contact_features::Finish(query, uint64_t(n));
}

uint64_t MeshFeatureVertices(ShapeFeatureQuery& query, const CollisionMesh& mesh) {
    query.featureRadius = 0.0f;
    const BvhMeshData& data = *mesh.mesh;
    const auto vertex = [&](uint32_t i) { return data.Vertex(i); };
    uint64_t ids[3];
    int n = 0;
    const uint64_t type = FeatureKeyType(query.feature);
    if (type == kFeatureFace) {
        const uint64_t triangle = query.feature >> 8 & 0x1FFFFFFF;
        if (triangle >= data.TriangleCount()) return contact_features::Finish(query, 0);
        for (int k = 0; k < 3; ++k) ids[k] = data.TriangleIndex(uint32_t(triangle), k);
        n = 3;
    } else {
        ids[0] = FeatureKeyFirst(query.feature), ids[1] = FeatureKeySecond(query.feature);
        n = type == kFeatureEdge ? 2 : 1;
    }
    if (!contact_features::PlaceVertices(query, mesh, ids, n, data.VertexCapacity(), vertex))
        return contact_features::Finish(query, 0);
    if (n == 3)
        query.faceNormal = contact_features::FaceNormal(mesh, vertex(uint32_t(ids[0])), vertex(uint32_t(ids[1])),
                                                        vertex(uint32_t(ids[2])));
    return contact_features::Finish(query, uint64_t(n));
}

S_FLOAT_VECTOR4 ConvexRotateDirection(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& direction) {
    return GeoWithW(ShapeDirectionToWorld(shape, direction), direction.w);
}

} // namespace jxgl
