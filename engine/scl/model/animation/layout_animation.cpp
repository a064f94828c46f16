// Animation instances: the base's pool and clearing, and the file animation's Apply.
//
// Channel enables of a file animation, bit 7 upward of the state word, in the order of
// SAnimationEnableMask: groups 0, 1, 2, 3 from definition flag bits 0, 1, 2, 3; groups 6..10
// from flag bits 6..10; group 4's layers and pair record from channel word bits 0..3 when flag
// bit 4 is set; group 5's layers from channel word bits 4..6 when flag bit 5 is set; the
// sub-elements from flag bit 11.

#include "engine/scl/model/animation/layout_animation.h"

#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/animation/pane_group.h"

#include <cmath>
#include <new>

namespace jxgl::scl {

CLayoutAnimation::CLayoutAnimation(SLayoutMemory* pool, int32_t poolMode, CAllocatorHandle* allocator)
    : m_pool(pool), m_poolMode(poolMode), m_allocator(RetainAllocatorHandle(allocator)) {}

CLayoutAnimation::~CLayoutAnimation() {
    if (m_data) m_data->Release();
    m_data = nullptr;
    ReleaseAllocatorHandle(m_allocator);
    m_allocator = nullptr;
}

void CLayoutAnimation::OnFinalRelease() { DestroyCarved(this, m_pool, m_poolMode); }

void CLayoutAnimation::Clear() {
    m_kind = -1;
    state = 0;
    currentFrame = 0.0f;
    fixedStep = 0.0f;
    startFrame = 0.0f;
    endFrame = 0.0f;
    speed = 1.0f;
    if (m_data) m_data->Release();
    m_data = nullptr;
}

namespace layout_animation {

constexpr float kFrameEpsilon = 0.0011920929f;
// One frame at 60 frames per second, as the step divides it.
constexpr float kFrameSeconds = 0.0166667f;

LayoutFrameEventHook g_frameEventHook = nullptr;
void* g_frameEventUserData = nullptr;

int64_t Trunc(float x) { return static_cast<int64_t>(x); }

} // namespace layout_animation

using namespace layout_animation;

void SetLayoutFrameEventHook(LayoutFrameEventHook hook, void* userData) {
    g_frameEventHook = hook;
    g_frameEventUserData = hook ? userData : nullptr;
}

LayoutFrameEventHook LayoutFrameEventHookFunction() { return g_frameEventHook; }
void* LayoutFrameEventHookUserData() { return g_frameEventUserData; }

void CLayoutAnimation::PlayWithSpeed(int32_t mode, float playSpeed, bool rewind) {
    if (IsPlaying()) return;
    speed = playSpeed;
    if (mode == 0) state |= kPlayOnce;
    if (mode == 1) state |= kPlayLoop;
    if (rewind) currentFrame = playSpeed >= 0.0f ? startFrame : endFrame;
    state = (state & ~kFinished) | kTimeDriven | kFrameChanged;
    Apply();
}

void CLayoutAnimation::SetFrame(float frame, bool clamp) {
    currentFrame = frame;
    state = (state & ~kEndReached) | kFrameChanged;
    if (clamp) {
        state &= ~kExactFrame;
    } else {
        state |= kExactFrame;
    }
}

void CLayoutAnimation::Step(float dt) {
    if (!IsPlaying()) return;
    state &= ~(kEndReached | kFinished);
    const bool back = speed < 0.0f;
    bool endedNow = false;
    const float old = currentFrame;
    const float increment = (state & kTimeDriven) ? dt / kFrameSeconds * speed : fixedStep;
    float current = old + increment;
    if (state & kPlayOnce) {
        if (current < startFrame || current > endFrame) {
            bool finish = false;
            if (back) {
                current = startFrame;
                if (old > startFrame) endedNow = true; else finish = true;
            } else {
                current = endFrame;
                if (endFrame > old) endedNow = true; else finish = true;
            }
            if (finish) {
                state = (state & ~(kPlayOnce | kPlayLoop | kTimeDriven | kFrameChanged)) | kEndReached | kFinished;
            }
        }
    } else {
        const int64_t n = Trunc(endFrame - startFrame);
        if (n <= 0) {
            current = back ? endFrame : startFrame;
        } else if (n == 1) {
            current = back ? startFrame : endFrame;
        } else if (!back) {
            const float f = endFrame + 1.0f;
            if (current >= f - kFrameEpsilon) {
                if (Trunc(old) == Trunc(endFrame) && Trunc(current) == Trunc(f)) {
                    current = startFrame;
                } else {
                    current = startFrame + (current - f);
                }
            }
        } else {
            const float f = startFrame - 1.0f;
            if (current <= f + kFrameEpsilon) {
                if (Trunc(old + 0.9f) == Trunc(startFrame) && Trunc(current + 0.9f) == Trunc(f)) {
                    current = endFrame + 0.5f;
                } else {
                    current = endFrame + (current - f);
                }
            }
        }
    }
    currentFrame = current;
    if (std::fabs(current - old) > kFrameEpsilon || endedNow) {
        state |= kFrameChanged;
        FireFrameEvents(old, current);
    }
}

void CLayoutAnimation::FireFrameEvents(float from, float to) {
    if (!g_frameEventHook || !m_data) return;
    const float lo = from < to ? from : to;
    const float hi = from < to ? to : from;
    for (uint32_t i = 0; i < m_data->EventCount(); ++i) {
        const SLayoutFrameEvent& event = m_data->Event(i);
        const float g = static_cast<float>(event.frameOffset) + startFrame;
        if (g >= lo - kFrameEpsilon && g < hi) {
            g_frameEventHook(this, event.code, event.frameOffset, event.value, g_frameEventUserData, event.payload,
                             sizeof(event.payload));
        }
    }
}

uint32_t ChannelEnablesOf(const CLayoutAnimationData& data) {
    const uint32_t f = data.flags;
    const uint32_t c = data.channelWord;
    uint32_t bits = 0;
    const int plainFlagBits[9] = {0, 1, 2, 3, 6, 7, 8, 9, 10};
    for (int i = 0; i < 9; ++i) {
        if (f & (1u << plainFlagBits[i])) bits |= 1u << i;
    }
    if (f & (1u << 4)) bits |= (c & 0xFu) << 9;
    if (f & (1u << 5)) bits |= ((c >> 4) & 0x7u) << 13;
    if (f & (1u << 11)) bits |= 1u << 16;
    return bits << CLayoutAnimation::kChannelShift;
}

SAnimationEnableMask CLayoutFileAnimation::EnableMask() const {
    SAnimationEnableMask mask;
    mask.bits = (state >> kChannelShift) & SAnimationEnableMask::kAll;
    mask.firstSubElement = firstSubElement;
    mask.lastSubElement = lastSubElement;
    return mask;
}

void CLayoutFileAnimation::Apply() {
    if (!(state & kFrameChanged)) return;
    float frame = currentFrame;
    if (!(state & kExactFrame)) {
        if (frame < startFrame) frame = startFrame;
        if (frame > endFrame) frame = endFrame;
    }
    if (m_data) {
        const SAnimationEnableMask mask = EnableMask();
        for (uint32_t g = 0; g < m_data->TargetCount(); ++g) {
            const CPaneGroup* group = m_data->Target(g);
            if (!group) continue;
            for (uint32_t p = 0; p < group->MemberCount(); ++p) {
                if (CPane* pane = group->Member(p)) pane->ApplyAnimationBindings(frame, mask);
            }
        }
    }
    state &= ~(kFrameChanged | kExactFrame);
}

void CLayoutFileAnimation::Clear() {
    CLayoutAnimation::Clear();
    firstSubElement = 0;
    lastSubElement = 9999;
}

CLayoutAnimation* CreateLayoutAnimation(SLayoutMemory* pool, CAllocatorHandle* allocator, CLayoutAnimationData* data) {
    if (!pool || !data) return nullptr;
    void* place = pool->AllocateAligned(sizeof(CLayoutFileAnimation), 16, kLayoutTag);
    if (!place) return nullptr;
    auto* animation = new (place) CLayoutFileAnimation(pool, pool->Mode(), allocator);
    animation->m_kind = 2;
    animation->m_data = data;
    data->IncrementRefCount();
    animation->startFrame = data->startFrame;
    animation->endFrame = data->endFrame;
    animation->currentFrame = data->startFrame;
    animation->state = ChannelEnablesOf(*data);
    animation->firstSubElement = data->firstSubElement;
    animation->lastSubElement = data->lastSubElement;
    animation->IncrementRefCount();
    return animation;
}

void SLayoutAnimationFactory::Init(SLayoutMemory* source, CAllocatorHandle* handle) {
    memory = source;
    RetainAllocatorHandle(handle);
    ReleaseAllocatorHandle(allocator);
    allocator = handle;
}

void SLayoutAnimationFactory::Release() {
    ReleaseAllocatorHandle(allocator);
    allocator = nullptr;
    memory = nullptr;
}

} // namespace jxgl::scl
