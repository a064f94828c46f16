#pragma once
// The per-frame inputs of a model's pose driver: the random wind phase drawn from one
// process-wide generator (shared by every model and every worker, so drawn atomically), the
// index into a view set's table of 300 wind vectors, and the blend ratio of a bone pair by
// distance; and the driver itself, run once a frame by the model's view submission: the
// pose evaluated (or taken from a source model) and the wind vector handed to its simulations.
//
//   float wind[3];
//   quon::impl_jxgl::DrivePose(model, system, view, nullptr, 1, 0, true, wind);
//   model->windPhase = quon::impl_jxgl::DrawWindPhase() * windPeriod;
//   std::uint32_t at = quon::impl_jxgl::WindTableIndex(model->windPhase, frameCounter);   // x, y, z at at..at+2

#include <cstdint>

namespace quon {
class CQuonSystem;
}

namespace quon::impl_jxgl {

class CModelPlaceable;
class IDynamicsWindField;

/// What the pose driver reads of the view set it runs for.
struct SPoseDriveView {
    static constexpr std::uint32_t kNewWindPhase = 0x1u;  ///< bit of `flags`: draw a new phase
    std::uint32_t flags = 0;
    bool hasCamera = false;
    float windPeriod = 0.0f;            ///< the camera's wind period
    std::uint32_t frameCounter = 0;
    const float* windTable = nullptr;   ///< kWindTableVectors x (x, y, z), or null
    float dynamicsStep = 0.0f;
    float windFactor = 1.0f;                    ///< the view's wind record factor for the model
    IDynamicsWindField* windField = nullptr;    ///< the view's wind, read by the simulations
};
/// Bits of the pose flags the driver reads.
inline constexpr std::uint32_t kPoseFlagFrozen = 0x4u;
inline constexpr std::uint32_t kPoseFlagUseRoot = 0x8u;
/// Bits of `windFlags`.
inline constexpr std::uint32_t kWindFlagTable = 0x1u;
inline constexpr std::uint32_t kWindFlagAngles = 0x4u;
/// `windAngleB` while no wind direction is set.
inline constexpr float kWindAngleUnset = 1e20f;
/// Bit of `dynamicFlag` the driver sets every frame.
inline constexpr std::uint32_t kDynamicFlagDriven = 0x80000000u;

/// One bone pair of a distance-driven blend: a point in each bone's space and the distances
/// over which the ratio falls from 1 to 0.
struct SBonePairRecord {
    std::int32_t boneA = -1;  ///< ids, mapped to joints through the skeleton's node table
    std::int32_t boneB = -1;
    float pointA[3] = {0.0f, 0.0f, 0.0f};
    float pointB[3] = {0.0f, 0.0f, 0.0f};
    float farDistance = 0.0f;
    float nearDistance = 0.0f;
    std::uint32_t reserved[2] = {0, 0};
};
static_assert(sizeof(SBonePairRecord) == 48, "48-byte bone pair records");
/// The ratios of min(`maxCount`, `count`) records into `out` (BonePairRatio of the distance
/// between the two points placed by their bones' current world records; an id the skeleton
/// lacks leaves its point as given); answers how many. `physicsUpdated` is false: the model
/// hands no physics object over yet.
std::uint32_t ComputeBonePairRatios(CModelPlaceable* model, const SBonePairRecord* records, std::uint32_t count,
                                    std::uint32_t maxCount, float* out, bool* physicsUpdated);

/// One frame of the pose: unless the model has physics entities or a frozen pose, the pose
/// is evaluated (without `source`), or takes the bones it shares with `source` and the
/// model's place from the first of them (`renderFlags` bit 3), or copies the source's
/// current world records. Then the wind: from `windAngleA`/`windAngleB` (flag bit 2), else
/// from the view's table at the model's phase (flag bit 0; the phase redrawn when the view
/// asks and has a camera); zero unless `mode` has bit 0 or 6. `wind` receives it, and with
/// `runDynamics` the pose's simulations step by the view's dynamics step with it
/// (UpdateModelDynamics). `dynamicFlag` bit 31 is set in every case.
void DrivePose(CModelPlaceable* model, CQuonSystem* system, const SPoseDriveView& view, CModelPlaceable* source,
               std::uint32_t mode, std::uint32_t dynamicsMode, bool runDynamics, float wind[3]);

/// Vectors in a view set's wind table.
inline constexpr std::uint32_t kWindTableVectors = 300;

/// The next value in [0, 1] of the process-wide wind-phase generator (seed 1, next = seed x
/// 69069 + 1, the value (next >> 16) / 65535); any thread may draw.
float DrawWindPhase();
/// Restarts the generator at `seed` (tests).
void ResetWindPhaseGenerator(std::uint32_t seed);
/// The float index of a phase's wind vector: (clamp(floor(phase x 60), 0, 300) + frame) x 3
/// modulo 900.
std::uint32_t WindTableIndex(float phase, std::uint32_t frameCounter);
/// 1 - clamp((distance - nearDistance) / max(farDistance - nearDistance, epsilon), 0, 1).
float BonePairRatio(float distance, float nearDistance, float farDistance);

} // namespace quon::impl_jxgl
