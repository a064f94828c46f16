#pragma once
// CActModuleInputBase: the base interface of the input family, which turns pad, automatic,
// online or synchronised input into a character's command word. Command word: this frame's
// trigger commands in bits 0..23, the held commands in bits 32..55. The base reads nothing.

#include "game/act/modules/act_vector.h"

#include <cstdint>

class CActModuleStatusBase;

/// The input family's base.
class CActModuleInputBase {
public:
    virtual ~CActModuleInputBase() = default;
    virtual void Start() {}
    virtual void End() {}
    virtual void UpdateLocks() {}
    /// Reads this frame's input.
    virtual void Update() {}
    /// The input's own end of frame.
    virtual void EndFrame() {}
    virtual void SetDirection(float angle) { (void)angle; }
    virtual void SetSecondDirection(float angle) { (void)angle; }
    virtual void SetCommandWord(uint64_t word) { (void)word; }
    /// The stick direction; 2 pi when none.
    virtual float GetDirection() const { return kActAngleUnset; }
    virtual bool HasDirection() const { return false; }
    virtual bool IsDirectionSteady() const { return false; }
    virtual float GetSecondDirection() const { return kActAngleUnset; }
    virtual bool HasSecondDirection() const { return false; }
    /// The command word (`which` selects a source; the base answers 0).
    virtual uint64_t GetCommandWord(int32_t which) const {
        (void)which;
        return 0;
    }
    virtual bool IsCommandWordUnchanged() const { return false; }
    /// Bits 32..55 of GetCommandWord(which), shifted down.
    virtual uint32_t GetHeldBits(int32_t which) const {
        return static_cast<uint32_t>((GetCommandWord(which) >> 32) & 0xFFFFFFu);
    }
    /// Bits 0..23 of GetCommandWord(which).
    virtual uint32_t GetTriggerBits(int32_t which) const {
        return static_cast<uint32_t>(GetCommandWord(which) & 0xFFFFFFu);
    }
    virtual int32_t GetStickX() const { return 0; }
    virtual int32_t GetStickY() const { return 0; }
    virtual int32_t GetRightStickX() const { return 0; }
    virtual int32_t GetRightStickY() const { return 0; }
    virtual int32_t GetPadIndex() const { return -1; }
    virtual int32_t GetMashCount() const { return 0; }
    /// Whether `value` equals 3 (the base's command test).
    virtual bool TestCommand(int32_t command, int32_t value) const {
        (void)command;
        return value == 3;
    }
    virtual bool IsPad() const { return false; }
    virtual int32_t GetViewIndex() const { return -1; }
    virtual void ClearCommand() {}

    CActModuleStatusBase* m_status = nullptr;  ///< link
};
