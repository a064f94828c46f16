#pragma once
// CActModuleCollisionBase: the base interface of the collision family (hit and body shapes,
// push-back). The base has no shapes: every query answers "nothing touches".

#include "game/act/modules/act_vector.h"

#include <cstdint>

class CActModuleStatusBase;
class CActModulePositionBase;

/// The collision family's base.
class CActModuleCollisionBase {
public:
    virtual ~CActModuleCollisionBase() = default;
    virtual void Start() {}
    /// Clears the state word; answers 0.
    virtual int32_t End() {
        m_state = 0;
        return 0;
    }
    virtual void EnableShapes(int32_t mode) { (void)mode; }
    virtual void DisableShapes(int32_t mode) { (void)mode; }
    virtual void UpdateShapes() {}
    virtual void GetLinkedStatus() {}
    /// Resolves the push-back of this frame.
    virtual void ResolvePush(CActModulePositionBase* position, bool flag) {
        (void)position;
        (void)flag;
    }
    virtual void AfterCollision(CActModulePositionBase* position) { (void)position; }
    virtual void AddPush(const SActVec4& push) { (void)push; }
    virtual void AddObjectPush(int32_t objectIndex, const SActVec4& push) {
        (void)objectIndex;
        (void)push;
    }
    virtual bool HasObjectPush() const { return false; }
    virtual bool WasPushedByStage() const { return false; }
    virtual void SetPushRank(int32_t rank) { (void)rank; }
    virtual int32_t GetPushRank() const { return -1; }

    CActModuleStatusBase* m_status = nullptr;  ///< link

protected:
    uint32_t m_state = 0;
};
