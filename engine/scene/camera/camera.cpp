// The engine camera's matrix rebuilds, moves and queries.

#include "engine/scene/camera/camera.h"

#include "engine/core/math/matrix_math.h"
#include "engine/core/math/trigonometry.h"

#include <cmath>
#include <initializer_list>

namespace jxgl {

namespace {

const S_FLOAT_VECTOR4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};

float Dot3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

S_FLOAT_VECTOR4 Cross3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return S_FLOAT_VECTOR4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// v / |v|, or false when v has no usable direction (zero, infinite or NaN length).
bool Normalise3(S_FLOAT_VECTOR4* v) {
    const float lengthSquared = Dot3(*v, *v);
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return false;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    v->x *= inverse;
    v->y *= inverse;
    v->z *= inverse;
    return true;
}

S_FLOAT_VECTOR4 Column(const S_FLOAT_MATRIX44& m, int c) {
    return S_FLOAT_VECTOR4{m.at(0, c), m.at(1, c), m.at(2, c), 0.0f};
}

} // namespace

CCamera::CCamera(const S_CAMERA& record) : S_CAMERA(record) {
    m_viewDirty = true;
    m_projectionDirty = true;
}

const S_FLOAT_VECTOR4* CCamera::GetWorldUp() { return &kWorldUp; }

void CCamera::Setup(const S_FLOAT_VECTOR4& eye, const S_FLOAT_VECTOR4& target, const S_FLOAT_VECTOR4& up, float roll,
                    float fieldOfView, float nearDistance, float farDistance, float aspect, float aperture) {
    Set(eye, target, up, roll, fieldOfView, nearDistance, farDistance, aspect);
    m_aperture = aperture;
    m_orthoW = 1.0f;
    Update(false, false);
}

void CCamera::Set(const S_FLOAT_VECTOR4& eye, const S_FLOAT_VECTOR4& target, const S_FLOAT_VECTOR4& up, float roll,
                  float fieldOfView, float nearDistance, float farDistance, float aspect) {
    m_eye = eye;
    m_target = target;
    m_up = up;
    m_roll = roll;
    m_fieldOfView = fieldOfView;
    m_near = nearDistance;
    m_far = farDistance;
    m_aspect = aspect;
    m_viewDirty = true;
    m_projectionDirty = true;
}

void CCamera::RebuildView() {
    // z points from the target towards the eye; x = up × z; y = z × x. When the eye sits on the
    // target or the up vector runs along the view, the previous axes are kept (only the eye's
    // row follows) instead of filling the matrices with NaN.
    S_FLOAT_VECTOR4 z{m_eye.x - m_target.x, m_eye.y - m_target.y, m_eye.z - m_target.z, 0.0f};
    S_FLOAT_VECTOR4 x{};
    S_FLOAT_VECTOR4 y{};
    bool usable = Normalise3(&z);
    if (usable) {
        x = Cross3(m_up, z);
        usable = Normalise3(&x);
    }
    if (usable) {
        y = Cross3(z, x);
    } else {
        x = Column(m_lookAt, 0);
        y = Column(m_lookAt, 1);
        z = Column(m_lookAt, 2);
    }
    m_lookAt = S_FLOAT_MATRIX44{{{x.x, y.x, z.x, 0.0f},
                                 {x.y, y.y, z.y, 0.0f},
                                 {x.z, y.z, z.z, 0.0f},
                                 {-Dot3(x, m_eye), -Dot3(y, m_eye), -Dot3(z, m_eye), 1.0f}}};
    m_view = m_lookAt;
    if (m_roll == 0.0f) return;
    float s = 0.0f;
    float c = 1.0f;
    SinCosApprox(-m_roll, &s, &c);
    for (S_FLOAT_VECTOR4& row : m_view.r) {
        const float rx = row.x;
        const float ry = row.y;
        row.x = rx * c - ry * s;
        row.y = rx * s + ry * c;
    }
}

void CCamera::RebuildProjection() {
    const bool reversed = (m_modeFlags & kSwapNearFar) != 0;
    const float n = reversed ? m_far : m_near;
    const float f = reversed ? m_near : m_far;
    const float halfTan = std::tan(m_fieldOfView * 0.5f);
    S_FLOAT_MATRIX44 p{};
    if (!IsOrthographic()) {
        p.at(1, 1) = 1.0f / halfTan;
        p.at(0, 0) = p.at(1, 1) / m_aspect;
        p.at(2, 3) = -1.0f;
        p.at(2, 2) = f / (n - f);
        p.at(3, 2) = n * f / (n - f);
        p.at(3, 3) = 0.0f;
    } else {
        const S_FLOAT_VECTOR4 d{m_target.x - m_eye.x, m_target.y - m_eye.y, m_target.z - m_eye.z, 0.0f};
        const float height = 2.0f * std::sqrt(Dot3(d, d)) * halfTan;
        const float width = height * m_aspect;
        p.at(0, 0) = 2.0f / width;
        p.at(1, 1) = 2.0f / height;
        p.at(2, 2) = 1.0f / (n - f);
        p.at(3, 2) = n / (n - f);
        p.at(3, 3) = m_orthoW == 1.0f ? 1.0f : 1.0f / m_orthoW;
    }
    m_projection = p;
}

void CCamera::Update(bool forceView, bool forceProjection) {
    bool rebuilt = false;
    if (m_viewDirty || forceView) {
        m_viewDirty = false;
        RebuildView();
        rebuilt = true;
    }
    if (m_projectionDirty || forceProjection) {
        m_projectionDirty = false;
        RebuildProjection();
        rebuilt = true;
    }
    if (rebuilt) m_viewProjection = MultiplyMatrix4x4(m_view, m_projection);
}

CCamera& CCamera::Pan(float dx, float dy) {
    Update(false, false);
    const S_FLOAT_VECTOR4 right = Column(m_view, 0);
    const S_FLOAT_VECTOR4 up = Column(m_view, 1);
    const S_FLOAT_VECTOR4 move{dx * right.x + dy * up.x, dx * right.y + dy * up.y, dx * right.z + dy * up.z, 0.0f};
    for (S_FLOAT_VECTOR4* point : {&m_eye, &m_target}) {
        point->x += move.x;
        point->y += move.y;
        point->z += move.z;
    }
    m_viewDirty = true;
    return *this;
}

CCamera& CCamera::Orbit(float pitch, float yaw, bool yawAboutWorldUp) {
    Update(false, false);
    // A: world to camera axes about the target; B: camera axes back to world, then onto the target.
    S_FLOAT_MATRIX44 a = m_lookAt;
    a.r[3] = S_FLOAT_VECTOR4{-Dot3(m_target, Column(m_lookAt, 0)), -Dot3(m_target, Column(m_lookAt, 1)),
                             -Dot3(m_target, Column(m_lookAt, 2)), 1.0f};
    S_FLOAT_MATRIX44 b = IdentityMatrix44();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) b.at(i, j) = m_lookAt.at(j, i);
    }
    S_FLOAT_MATRIX44 rx;
    S_FLOAT_MATRIX44 ry;
    MatrixRotationX(&rx, pitch);
    MatrixRotationY(&ry, yaw);
    a = MultiplyMatrix4x4(a, rx);
    if (yawAboutWorldUp) {
        b = MultiplyMatrix4x4(b, ry);
    } else {
        a = MultiplyMatrix4x4(a, ry);
    }
    b.r[3] = S_FLOAT_VECTOR4{m_target.x, m_target.y, m_target.z, 1.0f};
    const S_FLOAT_MATRIX44 m = MultiplyMatrix4x4(a, b);
    const S_FLOAT_VECTOR4 e = m_eye;
    for (int c = 0; c < 4; ++c) {
        (&m_eye.x)[c] = e.x * m.at(0, c) + e.y * m.at(1, c) + e.z * m.at(2, c) + e.w * m.at(3, c);
    }
    m_viewDirty = true;
    return *this;
}

CCamera& CCamera::Dolly(float distance) {
    Update(false, false);
    const S_FLOAT_VECTOR4 delta{-m_view.at(0, 2) * distance, -m_view.at(1, 2) * distance, -m_view.at(2, 2) * distance,
                                0.0f};
    const S_FLOAT_VECTOR4 d{m_eye.x - m_target.x, m_eye.y - m_target.y, m_eye.z - m_target.z, 0.0f};
    if (distance > 0.0f && distance * distance >= Dot3(d, d)) {
        m_target.x += delta.x;
        m_target.y += delta.y;
        m_target.z += delta.z;
    }
    m_eye.x += delta.x;
    m_eye.y += delta.y;
    m_eye.z += delta.z;
    m_viewDirty = true;
    return *this;
}

void CCamera::DepthRangeOf(std::uint32_t convention, bool reversed, float* nearDepth, float* farDepth) {
    float n = 0.0f;
    float f = 1.0f;
    if (convention == 0) {
        n = -1.0f;
    } else if (convention == 4) {
        n = -1.0f;
        f = 0.0f;
    } else if (convention != 2) {
        reversed = false;  // an unknown convention: (0, 1) either way
    }
    *nearDepth = reversed ? f : n;
    *farDepth = reversed ? n : f;
}

bool CCamera::GetDepthRange(float* nearDepth, float* farDepth) const {
    const bool reversed = (m_modeFlags & kSwapNearFar) != 0;
    DepthRangeOf(kProjectionConvention, reversed, nearDepth, farDepth);
    return reversed;
}

void CCamera::GetMatrix(std::uint32_t, S_FLOAT_MATRIX44* out) {
    for (int i = 0; i < 3; ++i) out->r[i] = S_FLOAT_VECTOR4{m_view.at(0, i), m_view.at(1, i), m_view.at(2, i), 0.0f};
    out->r[3] = m_eye;
}

void CCamera::GetInverseMatrix(std::uint32_t, S_FLOAT_MATRIX44* out) { *out = m_view; }

void CCamera::GetTransformedMatrix(std::uint32_t objectId, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    S_FLOAT_MATRIX44 cameraToWorld;
    GetMatrix(objectId, &cameraToWorld);
    *out = MultiplyMatrix4x4(*m, cameraToWorld);
}

} // namespace jxgl
