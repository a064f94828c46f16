// Frustum planes, corners and touch tests.

#include "engine/physics/geometry/frustum.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/physics/geometry/oriented_box.h"

#include <cmath>

namespace jxgl {

namespace {

// The planes in the order the touch tests visit them: the side planes first, then the
// depth start plane.
constexpr int kPlaneVisitOrder[6] = {0, 1, 4, 2, 3, 5};

Plane NormalisedPlane(float x, float y, float z, float d) {
    const float inverse = 1.0f / std::sqrt(x * x + y * y + z * z);
    return Plane{x * inverse, y * inverse, z * inverse, d * inverse};
}

} // namespace

Frustum* FrustumSetFromMatrix(Frustum* frustum, const S_FLOAT_MATRIX44* m, bool swapDepthPlanes, std::uint32_t flags) {
    auto column = [m](int c) {
        return S_FLOAT_VECTOR4{m->at(0, c), m->at(1, c), m->at(2, c), m->at(3, c)};
    };
    const S_FLOAT_VECTOR4 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    frustum->planes[0] = NormalisedPlane(-(c0.x + c3.x), -(c0.y + c3.y), -(c0.z + c3.z), -(c0.w + c3.w));
    frustum->planes[1] = NormalisedPlane(c0.x - c3.x, c0.y - c3.y, c0.z - c3.z, c0.w - c3.w);
    frustum->planes[2] = NormalisedPlane(-(c1.x + c3.x), -(c1.y + c3.y), -(c1.z + c3.z), -(c1.w + c3.w));
    frustum->planes[3] = NormalisedPlane(c1.x - c3.x, c1.y - c3.y, c1.z - c3.z, c1.w - c3.w);
    const Plane farPlane = NormalisedPlane(c2.x - c3.x, c2.y - c3.y, c2.z - c3.z, c2.w - c3.w);
    const Plane startPlane = (flags & 2u) != 0
                                 ? NormalisedPlane(-c2.x, -c2.y, -c2.z, -c2.w)
                                 : NormalisedPlane(-(c2.x + c3.x), -(c2.y + c3.y), -(c2.z + c3.z), -(c2.w + c3.w));
    frustum->planes[4] = swapDepthPlanes ? farPlane : startPlane;
    frustum->planes[5] = swapDepthPlanes ? startPlane : farPlane;
    FrustumUpdateCornerSelection(frustum);
    return frustum;
}

void FrustumUpdateCornerSelection(Frustum* frustum) {
    for (int i = 0; i < 6; ++i) {
        const Plane& p = frustum->planes[i];
        frustum->cornerSelect[i][0] = p.nx < 0.0f ? 1 : 0;
        frustum->cornerSelect[i][1] = p.ny < 0.0f ? 1 : 0;
        frustum->cornerSelect[i][2] = p.nz < 0.0f ? 1 : 0;
    }
}

S_FLOAT_VECTOR4 FrustumPlanesCorner(const Frustum& frustum, int i, int j, int k) {
    // Cramer's rule on n_a·p = -d_a for the three planes.
    const Plane& a = frustum.planes[i];
    const Plane& b = frustum.planes[j];
    const Plane& c = frustum.planes[k];
    const S_FLOAT_VECTOR4 bc{b.ny * c.nz - b.nz * c.ny, b.nz * c.nx - b.nx * c.nz, b.nx * c.ny - b.ny * c.nx, 0.0f};
    const S_FLOAT_VECTOR4 ca{c.ny * a.nz - c.nz * a.ny, c.nz * a.nx - c.nx * a.nz, c.nx * a.ny - c.ny * a.nx, 0.0f};
    const S_FLOAT_VECTOR4 ab{a.ny * b.nz - a.nz * b.ny, a.nz * b.nx - a.nx * b.nz, a.nx * b.ny - a.ny * b.nx, 0.0f};
    const float determinant = a.nx * bc.x + a.ny * bc.y + a.nz * bc.z;
    const float scale = -1.0f / determinant;
    return S_FLOAT_VECTOR4{(a.d * bc.x + b.d * ca.x + c.d * ab.x) * scale, (a.d * bc.y + b.d * ca.y + c.d * ab.y) * scale,
                           (a.d * bc.z + b.d * ca.z + c.d * ab.z) * scale, 1.0f};
}

void FrustumComputeCorners(const Frustum& frustum, S_FLOAT_VECTOR4 corners[8]) {
    static constexpr int kCornerPlanes[8][3] = {{4, 0, 3}, {4, 1, 3}, {5, 1, 3}, {5, 0, 3},
                                                {4, 0, 2}, {4, 1, 2}, {5, 1, 2}, {5, 0, 2}};
    for (int n = 0; n < 8; ++n) {
        corners[n] = FrustumPlanesCorner(frustum, kCornerPlanes[n][0], kCornerPlanes[n][1], kCornerPlanes[n][2]);
    }
}

bool AabbTouchesFrustum(const Aabb& box, const Frustum& frustum) {
    for (int i : kPlaneVisitOrder) {
        const std::uint8_t* select = frustum.cornerSelect[i];
        const S_FLOAT_VECTOR4 corner{select[0] ? box.max.x : box.min.x, select[1] ? box.max.y : box.min.y,
                                     select[2] ? box.max.z : box.min.z, 1.0f};
        if (PlaneDistance(frustum.planes[i], corner) >= 0.0f) return false;
    }
    return true;
}

bool ObbTouchesFrustum(const Obb& box, const Frustum& frustum) {
    for (int i : kPlaneVisitOrder) {
        const Plane& p = frustum.planes[i];
        const S_FLOAT_VECTOR4 support = ObbSupport(box, S_FLOAT_VECTOR4{-p.nx, -p.ny, -p.nz, 0.0f});
        if (PlaneDistance(p, support) > 0.0f) return false;
    }
    return true;
}

} // namespace jxgl
