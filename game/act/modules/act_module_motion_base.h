#pragma once
// CActModuleMotionBase: the base interface of the motion family (motion playback, blending,
// root motion). Motion frames are floats in 1/60 s. The base plays nothing; its per-frame
// output words are cleared by the character's update each frame.

#include "game/act/modules/act_vector.h"

#include <cstdint>

class CActModuleStatusBase;
class CActModulePositionBase;

/// The motion family's base.
class CActModuleMotionBase {
public:
    virtual ~CActModuleMotionBase() = default;
    virtual void Start() {}
    /// Back to the fresh state (outputs cleared, no motion).
    virtual void End() { Reset(); }
    virtual void Reset() { ClearFrameOutputs(); }
    virtual void ApplyRootMotion(CActModulePositionBase* position) { (void)position; }
    virtual void ApplyMotion() {}
    /// Advances the motion; true when it has ended (base: always).
    virtual bool Advance(float frames) {
        (void)frames;
        return true;
    }
    virtual void PlayMotion(int32_t id) { (void)id; }
    virtual bool IsCrossFading() const { return false; }
    virtual SActVec4 GetFrame() const { return SActVec4{}; }
    virtual float GetEndFrame() const { return 1.0f; }
    virtual int32_t GetCurrentMotion() const { return 0; }

    /// Clears the ten per-frame output words.
    void ClearFrameOutputs() {
        for (uint32_t& word : m_frameOutputs) word = 0;
    }
    /// The per-frame output words (read by the other modules during the frame).
    const uint32_t* GetFrameOutputs() const { return m_frameOutputs; }

    CActModuleStatusBase* m_status = nullptr;  ///< link

protected:
    uint32_t m_frameOutputs[10] = {};
};
