// The composition table of the character kinds and the factory built from it.

#include "game/act/act_compositions.h"

#include "game/act/act_data_base.h"

#include <new>

namespace act_compositions {

template <class T>
CActDataBase* ConstructIn(void* block) {
    return new (block) T();
}

// Template compositions named once, so the table rows stay one type per column.
using PosHeightMCol = CActModulePositionHeightTmpl<CActModulePositionMCol, CActFuncPositionHeight>;
using PosHeightCol = CActModulePositionHeightTmpl<CActModulePositionCol, CActFuncPositionHeight>;
using PosHeightTrans = CActModulePositionHeightTmpl<CActModulePositionTrans, CActFuncPositionHeight>;
using PosHeightBase = CActModulePositionHeightTmpl<CActModulePositionBase, CActFuncPositionHeight>;
using InputPadView = CActModuleInputPadViewTmpl<CActModuleInputPad>;
using InputAutoPadView = CActModuleInputPadViewTmpl<CActModuleInputAutoPad>;
using ModelReins = CActModuleModelModifyTmpl<CActModuleModel, CActFuncModelAdjustReins>;
template <class Model, class Rope, class Grip>
using Wpn = CActModuleModelModifyWeaponTmpl<Model, Rope, Grip>;
using ModelRope = Wpn<CActModuleModel, CActFuncModelRope, CActFuncModelGripBase>;
using ModelGrip = Wpn<CActModuleModel, CActFuncModelRopeBase, CActFuncModelGrip>;
using ModelRopeGrip = Wpn<CActModuleModel, CActFuncModelRope, CActFuncModelGrip>;
using ModelMotionRope = Wpn<CActModuleModel, CActFuncModelMotionRope, CActFuncModelGripBase>;
using PartsRope = Wpn<CActModuleModelParts, CActFuncModelRope, CActFuncModelGripBase>;
using PartsGrip = Wpn<CActModuleModelParts, CActFuncModelRopeBase, CActFuncModelGrip>;
using PartsRopeGrip = Wpn<CActModuleModelParts, CActFuncModelRope, CActFuncModelGrip>;
using PartsMotionRope = Wpn<CActModuleModelParts, CActFuncModelMotionRope, CActFuncModelGripBase>;
using U1 = CActModuleStatusUnitTmpl<CActFuncStatusParamPlayer, CActFuncStatusPartsModel, CActFuncStatusWeapon,
                                    CActFuncStatusAwake, CActFuncStatusRanbuGauge, CActFuncStatusAPGauge,
                                    CActFuncStatusCombo, CActFuncStatusHitTarget, CActFuncStatusFightBase>;
using U2 = CActModuleStatusUnitTmpl<CActFuncStatusParam, CActFuncStatusPartsModel, CActFuncStatusWeapon,
                                    CActFuncStatusAwakeBase, CActFuncStatusRanbuAlways, CActFuncStatusAPBase,
                                    CActFuncStatusComboBase, CActFuncStatusHitTargetBase, CActFuncStatusFight>;
using U3 = CActModuleStatusUnitTmpl<CActFuncStatusParam, CActFuncStatusModel, CActFuncStatusWeapon,
                                    CActFuncStatusAwakeBase, CActFuncStatusRanbuAlways, CActFuncStatusAPBase,
                                    CActFuncStatusComboBase, CActFuncStatusHitTargetBase, CActFuncStatusFight>;
using U4 = CActModuleStatusUnitTmpl<CActFuncStatusParam, CActFuncStatusPartsModel, CActFuncStatusWeapon,
                                    CActFuncStatusAwakeBase, CActFuncStatusRanbuBase, CActFuncStatusAPBase,
                                    CActFuncStatusComboBase, CActFuncStatusAttackTargetPoint, CActFuncStatusFightBase>;
using U5 = CActModuleStatusUnitTmpl<CActFuncStatusParam, CActFuncStatusPartsModel, CActFuncStatusWeaponMultiZako,
                                    CActFuncStatusAwakeBase, CActFuncStatusRanbuBase, CActFuncStatusAPBase,
                                    CActFuncStatusComboBase, CActFuncStatusAttackTargetPoint, CActFuncStatusFightBase>;
using U6 = CActModuleStatusUnitTmpl<CActFuncStatusParam, CActFuncStatusModel, CActFuncStatusWeapon,
                                    CActFuncStatusAwakeBase, CActFuncStatusRanbuBase, CActFuncStatusAPBase,
                                    CActFuncStatusComboBase, CActFuncStatusAttackTargetPoint, CActFuncStatusFightBase>;
using U7 = CActModuleStatusUnitTmpl<CActFuncStatusParam, CActFuncStatusModel, CActFuncStatusWeaponMultiZako,
                                    CActFuncStatusAwakeBase, CActFuncStatusRanbuBase, CActFuncStatusAPBase,
                                    CActFuncStatusComboBase, CActFuncStatusAttackTargetPoint, CActFuncStatusFightBase>;
using StWpn = CActModuleStatusWeaponTmpl<CActFuncStatusWpnModel>;
using StPartsWpn = CActModuleStatusWeaponTmpl<CActFuncStatusPartsWpnModel>;

// Short names of the module classes for the table.
using ANode = CActModuleActionMotNode;
using ABase = CActModuleActionBase;
using AOnly = CActModuleActionMotNodeOnlyMove;
using AGal = CActModuleActionMotNodeGallery;
using AClone = CActModuleActionMotNodeClone;
using ASum = CActModuleActionMotNodeSummon;
using AAAD = CActModuleActionAAD;
using CPB = CActModuleCollisionPBPrim;
using CPrim = CActModuleCollisionPrim;
using CBase = CActModuleCollisionBase;
using IIn = CActModuleInput;
using IBase = CActModuleInputBase;
using ISync = CActModuleInputSync;
using MModel = CActModuleModel;
using MParts = CActModuleModelParts;
using MBase = CActModuleModelBase;
using MoInter = CActModuleMotionInter;
using MoBase = CActModuleMotionBase;
using MoSimple = CActModuleMotionSimple;
using MoSI = CActModuleMotionSimpleInter;
using PBase = CActModulePositionBase;
using PMCol = CActModulePositionMCol;
using PTrans = CActModulePositionTrans;
using PCeil = CActModulePositionTransCeil;
using PFall = CActModulePositionWeaponFall;
using EHuman = CActModuleEffectHuman;
using EBase = CActModuleEffectBase;
using EWpn = CActModuleEffectWeapon;
using EObj = CActModuleEffectObject;
using BNpc = CActModuleBehaviorNpc;
using BPc = CActModuleBehaviorPc;
using BBase = CActModuleBehaviorBase;
using DS = CActModuleDopeSheet;
using DSBase = CActModuleDopeSheetBase;

// Kind, group, category, then Action, Collision, Input, Model, Motion, Position, Effect,
// Behavior, Status, DopeSheet.
#define ACT_KIND(k, g, c, A, Co, I, Mo, Mt, P, E, B, S, D)                                               \
    SActKindInfo{k, g, c, static_cast<uint32_t>(sizeof(CActDataTmpl<A, Co, I, Mo, Mt, P, E, B, S, D>)), \
                 &ConstructIn<CActDataTmpl<A, Co, I, Mo, Mt, P, E, B, S, D>>}
#define ACT_NONE(k, g, c) SActKindInfo{k, g, c, 0, nullptr}

const SActKindInfo kKinds[kActKindCount] = {
    ACT_KIND(0, 0, 0, ANode, CPB, InputPadView, MModel, MoInter, PosHeightMCol, EHuman, BPc, U1, DS),
    ACT_KIND(1, 0, 0, ANode, CPB, InputAutoPadView, MModel, MoInter, PosHeightMCol, EHuman, BPc, U1, DS),
    ACT_KIND(2, 0, 0, ANode, CPB, CActModuleInputPadOnline, MModel, CActModuleMotion, PosHeightMCol, EHuman, BPc, U1,
             DS),
    ACT_KIND(3, 0, 0, CActModuleActionTutorial, CPB, InputPadView, MModel, MoInter, PosHeightMCol, EHuman, BPc, U1, DS),
    ACT_KIND(4, 0, 0, ANode, CPB, IIn, MModel, MoInter, PosHeightMCol, EHuman, BPc, U1, DS),
    ACT_KIND(5, 0, 0, ANode, CPB, IIn, MModel, MoInter, PosHeightMCol, EHuman, BNpc, U2, DS),
    ACT_KIND(6, 0, 0, ANode, CPB, IIn, MParts, MoInter, PosHeightMCol, EHuman, BNpc, U2, DS),
    ACT_KIND(7, 0, 0, ANode, CPB, IIn, MParts, MoInter, PosHeightMCol, EHuman, BNpc, U3, DS),
    ACT_KIND(8, 0, 0, ANode, CPB, IIn, MParts, MoInter, PosHeightMCol, EHuman, BNpc, U4, DS),
    ACT_KIND(9, 0, 0, ANode, CPB, IIn, MParts, MoInter, PosHeightMCol, EHuman, BNpc, U5, DS),
    ACT_NONE(10, 0, 0),
    ACT_NONE(11, 0, 0),
    ACT_KIND(12, 0, 0, AOnly, CPB, IIn, MBase, MoBase, PosHeightCol, EBase, BBase, U4, DSBase),
    ACT_KIND(13, 0, 0, ANode, CPB, IIn, MModel, MoInter, PosHeightMCol, EHuman, BNpc, U6, DS),
    ACT_KIND(14, 0, 0, ANode, CPB, IIn, MModel, MoInter, PosHeightMCol, EHuman, BNpc, U7, DS),
    ACT_NONE(15, 0, 0),
    ACT_NONE(16, 0, 0),
    ACT_KIND(17, 0, 0, AOnly, CPB, IIn, MBase, MoBase, PosHeightCol, EBase, BBase, U6, DSBase),
    ACT_KIND(18, 0, 0, ANode, CPB, IIn, MModel, MoInter, PosHeightMCol, EHuman, BNpc, U3, DS),
    ACT_KIND(19, 0, 0, AGal, CBase, IBase, MModel, MoInter, PBase, EBase, BBase, U2, DS),
    ACT_KIND(20, 0, 0, AGal, CBase, IBase, MModel, MoInter, PBase, EBase, BBase, U2, DS),
    ACT_KIND(21, 0, 0, ANode, CPB, IIn, MModel, MoInter, PosHeightMCol, EBase, BBase, CActModuleStatusAnimal, DS),
    ACT_KIND(22, 0, 0, AGal, CBase, IBase, MModel, MoInter, PBase, EBase, BBase, CActModuleStatusVehicle, DS),
    ACT_KIND(23, 1, 2, ANode, CPB, ISync, ModelReins, MoInter, PosHeightMCol, CActModuleEffectVehicle, BBase,
             CActModuleStatusVehicle, DS),
    ACT_KIND(24, 2, 1, AClone, CBase, ISync, MModel, MoInter, PosHeightMCol, EHuman, BBase, CActModuleStatusCloneUnit,
             DS),
    ACT_KIND(25, 2, 1, AClone, CBase, IBase, MModel, MoInter, PosHeightMCol, EHuman, BBase, CActModuleStatusCloneUnit,
             DS),
    ACT_KIND(26, 2, 1, ANode, CBase, ISync, MModel, MoInter, PosHeightMCol, EHuman, BBase, CActModuleStatusCloneUnit,
             DS),
    ACT_KIND(27, 2, 1, CActModuleActionTraceClone, CBase, IBase, MModel, MoSimple, PMCol, EHuman, BBase,
             CActModuleStatusCloneUnit, DS),
    ACT_KIND(28, 2, 1, CActModuleActionTraceClone, CBase, IBase, MModel, MoSimple, PMCol, EHuman, BBase,
             CActModuleStatusCloneUnit, DS),
    ACT_KIND(29, 2, 1, CActModuleActionTraceClone, CBase, IBase, MModel, MoSimple, PMCol, EHuman, BBase,
             CActModuleStatusCloneUnit, DS),
    ACT_KIND(30, 2, 1, CActModuleActionTraceCloneAttack, CBase, IBase, MModel, MoSimple, PMCol, EHuman, BBase,
             CActModuleStatusCloneUnit, DS),
    ACT_KIND(31, 2, 1, CActModuleActionMirrorClone, CBase, IBase, MModel, MoInter, PosHeightMCol, EBase, BBase,
             CActModuleStatusCloneUnit, DS),
    ACT_KIND(32, 3, 1, ASum, CPB, IBase, MModel, MoInter, PosHeightMCol, EHuman, BNpc, CActModuleStatusUnitZakoSummon,
             DS),
    ACT_KIND(33, 4, 2, ASum, CPB, ISync, MModel, MoInter, PosHeightMCol, EBase, BNpc, CActModuleStatusVehicleSummon,
             DS),
    ACT_KIND(34, 5, 2, ABase, CBase, IBase, MModel, MoBase, PBase, EWpn, BBase, StWpn, DS),
    ACT_KIND(35, 5, 2, ABase, CBase, IBase, ModelRope, MoBase, PBase, EWpn, BBase, StWpn, DS),
    ACT_KIND(36, 5, 2, ABase, CBase, IBase, ModelGrip, MoBase, PBase, EWpn, BBase, StWpn, DS),
    ACT_KIND(37, 5, 2, ABase, CBase, IBase, ModelRopeGrip, MoBase, PBase, EWpn, BBase, StWpn, DS),
    ACT_KIND(38, 5, 2, ABase, CBase, IBase, MModel, MoSI, PBase, EWpn, BBase, StWpn, DS),
    ACT_KIND(39, 5, 2, ABase, CBase, IBase, ModelMotionRope, MoSI, PBase, EWpn, BBase, StWpn, DS),
    ACT_KIND(40, 5, 2, ABase, CBase, IBase, MParts, MoBase, PBase, EWpn, BBase, StPartsWpn, DS),
    ACT_KIND(41, 5, 2, ABase, CBase, IBase, PartsRope, MoBase, PBase, EWpn, BBase, StPartsWpn, DS),
    ACT_KIND(42, 5, 2, ABase, CBase, IBase, PartsGrip, MoBase, PBase, EWpn, BBase, StPartsWpn, DS),
    ACT_KIND(43, 5, 2, ABase, CBase, IBase, PartsRopeGrip, MoBase, PBase, EWpn, BBase, StPartsWpn, DS),
    ACT_KIND(44, 5, 2, ABase, CBase, IBase, MParts, MoSI, PBase, EWpn, BBase, StPartsWpn, DS),
    ACT_KIND(45, 5, 2, ABase, CBase, IBase, PartsMotionRope, MoSI, PBase, EWpn, BBase, StPartsWpn, DS),
    ACT_NONE(46, 5, 2),
    ACT_KIND(47, 5, 3, ABase, CBase, IBase, CActModuleModelNoBoneWeapon, MoBase, PBase, EWpn, BBase, StWpn, DS),
    ACT_KIND(48, 5, 2, ABase, CBase, IBase, MModel, MoBase, PFall, EBase, BBase, StWpn, DS),
    ACT_KIND(49, 5, 2, ABase, CBase, IBase, MModel, MoSI, PFall, EBase, BBase, StWpn, DS),
    ACT_KIND(50, 5, 2, ABase, CBase, IBase, MParts, MoBase, PFall, EBase, BBase, StPartsWpn, DS),
    ACT_KIND(51, 5, 2, ABase, CBase, IBase, MParts, MoSI, PFall, EBase, BBase, StPartsWpn, DS),
    ACT_KIND(52, 6, 2, AAAD, CPrim, IBase, MBase, MoBase, PCeil, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(53, 6, 2, AAAD, CPrim, IBase, MBase, MoBase, PosHeightTrans, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(54, 6, 2, AAAD, CPrim, IBase, MModel, MoBase, PCeil, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(55, 6, 2, AAAD, CPrim, IBase, MModel, MoBase, PosHeightTrans, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(56, 6, 2, AAAD, CPrim, IBase, MModel, MoSimple, PCeil, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(57, 6, 2, AAAD, CPrim, IBase, MModel, MoSimple, PosHeightTrans, EObj, BBase, CActModuleStatusObject,
             DSBase),
    ACT_KIND(58, 6, 2, AAAD, CBase, IBase, MBase, MoBase, PTrans, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(59, 6, 2, AAAD, CBase, IBase, MBase, MoBase, PosHeightTrans, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(60, 6, 2, AAAD, CBase, IBase, MModel, MoBase, PTrans, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(61, 6, 2, AAAD, CBase, IBase, MModel, MoBase, PosHeightTrans, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(62, 6, 2, AAAD, CBase, IBase, MModel, MoSimple, PTrans, EObj, BBase, CActModuleStatusObject, DSBase),
    ACT_KIND(63, 6, 2, AAAD, CBase, IBase, MModel, MoSimple, PosHeightTrans, EObj, BBase, CActModuleStatusObject,
             DSBase),
    ACT_KIND(64, 6, 2, AAAD, CActModuleCollisionTrailBox, IBase, MBase, MoBase, PTrans, EObj, BBase,
             CActModuleStatusObject, DSBase),
    ACT_KIND(65, 7, 2, CActModuleActionItem, CPrim, IBase, MModel, MoBase, PosHeightBase, CActModuleEffectItem, BBase,
             CActModuleStatusItem, DSBase),
    ACT_KIND(66, 7, 2, CActModuleActionItem, CPrim, IBase, MBase, MoBase, PosHeightBase, CActModuleEffectItem, BBase,
             CActModuleStatusItem, DSBase),
};

#undef ACT_KIND
#undef ACT_NONE

const SActKindInfo kNoKind{};

} // namespace act_compositions

const SActKindInfo& GetActKindInfo(int32_t kind) {
    if (kind < 0 || kind >= kActKindCount) return act_compositions::kNoKind;
    return act_compositions::kKinds[kind];
}

int32_t GetActKindGroup(int32_t kind) { return GetActKindInfo(kind).group; }

int32_t GetActKindCategory(int32_t kind) {
    if (kind >= 0 && kind <= 22) return 0;
    if (kind >= 24 && kind <= 32) return 1;
    if (kind == 47) return 3;
    return 2;
}

uint32_t GetActGroupBlockSize(int32_t group) {
    uint32_t size = 0;
    for (const SActKindInfo& info : act_compositions::kKinds) {
        if (info.group == group && info.size > size) size = info.size;
    }
    return size;
}
