// Projection, view, shadow and plane host functions (see projection_functions.h).

#include "engine/script/math/projection_functions.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/matrix_math.h"

#include <cmath>

namespace quon::script_math {

namespace projection_functions {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;

// The same matrix into n outputs (at argument 1).
uint16_t Fill(CMathCall& call, const S_FLOAT_MATRIX44& m) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    for (int32_t i = 0; out != nullptr && i < n; ++i) out[i] = m;
    return 0;
}

uint16_t Ortho(CMathCall& call) {
    S_FLOAT_MATRIX44 m;
    jxgl::BuildOrthoMatrixRH(&m, call.DecimalOr(3, 0.0f), call.DecimalOr(4, 0.0f), call.DecimalOr(5, 0.0f),
                             call.DecimalOr(6, 0.0f), uint32_t(call.IntegerOr(7, 0)), call.DecimalOr(8, 1.0f));
    return Fill(call, m);
}

uint16_t Perspective(CMathCall& call) {
    S_FLOAT_MATRIX44 m;
    jxgl::BuildPerspectiveFovMatrixRH(&m, call.DecimalOr(3, 0.0f), call.DecimalOr(4, 0.0f), call.DecimalOr(5, 0.0f),
                                      call.DecimalOr(6, 0.0f), uint32_t(call.IntegerOr(7, 0)), call.DecimalOr(8, 1.0f));
    return Fill(call, m);
}

uint16_t Screen(CMathCall& call) {
    S_FLOAT_MATRIX44 m;
    jxgl::ViewportMatrix(&m, call.DecimalOr(3, 0.0f), call.DecimalOr(4, 0.0f), call.DecimalOr(5, 0.0f),
                         call.DecimalOr(6, 0.0f), call.DecimalOr(7, 0.0f), call.DecimalOr(8, 0.0f),
                         uint32_t(call.IntegerOr(9, 0)));
    return Fill(call, m);
}

// Matrices out at 1 from `Count` vector operands at 3, 5, ...
template <uint32_t Count, typename F>
uint16_t MatricesFrom(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    S_FLOAT_VECTOR4* in[Count];
    bool ok = n > 0 && out != nullptr;
    for (uint32_t k = 0; k < Count; ++k) {
        in[k] = call.Vectors(3 + 2 * k, n);
        ok = ok && in[k] != nullptr;
    }
    for (int32_t i = 0; ok && i < n; ++i) {
        S_FLOAT_VECTOR4 v[Count];
        for (uint32_t k = 0; k < Count; ++k) v[k] = in[k][i];
        S_FLOAT_MATRIX44 m;
        f(&m, v);
        out[i] = m;
    }
    return 0;
}

template <uint32_t Count, typename F>
uint16_t PlanesFrom(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    S_FLOAT_VECTOR4* in[Count];
    bool ok = n > 0 && out != nullptr;
    for (uint32_t k = 0; k < Count; ++k) {
        in[k] = call.Vectors(3 + 2 * k, n);
        ok = ok && in[k] != nullptr;
    }
    for (int32_t i = 0; ok && i < n; ++i) {
        S_FLOAT_VECTOR4 v[Count];
        for (uint32_t k = 0; k < Count; ++k) v[k] = in[k][i];
        out[i] = f(v);
    }
    return 0;
}

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(MatrixOrthoRH, Ortho),
    QUON_MATH_HOST(MatrixPerspectiveFovRH, Perspective),
    QUON_MATH_HOST(MatrixScreen, Screen),
    QUON_MATH_HOST(MatrixLookAtRH, [](CMathCall& c) {
        return MatricesFrom<3>(c, [](S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* v) {
            const S_FLOAT_VECTOR4 back{v[0].x - v[1].x, v[0].y - v[1].y, v[0].z - v[1].z, 0.0f};
            jxgl::BuildLookAtViewMatrix(m, &v[0], &back, &v[2]);
        });
    }),
    QUON_MATH_HOST(MatrixShadow, [](CMathCall& c) {
        return MatricesFrom<2>(c, [](S_FLOAT_MATRIX44* m, const S_FLOAT_VECTOR4* v) { jxgl::BuildShadowMatrix(m, &v[1], &v[0]); });
    }),
    QUON_MATH_HOST(PlaneCreateByPointAndNormal, [](CMathCall& c) {
        return PlanesFrom<2>(c, [](const S_FLOAT_VECTOR4* v) {
            const S_FLOAT_VECTOR4& p = v[0];
            const S_FLOAT_VECTOR4& n = v[1];
            return S_FLOAT_VECTOR4{n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z)};
        });
    }),
    QUON_MATH_HOST(PlaneCreateByPoints, [](CMathCall& c) {
        return PlanesFrom<3>(c, [](const S_FLOAT_VECTOR4* v) {
            S_FLOAT_VECTOR4 plane;
            return *jxgl::PlaneFromThreePoints(&plane, &v[0], &v[1], &v[2]);
        });
    }),
    QUON_MATH_HOST(PlaneNormalize, [](CMathCall& c) {
        return PlanesFrom<1>(c, [](const S_FLOAT_VECTOR4* v) {
            const S_FLOAT_VECTOR4& p = v[0];
            const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            // A zero normal names no plane: zeros rather than infinities.
            const float r = length > 0.0f ? 1.0f / length : 0.0f;
            return S_FLOAT_VECTOR4{p.x * r, p.y * r, p.z * r, p.w * r};
        });
    }),
};

}  // namespace projection_functions

std::span<const SMathHostFunction> ProjectionHostFunctions() { return projection_functions::kFunctions; }

} // namespace quon::script_math
