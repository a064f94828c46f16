// SequentialPlayer: segments, cross-fades, loops and root-motion carry-over (see
// sequential_player.h).

#include "engine/scene/anim/player/sequential_player.h"

#include "engine/core/object/object_record.h"
#include "engine/scene/anim/joint_links.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/player_math.h"
#include "engine/scene/anim/pose_application.h"
#include "engine/scene/anim/pose_kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace quon {

using namespace player_math;

namespace sequential_player {

const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vector4 kNoTranslation{0.0f, 0.0f, 0.0f, 0.0f};

Vector4 Add(const Vector4& a, const Vector4& b) { return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vector4 Subtract(const Vector4& a, const Vector4& b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vector4 Scale(const Vector4& a, float s) { return Vector4{a.x * s, a.y * s, a.z * s, 0.0f}; }

// Copies `source` into `*cursor` when it has `wanted` entries; advances the cursor by `room`.
float* CopyArray(std::span<const float> source, bool present, std::size_t wanted, std::size_t room, char** cursor) {
    float* destination = reinterpret_cast<float*>(*cursor);
    *cursor += room * sizeof(float);
    if (!present || source.size() != wanted || wanted == 0) return nullptr;
    std::copy(source.begin(), source.end(), destination);
    return destination;
}

// Set once by the dope-sheet runtime; release/acquire publish the entry with its code.
std::atomic<DopeSheetApplyCallIn> g_dopeSheetApply{nullptr};

} // namespace sequential_player

using namespace sequential_player;

// A joint pair's sampled state in one segment at one time.
struct CSequentialAnimationPlayerObject::SJointState {
    bool hasT = false;
    bool hasR = false;
    std::uint32_t tMask = 0;
    std::uint32_t rMask = 0;
    Vector4 translation{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternion tRotation = kIdentityRotation;
    Quaternion rRotation = kIdentityRotation;
};

struct CSequentialAnimationPlayerObject::SAccumulation {
    Vector4 t{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternion r = kIdentityRotation;
};

std::size_t CSequentialAnimationPlayerObject::ExtraBytes(const SAnimationValues& values) {
    const std::size_t n = values.Array<std::uint32_t>(0).size();
    const std::size_t d = values.Array<std::uint32_t>(1).size();
    return (n + d) * sizeof(CObjectRecord*) + (4 * n + 1) * sizeof(float);
}

const char* CSequentialAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                                     const SAnimationValues& values) {
    m_system = system;
    values.Read(6, &translationJoint);
    values.Read(7, &rotationJoint);
    values.Read(8, &flags);
    values.Read(9, &actionId);
    values.Read(10, &loopStartTime);

    const std::span<const std::uint32_t> hashes = values.Array<std::uint32_t>(0);
    const std::span<const std::uint32_t> sheets = values.Array<std::uint32_t>(1);
    const std::size_t n = hashes.size();
    char* cursor = static_cast<char*>(m_extra);
    segments = reinterpret_cast<CObjectRecord**>(cursor);
    dopeSheets = segments + n;
    cursor += (n + sheets.size()) * sizeof(CObjectRecord*);

    // A segment that names nothing: the player keeps none, and no per-segment array.
    count = n != 0 && AcquireAnimationReferences(hashes, segments, context, system) ? static_cast<std::uint32_t>(n) : 0u;
    for (std::uint32_t hash : sheets) {
        if (CObjectRecord* sheet = AcquireAnimationReference(context, system, hash)) dopeSheets[dopeSheetCount++] = sheet;
    }

    bool present = false;
    std::span<const float> a = values.Array<float>(2, &present);
    startTimes = CopyArray(a, present, count, n, &cursor);
    a = values.Array<float>(3, &present);
    playLengths = CopyArray(a, present, count != 0 ? count : (n == 0 ? 1 : 0), n != 0 ? n : 1, &cursor);
    a = values.Array<float>(4, &present);
    endOffsets = CopyArray(a, present, count, n, &cursor);
    a = values.Array<float>(5, &present);
    fadeTimes = CopyArray(a, present, count > 1 ? count - 1 : 0, n, &cursor);
    return nullptr;
}

bool CSequentialAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                                 std::uint8_t*) {
    if (*step == 0) {
        bool withoutInstance = false;
        for (std::uint32_t i = 0; i < count + dopeSheetCount; ++i) {
            CObjectRecord* record = i < count ? segments[i] : dopeSheets[i - count];
            const int state = PollAnimationReference(record, context, system);
            if (state == 0) return false;
            withoutInstance |= state < 0;
        }
        if (withoutInstance) ReleaseReferences(context, system);
        if (count == 0) {
            length = playLengths != nullptr ? playLengths[0] : 0.0f;
            *step = 2;
            return true;
        }
        *step = 1;
    }
    if (*step == 1) {
        const bool flag = Segment(0) != nullptr && Segment(0)->GetDataFlag();
        float total = 0.0f;
        for (std::uint32_t i = 0; i < count; ++i) {
            IModelAnimationDataObject* segment = Segment(i);
            if (segment == nullptr || !segment->IsValid(context, nullptr, 0.0f) || segment->GetDataFlag() != flag) {
                ReleaseReferences(context, system);
                length = 0.0f;
                *step = 2;
                return true;
            }
            total += PlayTime(i) + FadeTime(i);
        }
        length = total >= kAnimationTimeEpsilon ? total : kAnimationTimeEpsilon;
        *step = 2;
    }
    return true;
}

void CSequentialAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    ReleaseAnimationReferences(segments, count, context, system);
    ReleaseAnimationReferences(dopeSheets, dopeSheetCount, context, system);
    count = 0;
    dopeSheetCount = 0;
    startTimes = playLengths = endOffsets = fadeTimes = nullptr;
}

IModelAnimationDataObject* CSequentialAnimationPlayerObject::Segment(std::uint32_t i) const {
    return i < count ? GetModelAnimation(segments[i], m_system) : nullptr;
}

float CSequentialAnimationPlayerObject::PlayTime(std::uint32_t i) {
    IModelAnimationDataObject* segment = Segment(i);
    const float s = StartTime(i);
    const float o = endOffsets != nullptr ? endOffsets[i] : 0.0f;
    float l = playLengths != nullptr ? playLengths[i] : 0.0f;
    if (!(l > 0.0f)) l = std::max(0.0f, (segment != nullptr ? segment->length : 0.0f) - s);
    const float p = l + o;
    return p > 0.0f ? p : 0.0f;
}

float CSequentialAnimationPlayerObject::ClampLocal(std::uint32_t i, float time) const {
    IModelAnimationDataObject* segment = Segment(i);
    const float top = segment != nullptr ? segment->length - kAnimationTimeEpsilon : 0.0f;
    if (!(time > 0.0f)) return 0.0f;  // NaN too
    return std::min(time, std::max(top, 0.0f));
}

bool CSequentialAnimationPlayerObject::LocateSegment(float time, SSequenceSegment* out) {
    if (count == 0) return false;
    float begin = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float play = PlayTime(i);
        const float fade = FadeTime(i);
        *out = SSequenceSegment{};
        out->index = i;
        if (i + 1 == count || time < begin + play) {
            out->localTime = ClampLocal(i, time - begin + StartTime(i));
            return true;
        }
        if (time < begin + play + fade) {
            out->localTime = ClampLocal(i, play + StartTime(i));  // the segment holds its end pose
            out->next = true;
            out->weight = (time - begin - play) / fade;
            return true;
        }
        begin += play + fade;
    }
    return false;
}

std::uint32_t CSequentialAnimationPlayerObject::GetChannelCount(float time) {
    SSequenceSegment at;
    if (!LocateSegment(ClampAnimationTime(length, time), &at) || Segment(at.index) == nullptr) return 0;
    std::uint32_t channels = Segment(at.index)->GetChannelCount(at.localTime);
    if (at.next && Segment(at.index + 1) != nullptr) {
        channels = std::max(channels, Segment(at.index + 1)->GetChannelCount(StartTime(at.index + 1)));
    }
    return channels;
}

std::uint32_t CSequentialAnimationPlayerObject::GetTrackCount(float time) {
    SSequenceSegment at;
    if (!LocateSegment(ClampAnimationTime(length, time), &at) || Segment(at.index) == nullptr) return 0;
    std::uint32_t tracks = Segment(at.index)->GetTrackCount(at.localTime);
    if (at.next && Segment(at.index + 1) != nullptr) {
        tracks = std::max(tracks, Segment(at.index + 1)->GetTrackCount(StartTime(at.index + 1)));
    }
    return tracks;
}

bool CSequentialAnimationPlayerObject::GetDataFlag() {
    IModelAnimationDataObject* first = Segment(0);
    return first == nullptr || first->GetDataFlag();
}

std::int32_t CSequentialAnimationPlayerObject::GetChannelJointId(std::uint32_t channel, float time) {
    SSequenceSegment at;
    if (!LocateSegment(ClampAnimationTime(length, time), &at) || Segment(at.index) == nullptr) return -1;
    const std::int32_t id = Segment(at.index)->GetChannelJointId(channel, at.localTime);
    if (!at.next) return id;
    IModelAnimationDataObject* next = Segment(at.index + 1);
    return next != nullptr && next->GetChannelJointId(channel, StartTime(at.index + 1)) == id ? id : -1;
}

std::uint32_t CSequentialAnimationPlayerObject::SampleChannel(std::uint32_t channel, float time, ChannelSample* out) {
    SSequenceSegment at;
    if (!LocateSegment(ClampAnimationTime(length, time), &at) || Segment(at.index) == nullptr) return 0;
    const std::uint32_t mask = Segment(at.index)->SampleChannel(channel, at.localTime, out);
    IModelAnimationDataObject* next = at.next ? Segment(at.index + 1) : nullptr;
    if (next == nullptr) return mask;
    ChannelSample b;
    if (next->SampleChannel(channel, StartTime(at.index + 1), &b) != mask) return mask;
    const float w = at.weight;
    if ((mask & kSampleHasRotation) != 0) {
        const Quaternion r = SlerpNormalised(Quaternion{out->rotation[0], out->rotation[1], out->rotation[2],
                                                        out->rotation[3]},
                                             Quaternion{b.rotation[0], b.rotation[1], b.rotation[2], b.rotation[3]}, w);
        out->rotation[0] = r.x;
        out->rotation[1] = r.y;
        out->rotation[2] = r.z;
        out->rotation[3] = r.w;
    }
    for (int k = 0; k < 3; ++k) {
        if ((mask & kSampleHasTranslation) != 0) out->translation[k] = (1.0f - w) * out->translation[k] + w * b.translation[k];
        if ((mask & kSampleHasScale) != 0) out->scale[k] = (1.0f - w) * out->scale[k] + w * b.scale[k];
    }
    return mask;
}

float CSequentialAnimationPlayerObject::WrapTime(float time, float loopStart, std::int32_t* loopCount) {
    return WrapAnimationTime(length, time, loopStart < 0.0f ? loopStartTime : loopStart, loopCount);
}

// --- root-motion carry-over -------------------------------------------------------------------

bool CSequentialAnimationPlayerObject::ReadJointState(IModelAnimationDataObject* animation, float time,
                                                      bool useRotationJoint, SJointState* out) {
    *out = SJointState{};
    if (animation == nullptr) return false;
    const std::uint32_t channels = animation->GetChannelCount(time);
    for (std::uint32_t c = 0; c < channels; ++c) {
        if (out->hasT && (out->hasR || !useRotationJoint)) break;
        const std::int32_t id = animation->GetChannelJointId(c, time);
        const bool isT = !out->hasT && id == translationJoint;
        const bool isR = useRotationJoint && !out->hasR && id == rotationJoint;
        if (!isT && !isR) continue;
        ChannelSample sample;
        const std::uint32_t mask = animation->SampleChannel(c, time, &sample);
        const Quaternion rotation = (mask & kSampleHasRotation) != 0
                                        ? Normalised(Quaternion{sample.rotation[0], sample.rotation[1],
                                                                sample.rotation[2], sample.rotation[3]})
                                        : kIdentityRotation;
        if (isT) {
            out->hasT = true;
            out->tMask = mask;
            out->tRotation = rotation;
            if ((mask & kSampleHasTranslation) != 0) {
                out->translation = Vector4{sample.translation[0],
                                           (flags & kSequenceIgnoreVertical) != 0 ? 0.0f : sample.translation[1],
                                           sample.translation[2], 0.0f};
            }
        }
        if (isR) {
            out->hasR = true;
            out->rMask = mask;
            out->rRotation = rotation;
        }
    }
    return out->hasT || out->hasR;
}

bool CSequentialAnimationPlayerObject::Accumulate(std::uint32_t k, float endOverride, bool useRotationJoint,
                                                  SAccumulation* out) {
    const bool hasOverride = endOverride >= 0.0f;
    *out = SAccumulation{};
    SJointState e;
    ReadJointState(Segment(0), k == 0 && hasOverride ? endOverride : ClampLocal(0, StartTime(0) + PlayTime(0)),
                   useRotationJoint, &e);
    if (e.hasT) out->t = e.translation;
    out->r = Normalised(Multiply(e.tRotation, e.rRotation));
    if (k == 0) return true;
    const std::uint32_t last = hasOverride && endOverride > 0.0f ? k : k - 1;
    for (std::uint32_t i = 1; i <= last && i < count; ++i) {
        SJointState s;
        ReadJointState(Segment(i), ClampLocal(i, StartTime(i)), useRotationJoint, &s);
        ReadJointState(Segment(i), i == k ? endOverride : ClampLocal(i, StartTime(i) + PlayTime(i)), useRotationJoint,
                       &e);
        const bool countT = s.hasT && e.hasT;
        const bool countR = s.hasR && e.hasR;
        if ((countT && s.tMask != e.tMask) || (countR && s.rMask != e.rMask)) return false;
        if (countT) out->r = Multiply(Multiply(e.tRotation, Conjugate(s.tRotation)), out->r);
        if (countR) out->r = Multiply(out->r, Conjugate(s.rRotation));
        if (m_yawOnly) out->r = Multiply(ShortestArc(Normalised(Rotate(out->r, kUp)), kUp), out->r);
        if (countT) out->t = Add(out->t, Rotate(out->r, Subtract(e.translation, s.translation)));
        if (countR) out->r = Multiply(out->r, e.rRotation);
        out->r = Normalised(out->r);
    }
    return true;
}

bool CSequentialAnimationPlayerObject::ContinuationOffset(std::uint32_t k, float loopStart, std::int32_t loopCount,
                                                          const ModelLocalPose* pose, SContinuationOffset* out) {
    *out = SContinuationOffset{};
    if (loopStart < 0.0f) loopStart = loopStartTime;
    if (pose == nullptr || pose->skeleton == nullptr || k >= count) return false;
    if (translationJoint < 0 || translationJoint >= pose->skeleton->MapSize()) return false;
    if (k == 0 && loopCount <= 0) return false;
    const bool useR = rotationJoint >= 0 && pose->skeleton->PoseIndexOf(rotationJoint) >= 0;
    const std::int32_t loops = std::min(loopCount, kSequenceMaxFoldedLoops);

    m_yawOnly = false;
    if ((flags & kSequenceYawOnly) != 0) {
        SJointState reference;
        ReadJointState(Segment(0), ClampLocal(0, StartTime(0)), false, &reference);
        m_yawOnly = reference.hasT && (reference.tMask & kSampleHasRotation) != 0;
        m_yawReference = reference.tRotation;
    }

    SAccumulation result;
    SSequenceSegment loopAt;
    const bool looping = loops >= 1 && LocateSegment(loopStart, &loopAt);
    if (!looping) {
        if (!Accumulate(k, -1.0f, useR, &result)) return false;
    } else {
        const std::uint32_t h = loopAt.index;
        const float y = loopAt.localTime;
        SAccumulation end;
        SAccumulation start;
        if (!Accumulate(count, -1.0f, useR, &end)) return false;
        result = end;
        Quaternion m = kIdentityRotation;
        Quaternion power = kIdentityRotation;  // M^(b - 1) after the sum
        bool identity = true;
        if (h < k || loops > 1) {
            if (!Accumulate(h, y, useR, &start)) return false;
            const Vector4 p = Subtract(end.t, start.t);
            m = useR ? Normalised(Multiply(end.r, Conjugate(start.r))) : kIdentityRotation;
            identity = m.w >= 0.9999881f && m.w <= 1.0000119f;
            if (identity) {
                result.t = Add(end.t, Scale(p, static_cast<float>(loops - 1)));
            } else {
                for (std::int32_t j = 1; j < loops; ++j) {
                    power = Multiply(m, power);
                    result.t = Add(result.t, Rotate(power, p));
                }
                result.r = Normalised(Multiply(power, end.r));
            }
        }
        if (h < k) {
            SAccumulation upToK;
            if (!Accumulate(k, -1.0f, useR, &upToK)) return false;
            const Vector4 d = Subtract(upToK.t, start.t);
            result.t = Add(result.t, identity ? d : Rotate(Multiply(m, power), d));
            result.r = Normalised(Multiply(Multiply(upToK.r, Conjugate(start.r)), result.r));
        }
    }

    // Take out the current segment's start state.
    SJointState s;
    ReadJointState(Segment(k), looping && k == loopAt.index ? loopAt.localTime : ClampLocal(k, StartTime(k)), useR, &s);
    if (s.hasT) result.r = Multiply(Conjugate(s.tRotation), result.r);
    if (s.hasR) result.r = Multiply(result.r, Conjugate(s.rRotation));
    if (m_yawOnly) {
        result.r = Multiply(ShortestArc(Normalised(Rotate(result.r, kUp)), Normalised(Rotate(m_yawReference, kUp))),
                            result.r);
    }
    result.r = Normalised(result.r);
    if (s.hasT) result.t = Add(result.t, Rotate(result.r, Scale(s.translation, -1.0f)));
    out->translation = result.t;
    out->rotation = result.r;
    return true;
}

void CSequentialAnimationPlayerObject::ApplyContinuation(CTaskContext*, ModelLocalPose* pose, std::uint32_t k,
                                                         float loopStart, std::int32_t loopCount) {
    SContinuationOffset offset;
    if (!ContinuationOffset(k, loopStart, loopCount, pose, &offset)) return;
    const std::int32_t t = pose->skeleton->PoseIndexOf(translationJoint);
    if (t >= 0) {
        Vector4& p = pose->local[t].position;
        const Vector4 moved = Add(Rotate(offset.rotation, p), offset.translation);
        p = Vector4{moved.x, moved.y, moved.z, p.w};
    }
    const std::int32_t r = rotationJoint >= 0 ? pose->skeleton->PoseIndexOf(rotationJoint) : -1;
    if (r >= 0) pose->local[r].rotation = Normalised(Multiply(offset.rotation, pose->local[r].rotation));
}

void CSequentialAnimationPlayerObject::OffsetJoints(std::uint32_t k, float loopStart, std::int32_t loopCount,
                                                    const ModelLocalPose* pose, std::int32_t* translation,
                                                    std::int32_t* rotation, SContinuationOffset* offset) {
    *translation = -1;
    *rotation = -1;
    if (!ContinuationOffset(k, loopStart, loopCount, pose, offset)) {
        *offset = SContinuationOffset{};
        return;
    }
    *translation = translationJoint;
    *rotation = rotationJoint;
}

void CSequentialAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time,
                                             float loopStart, std::int32_t loopCount, bool runJointLinks,
                                             IApplyHook* hook, const void* extra) {
    SSequenceSegment at;
    if (pose == nullptr || pose->skeleton == nullptr || pose->local == nullptr || !LocateSegment(time, &at)) return;
    if (!(weight > 0.0f)) return;
    const std::uint32_t i = at.index;
    IModelAnimationDataObject* current = Segment(i);
    IModelAnimationDataObject* next = at.next ? Segment(i + 1) : nullptr;
    if (current == nullptr) return;
    MotionApplyRequest request;
    request.extra = extra;
    std::int32_t tJoint = -1;
    std::int32_t rJoint = -1;
    SContinuationOffset offset;
    const float nextStart = next != nullptr ? StartTime(i + 1) : 0.0f;

    if (weight >= 1.0f) {
        if (next == nullptr) {
            ApplyAnimationObject(current, context, pose, at.localTime, request, nullptr);
            ApplyContinuation(context, pose, i, loopStart, loopCount);
        } else if (at.weight < 1.0f) {
            ApplyAnimationObject(current, context, pose, at.localTime, request, nullptr);
            ApplyContinuation(context, pose, i, loopStart, loopCount);
            OffsetJoints(i + 1, loopStart, loopCount, pose, &tJoint, &rJoint, &offset);
            BlendDataOverride(context, pose, next, nextStart, at.weight, nullptr, nullptr, nullptr, tJoint, rJoint,
                              offset.rotation, offset.translation);
        } else {
            ApplyAnimationObject(next, context, pose, nextStart, request, nullptr);
            ApplyContinuation(context, pose, i + 1, loopStart, loopCount);
        }
        if (runJointLinks) RunPoseJointLinks(context, pose);
        if (hook != nullptr) hook->OnPoseWritten(context, pose, true);
        return;
    }

    const std::uint8_t option = 1;
    const std::uint8_t* options = runJointLinks ? &option : nullptr;
    if (next == nullptr || at.weight >= 1.0f) {
        const std::uint32_t k = next == nullptr ? i : i + 1;
        OffsetJoints(k, loopStart, loopCount, pose, &tJoint, &rJoint, &offset);
        BlendDataOverride(context, pose, next == nullptr ? current : next, next == nullptr ? at.localTime : nextStart,
                          weight, nullptr, options, hook, tJoint, rJoint, offset.rotation, offset.translation);
        return;
    }
    ModelLocalPose* scratch = CreateScratchPose(pose);
    if (scratch == nullptr) {
        // No scratch pose: the current segment alone is blended in.
        OffsetJoints(i, loopStart, loopCount, pose, &tJoint, &rJoint, &offset);
        BlendDataOverride(context, pose, current, at.localTime, weight, nullptr, options, hook, tJoint, rJoint,
                          offset.rotation, offset.translation);
        return;
    }
    ApplyAnimationObject(current, context, scratch, at.localTime, request, nullptr);
    ApplyContinuation(context, scratch, i, loopStart, loopCount);
    OffsetJoints(i + 1, loopStart, loopCount, scratch, &tJoint, &rJoint, &offset);
    BlendDataOverride(context, scratch, next, nextStart, at.weight, nullptr, nullptr, nullptr, tJoint, rJoint,
                      offset.rotation, offset.translation);
    if (runJointLinks) RunPoseJointLinks(context, scratch);
    if (hook != nullptr) hook->OnPoseWritten(context, scratch, true);
    BlendPoses(pose, context, weight, scratch);
    ReleaseScratchPose(scratch);
}

void SetDopeSheetApplyCallIn(DopeSheetApplyCallIn callIn) {
    sequential_player::g_dopeSheetApply.store(callIn, std::memory_order_release);
}

void CSequentialAnimationPlayerObject::AfterApply(CTaskContext* context, ModelLocalPose* pose, float time,
                                                  std::uint8_t* flag, const SDopeSheetPlayParams* params) {
    *flag = 0;
    const float clamped = ClampAnimationTime(length, time);
    if (params != nullptr && dopeSheetCount != 0) {
        const DopeSheetApplyCallIn apply = sequential_player::g_dopeSheetApply.load(std::memory_order_acquire);
        SSequenceSegment segment;
        if (apply != nullptr && LocateSegment(clamped, &segment)) {
            for (std::uint32_t i = 0; i < dopeSheetCount; ++i) {
                if (dopeSheets[i] != nullptr) apply(context, pose, dopeSheets[i], clamped, i, params, flag, segment);
            }
        }
    }
    if (pose != nullptr) {
        // A NaN or huge time must not overflow the frame number.
        const double frame = std::floor(static_cast<double>(std::isnan(time) ? 0.0f : time) * 60.0 + 0.5);
        pose->currentFrame = static_cast<std::int32_t>(std::clamp(frame, -2147483648.0, 2147483647.0));
    }
}

} // namespace quon
