// The act table, handles, pools, rings, creation queues and release (act_data_mgr.h).

#include "game/act/act_data_mgr.h"

#include "game/act/act_time.h"
#include "game/battle/battle_mode_flags.h"

#include <algorithm>
#include <cstring>

namespace act_data_mgr {

CActDataMgr* g_manager = nullptr;

// First index and count of each group's ring (group 1 skips the reserved horses 200, 201).
constexpr int32_t kRingFirst[8] = {0, 202, 232, 252, 272, 312, 1912, 2512};
constexpr uint32_t kRingInitial[8] = {0, 30, 20, 20, 40, 1600, 600, 32};
constexpr uint32_t kRingCapacity[8] = {0, 32, 20, 20, 40, 1600, 600, 32};

void* AllocateCharacterMemory(uint64_t size) {
    return GetAppHeap(1).AllocateAligned(size, 16, SAllocTag{kGameRequester, 0, nullptr});
}

bool IsObjectKind(int32_t kind) { return kind >= 52 && kind <= 64; }
bool IsItemKind(int32_t kind) { return kind == 65 || kind == 66; }

// The ring an index goes back to at release: 0 for none.
int32_t ReturnRingOf(int32_t kind, int32_t actIndex) {
    if (kind == 23) return actIndex == 200 || actIndex == 201 ? 0 : 1;
    if (kind >= 24 && kind <= 31) return 2;
    if (kind == 32) return 3;
    if (kind == 33) return 4;
    if (kind >= 34 && kind <= 51) return 5;
    if (IsObjectKind(kind)) return 6;
    if (IsItemKind(kind)) return 7;
    return 0;
}

} // namespace act_data_mgr

CActDataMgr* GetActDataMgr() { return act_data_mgr::g_manager; }

CActDataMgr* CActDataMgr::Create() {
    if (act_data_mgr::g_manager == nullptr) act_data_mgr::g_manager = new CActDataMgr();
    return act_data_mgr::g_manager;
}

bool CActDataMgr::Create(const uint32_t (&limits)[kLimitCount], uint32_t motionCapacity, uint32_t modelCapacity) {
    CActDataMgr* manager = Create();
    if (manager == nullptr) return false;
    for (uint32_t i = 0; i < kLimitCount; ++i) manager->limits[i] = limits[i];
    manager->motionCapacity = motionCapacity;
    manager->modelCapacity = modelCapacity;
    return true;
}

void CActDataMgr::Destroy() {
    delete act_data_mgr::g_manager;
    act_data_mgr::g_manager = nullptr;
}

CActDataMgr::CActDataMgr() {
    for (int32_t group = 0; group < kActGroupCount; ++group) m_blockSizes[group] = GetActGroupBlockSize(group);
}

CActDataMgr::~CActDataMgr() { DestroyPoolsAndJobs(); }

void CActDataMgr::CreatePoolsAndJobs(jxgl::CCoreServices* services) {
    using namespace act_data_mgr;
    m_jobs.Start(services, kActIndexCount);
    for (int32_t group = 0; group < kActGroupCount; ++group) {
        SPool& pool = m_pools[group];
        if (pool.memory != nullptr) continue;
        const uint64_t size = (static_cast<uint64_t>(m_blockSizes[group]) + 15u) & ~uint64_t{15};
        if (size == 0) continue;
        auto* memory = static_cast<uint8_t*>(AllocateCharacterMemory(size * kPoolBlocks[group]));
        if (memory == nullptr) continue;  // the group's creations fail
        pool.memory = memory;
        pool.freeHead = memory;
        pool.blockCount = kPoolBlocks[group];
        pool.blockSize = size;
        pool.ownsMemory = true;
        for (uint32_t i = 0; i < kPoolBlocks[group]; ++i) {
            void* next = i + 1 < kPoolBlocks[group] ? memory + (i + 1) * size : nullptr;
            std::memcpy(memory + i * size, &next, sizeof next);
        }
    }
    for (int32_t group = 1; group < kActGroupCount; ++group) {
        SRing& ring = m_rings[group - 1];
        if (ring.entries != nullptr) continue;
        ring.entries = static_cast<uint16_t*>(AllocateCharacterMemory(sizeof(uint16_t) * kRingCapacity[group]));
        if (ring.entries == nullptr) continue;
        ring.capacity = kRingCapacity[group];
        ring.head = 0;
        ring.count = 0;
        ring.ownsMemory = true;
        for (uint32_t i = 0; i < kRingInitial[group]; ++i) PushRing(group, kRingFirst[group] + static_cast<int32_t>(i));
    }
}

void CActDataMgr::DestroyPoolsAndJobs() {
    WaitJobs();
    m_jobs.Stop();
    // Characters still alive are ended and destroyed in place before their pools go.
    for (int32_t index = 0; index < kActIndexCount; ++index) {
        CActDataBase* character = m_acts[index];
        if (character == nullptr) continue;
        if (character->IsActive()) character->EndModules();
        character->~CActDataBase();
        m_acts[index] = nullptr;
    }
    for (SRing& ring : m_rings) {
        if (ring.ownsMemory) GetAppHeap(1).Free(ring.entries);
        ring = SRing{};
    }
    for (SPool& pool : m_pools) {
        if (pool.ownsMemory) GetAppHeap(1).Free(pool.memory);
        pool = SPool{};
    }
    ClearTables();
}

void CActDataMgr::ClearTables() {
    std::fill(std::begin(m_acts), std::end(m_acts), nullptr);
    std::fill(std::begin(m_all), std::end(m_all), nullptr);
    std::fill(std::begin(m_category0), std::end(m_category0), nullptr);
    std::fill(std::begin(m_category1), std::end(m_category1), nullptr);
    std::fill(std::begin(m_category2), std::end(m_category2), nullptr);
    std::fill(std::begin(m_category3), std::end(m_category3), nullptr);
    std::fill(std::begin(m_releaseList), std::end(m_releaseList), nullptr);
    std::fill(std::begin(m_notices), std::end(m_notices), uint16_t{0});
    std::fill(std::begin(m_serials), std::end(m_serials), uint8_t{0});
    std::fill(std::begin(m_listCounts), std::end(m_listCounts), 0u);
    for (SActSpawnInfo& record : m_spawnQueue) record = SActSpawnInfo{};
    for (SActCreateInfo& record : m_createQueue) record = SActCreateInfo{};
    m_spawnCount = 0;
    m_createCount = 0;
    m_deferredItems = 0;
    for (SRiderLink& link : m_riders) link = SRiderLink{};
}

void CActDataMgr::PushRing(int32_t group, int32_t actIndex) {
    SRing& ring = m_rings[group - 1];
    if (ring.entries == nullptr || ring.count >= ring.capacity) return;
    ring.entries[(ring.head + ring.count) % ring.capacity] = static_cast<uint16_t>(actIndex);
    ++ring.count;
}

int32_t CActDataMgr::PopRing(int32_t group) {
    SRing& ring = m_rings[group - 1];
    if (ring.entries == nullptr || ring.count == 0) return -1;
    const int32_t index = ring.entries[ring.head];
    ring.head = (ring.head + 1) % ring.capacity;
    --ring.count;
    return index;
}

int32_t CActDataMgr::TakeGroupIndex(int32_t group) {
    if (group < 1 || group > 7) return -1;
    std::lock_guard<std::mutex> lock(m_indexLock);
    return PopRing(group);
}

int32_t CActDataMgr::TakeDynamicIndex(int32_t kind) {
    if (kind < 34 || kind > 66) return -1;
    return TakeGroupIndex(GetActKindGroup(kind));
}

int32_t CActDataMgr::TakeCloneIndex() { return TakeGroupIndex(2); }

CActDataBase** CActDataMgr::ListOf(uint32_t list) {
    if (list < 4) return m_categories[list];
    return list == kListAll ? m_all : m_releaseList;
}

uint32_t CActDataMgr::ListCapacity(uint32_t list) const {
    if (list < 4) return kCategoryCapacity[list];
    return static_cast<uint32_t>(kActIndexCount);
}

void CActDataMgr::AppendToList(uint32_t list, CActDataBase* character) {
    uint32_t& count = m_listCounts[list];
    if (count >= ListCapacity(list)) return;
    ListOf(list)[count++] = character;
}

void CActDataMgr::RemoveFromList(uint32_t list, CActDataBase* character) {
    CActDataBase** items = ListOf(list);
    uint32_t& count = m_listCounts[list];
    // Searched from the end (the newest first); the rest closes up in order.
    uint32_t i = count;
    while (i > 0 && items[i - 1] != character) --i;
    if (i == 0) return;
    std::memmove(&items[i - 1], &items[i], sizeof(CActDataBase*) * (count - i));
    items[--count] = nullptr;
}

void CActDataMgr::RemoveFromLists(int32_t category, CActDataBase* character) {
    if (category >= 0 && category < 4) RemoveFromList(static_cast<uint32_t>(category), character);
    RemoveFromList(kListAll, character);
}

uint32_t CActDataMgr::GetAllCount() const { return m_listCounts[kListAll]; }

CActDataBase* CActDataMgr::CreateCharacter(int32_t kind, int32_t actIndex, int32_t category) {
    if (actIndex < 0 || actIndex >= kActIndexCount) return nullptr;
    const SActKindInfo& info = GetActKindInfo(kind);
    // A kind without composition takes no block (it would never come back).
    if (info.construct == nullptr) return nullptr;
    if (m_acts[actIndex] != nullptr) return nullptr;  // the index is taken: never overwrite a living character
    SPool& pool = m_pools[info.group];
    if (pool.freeHead == nullptr || pool.blockSize < info.size) return nullptr;
    void* block = pool.freeHead;
    void* next = nullptr;
    std::memcpy(&next, block, sizeof next);
    pool.freeHead = next;
    CActDataBase* character = info.construct(block);
    AppendToList(kListAll, character);
    if (category >= 0 && category < 4) AppendToList(static_cast<uint32_t>(category), character);
    m_acts[actIndex] = character;
    return character;
}

CActDataBase* CActDataMgr::CreateFromSpawnInfo(const SActSpawnInfo& info) {
    const int32_t kind = info.kind;
    const int32_t category = GetActKindCategory(kind);
    CActDataBase* character = CreateCharacter(kind, info.actIndex, category);
    if (character == nullptr) return nullptr;
    character->BindModules(kind, info.actIndex, category, info.position, info.rotation);
    CActModuleStatusBase* status = character->GetStatus();
    if (kind == 22 || kind == 23) {
        static_cast<CActModuleStatusVehicle*>(status)->vehicleValue = info.vehicleValue;
    } else if (kind >= 24 && kind <= 31) {
        auto* clone = static_cast<CActModuleStatusCloneUnit*>(status);
        clone->ownerValue = info.ownerValue;
        clone->slotNumber = info.slotNumber;
        clone->secondNumber = info.secondNumber;
    } else if (kind == 32) {
        auto* summon = static_cast<CActModuleStatusUnitZakoSummon*>(status);
        summon->summonValue = info.summonValue;
        summon->slotNumber = info.slotNumber;
    } else if (kind == 33) {
        static_cast<CActModuleStatusVehicleSummon*>(status)->slotNumber = info.slotNumber;
    }
    if (kind >= 24 && kind <= 33) status->m_variantWord = static_cast<uint32_t>(info.creatorValue);
    character->StartModules();
    return character;
}

CActDataBase* CActDataMgr::CreateFromCreateInfo(const SActCreateInfo& info) {
    using namespace act_data_mgr;
    const int32_t kind = info.kind;
    const int32_t category = GetActKindCategory(kind);
    int32_t index = info.actIndex;
    if (index < 0 && IsItemKind(kind)) index = TakeDynamicIndex(65);
    if (index < 0 || index >= kActIndexCount) return nullptr;
    CActDataBase* character = CreateCharacter(kind, index, category);
    if (character == nullptr) return nullptr;
    character->BindModules(kind, index, category, info.position, info.rotation);
    if (info.leaveUnstarted != 0) return character;
    CActModuleStatusBase* status = character->GetStatus();
    if (IsObjectKind(kind)) {
        auto* action = static_cast<CActModuleActionAAD*>(character->GetAction());
        action->SetNodeTable(info.shotTable, info.shotIndex);
        action->SetLocatorTracks(info.locatorTracks);
        action->SetNodeRecord(info.nodeRecord);
        action->SetLaunchValue(info.launchValue);
        action->SetChainDepth(info.chainDepth);
        if (info.attachedObject != 0) action->SetAttachedObject();
        auto* object = static_cast<CActModuleStatusObject*>(status);
        object->ownerCharacter = info.ownerCharacter;
        object->objectValue = info.objectValue;
        object->secondValue = info.objectSecondValue;
        object->objectValue2 = info.objectValue2;
        object->aimPoint = info.aimPoint;
        if (IsActAlive(&info.targetHandle)) {
            const int32_t target = static_cast<int32_t>(info.targetHandle & 0xFFFFFFu);
            object->target = m_acts[target];
            object->targetHandle = MakeHandle(target);
        }
        if (info.weaponModelId >= 0 && info.weaponModelId <= 398) object->weaponModelId = info.weaponModelId;
        if (info.rowNumber >= 0 && info.rowNumber <= 1999) object->rowNumber = info.rowNumber;
    } else if (IsItemKind(kind)) {
        auto* item = static_cast<CActModuleStatusItem*>(status);
        item->itemNumber = info.itemNumber;
        if (info.itemSide == 0 || info.itemSide == 1) {
            const BattleModeFlags* battle = GetBattleModeFlags();
            const bool online = battle != nullptr && (battle->mode.load() & kBattleModeOnline) != 0;
            item->itemSide = online ? 0 : info.itemSide;
        }
        item->itemByte = info.itemByte;
        SActVec4 rotation = *character->GetPosition()->GetAngles();
        rotation.y = info.angle;
        character->GetPosition()->SetRotationRecord(rotation);
    }
    character->StartModules();
    return character;
}

void CActDataMgr::QueueSpawn(const SActSpawnInfo& info) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    if (m_spawnCount >= kSpawnCapacity) return;
    m_spawnQueue[m_spawnCount++] = info;
}

void CActDataMgr::QueueCreate(const SActCreateInfo& info) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    if (m_createCount >= kCreateCapacity) return;
    m_createQueue[m_createCount++] = info;
}

bool CActDataMgr::DeferItemRequest() {
    std::lock_guard<std::mutex> lock(m_requestLock);
    if (m_deferredItems >= kMaxDeferredItems) return false;
    ++m_deferredItems;
    return true;
}

bool CActDataMgr::QueueRiderLink(int32_t rider, int32_t vehicle, bool keepState) {
    std::lock_guard<std::mutex> lock(m_requestLock);
    for (SRiderLink& link : m_riders) {
        if (link.rider < 0 && link.vehicle < 0) {
            link = SRiderLink{rider, vehicle, keepState};
            return true;
        }
    }
    return false;
}

ActHandle CActDataMgr::MakeHandle(int32_t actIndex) const {
    if (actIndex < 0 || actIndex >= kActIndexCount || m_acts[actIndex] == nullptr) return kActHandleNone;
    return (static_cast<uint32_t>(m_serials[actIndex]) << 24) | static_cast<uint32_t>(actIndex);
}

bool CActDataMgr::IsActAlive(const ActHandle* handle) const {
    if (handle == nullptr || *handle == kActHandleNone) return false;
    const uint32_t index = *handle & 0xFFFFFFu;
    if (index >= static_cast<uint32_t>(kActIndexCount)) return false;
    if (m_serials[index] != (*handle >> 24)) return false;
    const CActDataBase* character = m_acts[index];
    return character != nullptr &&
           (const_cast<CActDataBase*>(character)->GetStatus()->GetFlags() & kActFlagReleased) == 0;
}

void CActDataMgr::FlushCreation() {
    for (uint32_t i = 0; i < m_spawnCount; ++i) {
        CreateFromSpawnInfo(m_spawnQueue[i]);
        m_spawnQueue[i] = SActSpawnInfo{};
    }
    m_spawnCount = 0;

    // Rider links: the pairing itself belongs to the pairing services; until they exist a
    // link whose two characters exist is consumed here.
    for (SRiderLink& link : m_riders) {
        if (link.rider >= 0 && link.vehicle >= 0 && GetActByIndex(link.rider) != nullptr &&
            GetActByIndex(link.vehicle) != nullptr) {
            link = SRiderLink{};
        }
    }

    if (m_deferredItems > 0) ReclaimItemIndices();

    const uint32_t deferred = std::min(m_deferredItems, m_createCount);
    const uint32_t n = m_createCount - deferred;
    for (uint32_t i = 0; i < n; ++i) {
        SActCreateInfo& request = m_createQueue[i];
        CActDataBase* character = CreateFromCreateInfo(request);
        // The handle names the index the character really got; a failed creation gets none.
        if (request.handleDestination != nullptr) {
            *request.handleDestination =
                character != nullptr ? MakeHandle(character->GetStatus()->GetActIndex()) : kActHandleNone;
        }
        ResetCreateRecord(request);
    }
    uint32_t kept = 0;
    for (uint32_t i = n; i < m_createCount; ++i) {
        const SActCreateInfo& request = m_createQueue[i];
        const bool valid = (request.kind >= 0 && request.kind <= 66 && request.actIndex < kActIndexCount) ||
                           act_data_mgr::IsItemKind(request.kind);
        if (valid) m_createQueue[kept++] = request;
    }
    for (uint32_t i = kept; i < m_createCount; ++i) ResetCreateRecord(m_createQueue[i]);
    m_createCount = kept;
}

void CActDataMgr::ReclaimItemIndices() {
    struct SCandidate {
        int32_t index;
        int32_t score;
    };
    SCandidate candidates[32];
    uint32_t count = 0;
    for (int32_t index = 2512; index < kActIndexCount; ++index) {
        CActDataBase* item = m_acts[index];
        if (item == nullptr || item->GetStatus()->TestStatusFlags(kActFlagReleased)) continue;
        auto* action = static_cast<CActModuleActionItem*>(item->GetAction());
        const int32_t row = static_cast<CActModuleStatusItem*>(item->GetStatus())->itemNumber;
        const bool shortLife = itemHooks.isShortLife != nullptr && itemHooks.isShortLife(row);
        const int32_t life = shortLife ? 1800 : 3600;
        const int32_t a = (action->ItemFlags() & (1u << 3)) != 0
                              ? 3600
                              : std::max(0, life - static_cast<int32_t>(action->elapsedFrames));
        const SCandidate candidate{index, a + (shortLife ? 0 : 3600)};
        // Insertion: a later candidate passes an earlier one only with a strictly lower score.
        uint32_t at = count;
        while (at > 0 && candidates[at - 1].score > candidate.score) {
            candidates[at] = candidates[at - 1];
            --at;
        }
        candidates[at] = candidate;
        ++count;
    }
    const uint32_t wanted = std::min(m_deferredItems, count);
    for (uint32_t i = 0; i < wanted; ++i) {
        CActDataBase* item = m_acts[candidates[i].index];
        auto* action = static_cast<CActModuleActionItem*>(item->GetAction());
        if ((action->ItemFlags() & 1u) == 0) {
            if (itemHooks.useItem != nullptr) {
                itemHooks.useItem(static_cast<CActModuleStatusItem*>(item->GetStatus())->itemNumber,
                                  itemHooks.firstPlayerActIndex);
            }
            action->ItemFlags() |= 1u;
        }
        ReleaseCharacter(item);
        --m_deferredItems;
    }
}

void CActDataMgr::RequestRelease(CActDataBase* character) {
    if (character == nullptr) return;
    CActModuleStatusBase* status = character->GetStatus();
    std::lock_guard<std::mutex> lock(m_indexLock);
    // Tested and set under the lock: two requests for one character queue it once.
    if (status->TestStatusFlags(kActFlagReleased)) return;
    AppendToList(kListRelease, character);
    status->AddStatusFlags(kActReleaseMask);
}

void CActDataMgr::MarkNearCharacters(const SNearMarkInputs& inputs) {
    if (inputs.localTwoPlayer) return;
    constexpr uint64_t kCleared = (1ull << 4) | (1ull << 6) | (1ull << 16);
    constexpr uint64_t kBoth = (1ull << 25) | (1ull << 26);
    constexpr uint64_t kCandidate = 1ull << 27;
    uint32_t marked = 0;
    CActDataBase* const* list = GetCategoryList(0);
    for (uint32_t i = 0; list[i] != nullptr; ++i) {
        CActModuleStatusBase* status = list[i]->GetStatus();
        if (status == nullptr || status->GetKind() < 0 || status->GetKind() > 33) continue;
        const uint64_t flags = status->GetFlags();
        if ((flags & kCleared) != 0 || (flags & kBoth) == kBoth) {
            status->m_nearMark = 0;
            continue;
        }
        if ((flags & kCandidate) == 0) continue;
        if (marked >= kNearMarkCap) {
            status->m_nearMark = 0;
            continue;
        }
        bool near = false;
        for (int32_t slot = 0; slot < 2 && !near; ++slot) {
            near = (flags & (1ull << slot)) != 0 && inputs.isLocalPlayer != nullptr && inputs.isLocalPlayer(slot);
        }
        if (!near) {
            const SActVec4* at = list[i]->GetPosition() != nullptr ? list[i]->GetPosition()->GetRootPoint() : nullptr;
            if (at != nullptr) {
                const float dx = at->x - inputs.viewReference.x;
                const float dy = at->y - inputs.viewReference.y;
                const float dz = at->z - inputs.viewReference.z;
                near = dx * dx + dy * dy + dz * dz < kNearMarkRadius * kNearMarkRadius;
            }
        }
        status->m_nearMark = near ? 1 : 0;
        if (near) ++marked;
    }
}

void CActDataMgr::ProcessReleaseList() {
    for (uint32_t i = 0; i < m_listCounts[kListRelease]; ++i) ReleaseCharacter(m_releaseList[i]);
    std::fill(m_releaseList, m_releaseList + m_listCounts[kListRelease], nullptr);
    m_listCounts[kListRelease] = 0;
}

void CActDataMgr::ReleaseCharacter(CActDataBase* character) {
    if (character == nullptr) return;
    CActModuleStatusBase* status = character->GetStatus();
    const int32_t kind = status->GetKind();
    const int32_t index = status->GetActIndex();
    const int32_t category = status->m_category;
    // Only the character the table holds at its index is released (never a block twice).
    if (index < 0 || index >= kActIndexCount || m_acts[index] != character) return;
    character->EndModules();
    RemoveFromLists(category, character);
    m_notices[index] = 0;
    if (const int32_t ring = act_data_mgr::ReturnRingOf(kind, index); ring != 0) PushRing(ring, index);
    m_serials[index] = static_cast<uint8_t>((m_serials[index] + 1) % 255);
    m_acts[index] = nullptr;
    character->~CActDataBase();
    SPool& pool = m_pools[GetActKindGroup(kind)];
    std::memcpy(static_cast<void*>(character), &pool.freeHead, sizeof pool.freeHead);
    pool.freeHead = character;
}

void CActDataMgr::RunPhase(CActDataBase* const* list, CActJobQueue::JobFunction body) {
    if (list == nullptr || !m_jobs.HasList()) return;
    m_jobs.Wait();
    uint32_t count = 0;
    for (; count < static_cast<uint32_t>(kActIndexCount) && list[count] != nullptr; ++count) {
        m_jobRecords[count] = SActJobRecord{list[count], 0};
        m_jobs.Post(&m_jobRecords[count]);
    }
    m_posted = std::max(m_posted, count);
    if (count == 0) return;
    m_jobsRunning.store(true, std::memory_order_release);
    m_jobs.Kick(body);
    m_jobs.Wait();
    m_jobsRunning.store(false, std::memory_order_release);
}

void CActDataMgr::WaitJobs() {
    m_jobs.Wait();
    m_jobsRunning.store(false, std::memory_order_release);
    for (uint32_t i = 0; i < m_posted; ++i) m_jobRecords[i] = SActJobRecord{};
    m_posted = 0;
}

void CActDataMgr::PreFrameJob(SActJobRecord* record) { record->character->GetStatus()->m_jobValue = record->jobValue; }

void CActDataMgr::UpdateActJob(SActJobRecord* record) {
    record->character->GetStatus()->m_jobValue = record->jobValue;
    record->character->UpdateAct(ActTickFrames());
}

void CActDataMgr::PostCollisionJob(SActJobRecord* record) {
    record->character->GetStatus()->m_jobValue = record->jobValue;
    record->character->PostCollision();
}

void CActDataMgr::DopeSheetJob(SActJobRecord* record) {
    if (!record->character->GetStatus()->TestStatusFlags(kActFlagNoDopeSheet)) {
        record->character->GetDopeSheet()->Update();
    }
}

void CActDataMgr::EndFrameAll() {
    blownObjects = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kActIndexCount) && m_all[i] != nullptr; ++i) m_all[i]->EndFrame();
    for (int32_t player = 0; player < 2; ++player) {
        if (!moveRecording[player]) continue;
        for (int32_t k = 18; k >= 0; --k) moveHistory[player][k + 1] = moveHistory[player][k];
        moveHistory[player][0] = SMoveRecord{};
    }
    const float frames = ActTickFrames();
    for (int32_t player = 0; player < 2; ++player) {
        if (timedRemaining[player] <= 0.0f) continue;
        timedRemaining[player] -= frames;
        if (timedRemaining[player] <= 0.0f) {
            timedRemaining[player] = 0.0f;
            timedValue[player] = -1;
        }
    }
}

void CActDataMgr::ResetMoveHistory(int32_t player) {
    if (player < 0 || player > 1) return;
    for (SMoveRecord& record : moveHistory[player]) record = SMoveRecord{};
    moveRecording[player] = false;
}

void CActDataMgr::DiscardQueuedCreation() {
    std::lock_guard<std::mutex> lock(m_requestLock);
    for (uint32_t i = 0; i < m_spawnCount; ++i) m_spawnQueue[i] = SActSpawnInfo{};
    for (uint32_t i = 0; i < m_createCount; ++i) m_createQueue[i] = SActCreateInfo{};
    m_spawnCount = 0;
    m_createCount = 0;
    m_deferredItems = 0;
}
