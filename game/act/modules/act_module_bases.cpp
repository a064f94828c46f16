// Out-of-line defaults of the module family bases.

#include "game/act/modules/act_module_action_base.h"
#include "game/act/modules/act_module_model_base.h"
#include "game/act/modules/act_module_position_base.h"
#include "game/act/modules/act_module_status_base.h"

#include <cstring>

void CActModuleActionBase::End() {
    m_previousFrameRate = 1.0f;
    m_frameRate = 1.0f;
    m_firstTimer = -1.0f;
    m_secondTimer = -1.0f;
    m_counter = 0;
    m_flags = 0;
}

void CActModuleModelBase::GetNodeMatrix(uint32_t node, float* out) const {
    (void)node;
    if (out != nullptr) std::memcpy(out, kActIdentity, sizeof kActIdentity);
}

void CActModulePositionBase::SetPosition(const SActVec4& position) {
    m_position = position;
    if (!(m_position.x >= 0.0f)) m_position.x = 0.0f;
    if (!(m_position.z >= 0.0f)) m_position.z = 0.0f;
}

void CActModuleStatusBase::End() {
    m_flags.store(0, std::memory_order_relaxed);
    m_jobValue = 0;
    m_variantWord = 0;
    m_nearMark = 0;
}

int32_t CActModuleStatusBase::GetPlayerSlot() const {
    const uint64_t flags = GetFlags();
    if ((flags & kActFlagPlayer1) != 0) return 0;
    if ((flags & kActFlagPlayer2) != 0) return 1;
    return -1;
}

void CActModuleStatusBase::RollFrameFlags() {
    constexpr uint64_t kCleared = (1ull << 3) | (1ull << 25) | (1ull << 26) | (1ull << 37) | (1ull << 53) | (1ull << 54);
    uint64_t flags = m_flags.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        next = flags & ~kCleared;
        if ((flags & (1ull << 53)) != 0) next |= 1ull << 25;
        if ((flags & (1ull << 54)) != 0) next |= 1ull << 26;
    } while (!m_flags.compare_exchange_weak(flags, next, std::memory_order_relaxed));
}
