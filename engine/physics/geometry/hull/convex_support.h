#pragma once
// The support-mapped views of a convex primitive for the portal solver: CConvexSupport over
// a placed primitive (its support reports the hull vertex index) and CLocalHullSupport over
// the bare hull in its own frame, which the convex pair queries use after bringing the other
// shape into that frame.
//
//   jxgl::CConvexSupport a(&convex);          // a.IsValid(): the placement has an inverse
//   jxgl::CLocalHullSupport b(hull);
//   jxgl::CPortalSolver solver;
//   solver.Begin(&a, &b);

#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/support_shape.h"

namespace jxgl {

/// A placed convex primitive: centre the placement's translation, support and closest
/// point through the placement.
class CConvexSupport final : public CSupportShape {
public:
    /// Inverts the placement once; a singular one leaves the shape invalid.
    explicit CConvexSupport(const ConvexPrimitive* convex);
    /// False when the placement has no inverse (the shape then answers its centre).
    bool IsValid() const { return m_valid; }
    void GetCenter(S_FLOAT_VECTOR4& out) const override;
    void GetSupport(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& dir, int32_t* vertexIndexOut) const override;
    void GetClosestPoint(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& p) const override;

private:
    const ConvexPrimitive* m_convex;
    S_FLOAT_MATRIX44 m_inverse;
    bool m_valid;
};

/// The hull in its own frame: centre the origin, support the hull vertex (w 0), closest
/// point on the faces.
class CLocalHullSupport final : public CSupportShape {
public:
    explicit CLocalHullSupport(const HullData* hull);
    void GetCenter(S_FLOAT_VECTOR4& out) const override;
    void GetSupport(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& dir, int32_t* vertexIndexOut) const override;
    void GetClosestPoint(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& p) const override;

private:
    ConvexPrimitive m_local;  ///< identity placement, the hull's bounds, scale 1
};

/// The names the primitive records use.
using ConvexPrimitiveSupportMapping = CConvexSupport;
using ObbSupportMapping = CObbSupport;
using SphereSupportMapping = CSphereSupport;

} // namespace jxgl
