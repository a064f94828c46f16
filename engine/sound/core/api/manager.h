#pragma once
// The high-level sound manager and the library entry. The caller lays library heaps over its
// own memory, fills a creation record and asks it for a manager; the manager reads the
// configuration bank, starts its update thread ("JXSL2HLUpdate") and its commit thread
// ("JXSL2HLCommit"), which sets the output graph up on the platform audio engine and is then
// woken once per output pass.
//
//   IJxsl2Allocator* heaps[3];
//   Jxsl2CreateHeap(region0, size0, &heaps[0]); ...
//   Jxsl2HlCreateInfo info;
//   info.listenerCount = 1;
//   info.allocator = heaps[0]; info.objectAllocator = heaps[1]; info.configAllocator = heaps[2];
//   info.configData = bank.data(); info.configSize = bank.size();
//   info.audioEngineFactory = [] { return platform::audio::CreateDeviceAudioEngine(nullptr); };
//   Jxsl2HlManager* manager = nullptr;
//   if (info.CreateManager(&manager) == 0) { ...; Jxsl2DestroyManager(manager); }
//   for (auto* heap : heaps) Jxsl2DestroyHeap(heap, nullptr, nullptr);
#include "engine/sound/core/allocator.h"
#include "engine/sound/core/bank/bank.h"
#include "engine/sound/core/object_tree.h"
#include "engine/sound/core/os_layer.h"
#include "engine/sound/core/output/device_notify.h"
#include "engine/sound/core/output/output_graph.h"
#include "engine/sound/core/shared_routines.h"

#include <atomic>
#include <cstdint>

namespace quon {

class Jxsl2HlManager;

/// The optional API monitor: reports of statistics, of creation and destruction.
class IJxsl2Monitor {
public:
    struct Pair {
        std::uint32_t key;
        std::uint32_t value;
    };
    virtual void Report(std::uint32_t count, const Pair* pairs) = 0;
    virtual void ReportCreate(const void* info, std::int32_t result) = 0;
    virtual void ReportDestroy(std::int32_t result) = 0;
    /// One report per monitored API operation: its monitor slot and result.
    virtual void ReportOperation(std::uint32_t slot, std::int32_t result) { (void)slot, (void)result; }

protected:
    ~IJxsl2Monitor() = default;
};

/// Creation record, filled by the caller (zero unless set).
struct Jxsl2HlCreateInfo {
    std::uint32_t flags = 0;
    std::uint32_t listenerCount = 0;
    IJxsl2Allocator* allocator = nullptr;
    IJxsl2Allocator* objectAllocator = nullptr;
    IJxsl2Allocator* configAllocator = nullptr;
    IJxsl2Allocator* auxAllocator = nullptr;
    std::uint32_t updateThreadStackSize = 0;
    std::int32_t updateThreadPriority = 0;
    const void* configData = nullptr;
    std::uint32_t configSize = 0;
    IJxsl2Monitor* monitor = nullptr;
    std::uint32_t commitThreadStackSize = 0;
    std::int32_t commitThreadPriority = 0;
    /// The platform audio engine of the output (the backend chosen at start-up).
    Jxsl2AudioEngineFactory audioEngineFactory;

    /// 0; -1 bad record or out pointer; -51 no memory; else the initialisation's result.
    std::int32_t CreateManager(Jxsl2HlManager** out) const;
};

/// Lays a library heap over [region, region + size): 0, or -1 (null out or region, size <= 160).
std::int32_t Jxsl2CreateHeap(void* region, std::uint32_t size, IJxsl2Allocator** out);
/// 0 and the region back; -1 when the heap is not registered (already destroyed).
std::int32_t Jxsl2DestroyHeap(IJxsl2Allocator* heap, void** region, std::uint32_t* size);
/// Shuts the manager down and frees it: 0; -1 when it is not a live manager.
std::int32_t Jxsl2DestroyManager(Jxsl2HlManager* manager);

/// A configuration category: fader, base gain and effective volume.
struct Jxsl2Category {
    Jxsl2TreeNode node; // key: category id
    std::uint32_t index = 0;
    float baseGain = 1.0f;
    Jxsl2Fader fader;
    std::uint32_t ownerHandle = 0;
    float effective = 1.0f;
};

/// A configuration bus.
struct Jxsl2BusInfo {
    std::uint32_t id = 0;
    float volume = 1.0f;
    std::uint32_t categoryMask = 0;
    std::uint32_t engineNodeId = 0;
};

/// A level rule with its bus mask.
struct Jxsl2LevelRule {
    const std::byte* record = nullptr;
    std::uint32_t id = 0;
    std::uint32_t busMask = 0;
    std::uint32_t firstFrames = 0;
    std::uint32_t secondFrames = 0;
};

/// A stream pool definition.
struct Jxsl2StreamPool {
    std::uint32_t id = 0;
    std::uint32_t voices = 0;
    std::uint32_t channels = 0;
    std::uint32_t layers = 0;
};

class Jxsl2HlManager {
public:
    // ---- API operations ------------------------------------------------------------------
    /// Slot 0: 0 once the output runs (sample rate known), else -27.
    std::int32_t IsReady();
    /// Slot 4: stops the output (commit thread, graph); 0, or the commit thread's exit code.
    std::int32_t StopOutput();
    /// Slot 11: registers a bank on the bank list: 0, -1, -2 or the registration's result.
    std::int32_t RegisterBank(Jxsl2Bank* bank);
    /// Slots 12 and 13: copies a file into a new bank and registers it.
    std::int32_t LoadBank(const void* data, std::uint32_t size, Jxsl2Bank** outBank, IJxsl2Allocator* allocator);
    std::int32_t LoadAuxBank(const void* data, std::uint32_t size, Jxsl2Bank** outBank, IJxsl2Allocator* allocator);
    /// Unregisters and frees a bank of the bank list: 0 or -1.
    std::int32_t UnloadBank(Jxsl2Bank* bank);
    /// Slot 249: posts the bus callback.
    std::int32_t SetBusCallback(void (*function)(void*, std::uint32_t, void*), void* context);
    /// Slots 251, 252.
    bool AddDeviceListener(IJxsl2DeviceListener* listener);
    bool RemoveDeviceListener(IJxsl2DeviceListener* listener);
    /// Slot 254: 3 no engine, 1 device invalid, 2 engine not running, 0 otherwise.
    std::uint32_t GetOutputStatus();
    /// Slot 255: 1 once the default device changed or the engine stopped running (sticky until
    /// the next output set-up).
    std::uint32_t IsOutputLost();
    /// The definition of a sound by name hash (under the definition lock).
    const Jxsl2DefinitionNode* FindSound(std::uint32_t hash);

    /// Frames rendered by the passes the commit thread served.
    std::uint64_t FrameCounter() const { return frameCounter.load(std::memory_order_acquire); }
    std::uint32_t CycleCount() const { return cycleCount.load(std::memory_order_acquire); }
    std::uint32_t SampleRate() const { return sampleRate.load(std::memory_order_acquire); }
    bool NoOutput() const { return noOutput.load(std::memory_order_acquire) != 0; }
    /// The platform engine of the output, or null.
    platform::audio::IAudioEngine* OutputEngine();
    const char* OutputBackendName();

    // ---- Internals (the entry, the threads and the tests use them) --------------------------
    Jxsl2HlManager(const Jxsl2HlCreateInfo& info, void* block);
    ~Jxsl2HlManager();
    std::int32_t Initialise(const Jxsl2HlCreateInfo& info);
    std::int32_t ReadConfiguration();
    void ReleaseConfiguration();
    std::int32_t SetUpOutput();
    std::int32_t TeardownOutput();
    std::uint32_t RunCommitThread();
    std::uint32_t RunUpdateThread();
    void CommitPass(std::uint32_t passes);
    void Shutdown();

    Jxsl2CriticalSectionLock apiLock;
    Jxsl2SRWLock listLock;
    Jxsl2SRWLock categoryLock;
    Jxsl2CriticalSectionLock setupLock;
    Jxsl2BankIndexes indexes;
    Jxsl2List bankList;
    Jxsl2Tree categoryTree;
    Jxsl2DeviceNotify deviceNotify;
    Jxsl2SpeakerAngles speakerAngles;
    Jxsl2Random random;

    void* block = nullptr;
    Jxsl2ListLink registryLink;
    std::uint32_t createFlags = 0;
    std::uint32_t listenerCount = 0;
    IJxsl2Allocator* allocator = nullptr;
    IJxsl2Allocator* objectAllocator = nullptr;
    IJxsl2Allocator* configAllocator = nullptr;
    IJxsl2Allocator* auxAllocator = nullptr;
    IJxsl2Monitor* monitor = nullptr;
    Jxsl2AudioEngineFactory audioEngineFactory;
    std::uint32_t updateStackSize = 65536;
    std::int32_t updatePriority = 0;
    std::uint32_t commitStackSize = 65536;
    std::int32_t commitPriority = 0;

    Jxsl2Bank* configBank = nullptr;
    std::uint32_t configWord = 0;
    std::uint64_t configQword = 0;
    void* tableBlock = nullptr;
    Jxsl2Category* categories = nullptr;
    std::uint32_t categoryCount = 0;
    Jxsl2BusInfo* buses = nullptr;
    std::uint32_t busCount = 0;
    std::uint32_t busIds[16] = {};
    Jxsl2LevelRule* levelRules = nullptr;
    std::uint32_t levelRuleCount = 0;
    std::uint32_t levelRuleBusMask = 0;
    Jxsl2StreamPool* streamPools = nullptr;
    std::uint32_t streamPoolCount = 0;
    std::uint32_t busEffectIds[16] = {};

    // Output.
    void* outputBlock = nullptr;
    Jxsl2OutputRendererPool* outputRendererPool = nullptr;
    Jxsl2OutputRenderer* outputRenderer = nullptr;
    Jxsl2OutputNodeDesc graphNodes[16];
    std::atomic<std::uint32_t> sampleRate{0};
    std::uint32_t blockFrames = 0;
    std::uint32_t outputChannels = 0;
    std::uint32_t masterChannels = 0;
    float globalFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float globalFactor5 = -1.0f;
    float distanceRatio = 0.0f;
    float emitterStepSeconds = 0.0f;
    std::atomic<std::uint32_t> emitterStepFrames{0};
    std::atomic<std::uint8_t> noOutput{1};

    // Threads.
    Jxsl2ThreadRecord updateThread;
    Jxsl2ThreadRecord commitThread;
    Jxsl2EventHandle updateEvent = nullptr;
    Jxsl2EventHandle commitEvent = nullptr;
    std::atomic<std::uint8_t> updateQuit{0};
    std::atomic<std::uint8_t> commitQuit{0};
    std::atomic<std::uint32_t> passCounter{0};
    struct StartRecord {
        Jxsl2EventHandle event = nullptr;
        std::int32_t result = 0;
    };
    std::atomic<StartRecord*> startRecord{nullptr};
    std::atomic<std::uint64_t> frameCounter{0};
    std::atomic<std::uint32_t> cycleCount{0};
    std::atomic<std::uint32_t> renderedPasses{0};
};

} // namespace quon
