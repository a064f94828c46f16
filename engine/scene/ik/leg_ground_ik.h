#pragma once
// Leg ground adaptation: keeps a two-legged character's feet on uneven ground. Once a frame,
// after animation, each leg casts two rays down through the caller's ground query (from the foot
// tip and from the ankle), derives a smoothed ground height under the foot tip and a ground
// normal, turns the foot to the ground, places the ankle so that the foot tip lands on the ground
// and solves hip-knee-ankle with the limb chain solver. Results are written into the pose as
// global transforms.
//
//   jxgl::LegGroundIkState state;
//   if (jxgl::LegGroundIk::Reset(state, pose, config)) {
//       float lift[2];
//       jxgl::LegGroundIk::Update(state, characterToWorld, params, &lift[0], &lift[1], pose);  // each frame
//   }
//
// Heights are measured along the up axis; the character transform maps model space to the
// world (row vectors).

#include "engine/core/math/float_matrix44.h"
#include "engine/core/base/float_vector4.h"
#include "engine/scene/ik/limb_ik.h"

#include <cstdint>

namespace jxgl {

class CPose;

/// One leg's set-up (read once at reset).
struct LegIkConfig {
    S_FLOAT_VECTOR4 footReferenceAxis{0, 0, 0, 0};  ///< A, foot-tip frame; all below 0.0011920929: none
    S_FLOAT_VECTOR4 footRollAxis{0, 0, 0, 0};       ///< B, foot-tip frame
    S_FLOAT_VECTOR4 footRestNormal{0, 1, 0, 0};     ///< C, model space
    S_FLOAT_VECTOR4 kneeHingeAxis{1, 0, 0, 0};      ///< knee frame
    float kneeMin = 0.0f;
    float kneeMax = 0.0f;
    uint8_t kneeLimited = 0;
    int32_t hip = 0, knee = 0, ankle = 0, footTip = 0;  ///< pose joints
};

/// The character's set-up: unit up and forward axes and the two legs.
struct GroundIkConfig {
    S_FLOAT_VECTOR4 upAxis{0, 1, 0, 0};
    S_FLOAT_VECTOR4 forwardAxis{0, 0, 1, 0};
    LegIkConfig legs[2];
};

/// The ground query: casts from `start` along `direction` up to `maxLength` (world space);
/// true on a hit with its distance, point and normal.
using GroundQueryCallback = bool (*)(void* context, const S_FLOAT_VECTOR4& start, const S_FLOAT_VECTOR4& direction,
                                     float maxLength, float* distance, S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal);

/// What the caller sets every frame.
struct GroundIkParams {
    uint8_t mode = 0;
    uint8_t snap = 0;               ///< take the new ground height without smoothing
    float rayStartHeight = 0.0f;    ///< reference point above joint 0
    float lowAnkleWeight = 1.0f, highAnkleWeight = 1.0f;
    float lowAnkleHeight = 0.0f, highAnkleHeight = 1.0f;
    float ikWeightRate = 1.0f;
    float risingGain = 1.0f, fallingGain = 1.0f, outsideGain = 1.0f;
    GroundQueryCallback query = nullptr;
    float maxRayLength = 10.0f;
    void* context = nullptr;
};

/// One leg: its axes, chain entries and last results.
struct LegIkChain {
    S_FLOAT_VECTOR4 footReferenceAxis{}, footRollAxis{}, footRestNormal{};
    LimbTransform solved[3]{};
    S_FLOAT_VECTOR4 lastAnkleTarget{};
    S_FLOAT_VECTOR4 pole{};
    float lastWeight = 0.0f;
    int32_t iterations = 0;
    float tolerance = 0.001f;
    LimbChainEntry entries[3];
    int32_t hip = 0, knee = 0, ankle = 0, footTip = 0;

    /// Takes the leg's axes, joints and knee limits and sets the entries up from the pose;
    /// false (nothing set) when a joint lies outside the pose.
    static bool Setup(LegIkChain& chain, CPose* pose, const LegIkConfig& config);
    /// Turns the foot to `normal`, places the ankle so the foot tip reaches `target` and solves
    /// the leg, blended by `weight`. False, the pose untouched, when the foot cannot be oriented
    /// or a bone of the leg has no length.
    static bool Solve(LegIkChain& chain, const S_FLOAT_VECTOR4& target, const S_FLOAT_VECTOR4& normal, float weight,
                      CPose* pose);
};

/// One character's state between frames.
struct LegGroundIkState {
    S_FLOAT_VECTOR4 up{}, forward{}, side{};
    float smoothedHeight[2]{};      ///< FLT_MAX: none
    float previousReference = 0.0f;
    float weight[2]{};
    uint8_t enabled[2]{};
    LegIkChain legs[2];
};

/// The per-frame ground adaptation.
struct LegGroundIk {
    /// False when an axis is not of unit length, the side axis cannot be formed or a leg's joint
    /// lies outside the pose; otherwise sets both legs up, weights 1, both legs enabled.
    static bool Reset(LegGroundIkState& state, CPose* pose, const GroundIkConfig& config);
    /// One frame (see the file comment). `out0`/`out1` get each leg's ground height minus the
    /// reference height (0 without ground).
    static void Update(LegGroundIkState& state, const S_FLOAT_MATRIX44& character, const GroundIkParams& params,
                       float* out0, float* out1, CPose* pose);
};

/// The rotation about u that turns the direction of C in the plane (v, w) onto that of n;
/// false when either has no direction in the plane or they already agree.
bool FootRollAboutAxis(const S_FLOAT_VECTOR4& v, const S_FLOAT_VECTOR4& w, const S_FLOAT_VECTOR4& u,
                       const S_FLOAT_VECTOR4& c, const S_FLOAT_VECTOR4& n, S_FLOAT_VECTOR4* rotation);

/// Entries from the pose: the bend axis is in model space; entry 0's parent is its joint's
/// pose parent. False when a joint lies outside the pose.
bool SetupLimbChainEntries(CPose* pose, const S_FLOAT_VECTOR4& bendAxis, LimbChainEntry* entries, int count);
/// Solves the chain from the pose's globals; with a buffer the result goes there, without one
/// it is written into the pose with SetJointGlobal. False for a joint outside the pose or a
/// count outside 2..64.
bool SolveLimbChain(const LimbGoal& goal, const LimbChainEntry* entries, int count, CPose* pose,
                    LimbTransform* buffer);

} // namespace jxgl
