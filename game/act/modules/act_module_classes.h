#pragma once
// The concrete module classes the character kinds are composed of. Each family's own
// behaviour lives with its family; a class whose family is not built yet is an empty class
// on its family base (neutral answers), so every kind can already be created, run and ended.
// The status classes carry the fields a creation copies into them.

#include "game/act/modules/act_module_action_base.h"
#include "game/act/modules/act_module_behavior_base.h"
#include "game/act/modules/act_module_collision_base.h"
#include "game/act/modules/act_module_dope_sheet_base.h"
#include "game/act/modules/act_module_effect_base.h"
#include "game/act/modules/act_module_input_base.h"
#include "game/act/modules/act_module_model_base.h"
#include "game/act/modules/act_module_motion_base.h"
#include "game/act/modules/act_module_position_base.h"
#include "game/act/modules/act_module_status_base.h"
#include "game/act/modules/act_status_functors.h"

#include <cstdint>

// Action.
class CActModuleActionMotNode : public CActModuleActionBase {};
class CActModuleActionTutorial : public CActModuleActionMotNode {};
class CActModuleActionMotNodeOnlyMove : public CActModuleActionMotNode {};
class CActModuleActionMotNodeGallery : public CActModuleActionMotNode {};
class CActModuleActionMotNodeClone : public CActModuleActionMotNode {};
class CActModuleActionMotNodeSummon : public CActModuleActionMotNode {};
class CActModuleActionTraceClone : public CActModuleActionBase {};
class CActModuleActionTraceCloneAttack : public CActModuleActionTraceClone {};
class CActModuleActionMirrorClone : public CActModuleActionBase {};
/// The action of shot objects: keeps what the creation hands it.
class CActModuleActionAAD : public CActModuleActionBase {
public:
    void SetNodeTable(const void* table, int32_t index) override {
        m_shotTable = table;
        m_shotIndex = index;
    }
    void SetLocatorTracks(const void* tracks) override { m_locatorTracks = tracks; }
    void SetNodeRecord(const void* record) override { m_nodeRecord = record; }
    void SetLaunchValue(float value) override { m_launchValue = value; }
    void SetChainDepth(uint8_t depth) override { m_chainDepth = depth; }
    /// Sets the attached-object flag bit of the action's flags word.
    void SetAttachedObject() { m_flags |= 1ull << 8; }

    const void* m_shotTable = nullptr;
    int32_t m_shotIndex = 0;
    const void* m_locatorTracks = nullptr;
    const void* m_nodeRecord = nullptr;
    float m_launchValue = 0.0f;
    uint8_t m_chainDepth = 0;
    uint64_t Flags() const { return m_flags; }
};
/// The action of items: its flags word (bit 0 used on a player, bit 3 expiring) and its age.
class CActModuleActionItem : public CActModuleActionBase {
public:
    uint64_t& ItemFlags() { return m_flags; }
    float elapsedFrames = 0.0f;
};

// Collision.
class CActModuleCollisionPrim : public CActModuleCollisionBase {};
class CActModuleCollisionPBPrim : public CActModuleCollisionPrim {};
class CActModuleCollisionTrailBox : public CActModuleCollisionBase {};

// Input.
class CActModuleInput : public CActModuleInputBase {};
class CActModuleInputPad : public CActModuleInput, public CActFuncInputRotaryInput, public CActFuncInputFlickInput {};
class CActModuleInputAutoPad : public CActModuleInputPad {};
template <class Pad>
class CActModuleInputPadViewTmpl : public Pad {};
class CActModuleInputPadOnline : public CActModuleInput {};
class CActModuleInputSync : public CActModuleInput {};

// Model.
class CActModuleModel : public CActModuleModelBase {};
class CActModuleModelParts : public CActModuleModel {};
class CActModuleModelNoBoneWeapon : public CActModuleModel {};
template <class Model, class Adjust>
class CActModuleModelModifyTmpl : public Model, public Adjust {};
template <class Model, class Rope, class Grip>
class CActModuleModelModifyWeaponTmpl : public Model, public Rope, public Grip {};

// Motion.
class CActModuleMotion : public CActModuleMotionBase {};
class CActModuleMotionInter : public CActModuleMotion {};
class CActModuleMotionSimple : public CActModuleMotionBase {};
class CActModuleMotionSimpleInter : public CActModuleMotionSimple {};

// Position.
class CActModulePositionCol : public CActModulePositionBase {};
class CActModulePositionMCol : public CActModulePositionCol {};
class CActModulePositionTrans : public CActModulePositionBase {};
class CActModulePositionTransCeil : public CActModulePositionTrans {};
class CActModulePositionWeaponFall : public CActModulePositionBase {};
template <class Position, class Height>
class CActModulePositionHeightTmpl : public Position, public Height {};

// Effect.
class CActModuleEffectHuman : public CActModuleEffectBase {};
class CActModuleEffectVehicle : public CActModuleEffectBase {};
class CActModuleEffectWeapon : public CActModuleEffectBase {};
class CActModuleEffectObject : public CActModuleEffectBase {};
class CActModuleEffectItem : public CActModuleEffectBase {};

// Behaviour.
class CActModuleBehaviorNpc : public CActModuleBehaviorBase {};
class CActModuleBehaviorPc : public CActModuleBehaviorNpc {};

// Status.
template <class Param, class Model, class Weapon, class Awake, class Ranbu, class AP, class Combo, class Target,
          class Fight>
class CActModuleStatusUnitTmpl : public CActModuleStatusBase,
                                 public Param,
                                 public Model,
                                 public Weapon,
                                 public Awake,
                                 public Ranbu,
                                 public AP,
                                 public Combo,
                                 public Target,
                                 public Fight {};
class CActModuleStatusAnimal : public CActModuleStatusBase {};
/// Vehicles (kinds 22, 23): the vehicle value of the creation.
class CActModuleStatusVehicle : public CActModuleStatusBase {
public:
    int32_t vehicleValue = -1;
};
/// Clones (kinds 24..31): who made them and their slot.
class CActModuleStatusCloneUnit : public CActModuleStatusBase {
public:
    uint64_t ownerValue = 0;
    int32_t slotNumber = -1;
    int32_t secondNumber = -1;
};
/// Summoned soldiers (kind 32).
class CActModuleStatusUnitZakoSummon : public CActModuleStatusBase {
public:
    uint64_t summonValue = 0;
    int32_t slotNumber = -1;
};
/// Summoned vehicles (kind 33).
class CActModuleStatusVehicleSummon : public CActModuleStatusBase {
public:
    int32_t slotNumber = -1;
};
template <class WeaponModel>
class CActModuleStatusWeaponTmpl : public CActModuleStatusBase, public WeaponModel {};
/// Shot objects (kinds 52..64): owner, target and aim of the creation.
class CActModuleStatusObject : public CActModuleStatusBase {
public:
    uint64_t ownerCharacter = 0;
    int32_t objectValue = 0;
    int32_t secondValue = -1;
    int32_t objectValue2 = 0;
    CActDataBase* target = nullptr;
    uint32_t targetHandle = 0xFFFFFFFFu;
    SActVec4 aimPoint = kActHomePoint;
    int32_t weaponModelId = -1;
    int32_t rowNumber = -1;
};
/// Items (kinds 65, 66): the item row, its side and the item byte.
class CActModuleStatusItem : public CActModuleStatusBase {
public:
    int32_t itemNumber = -1;
    int32_t itemSide = -1;
    uint8_t itemByte = 0;
};

// Dope sheet.
class CActModuleDopeSheet : public CActModuleDopeSheetBase {};
