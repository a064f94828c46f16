// Limb chain IK; see limb_ik.h.

#include "engine/scene/ik/limb_ik.h"

#include "engine/scene/ik/ik_vector.h"

#include <algorithm>
#include <cmath>

namespace jxgl {

namespace limb_ik {

using namespace ik_vector;
constexpr float kSmall = kIkSmall;
constexpr float kPi = 3.14159265358979f;

float CircleDistance(float a, float b) {
    float d = std::fabs(a - b);
    d = std::fmod(d, 2.0f * kPi);
    return d > kPi ? 2.0f * kPi - d : d;
}
bool Finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }

// Turns every working transform about the first position so that entry 0's bend axis lies
// across the target direction.
void AimLimbChain(const LimbChainEntry* entries, LimbTransform* t, int count, const V& target) {
    const V a = Rotate(t[0].rotation, entries[0].bendAxis);
    const V toTarget = Sub(target, t[0].position);
    if (Length(toTarget) < kSmall) return;
    const V nt = Normalise(toTarget);
    const V c = Cross(a, nt);
    V axis;
    float angle;
    if (Length(c) > kSmall) {
        axis = Normalise(c);
        angle = std::acos(std::clamp(Dot(nt, a), -1.0f, 1.0f)) - kPi / 2.0f;
    } else {
        const V side{toTarget.y, -toTarget.x, 0.0f, 0.0f};
        axis = (std::fabs(side.x) < kSmall && std::fabs(side.y) < kSmall) ? V{1, 0, 0, 0} : Normalise(side);
        angle = kPi / 2.0f;
    }
    const V q = AxisAngle(axis, angle);
    const V origin = t[0].position;
    for (int i = 0; i < count; ++i) {
        t[i].position = Add(origin, Rotate(q, Sub(t[i].position, origin)));
        t[i].rotation = NormaliseQuaternion(Multiply(q, t[i].rotation));
    }
}

void SolveTwoBoneLimb(const LimbChainEntry* entries, LimbTransform* t, const V& target) {
    const V k = Normalise(Rotate(t[1].rotation, entries[1].bendAxis));
    const V r = Rotate(t[0].rotation, entries[1].referenceDirection);
    const V s = Cross(k, r);
    const V toTarget = Sub(target, t[0].position);
    const float tr = Dot(toTarget, r), ts = Dot(toTarget, s);
    const V a = Sub(t[1].position, t[0].position);
    const V b = Sub(t[2].position, t[1].position);
    const float H = std::hypot(Dot(a, r), Dot(a, s));
    const float I = std::hypot(Dot(b, r), Dot(b, s));
    if (H < kSmall || I < kSmall) return;  // a zero-length bone leaves the chain as it is
    const float N = std::atan2(Dot(b, s), Dot(b, r));
    const float cosine = (tr * tr + ts * ts - H * H - I * I) / (2.0f * H * I);
    const float U = ChooseLimbBend(cosine, N, entries[1].minAngle, entries[1].maxAngle);
    const float ex = H + I * std::cos(U), ey = I * std::sin(U);
    const float phi = std::atan2(ex * ts - ey * tr, ex * tr + ey * ts);
    const V upper = AxisAngle(k, phi);
    t[0].rotation = NormaliseQuaternion(Multiply(upper, t[0].rotation));
    t[1].rotation = NormaliseQuaternion(Multiply(AxisAngle(k, U - N + phi), t[1].rotation));
    t[1].position = Add(t[0].position, Rotate(upper, a));
}

} // namespace limb_ik

namespace li = limb_ik;

float ChooseLimbBend(float cosine, float current, float minAngle, float maxAngle) {
    const float c = std::clamp(cosine, -1.0f, 1.0f);
    const float L = std::atan2(std::sqrt(1.0f - c * c), c);
    const auto clampToRange = [&](float x, bool* inside) {
        const bool outside = minAngle <= maxAngle ? (x <= minAngle || x > maxAngle) : (x < minAngle && x > maxAngle);
        *inside = !outside;
        if (!outside) return x;
        return li::CircleDistance(x, minAngle) < li::CircleDistance(x, maxAngle) ? minAngle : maxAngle;
    };
    bool insideA = false, insideB = false;
    const float a = clampToRange(L, &insideA);
    const float b = clampToRange(-L, &insideB);
    if (insideA != insideB) return insideA ? a : b;
    return li::CircleDistance(a, current) < li::CircleDistance(b, current) ? a : b;
}

void SetupLimbChainEntries(const LimbTransform* globals, const S_FLOAT_VECTOR4& bendAxis, LimbChainEntry* entries,
                           int count) {
    const LimbTransform* chain = globals + 1;
    const li::V K = li::Normalise(bendAxis);
    for (int i = count - 2; i >= 0; --i) {
        const LimbTransform& joint = chain[i];
        const LimbTransform& parent = i == 0 ? globals[0] : chain[i - 1];
        const li::V v = li::Sub(joint.position, parent.position);
        li::V w = li::Sub(v, li::Scale(K, li::Dot(v, K)));
        if (li::Length(w) > li::kSmall) {
            w = li::Normalise(w);
        } else {
            w = (std::fabs(K.x) > li::kSmall || std::fabs(K.y) > li::kSmall) ? li::Normalise({K.y, -K.x, 0, 0})
                                                                              : li::V{1, 0, 0, 0};
            entries[i].limited = 0;
        }
        const li::V frame = i == 0 ? joint.rotation : parent.rotation;
        entries[i].referenceDirection = li::Rotate(li::Conjugate(frame), w);
        entries[i].bendAxis = li::Rotate(li::Conjugate(joint.rotation), K);
        entries[i].boneVector = li::Rotate(li::Conjugate(joint.rotation), li::Sub(chain[i + 1].position, joint.position));
    }
}

bool SolveLimbChain(const LimbGoal& goal, const LimbChainEntry* entries, int count, const LimbTransform* in,
                    LimbTransform* out) {
    if (count < 2 || count > kMaxLimbChain || !li::Finite(goal.target)) return false;
    for (int i = 0; i < count; ++i)
        if (!li::Finite(in[i].position) || !li::Finite(in[i].rotation)) return false;
    for (int i = 0; i < count; ++i) out[i] = in[i];
    li::AimLimbChain(entries, out, count, goal.target);
    if (count == 3) {
        li::SolveTwoBoneLimb(entries, out, goal.target);
    } else {
        // Cyclic coordinate descent about each entry's bend axis.
        for (int iteration = 0; iteration < goal.iterations; ++iteration) {
            if (li::Length(li::Sub(out[count - 1].position, goal.target)) <= goal.tolerance) break;
            for (int i = 0; i + 1 < count; ++i) {
                if (entries[i].weight == 0.0f) continue;
                const li::V k = li::Normalise(li::Rotate(out[i].rotation, entries[i].bendAxis));
                const li::V toEnd = li::Sub(out[count - 1].position, out[i].position);
                const li::V toTarget = li::Sub(goal.target, out[i].position);
                const li::V e = li::Sub(toEnd, li::Scale(k, li::Dot(toEnd, k)));
                const li::V g = li::Sub(toTarget, li::Scale(k, li::Dot(toTarget, k)));
                if (li::Length(e) < li::kSmall || li::Length(g) < li::kSmall) continue;
                float angle = std::atan2(li::Dot(li::Cross(e, g), k), li::Dot(e, g));
                if (entries[i].limited != 0 && i > 0) angle = std::clamp(angle, entries[i].minAngle, entries[i].maxAngle);
                li::V q = li::AxisAngle(k, angle);
                if (entries[i].weight != 1.0f) q = li::Slerp({0, 0, 0, 1}, q, entries[i].weight);
                for (int j = i; j < count; ++j) {
                    out[j].position = li::Add(out[i].position, li::Rotate(q, li::Sub(out[j].position, out[i].position)));
                    out[j].rotation = li::NormaliseQuaternion(li::Multiply(q, out[j].rotation));
                }
            }
        }
    }
    // Blend with the incoming pose by the goal's weight, joint by joint from the root.
    li::V relative[kMaxLimbChain];
    for (int i = count - 1; i >= 1; --i) {
        const li::V solved = li::Multiply(li::Conjugate(out[i - 1].rotation), out[i].rotation);
        const li::V unsolved = li::Multiply(li::Conjugate(in[i - 1].rotation), in[i].rotation);
        relative[i] = li::NormaliseQuaternion(li::Slerp(unsolved, solved, goal.weight));
    }
    out[0].rotation = li::NormaliseQuaternion(li::Slerp(in[0].rotation, out[0].rotation, goal.weight));
    for (int i = 1; i < count; ++i) {
        out[i].rotation = li::NormaliseQuaternion(li::Multiply(out[i - 1].rotation, relative[i]));
        out[i].position = li::Add(out[i - 1].position, li::Rotate(out[i - 1].rotation, entries[i - 1].boneVector));
    }
    return true;
}

} // namespace jxgl
