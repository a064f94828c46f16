// The character setting (see vantor_character_setting.h).

#include "engine/scene/setting/vantor_character_setting.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/setup_poll_task.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/scene/setting/sorted_lookup.h"

#include <cstring>
#include <new>

namespace quon {

namespace vantor_character_setting {

constexpr SSettingProperty kCharacterSettingProperties[] = {
    {"CharacterActionObjectNameHashArray", kSettingU32Array},
    {"CharacterModelNameHash", kSettingU32},
    {"ColorVariationNum", kSettingU32},
    {"ColorVariationMaterialObjectNameHashArray", kSettingU32Array},
    {"ColorVariationNameArray", kSettingNameArray},
    {"CharacterActionGroupIDArray", kSettingU32Array},
};

// Temporary sort records up to this many bytes live on the stack.
constexpr std::size_t kStackSortBytes = 16384;

SCharacterSettingHooks& Hooks() {
    static SCharacterSettingHooks s_hooks;
    return s_hooks;
}

// The model from the character object package: the package is referenced, waited for and
// given back; null when it is absent or not ready, or when the entry cannot be created.
CObjectRecord* CreateModel(CTaskContext* context, CQuonSystem* system, std::uint32_t modelHash) {
    CResourceHeader* package = system->FindResourceByHash(kCharacterObjectPackageHash);
    if (package == nullptr) return nullptr;
    AddResourceRef(package, system);
    package->WaitLoaded(context, system);
    CObjectRecord* model = nullptr;
    if (GetResourceIfReady(package, system) != nullptr) model = system->CreateObjectFromResource(context, package, modelHash);
    ReleaseResourceRef(package, system);
    return model;
}

// Memory for the index and the sort: from the system's main allocator.
void* AllocateIndexMemory(CQuonSystem* system, std::size_t bytes) {
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    return allocator != nullptr ? allocator->AllocateAligned(bytes, 16, SAllocTag{kSettingRequester, 0, nullptr})
                                : nullptr;
}
void FreeIndexMemory(CQuonSystem* system, void* block) {
    if (block != nullptr && system->GetMainAllocator() != nullptr) system->GetMainAllocator()->Free(block);
}

// A sort scratch array of `count` records: on the stack when small enough, else allocated.
template <typename T>
class CSortScratch {
public:
    CSortScratch(CQuonSystem* system, std::uint32_t count) : m_system(system) {
        const std::size_t bytes = sizeof(T) * std::size_t{count};
        m_data = bytes <= kStackSortBytes ? reinterpret_cast<T*>(m_stack)
                                          : static_cast<T*>(m_heap = AllocateIndexMemory(system, bytes));
    }
    ~CSortScratch() { FreeIndexMemory(m_system, m_heap); }
    CSortScratch(const CSortScratch&) = delete;
    CSortScratch& operator=(const CSortScratch&) = delete;
    T* Data() const { return m_data; }

private:
    CQuonSystem* m_system;
    void* m_heap = nullptr;
    T* m_data = nullptr;
    alignas(16) unsigned char m_stack[kStackSortBytes];
};

} // namespace vantor_character_setting

using namespace vantor_character_setting;

void SetCharacterSettingHooks(const SCharacterSettingHooks& hooks) { Hooks() = hooks; }

std::uint32_t CVantorCharacterSetting::GetVariationMaterialHash(std::uint32_t variation, std::uint32_t slot) const {
    if (variation >= variationCount || slot >= materialsPerVariation) return 0;
    const std::uint64_t at = std::uint64_t{variation} * materialsPerVariation + slot;
    return at < materialHashCount ? materialHashes[at] : 0;
}

CObjectRecord* CVantorCharacterSetting::FindActionRecordById(std::uint32_t actionId) const {
    if (actionIndex.ids == nullptr) return nullptr;
    const SSortedIndex index{actionIndex.indices, actionIndex.ids, actionIndex.count};
    const std::uint32_t* action = FindByHashSorted(&index, actionId);
    return action != nullptr && *action < actionCount ? actionRecords[*action] : nullptr;
}

void CVantorCharacterSetting::FreeActionIndex(CTaskContext*, CQuonSystem* system) {
    if (actionIndex.indices == nullptr) return;
    FreeIndexMemory(system, actionIndex.indices);
    actionIndex = {};
}

bool CVantorCharacterSetting::BuildActionIndex(CTaskContext* context, CQuonSystem* system, bool checkDuplicates) {
    FreeActionIndex(context, system);
    const std::size_t idsAt = (sizeof(std::uint32_t) * std::size_t{actionCount} + 15) & ~std::size_t{15};
    auto* block = static_cast<std::uint8_t*>(AllocateIndexMemory(system, idsAt + sizeof(std::uint32_t) * actionCount + 16));
    if (block == nullptr) return false;
    auto* indices = reinterpret_cast<std::uint32_t*>(block);
    auto* ids = reinterpret_cast<std::uint32_t*>(block + idsAt);

    // (action index, id) pairs of the actions that have an instance, in index order.
    CSortScratch<SKeyPair> pairs(system, actionCount);
    CSortScratch<SKeyPair> scratch(system, actionCount);
    if (pairs.Data() == nullptr || scratch.Data() == nullptr) {
        FreeIndexMemory(system, block);
        return false;
    }
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < actionCount; ++i) {
        const CObjectRecord* action = actionRecords[i];
        if (action == nullptr || action->instance == nullptr) continue;
        std::uint32_t id = 0;
        std::memcpy(&id, action->instance, sizeof id);
        pairs.Data()[count++] = SKeyPair{i, id};
    }
    RadixSortPairsByKey(pairs.Data(), scratch.Data(), count);
    if (checkDuplicates) {
        for (std::uint32_t i = 1; i < count; ++i) {
            if (pairs.Data()[i].key == pairs.Data()[i - 1].key) {
                FreeIndexMemory(system, block);
                return false;
            }
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        indices[i] = pairs.Data()[i].first;
        ids[i] = pairs.Data()[i].key;
    }
    actionIndex = {indices, ids, count};
    return true;
}

CVantorCharacterSettingTypeInfo::CVantorCharacterSettingTypeInfo()
    : CSettingTypeInfo("VantorCharacterSetting", kVantorCharacterSettingTypeHash, kObjectTypeHash,
                       kCharacterSettingProperties) {}

bool CVantorCharacterSettingTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                             const PropertyValueList* values) {
    const SSettingArray actions = ReadArray(values, 0);
    const SSettingArray materials = ReadArray(values, 3);
    const SSettingArray names = ReadArray(values, 4);
    const SSettingArray groups = ReadArray(values, 5);
    const std::uint32_t variations = ReadWord(values, 2);

    CSettingTableBlock layout(sizeof(CVantorCharacterSetting), 16);
    const std::size_t hashesAt = layout.Bytes(sizeof(std::uint32_t) * std::size_t{actions.count}, 8);
    const std::size_t recordsAt = layout.Pointers(actions.count);
    const std::size_t materialsAt = layout.Bytes(sizeof(std::uint32_t) * std::size_t{materials.count}, 8);
    const std::size_t namesAt = layout.Pointers(variations);
    const std::size_t textsAt = layout.Bytes(std::size_t{names.count} + 1);
    const std::size_t groupsAt = layout.Words(groups.count);
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorCharacterSetting", "no memory");

    auto* setting = ::new (block) CVantorCharacterSetting();
    setting->actionCount = actions.count;
    setting->variationCount = variations;
    setting->materialHashCount = materials.count;
    setting->materialsPerVariation = variations != 0 ? materials.count / variations : 0;
    setting->actionHashes = CSettingTableBlock::At<std::uint32_t>(block, hashesAt, actions.count);
    setting->actionRecords = CSettingTableBlock::At<CObjectRecord*>(block, recordsAt, actions.count);
    const std::uint32_t* groupIds = CSettingTableBlock::Copy(block, groupsAt, groups, groups.count);

    std::uint32_t modelHash = ReadWord(values, 1);
    if (Hooks().filterCharacterModel != nullptr) Hooks().filterCharacterModel(system, &modelHash);
    setting->modelNameHash = modelHash;
    if (modelHash != 0) setting->modelRecord = CreateModel(context, system, modelHash);

    std::int32_t found = 0;
    for (std::uint32_t i = 0; i < actions.count; ++i) {
        SCharacterActionRequest request;
        request.actionHash = actions.Word(i);
        request.actionIndex = i;
        request.groupId = i < groups.count ? groupIds[i] : 0;
        if (Hooks().filterCharacterAction != nullptr) Hooks().filterCharacterAction(system, &request);
        setting->actionHashes[i] = request.actionHash;
        // A vetoed hash (0) is looked up like any other: hash 0 finds nothing.
        setting->actionRecords[i] = AcquireNamedObject(context, system, request.actionHash);
        found += setting->actionRecords[i] != nullptr ? 1 : 0;
    }
    setting->pendingActionCount.store(found, std::memory_order_relaxed);

    setting->materialHashes = CSettingTableBlock::Copy(block, materialsAt, materials, materials.count);
    if (variations != 0) {
        auto** table = CSettingTableBlock::At<const char*>(block, namesAt, variations);
        // Fewer texts than variations (or none) read as "".
        BuildNameTable(names, reinterpret_cast<char*>(block + textsAt), table, variations);
        setting->variationNames = table;
    }
    return FinishCreate(record, setting, 3);
}

bool CVantorCharacterSettingTypeInfo::PushPollTasks(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                                    CVantorCharacterSetting* setting) {
    auto* task = dynamic_cast<CTask*>(context);
    CTaskScheduler* scheduler = task != nullptr && task->worker != nullptr ? task->worker->scheduler : nullptr;
    if (scheduler == nullptr || scheduler->GetWorkerCount() == 0) return false;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    const std::uint32_t workers = scheduler->GetWorkerCount();
    for (std::uint32_t i = 0; i < setting->actionCount; ++i) {
        CObjectRecord* action = setting->actionRecords[i];
        if (action == nullptr) continue;
        auto* poll = NewTaskNode<CSetupPollTask>({task, allocator, kTaskCreateDetached}, system, action,
                                                 &setting->pendingActionCount, &setting->finishedTasks);
        if (poll == nullptr) {
            setting->pendingActionCount.exchange(-1, std::memory_order_acq_rel);  // no memory: the set-up fails
            continue;
        }
        ++setting->pushedTasks;
        PushReadyTask(scheduler->GetWorker(i % workers), poll);
    }
    return true;
}

bool CVantorCharacterSettingTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                                   std::uint32_t* step, std::uint8_t* failed) {
    auto* setting = static_cast<CVantorCharacterSetting*>(RecordInstance(record));
    if (setting == nullptr) return true;
    if (*step == 0) {
        const int model = PollObjectSetup(setting->modelRecord, context, system);
        if (model == 0) return false;
        if (model < 0) {
            *failed = 1;
            return true;
        }
        *step = 1;
        return false;
    }
    if (*step == 1) {
        if (!PushPollTasks(context, system, record, setting)) {
            // In place, from the first action again on every call.
            setting->pendingActionCount.store(0, std::memory_order_release);
            for (std::uint32_t i = 0; i < setting->actionCount; ++i) {
                const int action = PollObjectSetup(setting->actionRecords[i], context, system);
                if (action == 0) return false;
                if (action < 0) {
                    *failed = 1;
                    return true;
                }
            }
        }
        *step = 2;
        return false;
    }
    std::int32_t expected = 0;
    if (setting->pendingActionCount.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
        *step = 3;
        return true;
    }
    if (expected < 0) {
        *failed = 1;
        return true;
    }
    return false;
}

void CVantorCharacterSettingTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* setting = static_cast<CVantorCharacterSetting*>(RecordInstance(record));
    if (setting == nullptr) return;
    // Poll tasks still running write the two counters in this block: wait for them.
    while (setting->finishedTasks.load(std::memory_order_acquire) < static_cast<std::int32_t>(setting->pushedTasks)) {
        if (context != nullptr) {
            std::uint8_t wake = 1;
            context->HelpWhileWaiting(&wake, false);
        } else {
            YieldThread();
        }
    }
    setting->FreeActionIndex(context, system);
    for (std::uint32_t i = 0; i < setting->actionCount; ++i) {
        ReleaseNamedObject(setting->actionRecords[i], context, system);
        setting->actionRecords[i] = nullptr;
    }
    ReleaseNamedObject(setting->modelRecord, context, system);
    setting->modelRecord = nullptr;
    DestroyPlain<CVantorCharacterSetting>(system, record);
}

CVantorCharacterSettingTypeInfo* GetVantorCharacterSettingTypeInfo() {
    static CVantorCharacterSettingTypeInfo s_type;
    return &s_type;
}

} // namespace quon
