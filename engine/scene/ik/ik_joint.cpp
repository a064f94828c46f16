// The IK joints; see ik_joint.h.

#include "engine/scene/ik/ik_joint.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/scene/ik/ik_joint_math.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace jxgl {

namespace ik_joint {

constexpr float kSmall = 1.1920929e-05f;
constexpr float kSmallSquared = 1.4210855e-10f;
constexpr float kPi = 3.14159265358979f;
using V = S_FLOAT_VECTOR4;

V Multiply(const V& a, const V& b) {
    V out;
    MultiplyQuaternion(&out, &a, &b);
    return out;
}
V Conjugate(const V& q) { return {-q.x, -q.y, -q.z, q.w}; }
V Rotate(const V& q, const V& v) {
    V out;
    RotateVectorByQuaternion(&out, &q, &v);
    out.w = 0.0f;
    return out;
}
float Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(const V& a, const V& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f}; }
float Length(const V& v) { return std::sqrt(Dot(v, v)); }
V Scale(const V& v, float s) { return {v.x * s, v.y * s, v.z * s, 0.0f}; }
V AxisAngle(const V& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}
float SafeAcos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }

// The rotation about normalise(from × to) by `angle`, rotated into the frame `frame`; false when
// the angle or the cross product is too small.
bool CorrectionAbout(const V& from, const V& to, float angle, const V& frame, V* out) {
    const V axis = Cross(from, to);
    const float length = Length(axis);
    if (angle < kSmall || length < kSmall) return false;
    *out = AxisAngle(Rotate(frame, Scale(axis, 1.0f / length)), angle);
    return true;
}

class Hinge final : public CFbIkJoint {
public:
    int GetDofCount() const override { return 1; }
    bool ProjectOntoConstraint(const V& child, const V& parent, V* correction) const override {
        const V r = Rotate(Relative(child, parent), {0, 0, 1, 0});
        return CorrectionAbout(r, {0, 0, 1, 0}, SafeAcos(r.z), Multiply(parent, baseOrientation), correction);
    }
    bool IntegrationCorrection(const V& local, V* correction) const override {
        const V r = Rotate(LocalRelative(local), {0, 0, 1, 0});
        return CorrectionAbout(r, {0, 0, 1, 0}, SafeAcos(r.z), baseOrientation, correction);
    }
    bool EvaluateLimits(const V& child, const V& parent, float gain, float dt) override {
        const V x = Rotate(Relative(child, parent), {1, 0, 0, 0});
        float out = 0.0f;
        const bool violated = AngleLimitCheck(std::atan2(x.y, x.x), lo, hi, &out);
        outputs[0] = violated ? out * gain / dt : out;
        atLimit[0] = violated ? 1 : 0;
        limitCount = violated ? 1 : 0;
        return violated;
    }
    float lo = 0.0f, hi = 0.0f;
};

class Universal final : public CFbIkJoint {
public:
    int GetDofCount() const override { return 2; }
    bool ProjectOntoConstraint(const V& child, const V& parent, V* correction) const override {
        const V r = Rotate(Relative(child, parent), {1, 0, 0, 0});
        V p{r.x, r.y, 0.0f, 0.0f};
        const float length = Length(p);
        if (length < kSmall) return false;
        p = Scale(p, 1.0f / length);
        return CorrectionAbout(r, p, SafeAcos(Dot(r, p)), Multiply(parent, baseOrientation), correction);
    }
    bool IntegrationCorrection(const V& local, V* correction) const override {
        const V r = Rotate(LocalRelative(local), {1, 0, 0, 0});
        V p{r.x, r.y, 0.0f, 0.0f};
        const float length = Length(p);
        if (length < kSmall) return false;
        p = Scale(p, 1.0f / length);
        return CorrectionAbout(r, p, SafeAcos(Dot(r, p)), baseOrientation, correction);
    }
    bool EvaluateLimits(const V& child, const V& parent, float gain, float dt) override {
        const V R = Relative(child, parent);
        const V x = Rotate(R, {1, 0, 0, 0});
        float base = SafeAcos(x.x);
        if (x.y < 0.0f) base = -base;
        const V y = Rotate(AxisAngle({0, 0, 1, 0}, -base), Rotate(R, {0, 1, 0, 0}));
        float childAngle = SafeAcos(y.y);
        if (y.z < 0.0f) childAngle = -childAngle;
        float outChild = 0.0f, outBase = 0.0f;
        const bool childViolated = AngleLimitCheck(childAngle, childMin, childMax, &outChild);
        const bool baseViolated = AngleLimitCheck(base, baseMin, baseMax, &outBase);
        outputs[0] = childViolated ? outChild * gain / dt : outChild;
        outputs[1] = baseViolated ? outBase * gain / dt : outBase;
        atLimit[0] = childViolated ? 1 : 0;
        atLimit[1] = baseViolated ? 1 : 0;
        limitCount = int(childViolated) + int(baseViolated);
        return limitCount != 0;
    }
    float baseMax = 0.0f, baseMin = 0.0f, childMax = 0.0f, childMin = 0.0f;
};

class Ball final : public CFbIkJoint {
public:
    int GetDofCount() const override { return 3; }
    bool EvaluateLimits(const V& child, const V& parent, float gain, float dt) override {
        const V R = Relative(child, parent);
        const V r = Rotate(R, {1, 0, 0, 0});
        V measured = Rotate(R, {0, 1, 0, 0});
        float f = 0.0f, g = 0.0f;
        V swingAxis = measured;
        const bool noSwing = r.y * r.y < kSmallSquared && r.z * r.z < kSmallSquared;
        float s = 0.0f;
        if (noSwing) {
            g = swing[1];
        } else {
            s = std::atan2(r.z, r.y) * 2.0f / kPi;
            const float e = r.z >= 0.0f ? swing[0] : swing[1];
            const float d = r.y >= 0.0f ? swing[3] : swing[2];
            const float c2 = r.y * r.y / (r.y * r.y + r.z * r.z);
            const float denominator = c2 * (e * e - d * d) + d * d;
            // Zero swing limits would give 0 / 0: the limit is then 0.
            g = denominator != 0.0f ? std::sqrt(e * e * d * d / denominator) : 0.0f;
            const V axis = Cross(r, {1, 0, 0, 0});
            swingAxis = Scale(axis, 1.0f / Length(axis));
            f = SafeAcos(r.x);
            measured = Rotate(AxisAngle(swingAxis, f), measured);
        }
        const float twist = std::atan2(measured.z, measured.y);
        float lo = minTwist[0], hi = maxTwist[0];
        if (interpolate && !noSwing) {
            const float u = g > 0.0f ? std::min(f / g, 1.0f) : 1.0f;
            int first = 0, second = 0;
            float t = 0.0f;
            if (s >= 0.0f && s <= 1.0f) first = 4, second = 1, t = s;
            else if (s > 1.0f && s <= 2.0f) first = 1, second = 3, t = s - 1.0f;
            else if (s >= -2.0f && s <= -1.0f) first = 3, second = 2, t = s + 2.0f;
            else first = 2, second = 4, t = std::clamp(s + 1.0f, 0.0f, 1.0f);
            const auto mix = [&](const float* v) {
                const float edge = (1.0f - t) * v[first] + t * v[second];
                return std::clamp((1.0f - u) * v[0] + u * edge, -kPi, kPi);
            };
            lo = mix(minTwist);
            hi = mix(maxTwist);
        }
        float outTwist = 0.0f;
        const bool twistViolated = AngleLimitCheck(twist, lo, hi, &outTwist);
        outputs[0] = twistViolated ? outTwist * gain / dt : outTwist;
        atLimit[0] = twistViolated ? 1 : 0;
        const bool swingViolated = f > g;
        if (swingViolated) {
            const V correction = Scale(swingAxis, (f - g) * gain / dt);
            outputs[1] = Dot(correction, Rotate(R, {0, 1, 0, 0}));
            outputs[2] = Dot(correction, Rotate(R, {0, 0, 1, 0}));
        } else {
            outputs[1] = outputs[2] = f - g;
        }
        atLimit[1] = atLimit[2] = swingViolated ? 1 : 0;
        limitCount = int(twistViolated) + 2 * int(swingViolated);
        return limitCount != 0;
    }
    float swing[4] = {};
    float minTwist[5] = {};
    float maxTwist[5] = {};
    bool interpolate = false;
};

class Free final : public CFbIkJoint {
public:
    int GetDofCount() const override { return 6; }
    bool EvaluateLimits(const V&, const V&, float, float) override {
        for (int i = 0; i < 6; ++i) outputs[i] = 0.0f, atLimit[i] = 0;
        limitCount = 0;
        return false;
    }
};

// p as seen from a frame at `origin` turned by `rotation` (unit scale).
V ToFrame(const FbIkGlobal& frame, const V& p) {
    return Rotate(Conjugate(frame.rotation), {p.x - frame.position.x, p.y - frame.position.y, p.z - frame.position.z, 0});
}

} // namespace ik_joint

namespace ij = ik_joint;

S_FLOAT_VECTOR4 CFbIkJoint::Relative(const S_FLOAT_VECTOR4& child, const S_FLOAT_VECTOR4& parent) const {
    const ij::V P = ij::Multiply(parent, baseOrientation);
    const ij::V C = ij::Multiply(child, jointOrientation);
    return ij::Multiply(ij::Conjugate(P), C);
}

void CFbIkJoint::GetLinkVelocities(const S_FLOAT_VECTOR4& local, const float* dq, S_FLOAT_VECTOR4* linear,
                                   S_FLOAT_VECTOR4* angular, bool* linearFlag, bool* angularFlag) const {
    const ij::V Q = ij::Multiply(local, jointOrientation);
    *linear = {0, 0, 0, 0};
    *linearFlag = false;
    switch (kind) {
    case kFbIkHinge:
        *angular = ij::Rotate(Q, {0, 0, dq[0], 0});
        *angularFlag = std::fabs(dq[0]) > ij::kSmall;
        break;
    case kFbIkUniversal: {
        const ij::V a = ij::Rotate(baseOrientation, {0, 0, dq[1], 0});
        const ij::V b = ij::Rotate(Q, {dq[0], 0, 0, 0});
        *angular = {a.x + b.x, a.y + b.y, a.z + b.z, 0};
        *angularFlag = dq[0] * dq[0] + dq[1] * dq[1] > ij::kSmallSquared;
        break;
    }
    case kFbIkBall:
        *angular = ij::Rotate(Q, {dq[0], dq[1], dq[2], 0});
        *angularFlag = ij::Dot(*angular, *angular) > ij::kSmallSquared;
        break;
    default:
        *linear = ij::Rotate(Q, {dq[0], dq[1], dq[2], 0});
        *linearFlag = true;
        *angular = ij::Rotate(Q, {dq[3], dq[4], dq[5], 0});
        *angularFlag = ij::Dot(*angular, *angular) > ij::kSmallSquared;
        break;
    }
}

bool CFbIkJoint::ProjectOntoConstraint(const S_FLOAT_VECTOR4&, const S_FLOAT_VECTOR4&, S_FLOAT_VECTOR4*) const {
    return false;
}

bool CFbIkJoint::IntegrationCorrection(const S_FLOAT_VECTOR4&, S_FLOAT_VECTOR4*) const { return false; }

S_FLOAT_VECTOR4 CFbIkJoint::LocalRelative(const S_FLOAT_VECTOR4& local) const {
    return ij::Multiply(ij::Conjugate(baseOrientation), ij::Multiply(local, jointOrientation));
}

int CFbIkJoint::ReadLimitOutputs(float* values, uint8_t* flags) const {
    const int n = GetDofCount();
    for (int i = 0; i < n; ++i) {
        values[i] = outputs[i];
        flags[i] = atLimit[i];
    }
    return limitCount;
}

namespace ik_joint {

template <typename J>
J* Make(void* memory) {
    return memory != nullptr ? new (memory) J() : new J();
}

size_t Rounded(size_t bytes) { return (bytes + 15) & ~size_t(15); }

CFbIkJoint* Construct(void* memory, const FbIkJointDesc& desc, const FbIkGlobal& child, const FbIkGlobal& parent) {
    if (!(desc.dofWeight > 0.0f)) return nullptr;
    CFbIkJoint* joint = nullptr;
    switch (desc.kind) {
    case kFbIkHinge: {
        auto* hinge = Make<Hinge>(memory);
        hinge->lo = desc.hinge[0];
        hinge->hi = desc.hinge[1];
        joint = hinge;
        break;
    }
    case kFbIkUniversal: {
        auto* universal = Make<Universal>(memory);
        universal->baseMin = desc.universal[0];
        universal->baseMax = desc.universal[1];
        universal->childMin = desc.universal[2];
        universal->childMax = desc.universal[3];
        joint = universal;
        break;
    }
    case kFbIkBall: {
        auto* ball = Make<Ball>(memory);
        std::copy(desc.swing, desc.swing + 4, ball->swing);
        std::copy(desc.minTwist, desc.minTwist + 5, ball->minTwist);
        std::copy(desc.maxTwist, desc.maxTwist + 5, ball->maxTwist);
        ball->interpolate = desc.interpolateTwist != 0;
        joint = ball;
        break;
    }
    case kFbIkFree: joint = Make<Free>(memory); break;
    default: return nullptr;
    }
    joint->kind = desc.kind;
    joint->linkIndex = desc.linkIndex;
    joint->dofWeight = desc.dofWeight;
    if (desc.modelSpace == 0) {
        joint->anchor = {desc.position.x, desc.position.y, desc.position.z, 1.0f};
        joint->baseOrientation = desc.baseOrientation;
        joint->jointOrientation = desc.jointOrientation;
    } else {
        const V anchor = ToFrame(child, desc.position);
        joint->anchor = {anchor.x, anchor.y, anchor.z, 1.0f};
        joint->baseOrientation = Multiply(Conjugate(parent.rotation), desc.baseOrientation);
        joint->jointOrientation = Multiply(Conjugate(child.rotation), desc.jointOrientation);
    }
    return joint;
}

} // namespace ik_joint

CFbIkJoint* CreateFbIkJoint(const FbIkJointDesc& desc, const FbIkGlobal& child, const FbIkGlobal& parent) {
    return ij::Construct(nullptr, desc, child, parent);
}

CFbIkJoint* CreateFbIkJointAt(void* memory, const FbIkJointDesc& desc, const FbIkGlobal& child,
                              const FbIkGlobal& parent) {
    if (memory == nullptr) return nullptr;
    return ij::Construct(memory, desc, child, parent);
}

size_t FbIkJointObjectSize(int32_t kind) {
    switch (kind) {
    case kFbIkHinge: return ij::Rounded(sizeof(ij::Hinge));
    case kFbIkUniversal: return ij::Rounded(sizeof(ij::Universal));
    case kFbIkBall: return ij::Rounded(sizeof(ij::Ball));
    case kFbIkFree: return ij::Rounded(sizeof(ij::Free));
    default: return 0;
    }
}

void DestroyFbIkJoint(CFbIkJoint* joint) { delete joint; }

} // namespace jxgl
