// Oriented-box construction, bounds and tests.

#include "engine/physics/geometry/oriented_box.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"

#include <cmath>
#include <limits>

namespace jxgl {

namespace {

float Component(const S_FLOAT_VECTOR4& v, int k) { return (&v.x)[k]; }

S_FLOAT_VECTOR4 Sub3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return S_FLOAT_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

} // namespace

Obb* ObbSetFromRotation(Obb* box, const S_FLOAT_VECTOR4* centre, const S_FLOAT_VECTOR4* rotation,
                        const S_FLOAT_VECTOR4* halfExtents) {
    S_FLOAT_MATRIX44 m;
    MatrixFromQuaternion(&m, rotation);
    box->centre = S_FLOAT_VECTOR4{centre->x, centre->y, centre->z, 0.0f};
    for (int k = 0; k < 3; ++k) box->axis[k] = S_FLOAT_VECTOR4{m.r[k].x, m.r[k].y, m.r[k].z, 0.0f};
    box->halfExtents = S_FLOAT_VECTOR4{halfExtents->x, halfExtents->y, halfExtents->z, 0.0f};
    return box;
}

S_FLOAT_VECTOR4 ObbSupport(const Obb& box, const S_FLOAT_VECTOR4& dir) {
    S_FLOAT_VECTOR4 out = box.centre;
    for (int k = 0; k < 3; ++k) {
        const float s = Dot3(box.axis[k], dir) > 0.0f ? Component(box.halfExtents, k) : -Component(box.halfExtents, k);
        out.x += s * box.axis[k].x;
        out.y += s * box.axis[k].y;
        out.z += s * box.axis[k].z;
        out.w += s * box.axis[k].w;
    }
    return out;
}

Aabb ObbComputeAabb(const Obb& box) {
    Aabb out;
    out.max = S_FLOAT_VECTOR4{ObbSupport(box, {1.0f, 0.0f, 0.0f, 0.0f}).x, ObbSupport(box, {0.0f, 1.0f, 0.0f, 0.0f}).y,
                              ObbSupport(box, {0.0f, 0.0f, 1.0f, 0.0f}).z, 0.0f};
    out.min = S_FLOAT_VECTOR4{ObbSupport(box, {-1.0f, 0.0f, 0.0f, 0.0f}).x, ObbSupport(box, {0.0f, -1.0f, 0.0f, 0.0f}).y,
                              ObbSupport(box, {0.0f, 0.0f, -1.0f, 0.0f}).z, 0.0f};
    return out;
}

void AabbEnsureNonEmpty(Aabb* box) {
    for (int k = 0; k < 3; ++k) {
        float& lo = (&box->min.x)[k];
        const float hi = Component(box->max, k);
        if (!(lo < hi) && !(lo > hi)) lo -= kGeometryTolerance;
    }
}

bool ObbContainsPoint(const Obb& box, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 d = Sub3(p, box.centre);
    for (int k = 0; k < 3; ++k) {
        const float c = Dot3(d, box.axis[k]);
        const float hi = Component(box.halfExtents, k);
        float lo = -hi;
        if (lo == hi) lo -= kGeometryTolerance;
        if (!(lo - kGeometryTolerance < c && c < hi + kGeometryTolerance)) return false;
    }
    return true;
}

bool RayIntersectObb(S_FLOAT_VECTOR4* hitPoint, S_FLOAT_VECTOR4* normal, const Obb& box, const Ray& ray) {
    const S_FLOAT_VECTOR4 d = Sub3(ray.start, box.centre);
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float origin = Dot3(d, box.axis[k]);
        const float speed = Dot3(ray.direction, box.axis[k]);
        const float h = Component(box.halfExtents, k);
        if (std::fabs(speed) < 1e-12f) {
            if (origin < -h || origin > h) return false;  // parallel to and outside this slab
            continue;
        }
        float t0 = (-h - origin) / speed;
        float t1 = (h - origin) / speed;
        float sign = -1.0f;  // entering through the -axis face
        if (t0 > t1) {
            const float t = t0;
            t0 = t1;
            t1 = t;
            sign = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = k;
            enterSign = sign;
        }
        if (t1 < leave) leave = t1;
        if (enter > leave) return false;
    }
    if (!(enter <= leave)) return false;  // NaN input
    *hitPoint = S_FLOAT_VECTOR4{ray.start.x + ray.direction.x * enter, ray.start.y + ray.direction.y * enter,
                                ray.start.z + ray.direction.z * enter, 1.0f};
    if (normal != nullptr) {
        *normal = S_FLOAT_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        if (enterAxis >= 0) {
            const S_FLOAT_VECTOR4& a = box.axis[enterAxis];
            *normal = S_FLOAT_VECTOR4{a.x * enterSign, a.y * enterSign, a.z * enterSign, 0.0f};
        }
    }
    return true;
}

bool ObbOverlapsObb(const Obb& a, const Obb& b) {
    // Rotation of b's axes in a's frame, with a small term against near-parallel edge pairs.
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Dot3(a.axis[i], b.axis[j]);
            absR[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    }
    const S_FLOAT_VECTOR4 d = Sub3(b.centre, a.centre);
    const float t[3] = {Dot3(d, a.axis[0]), Dot3(d, a.axis[1]), Dot3(d, a.axis[2])};
    const float* ha = &a.halfExtents.x;
    const float* hb = &b.halfExtents.x;
    for (int i = 0; i < 3; ++i) {
        const float ra = ha[i];
        const float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (std::fabs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        const float rb = hb[j];
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

} // namespace jxgl
