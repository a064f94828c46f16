// Leg ground adaptation and the limb chain solver over poses; see leg_ground_ik.h.

#include "engine/scene/ik/leg_ground_ik.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/vector_math.h"
#include "engine/core/pose/pose.h"
#include "engine/scene/ik/ik_vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace jxgl {

namespace leg_ground_ik {

using namespace ik_vector;
constexpr float kSmall = kIkSmall;
constexpr float kAxisTolerance = 0.0011920929f;

V Axis3(const V& a) { return {a.x, a.y, a.z, 0.0f}; }
V Point(const S_FLOAT_MATRIX44& m, const V& p) {
    const V in{p.x, p.y, p.z, 1.0f};
    V out;
    TransformVector4(&out, &m, &in);
    return {out.x, out.y, out.z, 0.0f};
}
V Direction(const S_FLOAT_MATRIX44& m, const V& d) {
    const V in{d.x, d.y, d.z, 0.0f};
    V out;
    TransformVector4(&out, &m, &in);
    return {out.x, out.y, out.z, 0.0f};
}
bool UnitLength(const V& a) { return std::fabs(Dot(a, a) - 1.0f) <= kAxisTolerance; }
bool Given(const V& a) {
    return std::fabs(a.x) >= kAxisTolerance || std::fabs(a.y) >= kAxisTolerance || std::fabs(a.z) >= kAxisTolerance;
}
bool InPose(const CPose* pose, int32_t j) { return j >= 0 && j < pose->GetJointCount(); }

LimbTransform Global(CPose* pose, int32_t joint) {
    if (joint < 0) return {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    const JointTransform* t = pose->GetJointGlobal(joint);
    return {t->position, t->rotation, t->scale};
}

} // namespace leg_ground_ik

namespace lg = leg_ground_ik;

bool SetupLimbChainEntries(CPose* pose, const S_FLOAT_VECTOR4& bendAxis, LimbChainEntry* entries, int count) {
    if (pose == nullptr || count < 2 || count > kMaxLimbChain) return false;
    for (int i = 0; i < count; ++i)
        if (!lg::InPose(pose, entries[i].joint)) return false;
    LimbTransform globals[kMaxLimbChain + 1];
    const int32_t first = entries[0].joint;
    globals[0] = lg::Global(pose, first > 0 ? pose->ParentIndices()[first] : -1);
    for (int i = 0; i < count; ++i) globals[i + 1] = lg::Global(pose, entries[i].joint);
    SetupLimbChainEntries(globals, bendAxis, entries, count);
    return true;
}

bool SolveLimbChain(const LimbGoal& goal, const LimbChainEntry* entries, int count, CPose* pose, LimbTransform* buffer) {
    // Without a buffer the working transforms live in a local array of kMaxLimbChain.
    if (pose == nullptr || count < 2 || count > kMaxLimbChain) return false;
    for (int i = 0; i < count; ++i)
        if (!lg::InPose(pose, entries[i].joint)) return false;
    LimbTransform in[kMaxLimbChain];
    LimbTransform local[kMaxLimbChain];
    LimbTransform* out = buffer != nullptr ? buffer : local;
    for (int i = 0; i < count; ++i) in[i] = lg::Global(pose, entries[i].joint);
    if (!SolveLimbChain(goal, entries, count, in, out)) return false;
    if (buffer == nullptr)
        for (int i = 0; i < count; ++i)
            pose->SetJointGlobal(entries[i].joint, {{out[i].position.x, out[i].position.y, out[i].position.z, 0.0f},
                                                    out[i].rotation, out[i].scale});
    return true;
}

bool FootRollAboutAxis(const S_FLOAT_VECTOR4& v, const S_FLOAT_VECTOR4& w, const S_FLOAT_VECTOR4& u,
                       const S_FLOAT_VECTOR4& c, const S_FLOAT_VECTOR4& n, S_FLOAT_VECTOR4* rotation) {
    float cc = lg::Dot(c, v), sc = lg::Dot(c, w);
    float cn = lg::Dot(n, v), sn = lg::Dot(n, w);
    const float lc = std::hypot(cc, sc), ln = std::hypot(cn, sn);
    if (lc < lg::kSmall || ln < lg::kSmall) return false;
    cc /= lc, sc /= lc, cn /= ln, sn /= ln;
    if (std::fabs(sn * cc - cn * sc) < lg::kSmall) return false;
    // (cn + i sn) / (cc + i sc) by Smith's method.
    float re, im;
    if (std::fabs(cc) >= std::fabs(sc)) {
        const float r = sc / cc, d = cc + sc * r;
        re = (cn + sn * r) / d;
        im = (sn - cn * r) / d;
    } else {
        const float r = cc / sc, d = cc * r + sc;
        re = (cn * r + sn) / d;
        im = (sn * r - cn) / d;
    }
    if (std::isnan(re) || std::isnan(im)) return false;
    *rotation = lg::AxisAngle(u, std::atan2(im, re));
    return true;
}

bool LegIkChain::Setup(LegIkChain& chain, CPose* pose, const LegIkConfig& config) {
    if (pose == nullptr || !lg::InPose(pose, config.hip) || !lg::InPose(pose, config.knee) ||
        !lg::InPose(pose, config.ankle) || !lg::InPose(pose, config.footTip))
        return false;
    chain.footReferenceAxis = lg::Axis3(config.footReferenceAxis);
    chain.footRollAxis = lg::Axis3(config.footRollAxis);
    chain.footRestNormal = lg::Axis3(config.footRestNormal);
    chain.pole = {0, 0, 0, 0};
    chain.iterations = 0;
    chain.tolerance = 0.001f;
    chain.hip = config.hip;
    chain.knee = config.knee;
    chain.ankle = config.ankle;
    chain.footTip = config.footTip;
    const int32_t joints[3] = {config.hip, config.knee, config.ankle};
    for (int i = 0; i < 3; ++i) {
        chain.entries[i] = LimbChainEntry{};
        chain.entries[i].joint = joints[i];
        chain.entries[i].weight = 1.0f;
    }
    if (config.kneeLimited != 0) {
        chain.entries[1].minAngle = config.kneeMin;
        chain.entries[1].maxAngle = config.kneeMax;
        chain.entries[1].limited = 1;
    }
    const lg::V kneeAxis = lg::Rotate(pose->GetJointGlobal(config.knee)->rotation, config.kneeHingeAxis);
    return SetupLimbChainEntries(pose, kneeAxis, chain.entries, 3);
}

bool LegIkChain::Solve(LegIkChain& chain, const S_FLOAT_VECTOR4& target, const S_FLOAT_VECTOR4& normal, float weight,
                       CPose* pose) {
    const LimbTransform gf = lg::Global(pose, chain.footTip);
    const LimbTransform gb = lg::Global(pose, chain.ankle);
    // A bone without length gives the two-joint solve nothing to turn: leave the leg.
    const LimbTransform hip = lg::Global(pose, chain.hip), knee = lg::Global(pose, chain.knee);
    if (lg::Length(lg::Sub(knee.position, hip.position)) < lg::kSmall ||
        lg::Length(lg::Sub(gb.position, knee.position)) < lg::kSmall)
        return false;
    const lg::V d = lg::Sub(gb.position, gf.position);
    const lg::V& c = chain.footRestNormal;
    lg::V r{0, 0, 0, 1};
    if (!lg::Given(chain.footReferenceAxis)) {
        const lg::V axis = lg::Cross(c, normal);
        const float length = lg::Length(axis);
        if (length > lg::kSmall)
            r = lg::AxisAngle(lg::Scale(axis, 1.0f / length), std::acos(std::clamp(lg::Dot(c, normal), -1.0f, 1.0f)));
    } else {
        const lg::V u = lg::Rotate(gf.rotation, chain.footRollAxis);
        lg::V v = lg::Rotate(gf.rotation, chain.footReferenceAxis);
        v = lg::Sub(v, lg::Scale(u, lg::Dot(v, u)));
        const float length = lg::Length(v);
        if (length < lg::kSmall) return false;
        v = lg::Scale(v, 1.0f / length);
        lg::V roll;
        if (FootRollAboutAxis(v, lg::Cross(u, v), u, c, normal, &roll)) r = roll;
    }
    const lg::V rw = lg::NormaliseQuaternion(lg::Slerp({0, 0, 0, 1}, r, weight));
    const lg::V e = lg::Add(target, lg::Rotate(r, d));
    chain.lastAnkleTarget = e;
    chain.lastWeight = weight;
    LimbGoal goal;
    goal.target = e;
    goal.pole = chain.pole;
    goal.iterations = chain.iterations;
    goal.tolerance = chain.tolerance;
    goal.weight = weight;
    if (!SolveLimbChain(goal, chain.entries, 3, pose, chain.solved)) return false;
    const lg::V ankleRotation = lg::NormaliseQuaternion(lg::Multiply(rw, gb.rotation));
    for (int i = 0; i < 2; ++i) {
        const LimbTransform& t = chain.solved[i];
        pose->SetJointGlobal(chain.entries[i].joint, {lg::Axis3(t.position), t.rotation, t.scale});
    }
    pose->SetJointGlobal(chain.ankle, {lg::Axis3(chain.solved[2].position), ankleRotation, gb.scale});
    return true;
}

bool LegGroundIk::Reset(LegGroundIkState& state, CPose* pose, const GroundIkConfig& config) {
    if (pose == nullptr || !lg::UnitLength(config.upAxis) || !lg::UnitLength(config.forwardAxis)) return false;
    const lg::V up = lg::Axis3(config.upAxis), forward = lg::Axis3(config.forwardAxis);
    const lg::V side = lg::Cross(forward, up);
    const float length = lg::Length(side);
    if (length < lg::kSmall) return false;
    LegIkChain legs[2];
    for (int leg = 0; leg < 2; ++leg)
        if (!LegIkChain::Setup(legs[leg], pose, config.legs[leg])) return false;
    state.up = up;
    state.forward = forward;
    state.side = lg::Scale(side, 1.0f / length);
    for (int leg = 0; leg < 2; ++leg) {
        state.legs[leg] = legs[leg];
        state.smoothedHeight[leg] = FLT_MAX;
        state.weight[leg] = 1.0f;
        state.enabled[leg] = 1;
    }
    state.previousReference = 0.0f;
    return true;
}

void LegGroundIk::Update(LegGroundIkState& state, const S_FLOAT_MATRIX44& character, const GroundIkParams& params,
                         float* out0, float* out1, CPose* pose) {
    float* outputs[2] = {out0, out1};
    for (float* o : outputs)
        if (o != nullptr) *o = 0.0f;
    if (pose == nullptr || params.query == nullptr) return;
    S_FLOAT_MATRIX44 toModel;
    InvertOrthogonalMatrix(&toModel, &character);
    const lg::V root = pose->GetJointGlobal(0)->position;
    const lg::V p0 = lg::Add(root, lg::Scale(state.up, params.rayStartHeight));
    const lg::V p0w = lg::Point(character, p0);
    lg::V u = lg::Direction(character, state.up);
    const float ul = lg::Length(u);
    if (!(ul > 0.0f)) return;
    u = lg::Scale(u, 1.0f / ul);
    const float h0 = lg::Dot(u, p0w);
    const lg::V rayDirection = lg::Direction(character, lg::Scale(state.up, -1.0f));

    bool found[2] = {false, false};
    lg::V targets[2], normals[2];
    float footSpan = 0.0f;
    for (int leg = 0; leg < 2; ++leg) {
        LegIkChain& chain = state.legs[leg];
        const lg::V pa = lg::Point(character, pose->GetJointGlobal(chain.footTip)->position);
        const lg::V pb = lg::Point(character, pose->GetJointGlobal(chain.ankle)->position);
        if (leg == 0) footSpan = lg::Length(lg::Sub(pa, pb));
        const lg::V q = lg::Sub(pa, lg::Scale(u, lg::Dot(u, pa)));
        lg::V h1{}, n1{}, h2{}, n2{};
        float distance = 0.0f;
        const bool hit1 = params.query(params.context, pa, rayDirection, params.maxRayLength, &distance, &h1, &n1);
        const bool hit2 = params.query(params.context, pb, rayDirection, params.maxRayLength, &distance, &h2, &n2);
        // The ground height on the ankle hit's plane straight below the foot tip; a plane
        // standing along the up axis gives no height there.
        const auto onPlane = [&](float* m) {
            const float along = lg::Dot(n2, u);
            if (std::fabs(along) < lg::kSmall) return false;
            *m = lg::Dot(n2, lg::Sub(h2, q)) / along;
            return true;
        };
        float m = 0.0f, l = 0.0f;
        lg::V n{};
        if (hit1 && hit2) {
            l = 0.5f * (lg::Dot(u, h1) + lg::Dot(u, h2));
            if (lg::Dot(n1, lg::Sub(h2, h1)) >= lg::kSmall) {
                if (!onPlane(&m)) continue;
                n = n2;
            } else {
                m = lg::Dot(u, h1);
                n = n1;
            }
        } else if (hit1) {
            m = l = lg::Dot(u, h1);
            n = n1;
        } else if (hit2) {
            if (!onPlane(&m)) continue;
            l = lg::Dot(u, h2);
            n = n2;
        } else {
            state.smoothedHeight[leg] = FLT_MAX;
            continue;
        }
        // A ground normal across the up axis (a wall) gives no ground to stand on: the leg
        // stays as it is this frame.
        if (std::fabs(lg::Dot(n, u)) < lg::kSmall) continue;
        n = lg::Direction(toModel, n);
        if (outputs[leg] != nullptr) *outputs[leg] = l - h0;
        const float z = lg::Dot(lg::Sub(pose->GetJointGlobal(chain.ankle)->position, p0), state.up);
        float a;
        if (z < params.lowAnkleHeight) {
            a = params.lowAnkleWeight;
        } else if (z > params.highAnkleHeight) {
            a = params.highAnkleWeight;
        } else {
            const float t = (params.highAnkleHeight - z) / (params.highAnkleHeight - params.lowAnkleHeight);
            a = t * params.lowAnkleWeight + (1.0f - t) * params.highAnkleWeight;
        }
        const float previous =
            params.snap != 0 || state.smoothedHeight[leg] == FLT_MAX ? m : state.smoothedHeight[leg];
        const float gain = params.mode != 0 ? (h0 >= state.previousReference ? params.risingGain : params.fallingGain)
                                            : params.outsideGain;
        const float s = a * gain;
        state.smoothedHeight[leg] = s * m + (1.0f - s) * previous;
        const lg::V g = lg::Point(toModel, lg::Add(q, lg::Scale(u, state.smoothedHeight[leg])));
        const float f = lg::Dot(lg::Sub(pose->GetJointGlobal(chain.footTip)->position, p0), state.up);
        targets[leg] = lg::Add(g, lg::Scale(state.up, f));
        lg::V blended = lg::Slerp(chain.footRestNormal, {n.x, n.y, n.z, 0.0f}, a);
        blended.w = 0.0f;
        const float bl = lg::Length(blended);
        normals[leg] = bl > 0.0f ? lg::Scale(blended, 1.0f / bl) : chain.footRestNormal;
        found[leg] = true;
    }
    for (int leg = 0; leg < 2; ++leg) {
        if (!found[leg]) continue;
        float& w = state.weight[leg];
        const float rate = params.ikWeightRate;
        if (state.enabled[leg] != 0) {
            w = w + (1.0f - w) * rate;
            if (w > 0.9999881f) w = 1.0f;
        } else {
            w = (1.0f - rate) * w;
            if (w < lg::kSmall) w = 0.0f;
        }
        LegIkChain::Solve(state.legs[leg], targets[leg], normals[leg], w, pose);
    }
    for (int leg = 0; leg < 2; ++leg) {
        if (!found[leg]) continue;
        if (params.mode == 1 && h0 > state.previousReference) {
            lg::V p = lg::Sub(normals[leg], lg::Scale(state.side, lg::Dot(normals[leg], state.side)));
            const float pl = lg::Length(p);
            const float along = pl >= lg::kSmall ? lg::Dot(state.up, lg::Scale(p, 1.0f / pl)) : 0.0f;
            if (pl >= lg::kSmall && std::fabs(along) >= lg::kSmall) {
                p = lg::Scale(p, 1.0f / pl);
                const float ankle = lg::Dot(lg::Sub(pose->GetJointGlobal(state.legs[leg].ankle)->position, p0), state.up);
                state.enabled[leg] = ankle >= params.lowAnkleHeight / along - 0.075f * footSpan ? 1 : 0;
            }
        } else {
            state.enabled[leg] = 1;
        }
    }
    state.previousReference = h0;
}

} // namespace jxgl
