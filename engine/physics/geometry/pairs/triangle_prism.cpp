// The triangle prism and the solver runs against it.
#include "engine/physics/geometry/pairs/triangle_prism.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/portal_solver.h"
#include "engine/physics/geometry/primitive_queries.h"

namespace jxgl {

namespace triangle_prism {

template <typename ShapeSupport, typename Record>
bool Penetrate(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Record& shape, const TrianglePrism& prism,
               S_FLOAT_VECTOR4* normalOut) {
    const ShapeSupport a(&shape);
    const CTrianglePrismSupport b(&prism);
    CPortalSolver solver;
    solver.Begin(&a, &b);
    if (!solver.Penetrate(normalOut)) return false;
    outShape = GeoWithW(solver.pointA, 1.0f);
    outPrism = GeoWithW(solver.pointB, 1.0f);
    return true;
}

} // namespace triangle_prism

S_FLOAT_VECTOR4 TrianglePrismSupport(const TrianglePrism& prism, const S_FLOAT_VECTOR4& dir) {
    S_FLOAT_VECTOR4 s = TriangleSupport(prism.triangle, dir);
    const S_FLOAT_VECTOR4 back = GeoNegate3(PlaneNormal(prism.triangle.plane));
    if (GeoDot(back, dir) > 0.0f) {
        const float w = s.w;
        s = GeoWithW(GeoMulAdd(s, back, 2.0f * prism.extrusion), w);
    }
    return s;
}

S_FLOAT_VECTOR4 TrianglePrismInteriorPoint(const TrianglePrism& prism) {
    const Triangle& t = prism.triangle;
    const S_FLOAT_VECTOR4 centroid = GeoScale(GeoAdd(GeoAdd(t.a, t.b), t.c), 1.0f / 3.0f);
    return GeoWithW(GeoMulAdd(centroid, PlaneNormal(t.plane), -prism.extrusion), 0.0f);
}

S_FLOAT_VECTOR4 TrianglePrismClosestPoint(const TrianglePrism& prism, const S_FLOAT_VECTOR4& p) {
    return TriangleClosestPoint(prism.triangle, p);
}

bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Obb& box,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut) {
    return triangle_prism::Penetrate<CObbSupport>(outShape, outPrism, box, prism, normalOut);
}
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Capsule& capsule,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut) {
    return triangle_prism::Penetrate<CCapsuleSupport, AxisShape>(outShape, outPrism, capsule, prism, normalOut);
}
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Cylinder& cylinder,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut) {
    return triangle_prism::Penetrate<CCylinderSupport, AxisShape>(outShape, outPrism, cylinder, prism, normalOut);
}
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Sphere& sphere,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut) {
    return triangle_prism::Penetrate<CSphereSupport>(outShape, outPrism, sphere, prism, normalOut);
}
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Triangle& triangle,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut) {
    return triangle_prism::Penetrate<CTriangleSupport>(outShape, outPrism, triangle, prism, normalOut);
}

} // namespace jxgl
