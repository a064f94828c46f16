#pragma once
// CActModuleActionBase: the base interface of the action family, the module that runs a
// character's moves. The move-set machine's node classes override these steps; the base
// answers neutral values so a kind may take the base itself (the weapon kinds do).
//
// Frame order the character jobs call (see act_character_jobs.h): BeginFrame, the behaviour
// step or AlternativeStep, AfterBehaviourStep, the steps around SetFrameRate, the move phase
// (ApplyTurn, ApplyFacing, ApplyMove), UpdateAfterCollision, UpdateModel, UpdateStatus and
// EndFrameMotionStep.

#include "game/act/modules/act_vector.h"

#include <cstdint>

class CActModuleStatusBase;
class CActModuleInputBase;
class CActModulePositionBase;
class CActModuleModelBase;
class CActModuleBehaviorBase;
class CActModuleMotionBase;
class CActModuleCollisionBase;

/// The action family's base (see the file comment).
class CActModuleActionBase {
public:
    virtual ~CActModuleActionBase() = default;
    /// The character enters play.
    virtual void Start() {}
    /// Back to the fresh state: rates 1.0, timers -1.0, counter and flags 0.
    virtual void End();
    /// Restarts the current move.
    virtual void Reset() {}
    /// Reactions started on another character's module.
    virtual void ReactTo(CActModuleActionBase* other) { (void)other; }
    virtual void ReactToAlt(CActModuleActionBase* other) { (void)other; }
    /// Stores a new frame rate (the move-set classes keep the old one as previous).
    virtual void SetFrameRate(float rate) { (void)rate; }
    /// Right after the behaviour module's Update.
    virtual void AfterBehaviourStep(bool flag) { (void)flag; }
    /// Clears and answers the pending request bits (base: none).
    virtual uint32_t TakeRequests() { return 0; }
    /// First step of the character's frame.
    virtual void BeginFrame() {}
    /// The steps just before and just after SetFrameRate.
    virtual void BeforeFrameRate() {}
    virtual void AfterFrameRate() {}
    /// End of the frame, with the character's motion module.
    virtual void EndFrameMotionStep(CActModuleMotionBase* motion) { (void)motion; }
    /// Runs instead of the behaviour step while status flag bit 10 is set.
    virtual void AlternativeStep() {}
    /// The move phase.
    virtual void ApplyTurn(CActModulePositionBase* position) { (void)position; }
    virtual void ApplyFacing(CActModulePositionBase* position) { (void)position; }
    virtual void ApplyMove(CActModulePositionBase* position) { (void)position; }
    virtual void ApplyExtraMove(CActModulePositionBase* position, bool flag) {
        (void)position;
        (void)flag;
    }
    virtual void UpdateMotion(CActModuleMotionBase* motion) { (void)motion; }
    /// After the collision pass.
    virtual void UpdateAfterCollision(CActModulePositionBase* position) { (void)position; }
    virtual void UpdateModel(CActModuleModelBase* model) { (void)model; }
    virtual void UpdateCollision(CActModuleCollisionBase* collision) { (void)collision; }
    /// Called once after Start with the character's position module.
    virtual void AttachPosition(CActModulePositionBase* position) { (void)position; }
    /// After the model step.
    virtual void UpdateStatus(CActModuleStatusBase* status) { (void)status; }
    virtual void FinishMove(CActModulePositionBase* position) { (void)position; }
    /// The three data setters of a creation: a node-record table and an index, then one
    /// pointer each (the locator track table, the node record).
    virtual void SetNodeTable(const void* table, int32_t index) {
        (void)table;
        (void)index;
    }
    virtual void SetLocatorTracks(const void* tracks) { (void)tracks; }
    virtual void SetNodeRecord(const void* record) { (void)record; }
    /// The first timer (-1.0 while unset).
    virtual float GetFirstTimer() const { return m_firstTimer; }
    /// The handle of the current node's dope sheet (base: none, 0).
    virtual uint64_t GetDopeSheetHandle() const { return 0; }
    /// The launch value and chain depth of an object's action (stored by the creation).
    virtual void SetLaunchValue(float value) { (void)value; }
    virtual void SetChainDepth(uint8_t depth) { (void)depth; }

    /// The current frame rate.
    float GetFrameRate() const { return m_frameRate; }

    /// Links (stored by BindModules).
    CActModuleStatusBase* m_status = nullptr;
    CActModuleInputBase* m_input = nullptr;
    CActModulePositionBase* m_position = nullptr;
    CActModuleModelBase* m_model = nullptr;
    CActModuleBehaviorBase* m_behavior = nullptr;

protected:
    float m_previousFrameRate = 1.0f;
    float m_frameRate = 1.0f;
    float m_firstTimer = -1.0f;
    float m_secondTimer = -1.0f;
    uint32_t m_counter = 0;
    uint64_t m_flags = 0;
};
