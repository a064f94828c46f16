#pragma once
// The triangle prism: a mesh triangle extruded backwards by 2·e along its normal, a solid
// that exists only for the portal solver. The mesh contact step measures a shape against it
// when the shape's penetration of a triangle points along the triangle's normal.
//
//   jxgl::TrianglePrism prism{triangle, 0.5f};
//   S_FLOAT_VECTOR4 onBox, onPrism;
//   if (jxgl::ShapePrismPenetration(onBox, onPrism, box, prism, nullptr)) { ... }

#include "engine/physics/geometry/primitive_records.h"
#include "engine/physics/geometry/support_shape.h"

namespace jxgl {

/// The convex hull of a triangle and of the triangle moved by 2·extrusion along −n.
struct TrianglePrism {
    Triangle triangle;
    float extrusion;
};

/// The triangle's support vertex, moved 2·e back when (−n)·dir > 0.
S_FLOAT_VECTOR4 TrianglePrismSupport(const TrianglePrism& prism, const S_FLOAT_VECTOR4& dir);
/// The prism's middle: the centroid moved e back, w 0.
S_FLOAT_VECTOR4 TrianglePrismInteriorPoint(const TrianglePrism& prism);
/// The front face's closest point.
S_FLOAT_VECTOR4 TrianglePrismClosestPoint(const TrianglePrism& prism, const S_FLOAT_VECTOR4& p);

/// The prism as a support shape.
using CTrianglePrismSupport =
    CPrimitiveSupport<TrianglePrism, TrianglePrismInteriorPoint, TrianglePrismSupport, TrianglePrismClosestPoint>;
using TrianglePrismSupportMapping = CTrianglePrismSupport;

/// The portal solver's penetration run on the shape (first) and the prism (second): true when
/// they overlap, with a point on each (w 1) and the normal when asked; nothing written when
/// apart.
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Obb& box,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut);
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Capsule& capsule,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut);
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Cylinder& cylinder,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut);
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Sphere& sphere,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut);
bool ShapePrismPenetration(S_FLOAT_VECTOR4& outShape, S_FLOAT_VECTOR4& outPrism, const Triangle& triangle,
                           const TrianglePrism& prism, S_FLOAT_VECTOR4* normalOut);

} // namespace jxgl
