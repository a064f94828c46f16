#pragma once
// CActModuleModelBase: the base interface of the model family (the character's displayed
// model, its parts, scale, transform and level of detail). The base shows nothing.

#include "game/act/modules/act_vector.h"

#include <cstdint>

class CActModuleStatusBase;
class CActModuleMotionBase;
class CActModulePositionBase;

/// The model family's base.
class CActModuleModelBase {
public:
    virtual ~CActModuleModelBase() = default;
    virtual void Start() {}
    virtual void End() {}
    /// Places the model at the position module's transform (after collision).
    virtual void SetTransformFromPosition(CActModulePositionBase* position) { (void)position; }
    virtual void UpdateModelState() {}
    virtual void UpdateDisplay() {}
    virtual void BuildPose() {}
    virtual void UpdateTransform() {}
    virtual void FinishPose() {}
    virtual float GetScaleFactor() const { return 1.0f; }
    virtual const SActVec4* GetOffsetPosition() const { return &kActHomePoint; }
    virtual const SActVec4* GetOffsetRotation() const { return &kActZero; }
    virtual bool CastsShadow() const { return false; }
    virtual int32_t GetJobNumber() const { return 0; }
    virtual bool HasNode(uint32_t node) const {
        (void)node;
        return false;
    }
    /// The node's matrix into `out` (base: identity).
    virtual void GetNodeMatrix(uint32_t node, float* out) const;
    virtual const SActVec4* GetNodeScale(uint32_t node) const {
        (void)node;
        return &kActUnitScale;
    }
    /// Guard: 0 for a non-zero `which`, else GetModelInstance(which, index).
    virtual uint64_t GetModelInstanceGuarded(int32_t which, int32_t index) const {
        return which != 0 ? 0 : GetModelInstance(which, index);
    }
    virtual uint64_t GetModelInstance(int32_t which, int32_t index) const {
        (void)which;
        (void)index;
        return 0;
    }
    virtual int32_t GetLodCountClass() const { return -1; }
    virtual int32_t GetModelCategory() const { return -1; }
    virtual float GetViewDistance() const { return 15000.0f; }
    virtual bool IsLoaded() const { return false; }
    virtual float GetScale() const { return 1.0f; }
    virtual int32_t GetPartCount() const { return 1; }
    virtual int32_t GetLevelOfDetail() const { return -1; }
    virtual float GetInputDirection() const { return kActAngleUnset; }

    CActModuleMotionBase* m_motion = nullptr;  ///< link
    CActModuleStatusBase* m_status = nullptr;  ///< link
};
