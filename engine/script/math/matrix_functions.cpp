// Matrix host functions (see matrix_functions.h).

#include "engine/script/math/matrix_functions.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/math/vector_math.h"
#include "engine/script/math/vector_selection_functions.h"

#include <cmath>

namespace quon::script_math {

namespace matrix_functions {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;

constexpr float kRadiansToDegrees = 57.2957802f;

// n matrices out at argument 1 built by f(i).
template <typename F>
uint16_t BuildEach(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    if (n <= 0 || out == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 m = f(i);
        out[i] = m;
    }
    return 0;
}

// out matrix[i] = f(in[i]) where `in` is a span of vectors (kind 'v') or matrices at 3.
template <typename F>
uint16_t FromMatrix(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    auto* in = call.Matrices(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 m = in[i];
        f(&out[i], m);
    }
    return 0;
}

template <typename F>
uint16_t FromVector(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    auto* in = call.Vectors(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4 v = in[i];
        S_FLOAT_MATRIX44 m;
        f(&m, v);
        out[i] = m;
    }
    return 0;
}

// Vector operands at 3, 5, 7, ... (count of them), each n long.
template <uint32_t Count, typename F>
uint16_t FromVectors(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    S_FLOAT_VECTOR4* in[Count];
    bool ok = n > 0 && out != nullptr;
    for (uint32_t k = 0; k < Count; ++k) {
        in[k] = call.Vectors(3 + 2 * k, n);
        ok = ok && in[k] != nullptr;
    }
    if (!ok) return 0;
    for (int32_t i = 0; i < n; ++i) {
        S_FLOAT_VECTOR4 v[Count];
        for (uint32_t k = 0; k < Count; ++k) v[k] = in[k][i];
        S_FLOAT_MATRIX44 m;
        f(&m, v);
        out[i] = m;
    }
    return 0;
}

// An input matrix at 3 combined with a vector at 5.
template <typename F>
uint16_t MatrixAndVector(CMathCall& call, F f) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    auto* in = call.Matrices(3, n);
    auto* v = call.Vectors(5, n);
    if (n <= 0 || out == nullptr || in == nullptr || v == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 m = in[i];
        const S_FLOAT_VECTOR4 k = v[i];
        S_FLOAT_MATRIX44 r;
        f(&r, m, k);
        out[i] = r;
    }
    return 0;
}

uint16_t Multiply(CMathCall& call, bool threeByThree) {
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    auto* a = call.Matrices(3, n);
    auto* b = call.Matrices(5, n);
    if (n <= 0 || out == nullptr || a == nullptr || b == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 in1 = a[i], in2 = b[i];
        if (threeByThree) {
            jxgl::MultiplyRotationParts(&out[i], &in1, &in2);
        } else {
            out[i] = jxgl::MultiplyMatrix4x4(in2, in1);
        }
    }
    return 0;
}

template <S_FLOAT_MATRIX44* (*Rotate)(S_FLOAT_MATRIX44*, const S_FLOAT_MATRIX44*, float)>
uint16_t RotateBy(CMathCall& call) {
    const float angle = call.DecimalOr(5, 0.0f);
    return FromMatrix(call, [angle](S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& m) { Rotate(out, &m, angle); });
}

template <S_FLOAT_MATRIX44* (*Local)(S_FLOAT_MATRIX44*, const S_FLOAT_MATRIX44*, float, float)>
uint16_t LocalRotate(CMathCall& call, int form) {
    float s, c;
    if (form == 0) {
        jxgl::SinCosApprox(call.DecimalOr(5, 0.0f), &s, &c);
    } else if (form == 1) {
        s = call.DecimalOr(5, 0.0f);
        c = call.DecimalOr(6, 0.0f);
    } else {
        jxgl::SinCosApprox(call.DecimalOr(5, 0.0f) * jxgl::kDegreesToRadians, &s, &c);
    }
    return FromMatrix(call, [s, c](S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& m) { Local(out, &m, s, c); });
}

template <typename F>
uint16_t Query(CMathCall& call, uint32_t tag, F f) {
    const int32_t n = call.Count();
    auto* in = call.Matrices(1, n);
    const bool ok = n > 0 && in != nullptr;
    for (int32_t i = 0; ok && i < n; ++i) f(call, in[i]);
    return PerElementResults(call, n, ok || n == 0, tag);
}

S_FLOAT_VECTOR4 Lerp(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float t) {
    S_FLOAT_VECTOR4 r;
    return *jxgl::LerpVector4(&r, &a, &b, t);
}

S_FLOAT_VECTOR4 AxisAngleQuaternion(const S_FLOAT_VECTOR4& a) {
    const float lengthSquared = a.x * a.x + a.y * a.y + a.z * a.z;
    if (lengthSquared >= -jxgl::kNearZero && lengthSquared <= jxgl::kNearZero) return {0, 0, 0, 1};
    const float r = 1.0f / std::sqrt(lengthSquared);
    float s, c;
    jxgl::SinCosApprox(a.w * 0.5f, &s, &c);
    return {a.x * r * s, a.y * r * s, a.z * r * s, c};
}

uint16_t TransAxisAngleScale(CMathCall& call) {
    const int32_t n = call.Count();
    const int32_t ss = call.StrideOr(9, 1), sa = call.StrideOr(10, 1), st = call.StrideOr(11, 1);
    auto* out = call.Matrices(1, n);
    auto* scale = call.Vectors(3, n, ss);
    auto* axis = call.Vectors(5, n, sa);
    auto* trans = call.Vectors(7, n, st);
    if (n <= 0 || out == nullptr || scale == nullptr || axis == nullptr || trans == nullptr) return 0;
    for (int64_t i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4 q = AxisAngleQuaternion(axis[i * sa]);
        S_FLOAT_MATRIX44 m;
        jxgl::MatrixFromScaleRotationTranslation(&m, &scale[i * ss], &q, &trans[i * st]);
        out[i] = m;
    }
    return 0;
}

// The three interpolating builders: pairs of inputs at 3.., t last.
uint16_t Interpolating(CMathCall& call, int kind) {
    const int32_t n = call.Count();
    const uint32_t pairs = kind == 0 ? 2 : 3;
    const float t = call.DecimalOr(3 + 4 * pairs, 0.0f);
    auto* out = call.Matrices(1, n);
    S_FLOAT_VECTOR4* in[6];
    bool ok = n > 0 && out != nullptr;
    for (uint32_t k = 0; k < 2 * pairs; ++k) {
        in[k] = call.Vectors(3 + 2 * k, n);
        ok = ok && in[k] != nullptr;
    }
    if (!ok) return 0;
    for (int32_t i = 0; i < n; ++i) {
        S_FLOAT_VECTOR4 v[6];
        for (uint32_t k = 0; k < 2 * pairs; ++k) v[k] = in[k][i];
        S_FLOAT_MATRIX44 m;
        if (kind == 0) jxgl::BuildTransQuaternionLerpMatrix(&m, &v[0], &v[1], &v[2], &v[3], t);
        else if (kind == 1) jxgl::BuildTransQuaternionScaleLerpMatrix(&m, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], t);
        else jxgl::BuildTransRotZYXScaleLerpMatrix(&m, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], t);
        out[i] = m;
    }
    return 0;
}

uint16_t GetVectors(CMathCall& call, bool fourOutputsFirst) {
    // MatrixGetVectors: outputs at 1, 3, 5, 7, matrices at 9, mode at 11.
    // Vector3DFromMatrix: the same operands, rows with w = 0, 0, 0, 1.
    const int32_t n = call.Count();
    S_FLOAT_VECTOR4* out[4];
    bool ok = n > 0;
    for (uint32_t k = 0; k < 4; ++k) {
        out[k] = call.Vectors(1 + 2 * k, n);
        ok = ok && out[k] != nullptr;
    }
    auto* in = call.Matrices(9, n);
    if (!ok || in == nullptr) return 0;
    const bool columns = fourOutputsFirst && call.IntegerOr(11, 0) == 1;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 m = in[i];
        for (int k = 0; k < 4; ++k) {
            if (columns) out[k][i] = {m.at(0, k), m.at(1, k), m.at(2, k), m.at(3, k)};
            else out[k][i] = m.r[k];
            if (!fourOutputsFirst) out[k][i].w = k == 3 ? 1.0f : 0.0f;
        }
    }
    return 0;
}

uint16_t SetVectors(CMathCall& call, bool vector3D) {
    // MatrixSetVectors: matrices at 1, vectors at 3, 5, 7, 9, mode at 11.
    // MatrixFromVector3D: the same operands, strides at 11..14, rows with w = 0, 0, 0, 1.
    const int32_t n = call.Count();
    auto* out = call.Matrices(1, n);
    S_FLOAT_VECTOR4* in[4];
    int32_t stride[4] = {1, 1, 1, 1};
    bool ok = n > 0 && out != nullptr;
    for (uint32_t k = 0; k < 4; ++k) {
        if (vector3D) stride[k] = call.StrideOr(11 + k, 1);
        in[k] = call.Vectors(3 + 2 * k, n, stride[k]);
        ok = ok && in[k] != nullptr;
    }
    if (!ok) return 0;
    const bool columns = !vector3D && call.IntegerOr(11, 0) == 1;
    for (int64_t i = 0; i < n; ++i) {
        S_FLOAT_MATRIX44 m;
        for (int k = 0; k < 4; ++k) {
            const S_FLOAT_VECTOR4 v = in[k][i * stride[k]];
            if (columns) {
                m.at(0, k) = v.x;
                m.at(1, k) = v.y;
                m.at(2, k) = v.z;
                m.at(3, k) = v.w;
            } else {
                m.r[k] = v;
                if (vector3D) m.r[k].w = k == 3 ? 1.0f : 0.0f;
            }
        }
        out[i] = m;
    }
    return 0;
}

uint16_t ToSRT(CMathCall& call) {
    const int32_t n = call.Count();
    const int32_t hs = call.IntegerOr(1, 0), hr = call.IntegerOr(3, 0), ht = call.IntegerOr(5, 0);
    const int32_t option = call.IntegerOr(9, -1);
    auto* scale = hs != 0 ? call.Vectors(1, n) : nullptr;
    auto* rotation = hr != 0 ? call.Vectors(3, n) : nullptr;
    auto* translation = ht != 0 ? call.Vectors(5, n) : nullptr;
    auto* in = call.Matrices(7, n);
    if (n <= 0 || in == nullptr || (hs != 0 && scale == nullptr) || (hr != 0 && rotation == nullptr) ||
        (ht != 0 && translation == nullptr)) {
        return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 m = in[i];
        if (scale != nullptr || rotation != nullptr) {
            float length[3];
            for (int k = 0; k < 3; ++k) {
                length[k] = std::sqrt(m.r[k].x * m.r[k].x + m.r[k].y * m.r[k].y + m.r[k].z * m.r[k].z);
            }
            if (scale != nullptr) scale[i] = {length[0], length[1], length[2], 1.0f};
            if (rotation != nullptr) {
                S_FLOAT_MATRIX44 r = jxgl::IdentityMatrix44();
                for (int k = 0; k < 3; ++k) {
                    r.r[k] = {m.r[k].x / length[k], m.r[k].y / length[k], m.r[k].z / length[k], 0.0f};
                }
                if (option == 0) {
                    S_FLOAT_VECTOR4 e;
                    jxgl::EulerFromMatrix(&e, &r);
                    // Only the three angles are defined: w keeps what the output held.
                    rotation[i] = {e.x * kRadiansToDegrees, e.y * kRadiansToDegrees, e.z * kRadiansToDegrees, rotation[i].w};
                } else if (option == 1 || option == 2) {
                    S_FLOAT_VECTOR4 q;
                    jxgl::QuaternionFromMatrix(&q, &r);
                    jxgl::NormalizeQuaternion(&q, &q);
                    if (option == 2) jxgl::QuaternionToAxisAngle(&q, &q);
                    rotation[i] = q;
                } else {
                    return 0;
                }
            }
        }
        if (translation != nullptr) translation[i] = m.r[3];
    }
    return 0;
}

uint16_t ExtractScale(CMathCall& call) {
    const int32_t n = call.Count();
    auto* out = call.Vectors(1, n);
    auto* in = call.Matrices(3, n);
    if (n <= 0 || out == nullptr || in == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const S_FLOAT_MATRIX44 m = in[i];
        for (int k = 0; k < 3; ++k) {
            (&out[i].x)[k] = std::sqrt(m.r[k].x * m.r[k].x + m.r[k].y * m.r[k].y + m.r[k].z * m.r[k].z);
        }
    }
    return 0;
}

S_FLOAT_MATRIX44 DirUp(const S_FLOAT_VECTOR4& dir, const S_FLOAT_VECTOR4& up) {
    S_FLOAT_MATRIX44 m;
    return *jxgl::BuildBasisFromDirection(&m, &dir, &up);
}

float Determinant(const S_FLOAT_MATRIX44& a) {
    return a.at(0, 0) * (a.at(1, 1) * a.at(2, 2) - a.at(1, 2) * a.at(2, 1)) -
           a.at(0, 1) * (a.at(1, 0) * a.at(2, 2) - a.at(1, 2) * a.at(2, 0)) +
           a.at(0, 2) * (a.at(1, 0) * a.at(2, 1) - a.at(1, 1) * a.at(2, 0));
}

const SMathHostFunction kFunctions[] = {
    QUON_MATH_HOST(MatrixCopy, [](CMathCall& c) { return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) { *o = m; }); }),
    QUON_MATH_HOST(MatrixIdentity, [](CMathCall& c) { return BuildEach(c, [](int32_t) { return jxgl::IdentityMatrix44(); }); }),
    QUON_MATH_HOST(MatrixTranspose, [](CMathCall& c) {
        return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) { jxgl::TransposeMatrix44(o, &m); });
    }),
    QUON_MATH_HOST(MatrixInverse, [](CMathCall& c) {
        return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) { jxgl::InvertMatrix4x4(o, &m); });
    }),
    QUON_MATH_HOST(MatrixInverseAffine, [](CMathCall& c) {
        return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) { jxgl::InvertAffineMatrix(o, &m); });
    }),
    QUON_MATH_HOST(MatrixInverse3x3, [](CMathCall& c) {
        return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) { jxgl::InvertRotationScalePart(o, &m); });
    }),
    QUON_MATH_HOST(MatrixInverseRotationZYX, [](CMathCall& c) {
        return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) {
            jxgl::InvertRigidTransform(o, &m);
            o->r[3] = {0, 0, 0, 1};
        });
    }),
    QUON_MATH_HOST(MatrixInverseTransRotZYX, [](CMathCall& c) {
        return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) { jxgl::InvertRigidTransform(o, &m); });
    }),
    QUON_MATH_HOST(MatrixInverseTransRotZYXScale, [](CMathCall& c) {
        return FromMatrix(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m) { jxgl::InvertOrthogonalMatrix(o, &m); });
    }),
    QUON_MATH_HOST(MatrixExtractScale, ExtractScale),
    QUON_MATH_HOST(MatrixDeterminant, [](CMathCall& c) {
        return Query(c, zor::VALUE_Decimal, [](CMathCall& k, const S_FLOAT_MATRIX44& m) { k.PushDecimal(Determinant(m)); });
    }),
    QUON_MATH_HOST(MatrixIsOrthogonal, [](CMathCall& c) {
        return Query(c, zor::VALUE_Boolean,
                     [](CMathCall& k, const S_FLOAT_MATRIX44& m) { k.PushBoolean(jxgl::IsOrthonormalMatrix(&m)); });
    }),
    QUON_MATH_HOST(MatrixRotationX, [](CMathCall& c) {
        S_FLOAT_MATRIX44 m;
        jxgl::MatrixRotationX(&m, c.DecimalOr(3, 0.0f));
        return BuildEach(c, [&m](int32_t) { return m; });
    }),
    QUON_MATH_HOST(MatrixRotationY, [](CMathCall& c) {
        S_FLOAT_MATRIX44 m;
        jxgl::MatrixRotationY(&m, c.DecimalOr(3, 0.0f));
        return BuildEach(c, [&m](int32_t) { return m; });
    }),
    QUON_MATH_HOST(MatrixRotationZ, [](CMathCall& c) {
        S_FLOAT_MATRIX44 m;
        jxgl::MatrixRotationZ(&m, c.DecimalOr(3, 0.0f));
        return BuildEach(c, [&m](int32_t) { return m; });
    }),
    QUON_MATH_HOST(MatrixRotationYX, [](CMathCall& c) {
        return FromVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& a) { jxgl::BuildRotationMatrixYX(o, &a); });
    }),
    QUON_MATH_HOST(MatrixRotationZYX, [](CMathCall& c) {
        return FromVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& a) { jxgl::MatrixFromEuler(o, &a); });
    }),
    QUON_MATH_HOST(MatrixRotationAxisAngle, [](CMathCall& c) {
        const float angle = c.DecimalOr(5, 0.0f);
        return FromVector(c, [angle](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& a) { jxgl::MatrixRotationAxis(o, &a, angle); });
    }),
    QUON_MATH_HOST(MatrixRotationAxisSinCos, [](CMathCall& c) {
        const float s = c.DecimalOr(5, 0.0f), k = c.DecimalOr(6, 0.0f);
        return FromVector(c, [s, k](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& a) {
            jxgl::BuildAxisRotationMatrixSinCos(o, &a, s, k);
        });
    }),
    QUON_MATH_HOST(MatrixRotationLieVector, [](CMathCall& c) {
        return FromVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& v) { jxgl::BuildLieVectorMatrix(o, &v); });
    }),
    QUON_MATH_HOST(MatrixRotationQuaternion, [](CMathCall& c) {
        return FromVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& q) { jxgl::MatrixFromQuaternion(o, &q); });
    }),
    QUON_MATH_HOST(MatrixRotationDirUp, [](CMathCall& c) {
        return FromVectors<2>(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4* v) { *o = DirUp(v[0], v[1]); });
    }),
    QUON_MATH_HOST(MatrixTransRotationDirUp, [](CMathCall& c) {
        return FromVectors<3>(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4* v) {
            jxgl::BuildLookAtMatrix(o, &v[0], &v[1], &v[2]);
        });
    }),
    QUON_MATH_HOST(MatrixTranslation, [](CMathCall& c) {
        return FromVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& t) {
            *o = jxgl::IdentityMatrix44();
            o->r[3] = {t.x, t.y, t.z, 1.0f};
        });
    }),
    QUON_MATH_HOST(MatrixScaling, [](CMathCall& c) {
        return FromVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4& s) {
            *o = jxgl::IdentityMatrix44();
            o->r[0].x = s.x;
            o->r[1].y = s.y;
            o->r[2].z = s.z;
        });
    }),
    QUON_MATH_HOST(MatrixTransQuaternion, [](CMathCall& c) {
        return FromVectors<2>(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4* v) {
            jxgl::MatrixFromQuaternionTranslation(o, &v[0], &v[1]);
        });
    }),
    QUON_MATH_HOST(MatrixTransQuaternionScale, [](CMathCall& c) {
        return FromVectors<3>(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4* v) {
            jxgl::MatrixFromScaleRotationTranslation(o, &v[0], &v[1], &v[2]);
        });
    }),
    QUON_MATH_HOST(MatrixTransRotZYX, [](CMathCall& c) {
        return FromVectors<2>(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4* v) {
            jxgl::MatrixFromEulerTranslation(o, &v[0], &v[1]);
        });
    }),
    QUON_MATH_HOST(MatrixTransRotZYXScale, [](CMathCall& c) {
        return FromVectors<3>(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_VECTOR4* v) {
            jxgl::MatrixFromScaleEulerTranslation(o, &v[0], &v[1], &v[2]);
        });
    }),
    QUON_MATH_HOST(MatrixTransAxisAngleScale, TransAxisAngleScale),
    QUON_MATH_HOST(MatrixTransQuaternionLinear, [](CMathCall& c) { return Interpolating(c, 0); }),
    QUON_MATH_HOST(MatrixTransQuaternionScaleLinear, [](CMathCall& c) { return Interpolating(c, 1); }),
    QUON_MATH_HOST(MatrixTransRotZYXScaleLinear, [](CMathCall& c) { return Interpolating(c, 2); }),
    QUON_MATH_HOST(MatrixRotateX, RotateBy<jxgl::RotateMatrixAboutX>),
    QUON_MATH_HOST(MatrixRotateY, RotateBy<jxgl::RotateMatrixAboutY>),
    QUON_MATH_HOST(MatrixRotateZ, RotateBy<jxgl::RotateMatrixAboutZ>),
    QUON_MATH_HOST(MatrixRotateYX, [](CMathCall& c) {
        return MatrixAndVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m, const S_FLOAT_VECTOR4& a) {
            jxgl::RotateMatrixByTwoAngles(o, &m, &a);
        });
    }),
    QUON_MATH_HOST(MatrixRotateZYX, [](CMathCall& c) {
        return MatrixAndVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m, const S_FLOAT_VECTOR4& a) {
            jxgl::RotateMatrixByEuler(o, &m, &a);
        });
    }),
    QUON_MATH_HOST(MatrixScale, [](CMathCall& c) {
        return MatrixAndVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m, const S_FLOAT_VECTOR4& s) {
            jxgl::ScaleMatrixAxes(o, &m, &s);
        });
    }),
    QUON_MATH_HOST(MatrixTranslate, [](CMathCall& c) {
        return MatrixAndVector(c, [](S_FLOAT_MATRIX44* o, const S_FLOAT_MATRIX44& m, const S_FLOAT_VECTOR4& t) {
            jxgl::TranslateMatrix(o, &m, &t);
        });
    }),
    QUON_MATH_HOST(MatrixMultiply, [](CMathCall& c) { return Multiply(c, false); }),
    QUON_MATH_HOST(MatrixMultiply3x3, [](CMathCall& c) { return Multiply(c, true); }),
    QUON_MATH_HOST(MatrixLocalRotateXAngle, [](CMathCall& c) { return LocalRotate<jxgl::LocalRotateMatrixX>(c, 0); }),
    QUON_MATH_HOST(MatrixLocalRotateXSinCos, [](CMathCall& c) { return LocalRotate<jxgl::LocalRotateMatrixX>(c, 1); }),
    QUON_MATH_HOST(MatrixLocalRotateXAngleDegree, [](CMathCall& c) { return LocalRotate<jxgl::LocalRotateMatrixX>(c, 2); }),
    QUON_MATH_HOST(MatrixLocalRotateYAngle, [](CMathCall& c) { return LocalRotate<jxgl::LocalRotateMatrixY>(c, 0); }),
    QUON_MATH_HOST(MatrixLocalRotateYSinCos, [](CMathCall& c) { return LocalRotate<jxgl::LocalRotateMatrixY>(c, 1); }),
    QUON_MATH_HOST(MatrixLocalRotateZAngle, [](CMathCall& c) { return LocalRotate<jxgl::LocalRotateMatrixZ>(c, 0); }),
    QUON_MATH_HOST(MatrixLocalRotateZSinCos, [](CMathCall& c) { return LocalRotate<jxgl::LocalRotateMatrixZ>(c, 1); }),
    QUON_MATH_HOST(MatrixGetVectors, [](CMathCall& c) { return GetVectors(c, true); }),
    QUON_MATH_HOST(Vector3DFromMatrix, [](CMathCall& c) { return GetVectors(c, false); }),
    QUON_MATH_HOST(MatrixSetVectors, [](CMathCall& c) { return SetVectors(c, false); }),
    QUON_MATH_HOST(MatrixFromVector3D, [](CMathCall& c) { return SetVectors(c, true); }),
    QUON_MATH_HOST(MatrixToSRT, ToSRT),
};

}  // namespace matrix_functions

std::span<const SMathHostFunction> MatrixHostFunctions() { return matrix_functions::kFunctions; }

} // namespace quon::script_math
