#pragma once
// CActModuleEffectBase: the base interface of the effect family (hit, reward and action
// effects of a character). The base plays nothing.

#include "game/act/modules/act_vector.h"

#include <cstdint>

class CActModuleStatusBase;

/// The effect family's base.
class CActModuleEffectBase {
public:
    virtual ~CActModuleEffectBase() = default;
    virtual void Start() {}
    /// Clears the flags word.
    virtual void End() { m_flags = 0; }
    virtual void Update() {}
    virtual void PlayHitEffect(int32_t hit, int32_t type, int32_t value, uint32_t flags) {
        (void)hit;
        (void)type;
        (void)value;
        (void)flags;
    }
    virtual void PlayRewardEffect(int32_t kind, int32_t value, bool flag) {
        (void)kind;
        (void)value;
        (void)flag;
    }
    /// Plays effect `id` at a position; answers the effect handle (0: none).
    virtual uint32_t PlayEffect(int32_t id, const SActVec4& position) {
        (void)id;
        (void)position;
        return 0;
    }
    virtual void StartActionEffect(int32_t id, const SActVec4& position) {
        (void)id;
        (void)position;
    }
    virtual void StopActionEffect(int32_t id, int32_t mode) {
        (void)id;
        (void)mode;
    }
    virtual void SetActionEffectLevel(int32_t id, int32_t level) {
        (void)id;
        (void)level;
    }

    CActModuleStatusBase* m_status = nullptr;  ///< link

protected:
    uint32_t m_flags = 0;
};
