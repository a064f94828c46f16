// Support-mapped views of convex primitives.
#include "engine/physics/geometry/hull/convex_support.h"

#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_setup.h"

namespace jxgl {

CConvexSupport::CConvexSupport(const ConvexPrimitive* convex)
    : m_convex(convex), m_inverse{}, m_valid(InvertAffineMatrix(&m_inverse, &convex->placement)) {}

void CConvexSupport::GetCenter(S_FLOAT_VECTOR4& out) const { out = GeoWithW(m_convex->placement.r[3], 0.0f); }

void CConvexSupport::GetSupport(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& dir, int32_t* vertexIndexOut) const {
    if (!m_valid) {
        GetCenter(out);
        return;
    }
    const S_FLOAT_VECTOR4 d = GeoWithW(dir, 0.0f);
    S_FLOAT_VECTOR4 local;
    TransformVector4(&local, &m_inverse, &d);
    out = ShapePointToWorld(*m_convex, ConvexHullLocalSupport(*m_convex->hull, local, vertexIndexOut));
}

void CConvexSupport::GetClosestPoint(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& p) const {
    if (!ConvexPrimitiveClosestSurfacePoint(*m_convex, p, out, nullptr)) GetCenter(out);
}

CLocalHullSupport::CLocalHullSupport(const HullData* hull) {
    for (int i = 0; i < 4; ++i) {
        m_local.placement.r[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        (&m_local.placement.r[i].x)[i] = 1.0f;
    }
    m_local.localBounds = ConvexHullComputeBounds(*hull);
    m_local.scale = 1.0f;
    m_local.hull = const_cast<HullData*>(hull);
}

void CLocalHullSupport::GetCenter(S_FLOAT_VECTOR4& out) const { out = {0.0f, 0.0f, 0.0f, 0.0f}; }

void CLocalHullSupport::GetSupport(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& dir, int32_t* vertexIndexOut) const {
    out = GeoWithW(ConvexHullLocalSupport(*m_local.hull, dir, vertexIndexOut), 0.0f);
}

void CLocalHullSupport::GetClosestPoint(S_FLOAT_VECTOR4& out, const S_FLOAT_VECTOR4& p) const {
    if (!ConvexPrimitiveClosestSurfacePoint(m_local, p, out, nullptr)) out = {0.0f, 0.0f, 0.0f, 0.0f};
}

} // namespace jxgl
