#include "engine/sound/core/api/manager.h"

#include "engine/sound/core/bank/bank_queries.h"
#include "engine/sound/core/bank/resource_format.h"
#include "engine/sound/core/library_heap.h"
#include "platform/audio/audio_engine.h"

#include <cstring>
#include <mutex>
#include <new>

namespace quon {
namespace manager {

std::uintptr_t AlignUp(std::uintptr_t v, std::uintptr_t a) { return (v + a - 1) & ~(a - 1); }

// The process-wide registries of live heaps and managers.
struct SRegistry {
    std::mutex lock;
    Jxsl2List list;
};
SRegistry& Heaps() {
    static SRegistry registry;
    return registry;
}
SRegistry& Managers() {
    static SRegistry registry;
    return registry;
}

// Heap registry links live in a small record beside each heap's object.
struct SHeapEntry {
    Jxsl2ListLink link;
    Jxsl2Heap* heap;
    void* region;
    std::uint32_t size;
};

std::uint32_t CommitEntry(void* manager) { return static_cast<Jxsl2HlManager*>(manager)->RunCommitThread(); }
std::uint32_t UpdateEntry(void* manager) { return static_cast<Jxsl2HlManager*>(manager)->RunUpdateThread(); }

void OnPassStart(Jxsl2OutputRenderer*, void* user) {
    auto* m = static_cast<Jxsl2HlManager*>(user);
    m->passCounter.fetch_add(1, std::memory_order_acq_rel);
    Jxsl2SetEvent(m->commitEvent);
}

void OnPassEnd(Jxsl2OutputRenderer*, std::uint32_t, void* user) {
    static_cast<Jxsl2HlManager*>(user)->renderedPasses.fetch_add(1, std::memory_order_acq_rel);
}

void BusCallbackRouter(void* context, std::uint32_t bus) {
    auto* m = static_cast<Jxsl2HlManager*>(context);
    const Jxsl2BusCallbackRecord record = m->deviceNotify.ReadBusCallback();
    if (record.function != nullptr && bus < m->busCount) record.function(m, m->buses[bus].id, record.context);
}

std::int32_t CategoryIndex(void* user, std::uint32_t id, float* gain) {
    auto* m = static_cast<Jxsl2HlManager*>(user);
    m->categoryLock.AcquireShared();
    auto* node = reinterpret_cast<Jxsl2Category*>(m->categoryTree.Find(id));
    std::int32_t index = -1;
    if (node != nullptr) {
        index = static_cast<std::int32_t>(node->index);
        *gain = node->baseGain * node->fader.current;
    }
    m->categoryLock.ReleaseShared();
    return index;
}

std::int32_t LevelRuleIndex(void* user, std::uint32_t id) {
    auto* m = static_cast<Jxsl2HlManager*>(user);
    for (std::uint32_t i = 0; i < m->levelRuleCount; ++i) {
        if (m->levelRules[i].id == id) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// A monitored allocation: the failure and usage reports of the main allocator's keys.
void* MonitoredAlloc(IJxsl2Monitor* monitor, IJxsl2Allocator* allocator, std::uint32_t size) {
    void* memory = allocator->Alloc(size, 8, true, nullptr);
    if (monitor != nullptr) {
        Jxsl2AllocatorStatistics s;
        if (allocator->GetStatistics(s) == 0) {
            if (memory == nullptr) {
                const IJxsl2Monitor::Pair pair{0xc9e039e2u, s.failedAllocations};
                monitor->Report(1, &pair);
            } else {
                const IJxsl2Monitor::Pair pairs[4] = {{0x856770ccu, s.usedBytes}, {0x3dece27du, s.freeBytes},
                                                      {0x98e74b7eu, s.usedBlocks}, {0x516cbd2fu, s.freeBlocks}};
                monitor->Report(4, pairs);
            }
        }
    }
    return memory;
}

void MonitoredFree(IJxsl2Monitor* monitor, IJxsl2Allocator* allocator, void* memory) {
    if (allocator->Free(memory) != 0 || monitor == nullptr) return;
    Jxsl2AllocatorStatistics s;
    if (allocator->GetStatistics(s) != 0) return;
    const IJxsl2Monitor::Pair pairs[4] = {{0x856770ccu, s.usedBytes}, {0x3dece27du, s.freeBytes},
                                          {0x98e74b7eu, s.usedBlocks}, {0x516cbd2fu, s.freeBlocks}};
    monitor->Report(4, pairs);
}

} // namespace manager

// ---- Entry --------------------------------------------------------------------------------

std::int32_t Jxsl2CreateHeap(void* region, std::uint32_t size, IJxsl2Allocator** out) {
    using namespace manager;
    if (out == nullptr || region == nullptr || size <= 160) return -1;
    Jxsl2Heap* heap = Jxsl2Heap::Construct(region, size);
    if (heap == nullptr) return -1;
    auto* entry = new SHeapEntry{{}, heap, region, size};
    std::lock_guard<std::mutex> hold(Heaps().lock);
    Heaps().list.Append(&entry->link);
    *out = heap;
    return 0;
}

std::int32_t Jxsl2DestroyHeap(IJxsl2Allocator* heap, void** region, std::uint32_t* size) {
    using namespace manager;
    SHeapEntry* found = nullptr;
    {
        std::lock_guard<std::mutex> hold(Heaps().lock);
        for (Jxsl2ListLink* l = Heaps().list.head; l != nullptr; l = l->next) {
            auto* entry = reinterpret_cast<SHeapEntry*>(l);
            if (entry->heap == heap) found = entry;
        }
        if (found == nullptr) return -1;
        Heaps().list.Unlink(&found->link);
    }
    if (region != nullptr) *region = found->region;
    if (size != nullptr) *size = found->size;
    found->heap->~Jxsl2Heap();
    delete found;
    return 0;
}

std::int32_t Jxsl2HlCreateInfo::CreateManager(Jxsl2HlManager** out) const {
    using namespace manager;
    auto finish = [this](std::int32_t r) {
        if (monitor != nullptr) monitor->ReportCreate(this, r);
        return r;
    };
    if (out == nullptr) return finish(-1);
    if (allocator == nullptr || allocator == objectAllocator || allocator == configAllocator || allocator == auxAllocator) {
        return finish(-1);
    }
    if (monitor != nullptr) {
        static constexpr std::uint32_t kKeys[4][5] = {
            {0xdb96380du, 0x856770ccu, 0x3dece27du, 0x98e74b7eu, 0x516cbd2fu},
            {0x7c5a5bf7u, 0x262b94b6u, 0xdeb10667u, 0x39ab6f68u, 0xf230e119u},
            {0x89187b60u, 0x32e9b41fu, 0xeb6f25d0u, 0x46698ed1u, 0xfeef0082u},
            {0x79a88329u, 0x2379bbe8u, 0xdbff2d99u, 0x36f9969au, 0xef7f084bu}};
        IJxsl2Allocator* const all[4] = {allocator, objectAllocator, configAllocator, auxAllocator};
        for (int i = 0; i < 4; ++i) {
            Jxsl2AllocatorStatistics s;
            if (all[i] == nullptr || all[i]->GetStatistics(s) != 0) continue;
            const IJxsl2Monitor::Pair pairs[5] = {{kKeys[i][0], s.regionSize}, {kKeys[i][1], s.usedBytes},
                                                  {kKeys[i][2], s.freeBytes}, {kKeys[i][3], s.usedBlocks},
                                                  {kKeys[i][4], s.freeBlocks}};
            monitor->Report(5, pairs);
        }
    }
    if (listenerCount < 1 || listenerCount > 4) return finish(-1);
    const auto size = static_cast<std::uint32_t>(sizeof(Jxsl2HlManager) + 24 + 64 * listenerCount);
    void* block = MonitoredAlloc(monitor, allocator, size);
    if (block == nullptr) return finish(-51);
    auto* manager = new (reinterpret_cast<void*>(AlignUp(reinterpret_cast<std::uintptr_t>(block), 8)))
        Jxsl2HlManager(*this, block);
    if (const std::int32_t r = manager->Initialise(*this); r != 0) {
        manager->~Jxsl2HlManager();
        MonitoredFree(monitor, allocator, block);
        return finish(r);
    }
    {
        std::lock_guard<std::mutex> hold(Managers().lock);
        Managers().list.Append(&manager->registryLink);
    }
    *out = manager;
    return finish(0);
}

std::int32_t Jxsl2DestroyManager(Jxsl2HlManager* manager) {
    using namespace manager;
    {
        std::lock_guard<std::mutex> hold(Managers().lock);
        if (manager == nullptr || !Managers().list.Contains(&manager->registryLink)) return -1;
        Managers().list.Unlink(&manager->registryLink);
    }
    IJxsl2Monitor* monitor = manager->monitor;
    IJxsl2Allocator* allocator = manager->allocator;
    void* block = manager->block;
    manager->Shutdown();
    manager->~Jxsl2HlManager();
    MonitoredFree(monitor, allocator, block);
    if (monitor != nullptr) monitor->ReportDestroy(0);
    return 0;
}

// ---- Construction and initialisation --------------------------------------------------------

Jxsl2HlManager::Jxsl2HlManager(const Jxsl2HlCreateInfo& info, void* memory)
    : block(memory),
      createFlags(info.flags),
      listenerCount(info.listenerCount),
      allocator(info.allocator),
      objectAllocator(info.objectAllocator != nullptr ? info.objectAllocator : info.allocator),
      configAllocator(info.configAllocator != nullptr ? info.configAllocator : info.allocator),
      auxAllocator(info.auxAllocator != nullptr ? info.auxAllocator : info.allocator),
      monitor(info.monitor),
      audioEngineFactory(info.audioEngineFactory),
      updateStackSize(info.updateThreadStackSize != 0 ? info.updateThreadStackSize : 65536),
      updatePriority(info.updateThreadPriority),
      commitStackSize(info.commitThreadStackSize != 0 ? info.commitThreadStackSize : 65536),
      commitPriority(info.commitThreadPriority) {
    SetSpeakerLayout(speakerAngles, 1);
    indexes.configuration = {manager::CategoryIndex, manager::LevelRuleIndex, this};
    Jxsl2InitThreadRecord(updateThread);
    Jxsl2InitThreadRecord(commitThread);
    Jxsl2CreateEvent(updateEvent, false, false, u"JXSL2HLUpdate");
    Jxsl2CreateEvent(commitEvent, false, false, u"JXSL2HLCommit");
}

Jxsl2HlManager::~Jxsl2HlManager() {
    if (updateEvent != nullptr) Jxsl2CloseHandle(updateEvent);
    if (commitEvent != nullptr) Jxsl2CloseHandle(commitEvent);
}

std::int32_t Jxsl2HlManager::Initialise(const Jxsl2HlCreateInfo& info) {
    if (info.allocator == nullptr) return -1;
    Jxsl2Locked api(apiLock);
    if (updateEvent == nullptr || commitEvent == nullptr) return -5;
    if (outputRenderer != nullptr) return -16;
    auto dropConfigBank = [this] {
        if (configBank == nullptr) return;
        UnregisterBankContents(indexes, configBank);
        Jxsl2Bank::Destroy(configBank);
        configBank = nullptr;
    };
    if (info.configData != nullptr && info.configSize != 0) {
        configBank = Jxsl2Bank::Create(configAllocator, this, info.configData, info.configSize);
        if (configBank == nullptr) return -51;
    }
    const bool survive = (createFlags & 0x40u) != 0;
    bool outputWanted = false;
    if (configBank != nullptr) {
        std::int32_t r = ReadConfiguration();
        if (r != 0) {
            dropConfigBank();
            if (!survive) return r;
        } else {
            r = RegisterBankContents(indexes, configBank, configAllocator);
            if (r != 0) {
                dropConfigBank();
                ReleaseConfiguration();
                if (!survive) return r;
            } else {
                configBank->flags |= kJxsl2BankRegistered;
                outputWanted = true;
            }
        }
    }
    if (const std::int32_t r = Jxsl2CreateThread(updateThread, manager::UpdateEntry, this, 1, updatePriority,
                                                 updateStackSize, u"JXSL2HLUpdate");
        r != 0) {
        dropConfigBank();
        ReleaseConfiguration();
        return r;
    }
    if (outputWanted) {
        std::int32_t r = Jxsl2CreateThread(commitThread, manager::CommitEntry, this, 1, commitPriority, commitStackSize,
                                           u"JXSL2HLCommit");
        if (r == 0) {
            StartRecord start;
            r = Jxsl2CreateEvent(start.event, false, false, u"JXSL2HLStart");
            if (r == 0) {
                startRecord.store(&start, std::memory_order_release);
                commitQuit.store(0, std::memory_order_release);
                passCounter.store(0, std::memory_order_release);
                Jxsl2ResumeThread(commitThread);
                Jxsl2WaitEvent(start.event, 0);
                r = start.result;
                Jxsl2CloseHandle(start.event);
            } else {
                // The thread never learns of a start record: let it end at once.
                commitQuit.store(1, std::memory_order_release);
                Jxsl2ResumeThread(commitThread);
            }
            if (r != 0) Jxsl2JoinThread(commitThread, nullptr);
        }
        if (r != 0 && !survive) {
            updateQuit.store(1, std::memory_order_release);
            Jxsl2ResumeThread(updateThread);
            Jxsl2SetEvent(updateEvent);
            Jxsl2JoinThread(updateThread, nullptr);
            dropConfigBank();
            ReleaseConfiguration();
            return r;
        }
    }
    if (outputRenderer != nullptr) {
        const auto* header = static_cast<const std::byte*>(info.configData);
        configWord = Jxsl2ReadU32(header + 12);
        std::memcpy(&configQword, header + 16, 8);
        noOutput.store(0, std::memory_order_release);
        deviceNotify.NotifyReady();
    } else {
        noOutput.store(1, std::memory_order_release);
    }
    updateQuit.store(0, std::memory_order_release);
    Jxsl2ResumeThread(updateThread);
    return 0;
}

std::int32_t Jxsl2HlManager::ReadConfiguration() {
    if (tableBlock != nullptr) return -16;
    if (configBank == nullptr) return -52;
    const std::byte* data = configBank->data;
    const std::uint32_t size = configBank->size;
    if (size < 64) return -52;
    const std::byte* c = FindChunk(data, size, jxsr::kConfiguration, nullptr);
    if (c == nullptr) return -52;
    const std::uint32_t chunkSize = Jxsl2ReadU32(c + 4);
    // Every count and offset of the chunk is checked against it before anything is built.
    if (chunkSize < 96 || chunkSize > size - static_cast<std::uint32_t>(c - data)) return -52;
    auto word = [c](std::uint32_t at) { return Jxsl2ReadU32(c + at); };
    const std::uint32_t cats = word(32);
    const std::uint32_t nbus = word(12);
    const std::uint32_t rules = word(88);
    const std::uint32_t pools = word(60);
    const std::uint32_t poolWidth = word(48) == 0 ? 16 : 8;
    if (!Jxsl2FitsIn(word(36), cats, 12, chunkSize) || !Jxsl2FitsIn(word(16), nbus, 4, chunkSize) || nbus > 16 ||
        !Jxsl2FitsIn(word(92), rules, 4, chunkSize) || !Jxsl2FitsIn(word(64), pools, poolWidth, chunkSize)) {
        return -52;
    }
    for (std::uint32_t i = 0; i < nbus; ++i) {
        const std::uint32_t at = word(word(16) + 4 * i);
        if (!Jxsl2FitsIn(at, 1, 80, chunkSize)) return -52;
        if (!Jxsl2FitsIn(static_cast<std::uint64_t>(at) + Jxsl2ReadU32(c + at + 76), Jxsl2ReadU32(c + at + 72), 4, chunkSize)) {
            return -52;
        }
    }
    for (std::uint32_t i = 0; i < rules; ++i) {
        const std::uint32_t at = word(word(92) + 4 * i);
        if (!Jxsl2FitsIn(at, 1, 24, chunkSize)) return -52;
        if (!Jxsl2FitsIn(static_cast<std::uint64_t>(at) + Jxsl2ReadU32(c + at + 20), Jxsl2ReadU32(c + at + 16), 4, chunkSize)) {
            return -52;
        }
    }
    const std::uint64_t total = 8 * 4 + static_cast<std::uint64_t>(cats) * sizeof(Jxsl2Category) +
                                nbus * sizeof(Jxsl2BusInfo) + rules * sizeof(Jxsl2LevelRule) +
                                pools * sizeof(Jxsl2StreamPool);
    if (total > 0x7FFFFFFF) return -52;
    if (cats + nbus + rules + pools == 0) return 0;
    tableBlock = manager::MonitoredAlloc(monitor, allocator, static_cast<std::uint32_t>(total));
    if (tableBlock == nullptr) return -51;
    std::uintptr_t cursor = manager::AlignUp(reinterpret_cast<std::uintptr_t>(tableBlock), 8);
    categories = reinterpret_cast<Jxsl2Category*>(cursor);
    categoryCount = cats;
    categoryLock.AcquireExclusive();
    for (std::uint32_t i = 0; i < cats; ++i) {
        const std::byte* triple = c + word(36) + 12 * i;
        auto* category = new (&categories[i]) Jxsl2Category();
        category->node.key = Jxsl2ReadU32(triple);
        category->index = i;
        const float volume = Jxsl2ReadF32(triple + 4);
        category->baseGain = Jxsl2ReadF32(triple + 8);
        category->fader.current = category->fader.start = category->fader.target = volume;
        category->effective = volume * category->baseGain;
        if (Jxsl2TreeNode* old = categoryTree.Find(category->node.key)) categoryTree.Remove(old);
        categoryTree.Insert(&category->node);
    }
    categoryLock.ReleaseExclusive();
    cursor = manager::AlignUp(cursor + cats * sizeof(Jxsl2Category), 8);
    buses = reinterpret_cast<Jxsl2BusInfo*>(cursor);
    busCount = nbus;
    for (std::uint32_t i = 0; i < nbus; ++i) {
        const std::byte* record = c + word(word(16) + 4 * i);
        auto* bus = new (&buses[i]) Jxsl2BusInfo();
        bus->id = Jxsl2ReadU32(record);
        bus->volume = Jxsl2ReadF32(record + 68);
        busIds[i] = bus->id;
        for (std::uint32_t k = 0; k < Jxsl2ReadU32(record + 72); ++k) {
            const auto* category = reinterpret_cast<Jxsl2Category*>(
                categoryTree.Find(Jxsl2ReadU32(record + Jxsl2ReadU32(record + 76) + 4 * k)));
            if (category != nullptr) bus->categoryMask |= 1u << (category->index % 32);
        }
    }
    indexes.busIds = busIds;
    indexes.busCount = nbus;
    cursor = manager::AlignUp(cursor + nbus * sizeof(Jxsl2BusInfo), 8);
    levelRules = reinterpret_cast<Jxsl2LevelRule*>(cursor);
    levelRuleCount = rules;
    for (std::uint32_t i = 0; i < rules; ++i) {
        const std::byte* record = c + word(word(92) + 4 * i);
        auto* rule = new (&levelRules[i]) Jxsl2LevelRule();
        rule->record = record;
        rule->id = Jxsl2ReadU32(record);
        for (std::uint32_t k = 0; k < Jxsl2ReadU32(record + 16); ++k) {
            const std::uint32_t id = Jxsl2ReadU32(record + Jxsl2ReadU32(record + 20) + 4 * k);
            for (std::uint32_t b = 0; b < nbus; ++b) {
                if (buses[b].id == id) {
                    rule->busMask |= 1u << b;
                    break;
                }
            }
        }
        levelRuleBusMask |= rule->busMask;
    }
    cursor = manager::AlignUp(cursor + rules * sizeof(Jxsl2LevelRule), 8);
    streamPools = reinterpret_cast<Jxsl2StreamPool*>(cursor);
    streamPoolCount = pools;
    for (std::uint32_t i = 0; i < pools; ++i) {
        const std::byte* record = c + word(64) + poolWidth * i;
        auto* pool = new (&streamPools[i]) Jxsl2StreamPool();
        pool->id = Jxsl2ReadU32(record);
        pool->voices = Jxsl2ReadU32(record + 4);
        pool->channels = poolWidth == 16 ? Jxsl2ReadU32(record + 8) : word(48);
        pool->layers = poolWidth == 16 ? Jxsl2ReadU32(record + 12) : word(52);
    }
    std::memset(busEffectIds, 0, sizeof busEffectIds);
    return 0;
}

void Jxsl2HlManager::ReleaseConfiguration() {
    if (tableBlock == nullptr) return;
    categoryLock.AcquireExclusive();
    for (std::uint32_t i = 0; i < categoryCount; ++i) {
        if (categoryTree.Contains(&categories[i].node)) categoryTree.Remove(&categories[i].node);
        categories[i].~Jxsl2Category();
    }
    categoryLock.ReleaseExclusive();
    indexes.busIds = nullptr;
    indexes.busCount = 0;
    categories = nullptr;
    buses = nullptr;
    levelRules = nullptr;
    streamPools = nullptr;
    categoryCount = busCount = levelRuleCount = streamPoolCount = 0;
    levelRuleBusMask = 0;
    manager::MonitoredFree(monitor, allocator, tableBlock);
    tableBlock = nullptr;
}

// ---- Output set-up and the commit thread -------------------------------------------------

std::int32_t Jxsl2HlManager::SetUpOutput() {
    Jxsl2Locked setup(setupLock);
    if (outputRenderer != nullptr) return -16;
    if (configBank == nullptr) return -44;
    const std::byte* data = configBank->data;
    const std::uint32_t size = configBank->size;
    deviceNotify.SetUpDeviceWatch(data, size, speakerAngles);
    Jxsl2OutputGraphDesc desc;
    desc.nodes = graphNodes;
    if (const std::int32_t r = Jxsl2GetOutputGraphDesc(data, size, createFlags, manager::BusCallbackRouter, this, desc);
        r != 0) {
        return r;
    }
    const std::byte* c = FindChunk(data, size, jxsr::kConfiguration, nullptr);
    outputChannels = c != nullptr ? Jxsl2ReadU32(c + 20) : 0;
    if (outputChannels == 0) return -52;
    const std::int32_t outputSize = Jxsl2GetOutputSize(desc);
    if (outputSize < 0) return outputSize;
    outputBlock = manager::MonitoredAlloc(monitor, allocator, static_cast<std::uint32_t>(outputSize));
    if (outputBlock == nullptr) return -51;
    if (const std::int32_t r = Jxsl2CreateOutput(desc, audioEngineFactory, outputBlock, static_cast<std::uint32_t>(outputSize),
                                                 &outputRendererPool);
        r != 0) {
        manager::MonitoredFree(monitor, allocator, outputBlock);
        outputBlock = nullptr;
        outputRendererPool = nullptr;
        return r;
    }
    if (const std::int32_t r = outputRendererPool->AcquireRenderer(&outputRenderer); r != 0) {
        Jxsl2DestroyOutput(outputRendererPool, nullptr);
        outputRendererPool = nullptr;
        manager::MonitoredFree(monitor, allocator, outputBlock);
        outputBlock = nullptr;
        return r;
    }
    // The format, then the pass callbacks (before the engine starts).
    alignas(8) std::byte format[sizeof(Jxsl2EffectParamRecord) + 24] = {};
    auto* formatRecord = new (format) Jxsl2EffectParamRecord{0x1000, 24, nullptr};
    outputRenderer->GetFormatInfo(formatRecord);
    std::uint32_t rate = 0;
    std::uint32_t frames = 0;
    std::memcpy(&rate, formatRecord->Payload() + 16, 4);
    std::memcpy(&frames, formatRecord->Payload() + 20, 4);
    blockFrames = frames;
    alignas(8) std::byte callbacks[2][sizeof(Jxsl2EffectParamRecord) + 32] = {};
    auto* start = new (callbacks[0]) Jxsl2EffectParamRecord{0x1000, 32, nullptr};
    auto* end = new (callbacks[1]) Jxsl2EffectParamRecord{0x1001, 32, nullptr};
    start->next = end;
    void* startFn = reinterpret_cast<void*>(&manager::OnPassStart);
    void* endFn = reinterpret_cast<void*>(&manager::OnPassEnd);
    void* self = this;
    std::memcpy(start->Payload() + 8, &startFn, sizeof startFn);
    std::memcpy(start->Payload() + 16, &self, sizeof self);
    std::memcpy(end->Payload() + 8, &endFn, sizeof endFn);
    std::memcpy(end->Payload() + 16, &self, sizeof self);
    outputRenderer->SetInfo(start);
    if (platform::audio::IAudioEngine* engine = Jxsl2GetEngine(outputRenderer)) {
        engine->SetDefaultDeviceChangedHook(Jxsl2DeviceNotify::DefaultDeviceChangedHook, &deviceNotify);
    }
    // Bus volumes: the bus's volume times the effective volume of each of its categories.
    for (std::uint32_t i = 0; i < busCount; ++i) {
        Jxsl2OutputNode* node = nullptr;
        if (outputRenderer->GetNode(i, &node) != 0 || node->voice == nullptr) continue;
        float volume = buses[i].volume;
        for (std::uint32_t k = 0; k < categoryCount; ++k) {
            if ((buses[i].categoryMask >> (k % 32)) & 1u) volume *= categories[k].effective;
        }
        node->voice->SetVolume(volume, platform::audio::kCommitNow);
        buses[i].engineNodeId = i;
    }
    for (std::uint32_t i = 0; i < levelRuleCount; ++i) {
        levelRules[i].firstFrames = static_cast<std::uint32_t>(Jxsl2ReadF32(levelRules[i].record + 4) * static_cast<float>(rate));
        levelRules[i].secondFrames = static_cast<std::uint32_t>(Jxsl2ReadF32(levelRules[i].record + 8) * static_cast<float>(rate));
    }
    // Global values.
    if (const std::byte* l = FindChunk(data, size, jxsr::kListenerValues, nullptr); l != nullptr && Jxsl2ReadU32(l + 4) >= 28) {
        const float a = Jxsl2ReadF32(l + 12);
        distanceRatio = a > 0.0f ? Jxsl2ReadF32(l + 16) / a : 0.0f;
        globalFactors[2] = Jxsl2ReadF32(l + 20);
        globalFactor5 = Jxsl2ReadF32(l + 24);
    } else if (const std::byte* o = FindChunk(data, size, jxsr::kListenerValuesOld, nullptr);
               o != nullptr && Jxsl2ReadU32(o + 4) >= 16) {
        const float a = Jxsl2ReadF32(o + 8);
        distanceRatio = a > 0.0f ? Jxsl2ReadF32(o + 12) / a : 0.0f;
        globalFactors[2] = 1.0f;
    } else {
        distanceRatio = 0.0f;
        globalFactors[2] = 1.0f;
    }
    masterChannels = Jxsl2ReadU32(c + 8);
    globalFactors[0] = Jxsl2ReadF32(c + 68);
    globalFactors[1] = Jxsl2ReadF32(c + 72);
    globalFactors[3] = Jxsl2ReadF32(c + 84);
    emitterStepFrames.exchange(emitterStepSeconds > 0.0f && rate > 0
                                   ? static_cast<std::uint32_t>(emitterStepSeconds * static_cast<float>(rate))
                                   : 0u);
    sampleRate.store(rate, std::memory_order_release);
    if (monitor != nullptr) {
        const IJxsl2Monitor::Pair pairs[4] = {{0xd1090c87u, rate}, {0x006aa31au, blockFrames}, {0x67674796u, 0},
                                              {0x2bd2bb17u, 0}};
        monitor->Report(4, pairs);
    }
    return 0;
}

std::int32_t Jxsl2HlManager::TeardownOutput() {
    Jxsl2Locked setup(setupLock);
    std::int32_t result = 0;
    sampleRate.store(0, std::memory_order_release);
    blockFrames = 0;
    masterChannels = 0;
    for (float& f : globalFactors) f = 1.0f;
    if (outputRendererPool != nullptr) {
        if (outputRenderer != nullptr) {
            outputRenderer->Stop();
            outputRendererPool->ReleaseRenderer(outputRenderer);
            outputRenderer = nullptr;
        }
        result = Jxsl2DestroyOutput(outputRendererPool, nullptr);
        outputRendererPool = nullptr;
    }
    if (outputBlock != nullptr) {
        manager::MonitoredFree(monitor, allocator, outputBlock);
        outputBlock = nullptr;
    }
    return result;
}

std::uint32_t Jxsl2HlManager::RunCommitThread() {
    StartRecord* start = startRecord.exchange(nullptr, std::memory_order_acq_rel);
    if (start == nullptr) return 1;
    const std::int32_t r = SetUpOutput();
    start->result = r;
    if (r == 0) {
        frameCounter.store(0, std::memory_order_release);
        renderedPasses.store(0, std::memory_order_release);
        outputRenderer->Start();
    } else {
        TeardownOutput();
    }
    Jxsl2SetEvent(start->event); // the starter resumes; the record may vanish
    if (r != 0) return 1;
    for (;;) {
        Jxsl2WaitEvent(commitEvent, 0);
        if (commitQuit.load(std::memory_order_acquire) != 0) break;
        const std::uint32_t passes = passCounter.exchange(0, std::memory_order_acq_rel);
        CommitPass(passes);
    }
    if (outputRenderer != nullptr) outputRenderer->Stop();
    return static_cast<std::uint32_t>(TeardownOutput());
}

void Jxsl2HlManager::CommitPass(std::uint32_t passes) {
    if (passes == 0) return;
    // The voice slot ticks, category volumes, bus work and meters belong to the commit pass
    // proper; until they exist a pass advances the frame counter and wakes the update thread.
    outputRenderer->Commit();
    frameCounter.fetch_add(static_cast<std::uint64_t>(passes) * blockFrames, std::memory_order_acq_rel);
    Jxsl2SetEvent(updateEvent);
}

std::uint32_t Jxsl2HlManager::RunUpdateThread() {
    for (;;) {
        Jxsl2WaitEvent(updateEvent, 0);
        if (updateQuit.load(std::memory_order_acquire) != 0) return 0;
        cycleCount.fetch_add(1, std::memory_order_acq_rel);
    }
}

void Jxsl2HlManager::Shutdown() {
    Jxsl2Locked api(apiLock);
    if (Jxsl2IsThreadCreated(commitThread)) {
        deviceNotify.NotifyLost();
        commitQuit.store(1, std::memory_order_release);
        Jxsl2SetEvent(commitEvent);
        Jxsl2JoinThread(commitThread, nullptr);
    }
    TeardownOutput();
    noOutput.store(1, std::memory_order_release);
    if (Jxsl2IsThreadCreated(updateThread)) {
        updateQuit.store(1, std::memory_order_release);
        Jxsl2ResumeThread(updateThread);
        Jxsl2SetEvent(updateEvent);
        Jxsl2JoinThread(updateThread, nullptr);
    }
    while (bankList.head != nullptr) {
        Jxsl2Bank* bank = static_cast<Jxsl2BankLink*>(bankList.head)->bank;
        bankList.Unlink(&bank->link);
        UnregisterBankContents(indexes, bank);
        Jxsl2Bank::Destroy(bank);
    }
    if (configBank != nullptr) {
        UnregisterBankContents(indexes, configBank);
        Jxsl2Bank::Destroy(configBank);
        configBank = nullptr;
    }
    ReleaseConfiguration();
}

// ---- API operations -----------------------------------------------------------------------

std::int32_t Jxsl2HlManager::IsReady() {
    Jxsl2Locked api(apiLock);
    const std::int32_t r = outputRenderer != nullptr && SampleRate() > 0 ? 0 : -27;
    if (monitor != nullptr) monitor->ReportOperation(26, r);
    return r;
}

std::int32_t Jxsl2HlManager::StopOutput() {
    Jxsl2Locked api(apiLock);
    std::int32_t r = 0;
    if (Jxsl2IsThreadCreated(commitThread)) {
        deviceNotify.NotifyLost();
        commitQuit.store(1, std::memory_order_release);
        Jxsl2SetEvent(commitEvent);
        std::int32_t code = 0;
        Jxsl2JoinThread(commitThread, &code);
        r = code;
    } else {
        r = TeardownOutput();
    }
    noOutput.store(1, std::memory_order_release);
    if (monitor != nullptr) monitor->ReportOperation(27, r);
    return r;
}

std::int32_t Jxsl2HlManager::RegisterBank(Jxsl2Bank* bank) {
    if (bank == nullptr) return -1;
    Jxsl2Locked api(apiLock);
    if (!bankList.Contains(&bank->link)) return -1;
    Jxsl2Locked held(bank->lock);
    if ((bank->flags & (kJxsl2BankRegistered | kJxsl2BankBusy)) != 0) return -2;
    const std::int32_t r = RegisterBankContents(indexes, bank, (bank->flags & kJxsl2BankAux) != 0 ? auxAllocator : configAllocator);
    if (r == 0) bank->flags |= kJxsl2BankRegistered;
    return r;
}

namespace manager {

std::int32_t Load(Jxsl2HlManager& m, const void* data, std::uint32_t size, Jxsl2Bank** outBank,
                  IJxsl2Allocator* given, bool aux) {
    if (data == nullptr || size == 0 || outBank == nullptr) return -1;
    Jxsl2Locked api(m.apiLock);
    IJxsl2Allocator* source = given != nullptr ? given : aux ? m.auxAllocator : m.configAllocator;
    Jxsl2Bank* bank = Jxsl2Bank::Create(source, &m, data, size);
    if (bank == nullptr) return -51;
    if (aux) bank->flags |= kJxsl2BankAux;
    const std::int32_t r = RegisterBankContents(m.indexes, bank, aux ? m.auxAllocator : m.configAllocator);
    if (r != 0) {
        Jxsl2Bank::Destroy(bank);
        return r;
    }
    bank->flags |= kJxsl2BankLoaded | kJxsl2BankRegistered;
    m.bankList.Append(&bank->link);
    *outBank = bank;
    return 0;
}

} // namespace manager

std::int32_t Jxsl2HlManager::LoadBank(const void* data, std::uint32_t size, Jxsl2Bank** outBank, IJxsl2Allocator* given) {
    return manager::Load(*this, data, size, outBank, given, false);
}

std::int32_t Jxsl2HlManager::LoadAuxBank(const void* data, std::uint32_t size, Jxsl2Bank** outBank, IJxsl2Allocator* given) {
    return manager::Load(*this, data, size, outBank, given, true);
}

std::int32_t Jxsl2HlManager::UnloadBank(Jxsl2Bank* bank) {
    if (bank == nullptr) return -1;
    Jxsl2Locked api(apiLock);
    if (!bankList.Contains(&bank->link)) return -1;
    bankList.Unlink(&bank->link);
    UnregisterBankContents(indexes, bank);
    Jxsl2Bank::Destroy(bank);
    return 0;
}

const Jxsl2DefinitionNode* Jxsl2HlManager::FindSound(std::uint32_t hash) {
    Jxsl2Locked api(apiLock);
    indexes.definitionLock.AcquireShared();
    const Jxsl2DefinitionNode* node = FindDefinition(indexes.sounds, hash);
    indexes.definitionLock.ReleaseShared();
    return node;
}

std::int32_t Jxsl2HlManager::SetBusCallback(void (*function)(void*, std::uint32_t, void*), void* context) {
    Jxsl2Locked api(apiLock);
    deviceNotify.PostBusCallback({function, context});
    return 0;
}

bool Jxsl2HlManager::AddDeviceListener(IJxsl2DeviceListener* listener) {
    Jxsl2Locked api(apiLock);
    return deviceNotify.AddListener(listener);
}

bool Jxsl2HlManager::RemoveDeviceListener(IJxsl2DeviceListener* listener) {
    Jxsl2Locked api(apiLock);
    return deviceNotify.RemoveListener(listener);
}

std::uint32_t Jxsl2HlManager::GetOutputStatus() {
    Jxsl2Locked api(apiLock);
    platform::audio::IAudioEngine* engine = Jxsl2GetEngine(outputRenderer);
    if (engine == nullptr) return 3;
    if (!engine->IsRunning()) return 2;
    return 0;
}

std::uint32_t Jxsl2HlManager::IsOutputLost() {
    Jxsl2Locked api(apiLock);
    platform::audio::IAudioEngine* engine = Jxsl2GetEngine(outputRenderer);
    return deviceNotify.IsOutputLost(engine != nullptr && engine->IsRunning()) ? 1 : 0;
}

platform::audio::IAudioEngine* Jxsl2HlManager::OutputEngine() {
    Jxsl2Locked api(apiLock);
    return Jxsl2GetEngine(outputRenderer);
}

const char* Jxsl2HlManager::OutputBackendName() {
    platform::audio::IAudioEngine* engine = OutputEngine();
    return engine != nullptr ? engine->BackendName() : "none";
}

} // namespace quon
