// Blend-space weights and joint record edits; see blend_space.h.

#include "engine/scene/ik/blend_space.h"

#include "engine/core/math/math_quaternion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace jxgl {

namespace {

float Dot3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length3(const S_FLOAT_VECTOR4& a) { return std::sqrt(Dot3(a, a)); }
S_FLOAT_VECTOR4 Sub3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
S_FLOAT_VECTOR4 Cross3(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Arc cosine of a cosine that rounding may push just past ±1.
float SafeAcos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }

float CartesianBand(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& q, bool* skip) {
    const S_FLOAT_VECTOR4 d = Sub3(b, a);
    const float lengthSquared = Dot3(d, d);
    *skip = lengthSquared == 0.0f;  // two equal samples span no band
    return *skip ? 0.0f : 1.0f - Dot3(Sub3(q, a), d) / lengthSquared;
}

float PolarBand(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, const S_FLOAT_VECTOR4& q, bool* skip) {
    const float la = Length3(a), lb = Length3(b), lq = Length3(q);
    float f = 1.0f, u = 0.0f, g = 0.0f;
    if (la != 0.0f && lb != 0.0f) {
        f = 2.0f;
        u = SafeAcos(Dot3(a, b) / (la * lb));
        if (u > 0.0f) {
            if (lq != 0.0f) {
                g = SafeAcos(Dot3(q, a) / (lq * la));
                if (u < 3.1101768f && Dot3(Cross3(a, b), Cross3(a, q)) < 0.0f) g = -g;
            } else {
                g = u;
            }
        }
    } else if (la != 0.0f) {
        u = g = lq != 0.0f ? SafeAcos(Dot3(q, a) / (lq * la)) : 0.0f;
    } else {
        u = (lq != 0.0f && lb != 0.0f) ? SafeAcos(Dot3(q, b) / (lq * lb)) : 0.0f;
    }
    const float m = (la + lb) * 0.5f;
    *skip = false;
    if (m == 0.0f) return -1.0f;  // both at the origin: the point gets no weight
    const float F = (lb - la) / m;
    const float denominator = F * F + (f * u) * (f * u);
    if (denominator == 0.0f) {  // a and b coincide: no band between them
        *skip = true;
        return 0.0f;
    }
    return 1.0f - ((lq - la) / m * F + (f * g) * (f * u)) / denominator;
}

} // namespace

bool ComputeBlendWeights(const S_FLOAT_VECTOR4* points, int n, const S_FLOAT_VECTOR4& query, float* weights, int mode) {
    if (n <= 0 || (mode != BlendSpacePolar && mode != BlendSpaceCartesian)) return false;
    if (n == 1) {
        weights[0] = 1.0f;
        return true;
    }
    for (int i = 0; i < n; ++i) {
        const S_FLOAT_VECTOR4& p = points[i];
        if (p.x == query.x && p.y == query.y && p.z == query.z && p.w == query.w) {
            for (int k = 0; k < n; ++k) weights[k] = k == i ? 1.0f : 0.0f;
            return true;
        }
    }
    for (int i = 0; i < n; ++i) {
        float w = FLT_MAX;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            bool skip = false;
            const float h = mode == BlendSpaceCartesian ? CartesianBand(points[i], points[j], query, &skip)
                                                        : PolarBand(points[i], points[j], query, &skip);
            if (skip) continue;
            if (h < 0.0f) {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += weights[i];
    if (sum == 0.0f || !std::isfinite(sum)) return false;
    for (int i = 0; i < n; ++i) weights[i] /= sum;
    return true;
}

void SwapJointRecords(JointRecord* joints, int i, int j) {
    const float wi = joints[i].scale.w;
    const float wj = joints[j].scale.w;
    std::swap(joints[i], joints[j]);
    joints[i].scale.w = wi;
    joints[j].scale.w = wj;
}

void MirrorJointRecord(JointRecord& joint, int plane, int mode) {
    // Per plane: the rotation components negated, then per mode the quaternion C multiplied in
    // front (none when w is 0 here) and the translation components negated.
    struct Row {
        int mode;  // −1: any other mode
        S_FLOAT_VECTOR4 c;
        bool negate[3];
    };
    static const Row kPlane0[] = {{1, {0, 1, 0, 0}, {true, false, true}}, {2, {1, 0, 0, 0}, {false, true, false}},
                                  {-1, {0, 0, 0, 0}, {false, false, true}}};
    static const Row kPlane1[] = {{2, {0, 0, 1, 0}, {false, true, false}}, {0, {0, 1, 0, 0}, {false, false, true}},
                                  {-1, {0, 0, 0, 0}, {true, false, false}}};
    static const Row kPlaneOther[] = {{1, {0, 0, 1, 0}, {true, false, false}}, {0, {1, 0, 0, 0}, {false, false, true}},
                                      {-1, {0, 0, 0, 0}, {false, true, false}}};
    const Row* rows = plane == 0 ? kPlane0 : plane == 1 ? kPlane1 : kPlaneOther;
    S_FLOAT_VECTOR4& r = joint.rotation;
    if (plane == 0) {
        r.x = -r.x;
        r.y = -r.y;
    } else if (plane == 1) {
        r.y = -r.y;
        r.z = -r.z;
    } else {
        r.z = -r.z;
        r.x = -r.x;
    }
    const Row* row = &rows[2];
    for (int k = 0; k < 2; ++k)
        if (rows[k].mode == mode) row = &rows[k];
    if (row->mode != -1) {
        S_FLOAT_VECTOR4 product;
        MultiplyQuaternion(&product, &row->c, &r);
        r = product;
    }
    float* t = &joint.translation.x;
    for (int k = 0; k < 3; ++k)
        if (row->negate[k]) t[k] = -t[k];
}

void RootOffsetModifier::Apply(const int32_t* idMap, int idMapSize, JointRecord* joints, int jointCount) const {
    auto jointOf = [&](int id) -> JointRecord* {
        if (id < 0 || id >= idMapSize) return nullptr;
        const int32_t index = idMap[id];
        return (index >= 0 && index < jointCount) ? &joints[index] : nullptr;
    };
    if (JointRecord* joint = jointOf(jointId)) {
        joint->translation.x = 0.0f;
        joint->translation.z = 0.0f;
    }
    if (heightOffset != 0.0f && idMapSize > 1)
        if (JointRecord* lifted = jointOf(1)) lifted->translation.y += heightOffset;
}

} // namespace jxgl
