#pragma once
// CActModuleStatusBase: the base interface of the status family, and the identity every
// module reads through its status link: the owning character, kind, act index, category,
// the 64-bit status flag word, the job value and the variant word.
//
// Status flag bits named here: 0 and 1 the player slots, 2 queued for release, 9 keep the
// frame rate, 10 alternative action step, 12 no collision, 14 no dope sheet, 15 no end-of-
// frame motion step, 16 no motion update in the alternative step. The word is atomic:
// other characters' jobs and the release requests set bits while the owner's job runs.

#include "game/act/modules/act_vector.h"

#include <atomic>
#include <cstdint>

class CActDataBase;

/// Status flag bits the act core reads.
enum EActStatusFlag : uint64_t {
    kActFlagPlayer1 = 1ull << 0,
    kActFlagPlayer2 = 1ull << 1,
    kActFlagReleased = 1ull << 2,
    kActFlagKeepFrameRate = 1ull << 9,
    kActFlagAlternativeStep = 1ull << 10,
    kActFlagNoCollision = 1ull << 12,
    kActFlagNoDopeSheet = 1ull << 14,
    kActFlagNoEndFrameMotion = 1ull << 15,
    kActFlagNoMotionInAlternative = 1ull << 16,
};
/// The bits a release request sets: 2, 7, 10, 12, 14 and 15.
inline constexpr uint64_t kActReleaseMask = 0xD484ull;

/// The status family's base.
class CActModuleStatusBase {
public:
    virtual ~CActModuleStatusBase() = default;
    virtual void Start() {}
    /// Back to the fresh state: flags, job value and marks cleared (identity is rebound).
    virtual void End();
    virtual int32_t GetModelId() const { return -1; }
    virtual int32_t GetMainId() const { return -1; }
    virtual int32_t GetSubId() const { return -1; }
    virtual int32_t GetItemKind() const { return -1; }
    virtual int32_t GetRank() const { return -1; }
    virtual int32_t GetWeaponId() const { return -1; }
    virtual int32_t GetBodyType() const { return 0; }
    virtual float GetBodySizeB() const { return 0.0f; }
    virtual float GetBodySizeA() const { return 10.0f; }
    virtual float GetBodySizeC() const { return 10.0f; }
    /// The outer body forwards to the body operations (an override of those is reached).
    virtual int32_t GetOuterBodyType() const { return GetBodyType(); }
    virtual float GetOuterBodySizeB() const { return GetBodySizeB(); }
    virtual float GetOuterBodySizeA() const { return GetBodySizeA(); }
    virtual float GetOuterBodySizeC() const { return GetBodySizeC(); }
    virtual int32_t GetScalePercent() const { return 100; }
    /// GetScalePercent / 100.
    virtual float GetScaleRatio() const { return static_cast<float>(GetScalePercent()) / 100.0f; }
    /// Advances the character's timers by the action's frame rate.
    virtual void UpdateTimers(float frameRate) { (void)frameRate; }
    virtual int32_t GetMarker() const { return -1; }
    virtual float GetMoveSpeed() const { return 0.0f; }

    // Identity and small shared accessors (no table entry).
    int32_t GetActIndex() const { return m_actIndex; }
    int32_t GetKind() const { return m_kind; }
    uint64_t GetFlags() const { return m_flags.load(std::memory_order_relaxed); }
    void AddStatusFlags(uint64_t bits) { m_flags.fetch_or(bits, std::memory_order_relaxed); }
    void ClearStatusFlags(uint64_t bits) { m_flags.fetch_and(~bits, std::memory_order_relaxed); }
    bool TestStatusFlags(uint64_t bits) const { return (GetFlags() & bits) != 0; }
    /// The start of a character's frame: bits 3, 25, 26 and 37 cleared, and the requests of
    /// bits 53 and 54 made this frame's bits 25 and 26 (one atomic change).
    void RollFrameFlags();
    /// Either player bit set.
    bool IsPlayerCharacter() const { return TestStatusFlags(kActFlagPlayer1 | kActFlagPlayer2); }
    /// 0 for bit 0, else 1 for bit 1, else -1.
    int32_t GetPlayerSlot() const;
    bool IsKind2() const { return m_kind == 2; }
    /// Kinds 22, 23 and 33 (a status that may link a second character).
    bool IsLinkedKind() const { return m_kind == 22 || m_kind == 23 || m_kind == 33; }

    CActDataBase* m_owner = nullptr;
    int32_t m_kind = -1;
    int32_t m_actIndex = -1;
    int32_t m_category = 0;
    int32_t m_jobValue = 0;
    uint32_t m_variantWord = 0;
    uint8_t m_nearMark = 0;

protected:
    std::atomic<uint64_t> m_flags{0};
};
