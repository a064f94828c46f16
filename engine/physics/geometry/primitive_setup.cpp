// Building, orienting and transforming the geometry records.
#include "engine/physics/geometry/primitive_setup.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_kernels.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"

#include <cmath>
#include <initializer_list>

namespace jxgl {

namespace primitive_setup {

S_FLOAT_VECTOR4 ClearW(const S_FLOAT_VECTOR4& v) { return GeoWithW(v, 0.0f); }

S_FLOAT_VECTOR4 QuaternionNormalized4(const S_FLOAT_VECTOR4& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// The uniform scale of M: the length of its first column.
float MatrixUniformScale(const S_FLOAT_MATRIX44& m) {
    return std::sqrt(m.at(0, 0) * m.at(0, 0) + m.at(1, 0) * m.at(1, 0) + m.at(2, 0) * m.at(2, 0));
}

S_FLOAT_VECTOR4 TransformPointKeepW0(const S_FLOAT_MATRIX44& m, const S_FLOAT_VECTOR4& p) {
    S_FLOAT_VECTOR4 out;
    const S_FLOAT_VECTOR4 in = GeoWithW(p, 1.0f);
    TransformVector4(&out, &m, &in);
    return ClearW(out);
}

// Turned by the upper 3x3, renormalised, w kept.
S_FLOAT_VECTOR4 TransformDirectionUnit(const S_FLOAT_MATRIX44& m, const S_FLOAT_VECTOR4& d) {
    S_FLOAT_VECTOR4 out;
    TransformVector3KeepW(&out, &m, &d);
    NormalizeVector3KeepW(&out, &out);
    return out;
}

} // namespace primitive_setup

void ObbSetFromAxes(Obb& box, const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& axis0,
                    const S_FLOAT_VECTOR4& axis1, const S_FLOAT_VECTOR4& axis2, const S_FLOAT_VECTOR4& halfExtents) {
    using primitive_setup::ClearW;
    box.centre = ClearW(centre);
    box.axis[0] = ClearW(axis0);
    box.axis[1] = ClearW(axis1);
    box.axis[2] = ClearW(axis2);
    box.halfExtents = ClearW(halfExtents);
}

void ObbSetFromAxisRows(Obb& box, const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4 axes[3],
                        const S_FLOAT_VECTOR4& halfExtents) {
    box.centre = primitive_setup::ClearW(centre);
    for (int k = 0; k < 3; ++k) box.axis[k] = axes[k];
    box.halfExtents = primitive_setup::ClearW(halfExtents);
}

void ObbSetRotation(Obb& box, const S_FLOAT_VECTOR4& rotation) {
    S_FLOAT_MATRIX44 m;
    MatrixFromQuaternion(&m, &rotation);
    for (int k = 0; k < 3; ++k) box.axis[k] = primitive_setup::ClearW(m.r[k]);
}

void ObbSetFromRotation(Obb& box, const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& rotation,
                        const S_FLOAT_VECTOR4& halfExtents) {
    box.centre = primitive_setup::ClearW(centre);
    box.halfExtents = primitive_setup::ClearW(halfExtents);
    ObbSetRotation(box, rotation);
}

Obb ObbFromAabb(const Aabb& box) {
    Obb out{};
    out.centre = GeoWithW(GeoScale(GeoAdd(box.max, box.min), 0.5f), 0.0f);
    out.axis[0] = {1, 0, 0, 0};
    out.axis[1] = {0, 1, 0, 0};
    out.axis[2] = {0, 0, 1, 0};
    out.halfExtents = GeoWithW(GeoSub(box.max, out.centre), 0.0f);
    return out;
}

void AxisShapeSetRotation(AxisShape& shape, const S_FLOAT_VECTOR4& rotation) {
    S_FLOAT_MATRIX44 m;
    MatrixFromQuaternion(&m, &rotation);
    shape.axis = primitive_setup::ClearW(m.r[1]);
}

S_FLOAT_VECTOR4 ObbAxesToQuaternion(const Obb& box) {
    S_FLOAT_MATRIX44 m = IdentityMatrix44();
    for (int k = 0; k < 3; ++k) m.r[k] = box.axis[k];
    S_FLOAT_VECTOR4 q;
    QuaternionFromMatrix(&q, &m);
    return primitive_setup::QuaternionNormalized4(q);
}

S_FLOAT_VECTOR4 QuaternionFromUpToDirection(const S_FLOAT_VECTOR4& direction) {
    // The turn of +y onto the unit direction d, built in double precision from the half-way
    // vector so that no direction is rounded onto another: above the horizon directly
    // (cross(y, d), 1 + d.y); below it as the turn of -y onto d after a half turn about x,
    // which keeps directions near straight down exact instead of snapping them onto -y.
    const double x = direction.x, y = direction.y, z = direction.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f, 1.0f};
    const double dx = x / length, dy = y / length, dz = z / length;
    double q[4];
    if (dy >= 0.0) {
        q[0] = dz;  // y × d = (d.z, 0, -d.x)
        q[1] = 0.0;
        q[2] = -dx;
        q[3] = 1.0 + dy;
    } else {
        // r = turn of -y onto d = (-y × d, 1 - d.y) = (-d.z, 0, d.x, 1 - d.y); q = r · (1, 0, 0, 0).
        q[0] = 1.0 - dy;
        q[1] = dx;
        q[2] = 0.0;
        q[3] = dz;
    }
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {float(q[0] / n), float(q[1] / n), float(q[2] / n), float(q[3] / n)};
}

S_FLOAT_VECTOR4 AxisShapeToQuaternion(const AxisShape& shape) { return QuaternionFromUpToDirection(shape.axis); }

Plane PlaneThroughPoints(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& c) {
    S_FLOAT_VECTOR4 p;
    PlaneFromThreePoints(&p, &a, &b, &c);
    return {p.x, p.y, p.z, p.w};
}

void TriangleUpdatePlane(Triangle& tri) { tri.plane = PlaneThroughPoints(tri.a, tri.b, tri.c); }

Triangle TriangleFromPoints(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& c) {
    Triangle tri{};
    tri.a = primitive_setup::ClearW(a);
    tri.b = primitive_setup::ClearW(b);
    tri.c = primitive_setup::ClearW(c);
    TriangleUpdatePlane(tri);
    return tri;
}

bool TriangleIsValid(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& c) {
    const Plane plane = PlaneThroughPoints(a, b, c);
    const S_FLOAT_VECTOR4 v{plane.nx, plane.ny, plane.nz, plane.d};
    if (IsVector4NaN(&v)) return false;
    return !GeoNearZero3(v, GeometryTolerance);
}

S_FLOAT_MATRIX44 TriangleGetFrame(const Triangle& tri) {
    const S_FLOAT_VECTOR4 n{tri.plane.nx, tri.plane.ny, tri.plane.nz, 0.0f};
    S_FLOAT_VECTOR4 z = GeoSub(tri.a, TriangleCentroid(tri));
    z = GeoWithW(GeoScale(z, 1.0f / GeoLength(z)), 0.0f);
    S_FLOAT_MATRIX44 m;
    m.r[0] = GeoCross(n, z);
    m.r[1] = n;
    m.r[2] = z;
    m.r[3] = {0, 0, 0, 1};
    return m;
}

S_FLOAT_VECTOR4 TriangleGetRotation(const Triangle& tri) {
    const S_FLOAT_MATRIX44 frame = TriangleGetFrame(tri);
    S_FLOAT_VECTOR4 q;
    QuaternionFromMatrix(&q, &frame);
    return primitive_setup::QuaternionNormalized4(q);
}

void TriangleSetRotation(Triangle& tri, const S_FLOAT_VECTOR4& rotation) {
    const S_FLOAT_VECTOR4 current = TriangleGetRotation(tri);
    const S_FLOAT_VECTOR4 conjugate{-current.x, -current.y, -current.z, current.w};
    S_FLOAT_VECTOR4 delta;
    MultiplyQuaternion(&delta, &rotation, &conjugate);
    const S_FLOAT_VECTOR4 centroid = TriangleCentroid(tri);
    for (S_FLOAT_VECTOR4* v : {&tri.a, &tri.b, &tri.c}) {
        const S_FLOAT_VECTOR4 offset = GeoSub(*v, centroid);
        S_FLOAT_VECTOR4 turned;
        RotateVectorByQuaternion(&turned, &delta, &offset);
        *v = GeoAdd(centroid, turned);
    }
    TriangleUpdatePlane(tri);
}

void ObbTransform(Obb& box, const S_FLOAT_MATRIX44& m) {
    const S_FLOAT_VECTOR4 centre = GeoWithW(box.centre, 1.0f);
    TransformVector4(&box.centre, &m, &centre);
    for (S_FLOAT_VECTOR4& axis : box.axis) axis = primitive_setup::TransformDirectionUnit(m, axis);
    const float s = primitive_setup::MatrixUniformScale(m);
    box.halfExtents = {box.halfExtents.x * s, box.halfExtents.y * s, box.halfExtents.z * s, box.halfExtents.w};
}

void AxisShapeTransform(AxisShape& shape, const S_FLOAT_MATRIX44& m) {
    shape.centre = primitive_setup::TransformPointKeepW0(m, shape.centre);
    shape.axis = primitive_setup::TransformDirectionUnit(m, shape.axis);
    const float s = primitive_setup::MatrixUniformScale(m);
    shape.halfLength *= s;
    shape.radius *= s;
}

void SphereTransform(Sphere& sphere, const S_FLOAT_MATRIX44& m) {
    const S_FLOAT_VECTOR4 centre = GeoWithW(sphere.centre, 1.0f);
    TransformVector4(&sphere.centre, &m, &centre);
    sphere.radius *= primitive_setup::MatrixUniformScale(m);
}

void RayTransform(Ray& ray, const S_FLOAT_MATRIX44& m) {
    ray.start = primitive_setup::TransformPointKeepW0(m, ray.start);
    ray.direction = primitive_setup::TransformDirectionUnit(m, ray.direction);
}

void SegmentTransform(Segment& seg, const S_FLOAT_MATRIX44& m) {
    seg.p0 = primitive_setup::TransformPointKeepW0(m, seg.p0);
    seg.p1 = primitive_setup::TransformPointKeepW0(m, seg.p1);
}

void TriangleTransform(Triangle& tri, const S_FLOAT_MATRIX44& m) {
    tri.a = primitive_setup::TransformPointKeepW0(m, tri.a);
    tri.b = primitive_setup::TransformPointKeepW0(m, tri.b);
    tri.c = primitive_setup::TransformPointKeepW0(m, tri.c);
    TriangleUpdatePlane(tri);
}

float TriangleTranslate(Triangle& tri, const S_FLOAT_VECTOR4& offset) {
    tri.a = GeoAdd(tri.a, offset);
    tri.b = GeoAdd(tri.b, offset);
    tri.c = GeoAdd(tri.c, offset);
    tri.plane.d -= tri.plane.nx * offset.x + tri.plane.ny * offset.y + tri.plane.nz * offset.z;
    return tri.plane.d;
}

void TriangleScale(Triangle& tri, const S_FLOAT_VECTOR4& factors) {
    const S_FLOAT_VECTOR4 centroid = TriangleCentroid(tri);
    for (S_FLOAT_VECTOR4* v : {&tri.a, &tri.b, &tri.c}) {
        const S_FLOAT_VECTOR4 o = GeoSub(*v, centroid);
        *v = GeoAdd(centroid, {o.x * factors.x, o.y * factors.y, o.z * factors.z, o.w});
    }
    TriangleUpdatePlane(tri);
}

// --- placed primitives ----------------------------------------------------------------------

bool ShapeDirectionToLocal(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out) {
    S_FLOAT_MATRIX44 inverse;
    if (!InvertAffineMatrix(&inverse, &shape.placement)) return false;
    const S_FLOAT_VECTOR4 d = GeoWithW(direction, 0.0f);
    S_FLOAT_VECTOR4 local;
    TransformVector4(&local, &inverse, &d);
    out = GeoWithW(local, direction.w);
    return true;
}

bool ShapePointToLocal(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& point, S_FLOAT_VECTOR4& out) {
    S_FLOAT_MATRIX44 inverse;
    if (!InvertAffineMatrix(&inverse, &shape.placement)) return false;
    out = primitive_setup::TransformPointKeepW0(inverse, point);
    return true;
}

S_FLOAT_VECTOR4 ShapePointToWorld(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& local) {
    return primitive_setup::TransformPointKeepW0(shape.placement, local);
}

S_FLOAT_VECTOR4 ShapeDirectionToWorld(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& local) {
    S_FLOAT_VECTOR4 out;
    const S_FLOAT_VECTOR4 d = GeoWithW(local, 0.0f);
    TransformVector4(&out, &shape.placement, &d);
    return GeoWithW(out, 0.0f);
}

} // namespace jxgl
