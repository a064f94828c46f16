#pragma once
// CActDataBase: every character of a battle (an act) seen through its ten modules, and
// CActDataTmpl, the one block that holds a composition of ten module classes by value.
//
//   CActDataBase* c = new (block) CActDataTmpl<...ten module classes...>();   // the factory
//   c->BindModules(kind, index, category, position, rotation);
//   c->StartModules();                      // Status, Position, Action, ... Behavior; active
//   ... frames ...
//   c->EndModules();                        // inactive; Behavior, Effect, ... Status
//   c->~CActDataBase();                     // in place: the block goes back to its pool
//
// The accessor order (Action .. DopeSheet) is not the member order: the status module is
// the first member of every block. The dope-sheet module is never started or ended.

#include "game/act/modules/act_module_classes.h"

#include <cstdint>

/// A character (see the file comment).
class CActDataBase {
public:
    virtual ~CActDataBase() = default;
    virtual CActModuleActionBase* GetAction() = 0;
    virtual CActModuleCollisionBase* GetCollision() = 0;
    virtual CActModuleInputBase* GetInput() = 0;
    virtual CActModuleModelBase* GetModel() = 0;
    virtual CActModuleMotionBase* GetMotion() = 0;
    virtual CActModulePositionBase* GetPosition() = 0;
    virtual CActModuleEffectBase* GetEffect() = 0;
    virtual CActModuleBehaviorBase* GetBehavior() = 0;
    virtual CActModuleStatusBase* GetStatus() = 0;
    virtual CActModuleDopeSheetBase* GetDopeSheet() = 0;

    /// Writes the status identity, links the modules and places the position module.
    void BindModules(int32_t kind, int32_t actIndex, int32_t category, const SActVec4& position,
                     const SActVec4& rotation);
    /// Start in the order Status, Position, Action, Collision, Input, Model, Motion, Effect,
    /// Behavior; AttachPosition; then the active flag.
    void StartModules();
    /// The active flag cleared; End in the order Behavior, Effect, Motion, Input, Collision,
    /// Model, Action, Position, Status.
    void EndModules();

    /// The per-frame steps of the character jobs. `frames` is the tick's frame count.
    void UpdateAct(float frames);
    void PreCollision();
    void PostCollision();
    void EndFrame();

    /// Whether the character has started and not ended.
    bool IsActive() const { return m_active; }

protected:
    bool m_active = false;
};

/// One composition of ten module classes in one block (template order = accessor order).
template <class Action, class Collision, class Input, class Model, class Motion, class Position, class Effect,
          class Behavior, class Status, class DopeSheet>
class CActDataTmpl final : public CActDataBase {
public:
    CActModuleActionBase* GetAction() override { return &m_action; }
    CActModuleCollisionBase* GetCollision() override { return &m_collision; }
    CActModuleInputBase* GetInput() override { return &m_input; }
    CActModuleModelBase* GetModel() override { return &m_model; }
    CActModuleMotionBase* GetMotion() override { return &m_motion; }
    CActModulePositionBase* GetPosition() override { return &m_position; }
    CActModuleEffectBase* GetEffect() override { return &m_effect; }
    CActModuleBehaviorBase* GetBehavior() override { return &m_behavior; }
    CActModuleStatusBase* GetStatus() override { return &m_status; }
    CActModuleDopeSheetBase* GetDopeSheet() override { return &m_dopeSheet; }

private:
    // Member order: the status module first, then the others in template order.
    Status m_status;
    Action m_action;
    Collision m_collision;
    Input m_input;
    Model m_model;
    Motion m_motion;
    Position m_position;
    Effect m_effect;
    Behavior m_behavior;
    DopeSheet m_dopeSheet;
};
