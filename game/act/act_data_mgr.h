#pragma once
// CActDataMgr: the owner of every character of a battle. Act indices 0..2543 address the
// characters; a handle (ActHandle) adds the index's serial so a stale handle is told apart
// from whoever reuses its index. Characters come from eight fixed block pools (one per kind
// group) and dynamic indices from seven rings; nothing is allocated during a battle.
//
//   CActDataMgr* manager = CActDataMgr::Create();       // the battle state
//   manager->CreatePoolsAndJobs();                       // battle initialisation
//   manager->QueueCreate(info);                          // any thread (request lock)
//   manager->FlushCreation();                            // main thread, between phases
//   manager->RequestRelease(character);                  // any thread (index lock)
//   manager->ProcessReleaseList();                       // main thread, between phases
//   manager->DestroyPoolsAndJobs();  CActDataMgr::Destroy();
//
// Lists (all, per category, release) are compact and null-terminated, in creation order.

#include "game/act/act_compositions.h"
#include "game/act/act_data_base.h"
#include "game/act/act_job_queue.h"
#include "game/memory/app_memory_allocator.h"

#include <cstdint>
#include <atomic>
#include <mutex>

/// A character handle: bits 24..31 the serial of the index when it was made, bits 0..23
/// the act index. kActHandleNone means none.
using ActHandle = uint32_t;
inline constexpr ActHandle kActHandleNone = 0xFFFFFFFFu;
/// Number of act indices.
inline constexpr int32_t kActIndexCount = 2544;

/// A spawn request (the creation request cut after its flag byte).
struct SActSpawnInfo {
    SActVec4 position = kActHomePoint;
    SActVec4 rotation{};
    int32_t kind = -1;
    int32_t actIndex = -1;  ///< a create request with a negative index takes an item index
    int32_t value0 = -1;
    int32_t vehicleValue = -1;  ///< kinds 22, 23
    uint64_t ownerValue = 0;    ///< kinds 24..31
    uint64_t summonValue = 0;   ///< kind 32
    int32_t slotNumber = -1;    ///< kinds 24..33
    int32_t secondNumber = -1;  ///< kinds 24..31
    int32_t value1 = -1;
    ActHandle* handleDestination = nullptr;  ///< create requests: receives the new handle
    int32_t value2 = -1;
    int32_t value3 = 0;
    int32_t value4 = -1;
    int32_t creatorValue = 0;  ///< kinds 24..33: the status VariantWord
    uint8_t flag = 0;
};

/// A creation request (SActSpawnInfo and the fields of objects and items).
struct SActCreateInfo : SActSpawnInfo {
    int32_t itemNumber = -1;
    const void* shotTable = nullptr;
    int32_t shotIndex = 0;
    const void* nodeRecord = nullptr;
    uint64_t ownerCharacter = 0;
    int32_t objectValue = 0;
    int32_t objectSecondValue = -1;
    const void* locatorTracks = nullptr;
    ActHandle targetHandle = kActHandleNone;
    SActVec4 aimPoint = kActHomePoint;
    int32_t weaponModelId = -1;
    float angle = kActAngleUnset;
    float launchValue = 0.0f;
    int32_t itemSide = -1;
    int32_t objectValue2 = 0;
    uint8_t chainDepth = 0;
    uint8_t leaveUnstarted = 0;
    uint8_t attachedObject = 0;
    uint8_t itemByte = 0;
    int32_t value5 = 0;
    int32_t rowNumber = -1;
};

/// The act-data manager (see the file comment).
class CActDataMgr : public CMemoryBase<1> {
public:
    /// Blocks of the eight pools.
    static constexpr uint32_t kPoolBlocks[kActGroupCount] = {200, 32, 20, 20, 40, 1600, 600, 32};
    /// Entries of the four category lists.
    static constexpr uint32_t kCategoryCapacity[4] = {200, 40, 2232, 176};
    static constexpr uint32_t kSpawnCapacity = 80;
    static constexpr uint32_t kCreateCapacity = 400;
    static constexpr uint32_t kMaxDeferredItems = 32;
    static constexpr uint32_t kRiderLinks = 32;

    /// A pool of blocks; a free block's first word links to the next.
    struct SPool {
        uint8_t* memory = nullptr;
        void* freeHead = nullptr;
        uint64_t blockCount = 0;
        uint64_t blockSize = 0;
        bool ownsMemory = false;
    };
    /// A ring of free act indices.
    struct SRing {
        uint16_t* entries = nullptr;
        uint32_t capacity = 0;
        uint32_t count = 0;
        uint32_t head = 0;
        bool ownsMemory = false;
    };
    /// A rider waiting to be linked to its vehicle at the next flush.
    struct SRiderLink {
        int32_t rider = -1;
        int32_t vehicle = -1;
        bool keepState = false;
    };

    /// Makes the process-wide manager (application heap 1); none when it cannot. The one
    /// that exists is answered again.
    static CActDataMgr* Create();
    /// Number of battle limits the battle start-up hands over.
    static constexpr uint32_t kLimitCount = 10;
    /// Create with the battle start-up's limits and list capacities (kept for the resource
    /// code); false when the manager cannot be made.
    static bool Create(const uint32_t (&limits)[kLimitCount], uint32_t motionCapacity, uint32_t modelCapacity);
    /// Tears down what is left and frees the manager.
    static void Destroy();
    /// The battle start-up's running mark.
    void Start() { running = 1; }
    void Stop() { running = 0; }
    /// The character code's two battle-end steps (run when the battle UI is shown at the stop).
    void RunBattleEndSteps() { battleEndSteps += 2; }

    uint32_t limits[kLimitCount] = {};
    uint32_t motionCapacity = 0;
    uint32_t modelCapacity = 0;
    uint8_t running = 0;
    uint32_t battleEndSteps = 0;

    /// Battle initialisation: pools and rings (a pool or ring that cannot be had stays empty),
    /// the job list and the twelve job workers (threads from `services`; none: jobs inline).
    void CreatePoolsAndJobs(jxgl::CCoreServices* services = nullptr);
    /// Battle termination: every character destroyed in place, rings and pools freed,
    /// serials, rider links, queues, the table and lists cleared.
    void DestroyPoolsAndJobs();

    /// The factory: a block of the kind's pool with its composition, registered in the table
    /// and lists. None for an index outside 0..2543, a kind without composition (no block is
    /// taken) or an empty pool.
    CActDataBase* CreateCharacter(int32_t kind, int32_t actIndex, int32_t category);
    /// Create, bind, the kind's settings, start. Answers the character or none.
    CActDataBase* CreateFromSpawnInfo(const SActSpawnInfo& info);
    /// As CreateFromSpawnInfo for a create request (item indices, objects, items, the
    /// leave-unstarted flag). Answers the character or none.
    CActDataBase* CreateFromCreateInfo(const SActCreateInfo& info);
    /// Copies a request into its queue under the request lock; dropped when full.
    void QueueSpawn(const SActSpawnInfo& info);
    void QueueCreate(const SActCreateInfo& info);
    /// Counts an item request that waits for an index; false (dropped) past 32.
    bool DeferItemRequest();
    /// Stores a rider link applied at the next flush; false when all 32 are taken.
    bool QueueRiderLink(int32_t rider, int32_t vehicle, bool keepState);
    /// Creates everything queued (main thread, between job phases). A create request's
    /// handle destination receives the new character's handle, or none when it failed.
    void FlushCreation();

    /// Empties the spawn and create queues (every record back to its defaults) and the
    /// deferred item count.
    void DiscardQueuedCreation();

    /// Pops an index of the kind's ring (kinds 34..66) under the index lock; -1 when none.
    int32_t TakeDynamicIndex(int32_t kind);
    /// Pops a clone index (group 2) under the index lock; -1 when none.
    int32_t TakeCloneIndex();
    /// Pops an index of `group`'s ring (1..7) under the index lock; -1 when none.
    int32_t TakeGroupIndex(int32_t group);

    /// Queues the character for release (once: the released bit is tested and set under
    /// the index lock). It keeps its index until ProcessReleaseList.
    void RequestRelease(CActDataBase* character);
    /// Releases every queued character in list order, then clears the list.
    void ProcessReleaseList();
    /// What MarkNearCharacters reads outside the act layer.
    struct SNearMarkInputs {
        /// A local two-player battle (mode bit 0 set, bit 27 clear): no mark changes.
        bool localTwoPlayer = false;
        /// The first view's reference position.
        SActVec4 viewReference{0.0f, 0.0f, 0.0f, 1.0f};
        /// Whether player slot 0 or 1 plays on this machine; none: neither does.
        bool (*isLocalPlayer)(int32_t slot) = nullptr;
    };
    /// Most characters of category 0 marked near in one pass, and the near radius in units.
    static constexpr uint32_t kNearMarkCap = 11;
    static constexpr float kNearMarkRadius = 2000.0f;
    /// The status modules' near marks over category 0 in list order (end of the update
    /// phase, main thread): kinds 0..33 only; status bit 4, 6 or 16, or bits 25 and 26 both,
    /// clear the mark; a character without bit 27 keeps its mark; the others are marked (up
    /// to kNearMarkCap) when a local player's or nearer than kNearMarkRadius to the view.
    void MarkNearCharacters(const SNearMarkInputs& inputs);
    /// Immediate release: End in order, out of the lists, index back to its ring with the
    /// serial advanced, destroyed in place, block back to the pool.
    void ReleaseCharacter(CActDataBase* character);
    /// Frees item indices for the deferred item requests (lowest scores first).
    void ReclaimItemIndices();

    /// Whether the handle names a living character not queued for release.
    bool IsActAlive(const ActHandle* handle) const;
    /// The handle of the character at `actIndex` now (none for a free or invalid index).
    ActHandle MakeHandle(int32_t actIndex) const;
    /// The character at `actIndex`, or none (also for a negative index or one above 2543).
    CActDataBase* GetActByIndex(int32_t actIndex) const {
        return actIndex >= 0 && actIndex < kActIndexCount ? m_acts[actIndex] : nullptr;
    }
    /// The character a live handle names, or none.
    CActDataBase* GetActByHandle(ActHandle handle) const {
        return IsActAlive(&handle) ? m_acts[handle & 0xFFFFFFu] : nullptr;
    }
    /// The pool record of the kind's group.
    SPool& GetKindPool(int32_t kind) { return m_pools[GetActKindGroup(kind)]; }
    /// Ring of group 1..7 (none otherwise).
    const SRing* GetRing(int32_t group) const { return group >= 1 && group <= 7 ? &m_rings[group - 1] : nullptr; }

    /// The compact all list (null-terminated) and its length.
    CActDataBase* const* GetAllList() const { return m_all; }
    uint32_t GetAllCount() const;
    /// The compact list of category 0..3 (none otherwise).
    CActDataBase* const* GetCategoryList(int32_t category) const {
        return category >= 0 && category < 4 ? m_categories[category] : nullptr;
    }
    /// The serial byte of an index (0 for an invalid one).
    uint8_t GetSerial(int32_t actIndex) const {
        return actIndex >= 0 && actIndex < kActIndexCount ? m_serials[actIndex] : 0;
    }
    /// The notice word of an index.
    uint16_t& NoticeWord(int32_t actIndex) { return m_notices[actIndex]; }
    uint32_t GetSpawnCount() const { return m_spawnCount; }
    uint32_t GetCreateCount() const { return m_createCount; }
    uint32_t GetDeferredItems() const { return m_deferredItems; }
    /// Removes `character` from category list `category` and from the all list, closing gaps.
    void RemoveFromLists(int32_t category, CActDataBase* character);

    // Per-frame character jobs.
    /// A parallel phase over a compact list: one job per character with job value 0, run on
    /// the workers with waiting. Nothing is kicked for an empty list.
    void RunPhase(CActDataBase* const* list, CActJobQueue::JobFunction body);
    /// The list of category 0..3 or the all list (-1) run through `body`.
    void RunCategoryPhase(int32_t category, CActJobQueue::JobFunction body) {
        RunPhase(category < 0 ? m_all : GetCategoryList(category), body);
    }
    /// Puts the posted job records back to idle and clears the running flag.
    void WaitJobs();
    /// EndFrame of every character, then the history ageing and the timed values.
    void EndFrameAll();
    /// Idle history of player slot 0 or 1 (others: nothing).
    void ResetMoveHistory(int32_t player);
    /// The job bodies.
    static void PreFrameJob(SActJobRecord* record);
    static void UpdateActJob(SActJobRecord* record);
    static void PostCollisionJob(SActJobRecord* record);
    static void DopeSheetJob(SActJobRecord* record);
    /// Whether a phase's jobs are in flight.
    bool AreJobsRunning() const { return m_jobsRunning.load(std::memory_order_acquire); }
    /// The job queue.
    CActJobQueue& Jobs() { return m_jobs; }

    /// One player's move history record.
    struct SMoveRecord {
        uint64_t a = 0;
        uint64_t b = 0;
        int32_t value = -1;
        float time = 0.0f;
    };
    SMoveRecord moveHistory[2][20];
    bool moveRecording[2] = {};
    /// The timed value of each player slot and its remaining frames.
    int32_t timedValue[2] = {-1, -1};
    float timedRemaining[2] = {};
    /// Blown-object pairs counted this frame.
    uint32_t blownObjects = 0;

    /// Item queries a flush needs from the item table and the player (none: defaults).
    struct SItemHooks {
        bool (*isShortLife)(int32_t itemRow) = nullptr;  ///< the row's short-life flag
        void (*useItem)(int32_t itemNumber, int32_t actIndex) = nullptr;
        int32_t firstPlayerActIndex = -1;
    };
    SItemHooks itemHooks;

private:
    CActDataMgr();
    ~CActDataMgr();
    void ClearTables();
    void PushRing(int32_t group, int32_t actIndex);
    int32_t PopRing(int32_t group);
    void ResetCreateRecord(SActCreateInfo& record) { record = SActCreateInfo{}; }
    // The compact lists by number: categories 0..3, the all list, the release list. Each keeps
    // its count, so appending is one store and removal searches from the end.
    static constexpr uint32_t kListAll = 4;
    static constexpr uint32_t kListRelease = 5;
    CActDataBase** ListOf(uint32_t list);
    uint32_t ListCapacity(uint32_t list) const;
    void AppendToList(uint32_t list, CActDataBase* character);
    void RemoveFromList(uint32_t list, CActDataBase* character);
    uint32_t m_listCounts[6] = {};

    SPool m_pools[kActGroupCount];
    uint32_t m_blockSizes[kActGroupCount] = {};
    CActDataBase* m_acts[kActIndexCount] = {};
    CActDataBase* m_all[kActIndexCount + 1] = {};
    CActDataBase* m_category0[200 + 1] = {};
    CActDataBase* m_category1[40 + 1] = {};
    CActDataBase* m_category2[2232 + 1] = {};
    CActDataBase* m_category3[176 + 1] = {};
    CActDataBase** m_categories[4] = {m_category0, m_category1, m_category2, m_category3};
    CActDataBase* m_releaseList[kActIndexCount + 1] = {};
    SRing m_rings[7];
    uint16_t m_notices[kActIndexCount] = {};
    uint8_t m_serials[kActIndexCount] = {};
    SActSpawnInfo m_spawnQueue[kSpawnCapacity];
    uint32_t m_spawnCount = 0;
    SActCreateInfo m_createQueue[kCreateCapacity];
    uint32_t m_createCount = 0;
    uint32_t m_deferredItems = 0;
    SRiderLink m_riders[kRiderLinks];
    CActJobQueue m_jobs;
    SActJobRecord m_jobRecords[kActIndexCount];
    uint32_t m_posted = 0;
    std::atomic<bool> m_jobsRunning{false};
    std::mutex m_indexLock;
    std::mutex m_requestLock;
};

/// The process-wide manager, or none.
CActDataMgr* GetActDataMgr();
/// The same manager under the name the battle start-up uses.
inline CActDataMgr* GetCharacterManager() { return GetActDataMgr(); }
