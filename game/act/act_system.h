#pragma once
// CActSystem: the act system of a battle: the act-data manager with the per-battle tables
// around it (barrage slots, the special-attack countdown, a pending group placement), the
// act flags, and the frame phases the battle frame calls in a fixed order.
//
//   CActSystem::Construct();                 // with the application's global systems
//   BeginBattleActs(services);               // the act station module's Enter
//   ... each frame: ActFrameBegin() .. ActFrameClock() (RunActFrame in one thread) ...
//   EndBattleActs();                         // the act station module's Exit
//
// The model manager, pair manager, add-state pool and act sequences are not built yet:
// their steps in the phases are empty.

#include "game/act/act_data_mgr.h"

#include <atomic>
#include <cstdint>

/// Act flag bits.
enum EActFlag : uint32_t {
    kActFlagRunning = 1u << 0,
    kActFlagViewer = 1u << 1,
    kActFlagOnline = 1u << 3,
    kActFlagResetting = 1u << 7,
};

/// A barrage slot (a timed volley of shots around a centre).
struct SActBarrageSlot {
    int32_t slot = 0;
    uint16_t useCount = 0;
    SActVec4 centre{};
    float duration = 0.0f;  ///< frames; active while above 0
    float interval = 120.0f;
    int32_t shotEntry = -1;
    int32_t side = -1;
    int32_t sound = -1;
    uint32_t ticks = 0;  ///< ticks while active
};

/// The act system (see the file comment).
class CActSystem : public CMemoryBase<1> {
public:
    /// Constructs the one act system (none when heap 1 cannot hold it); the existing one
    /// is answered again.
    static CActSystem* Construct();
    /// Stops and frees it.
    static void Destroy();

    /// The act-data manager's battle initialisation; barrage slots numbered 0..11.
    void Start(jxgl::CCoreServices* services);
    /// Ends the barrages and the manager's battle termination.
    void Stop();
    /// Ends every barrage slot whose duration is above 0.
    void ResetBarrageSlots();
    /// Starts barrage slot 0..11 for `duration` frames.
    void StartBarrage(int32_t slot, const SActVec4& centre, float duration);
    /// Stores a group placement applied by the next update phase (groups 0..199).
    void SetPendingGroupPlacement(int32_t group, const SActVec4& position, float angle);

    // The frame phases, in their single-threaded order.
    void FrameBegin();
    void FrameUpdate();
    void FramePostUpdate();
    void FramePreCollision();
    void FramePostCollision();
    void FrameEffects();
    void FrameDopeSheet();
    void FrameClock();
    /// Every phase in order, then WaitJobs (the order the character viewer uses).
    void RunFrame();

    /// The act-data manager (the act system makes it; the battle start-up may have made it).
    CActDataMgr& Manager() { return *GetActDataMgr(); }
    const SActBarrageSlot& Barrage(int32_t slot) const { return m_barrages[slot]; }
    int32_t pendingGroup = -1;
    SActVec4 pendingPosition{};
    float pendingAngle = 0.0f;
    /// Called for a special attack whose countdown ran out (the battle world's step).
    void (*onSpecialAttack)(int32_t index) = nullptr;
    /// The near marks' view of the world (CActDataMgr::MarkNearCharacters): the first view's
    /// reference position (none: the origin) and whether a player slot plays on this machine
    /// (none: neither does).
    SActVec4 (*nearViewReference)() = nullptr;
    bool (*isLocalPlayer)(int32_t slot) = nullptr;
    int32_t specialAttackIndex = -1;
    bool specialAttackActive = false;
    float specialAttackRemaining = 0.0f;

private:
    CActSystem() = default;
    ~CActSystem();
    void EndBarrage(SActBarrageSlot& slot);

    SActBarrageSlot m_barrages[12];
};

/// The act system, or none.
CActSystem* GetActSystem();
/// The act flags (their published copy is the same atomic word).
uint32_t GetActFlags();
/// Enter of the act station: act flags, time reset, then Start. False without an act system.
bool BeginBattleActs(jxgl::CCoreServices* services, bool viewer = false);
/// Exit of the act station: Stop, then time and flags cleared.
void EndBattleActs();
/// Battle reset: every character released, the queues emptied.
void ResetBattleActs();
