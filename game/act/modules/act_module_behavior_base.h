#pragma once
// CActModuleBehaviorBase: the base interface of the behaviour family (target tracking and
// gimmicks in reach). 44 of the compositions take the base itself: no target, nothing in reach.

#include <cstdint>

class CActModuleStatusBase;

/// The behaviour family's base.
class CActModuleBehaviorBase {
public:
    virtual ~CActModuleBehaviorBase() = default;
    virtual void Start() {}
    virtual void End() {}
    virtual void Update() {}
    virtual bool CanSeeTarget() const { return false; }
    virtual bool HasGimmickInReach() const { return false; }
    virtual int32_t GetTargetSide() const { return -1; }
    virtual bool IsInFrontOfTarget() const { return false; }
    virtual void SetTarget(int32_t actIndex) { (void)actIndex; }
    virtual int32_t GetTarget() const { return -1; }
    virtual int32_t GetGimmickInReach() const { return -1; }

    CActModuleStatusBase* m_status = nullptr;  ///< link
};
