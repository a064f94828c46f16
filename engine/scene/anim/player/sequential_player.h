#pragma once
// SequentialPlayer: model animations played one after another as one animation. Segment i
// plays from its start time s[i] for P[i] = max(0, L[i] + o[i]) seconds (L[i] the
// "FrameLength" entry when above 0, else the rest of its animation), consecutive segments
// cross-fade over g[i] seconds, and the sequence can loop from its loop-start time. The
// motion of a chosen root joint carries over from segment to segment (and loop to loop), so
// a walk continues where the previous segment ended. All times are seconds.
//
//   quon::SSequenceSegment at;
//   if (player->LocateSegment(t, &at)) { ... at.index, at.localTime, at.next, at.weight ... }
//
// During a cross-fade the next segment is read at its start time s[i + 1], both when it is
// sampled and when it is applied.

#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/player/animation_type_info.h"
#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace quon {

struct CObjectRecord;
class CQuonSystem;

/// Where a sequence time falls.
struct SSequenceSegment {
    std::uint32_t index = 0;                     ///< the current segment
    float localTime = 0.0f;                      ///< its time within its animation
    bool next = false;                           ///< a cross-fade toward segment index + 1
    float weight = 0.0f;                         ///< the cross-fade weight
};

/// A carried root motion: rotate by `rotation`, then move by `translation`.
struct SContinuationOffset {
    Vector4 translation{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

/// Flag bits: carried translation without its vertical part; carried rotation about the
/// vertical axis only.
inline constexpr std::uint32_t kSequenceIgnoreVertical = 0x1u;
inline constexpr std::uint32_t kSequenceYawOnly = 0x2u;
/// Loop counts the continuation folds in at most (the work is linear in the count).
inline constexpr std::int32_t kSequenceMaxFoldedLoops = 1 << 16;

struct SDopeSheetPlayParams;

/// One dope sheet of a sequence's pass, as the dope-sheet runtime applies it: the dope
/// sheet's record, the clamped sequence time, its index in the list, the play parameters,
/// the flag byte and the located segment.
using DopeSheetApplyCallIn = void (*)(CTaskContext* context, ModelLocalPose* pose, CObjectRecord* dopeSheet, float time,
                                      std::uint32_t index, const SDopeSheetPlayParams* params, std::uint8_t* flag,
                                      const SSequenceSegment& segment);
/// Installs the dope-sheet runtime's entry (null: the pass applies nothing).
void SetDopeSheetApplyCallIn(DopeSheetApplyCallIn callIn);

class CSequentialAnimationPlayerObject final : public IModelAnimationDataObject {
public:
    static constexpr std::uint32_t kSetupSteps = 2;
    /// The records and the copied per-segment arrays.
    static std::size_t ExtraBytes(const SAnimationValues& values);
    CSequentialAnimationPlayerObject(CObjectRecord*, void* extra) : m_extra(extra) {}
    /// A segment that names nothing leaves the player without segments; dope sheets that
    /// name nothing are skipped. Arrays of the wrong length count as absent.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    /// Step 0 waits for every segment and dope sheet; step 1 checks the segments and sums
    /// the length. Without segments the length is the first "FrameLength" (0 when absent).
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    std::uint32_t GetChannelCount(float time) override;
    std::uint32_t GetTrackCount(float time) override;
    bool GetDataFlag() override;
    bool IsValid(CTaskContext*, ModelLocalPose*, float) override { return true; }
    std::int32_t GetChannelJointId(std::uint32_t channel, float time) override;
    std::uint32_t SampleChannel(std::uint32_t channel, float time, ChannelSample* out) override;
    /// The shared rule with a negative loop start replaced by the loop-start time.
    float WrapTime(float time, float loopStart, std::int32_t* loopCount) override;
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;
    /// Clears the flag; with parameters runs the dope-sheet pass (every dope sheet in list
    /// order at the clamped time with the located segment); then records the frame
    /// floor(time × 60 + 0.5) in the pose.
    void AfterApply(CTaskContext* context, ModelLocalPose* pose, float time, std::uint8_t* flag,
                    const SDopeSheetPlayParams* params) override;

    /// The segment at sequence time `time`; false without segments.
    bool LocateSegment(float time, SSequenceSegment* out);
    /// The root motion carried into segment `k` (false when none is produced).
    bool ContinuationOffset(std::uint32_t k, float loopStart, std::int32_t loopCount, const ModelLocalPose* pose,
                            SContinuationOffset* out);

    /// Segment i's animation (null for none).
    IModelAnimationDataObject* Segment(std::uint32_t i) const;
    /// Segment i's start time, play time and cross-fade time after it.
    float StartTime(std::uint32_t i) const { return startTimes != nullptr ? startTimes[i] : 0.0f; }
    float PlayTime(std::uint32_t i);
    float FadeTime(std::uint32_t i) const { return fadeTimes != nullptr && i + 1 < count ? fadeTimes[i] : 0.0f; }

    std::uint32_t count = 0;            ///< segments
    std::uint32_t dopeSheetCount = 0;
    std::int32_t translationJoint = -1;
    std::int32_t rotationJoint = -1;
    std::uint32_t flags = 0;
    std::uint32_t actionId = 0;
    float loopStartTime = 0.0f;
    CObjectRecord** segments = nullptr;
    CObjectRecord** dopeSheets = nullptr;
    float* startTimes = nullptr;        ///< n entries or null
    float* playLengths = nullptr;       ///< n entries (1 without segments) or null
    float* endOffsets = nullptr;        ///< n entries or null
    float* fadeTimes = nullptr;         ///< n - 1 entries or null

private:
    struct SJointState;
    struct SAccumulation;
    bool ReadJointState(IModelAnimationDataObject* animation, float time, bool useRotationJoint, SJointState* out);
    bool Accumulate(std::uint32_t k, float endOverride, bool useRotationJoint, SAccumulation* out);
    float ClampLocal(std::uint32_t i, float time) const;
    void ApplyContinuation(CTaskContext* context, ModelLocalPose* pose, std::uint32_t k, float loopStart,
                           std::int32_t loopCount);
    void OffsetJoints(std::uint32_t k, float loopStart, std::int32_t loopCount, const ModelLocalPose* pose,
                      std::int32_t* translation, std::int32_t* rotation, SContinuationOffset* offset);

    void* m_extra = nullptr;
    CQuonSystem* m_system = nullptr;
    Quaternion m_yawReference{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_yawOnly = false;
};

} // namespace quon
