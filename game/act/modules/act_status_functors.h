#pragma once
// The functor classes the module templates are built from. A module template derives from
// each of its functors beside its family base, so one template serves many character kinds
// by swapping functors. Bases with operations of their own carry a table of operations
// (a virtual destructor); the others are plain classes. Their behaviour belongs to the model,
// position and status families; until those are built every functor keeps its neutral form.

#include <cstdint>

// Functor bases with their own operations.
class CActFuncModelGripBase {
public:
    virtual ~CActFuncModelGripBase() = default;
};
class CActFuncModelRopeBase {
public:
    virtual ~CActFuncModelRopeBase() = default;
};
class CActFuncModelAdjustBase {
public:
    virtual ~CActFuncModelAdjustBase() = default;
};
class CActFuncStatusParamBase {
public:
    virtual ~CActFuncStatusParamBase() = default;
};
class CActFuncStatusWeaponBase {
public:
    virtual ~CActFuncStatusWeaponBase() = default;
};
class CActFuncStatusAwakeBase {
public:
    virtual ~CActFuncStatusAwakeBase() = default;
};
class CActFuncStatusRanbuBase {
public:
    virtual ~CActFuncStatusRanbuBase() = default;
};
class CActFuncStatusAPBase {
public:
    virtual ~CActFuncStatusAPBase() = default;
};
class CActFuncStatusComboBase {
public:
    virtual ~CActFuncStatusComboBase() = default;
};
class CActFuncStatusHitTargetBase {
public:
    virtual ~CActFuncStatusHitTargetBase() = default;
};

// Derived functors.
class CActFuncStatusParam : public CActFuncStatusParamBase {};
class CActFuncStatusWeapon : public CActFuncStatusWeaponBase {};
class CActFuncStatusWeaponMultiZako : public CActFuncStatusWeaponBase {};
class CActFuncStatusAttackTargetPoint : public CActFuncStatusHitTargetBase {};

// Plain functors (no operations of their own).
class CActFuncPositionHeight {};
class CActFuncInputRotaryInput {};
class CActFuncInputFlickInput {};
class CActFuncModelMotionRope {};
class CActFuncModelRope {};
class CActFuncModelGrip {};
class CActFuncModelAdjustReins {};
class CActFuncStatusModel {};
class CActFuncStatusPartsModel {};
class CActFuncStatusWpnModel {};
class CActFuncStatusPartsWpnModel {};
class CActFuncStatusParamPlayer {};
class CActFuncStatusAwake {};
class CActFuncStatusRanbuAlways {};
class CActFuncStatusRanbuGauge {};
class CActFuncStatusAPGauge {};
class CActFuncStatusCombo {};
class CActFuncStatusHitTarget {};
class CActFuncStatusFight {};
class CActFuncStatusFightBase {};
