#pragma once
// The output graph: the process-wide renderer pool, its renderer (one audio engine with its
// node objects), the 72-byte graph description and the configuration readers that derive it
// and the voice-pool records from a configuration bank. Nodes farther from the final output
// get earlier processing stages: (256 - depth) x 256.
//
//   Jxsl2OutputNodeDesc nodes[16];
//   Jxsl2OutputGraphDesc desc;  desc.nodes = nodes;
//   Jxsl2GetOutputGraphDesc(data, size, featureFlags, nullptr, nullptr, desc);
//   std::vector<std::byte> block(Jxsl2GetOutputSize(desc));
//   Jxsl2OutputRendererPool* pool = nullptr;
//   Jxsl2CreateOutput(desc, factory, block.data(), block.size(), &pool);
//   Jxsl2OutputRenderer* renderer = nullptr;  pool->AcquireRenderer(&renderer);
#include "engine/sound/core/os_layer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::audio {
class IAudioEngine;
class IAudioVoice;
} // namespace platform::audio

namespace quon {

/// {u32 code, u32 payload size, next record, payload...}: how library code reads and writes
/// the parameters of output nodes and renderers. Objects answer codes 0x1000..0x2FFF.
struct Jxsl2EffectParamRecord {
    std::uint32_t code = 0;
    std::uint32_t size = 0;
    Jxsl2EffectParamRecord* next = nullptr;
    std::byte* Payload() { return reinterpret_cast<std::byte*>(this + 1); }
};
/// Whether objects consider `code` at all (its top nibble group is 0 or 1).
bool Jxsl2IsParamCodeKnown(std::uint32_t code);

/// One node of a graph description, 64 bytes.
struct Jxsl2OutputNodeDesc {
    char name[32] = {};
    std::uint32_t nodeClass = 0;
    std::uint32_t subtype = 0;
    std::uint32_t value = 0;
    std::uint32_t outputCount = 0;
    std::int32_t outputs[4] = {-1, -1, -1, -1};
};
static_assert(sizeof(Jxsl2OutputNodeDesc) == 64);

/// The description of one renderer's graph.
struct Jxsl2OutputGraphDesc {
    std::uint32_t size = 72;
    std::uint32_t flags = 0;
    std::uint32_t channels = 8;
    std::uint32_t rendererCount = 1;
    std::uint32_t nodeCount = 1;
    Jxsl2OutputNodeDesc* nodes = nullptr;
    std::uint32_t sampleRate = 48000;
    std::uint32_t engineValueA = 0;
    std::uint32_t engineValueB = 0;
    std::uint32_t engineValueC = 0;
    float engineGainFlag = 0.0f;
    void (*nodeCallback)(void* context, std::uint32_t bus) = nullptr;
    void* callbackContext = nullptr;
};

/// Makes the audio engine of a renderer (the platform backend chosen at start-up).
using Jxsl2AudioEngineFactory = std::function<std::unique_ptr<platform::audio::IAudioEngine>()>;

/// One node object: the platform voice with its place in the graph.
struct Jxsl2OutputNode {
    platform::audio::IAudioVoice* voice = nullptr;
    Jxsl2OutputNodeDesc desc;
    std::uint32_t stage = 0;
    std::uint32_t depth = 0;
    std::uint32_t index = 0;
    /// Position in the build order.
    std::uint32_t buildOrder = 0;
};

class Jxsl2OutputRenderer;

/// Pool of renderers (one per engine); at most one pool exists in the process.
class Jxsl2OutputRendererPool {
public:
    /// The head of the free renderers; -11 when none is free.
    std::int32_t AcquireRenderer(Jxsl2OutputRenderer** out);
    /// -1 when the renderer was not acquired.
    std::int32_t ReleaseRenderer(Jxsl2OutputRenderer* renderer);

    Jxsl2CriticalSectionLock lock;
    void* block = nullptr;
    Jxsl2OutputRenderer* renderer = nullptr; // the one renderer
    bool acquired = false;
};

class Jxsl2OutputRenderer {
public:
    /// Request lists: code 0x1000 pass start, 0x1001 pass end; payload {u64 0, callback, user}.
    std::int32_t GetInfo(Jxsl2EffectParamRecord* list);
    std::int32_t SetInfo(Jxsl2EffectParamRecord* list);
    /// Code 0x1000 (payload at least 24 bytes) receives {u32 sample rate, u32 rate / 100} at 16.
    std::int32_t GetFormatInfo(Jxsl2EffectParamRecord* list);
    std::uint32_t GetNodeCount() const { return nodeCount; }
    std::int32_t GetNode(std::uint32_t index, Jxsl2OutputNode** out);
    /// Restarts the engine when stopped.
    std::int32_t Start();
    /// Stops the engine when running (once).
    std::int32_t Stop();
    /// Commits every pending operation set of the engine.
    std::int32_t Commit();
    /// Mastering volume 0 or 1, at once.
    void SetMute(bool mute);
    bool IsStopped() const { return stopped; }

    Jxsl2CriticalSectionLock lock;
    std::unique_ptr<platform::audio::IAudioEngine> engine;
    bool stopped = true;
    Jxsl2OutputNode nodes[16];
    std::uint32_t nodeCount = 0;
    platform::audio::IAudioVoice* mastering = nullptr;
    // Pass callbacks, read on the audio thread, which may already run passes while they are
    // set: each user word is stored before its function (release) and read after it (acquire).
    std::atomic<void (*)(Jxsl2OutputRenderer*, void*)> passStart{nullptr};
    std::atomic<void*> passStartUser{nullptr};
    std::atomic<void (*)(Jxsl2OutputRenderer*, std::uint32_t, void*)> passEnd{nullptr};
    std::atomic<void*> passEndUser{nullptr};
    std::uint32_t stopCalls = 0; // engine stops made (diagnostics)
};

/// Bytes for the pool and its renderer; -1 for a bad description.
std::int32_t Jxsl2GetOutputSize(const Jxsl2OutputGraphDesc& desc);
/// Bytes for one renderer; -1 bad description, -15 graph rules broken.
std::int32_t Jxsl2GetRendererSize(const Jxsl2OutputGraphDesc& desc);
/// The graph rules: class-4 nodes feed only class-5 nodes, class-7 nodes feed nothing, no
/// output index twice, indices in range, no cycle. 0 or -15.
std::int32_t Jxsl2CheckOutputGraph(const Jxsl2OutputGraphDesc& desc);
/// Builds the pool and its renderer in `memory`: 0; -1 null out or bad description; -7 no or
/// too small a block; -10 a pool exists; -15 graph rules; -24 a format the engine refuses.
std::int32_t Jxsl2CreateOutput(const Jxsl2OutputGraphDesc& desc, const Jxsl2AudioEngineFactory& factory,
                               void* memory, std::size_t size, Jxsl2OutputRendererPool** out);
/// Tears the pool down: 0 and the block; -1 null pool; -2 the renderer is still acquired.
std::int32_t Jxsl2DestroyOutput(Jxsl2OutputRendererPool* pool, void** block);
platform::audio::IAudioEngine* Jxsl2GetEngine(Jxsl2OutputRenderer* renderer);
/// Whether a pool exists now (device enumeration is refused while one does).
bool Jxsl2OutputPoolExists();

/// The graph description from a configuration bank: 0; -1 bad bank; -52 bank check failed or a
/// chunk missing or no nodes; -53 a chunk too short. `desc.nodes` must hold 16 entries.
std::int32_t Jxsl2GetOutputGraphDesc(const std::byte* data, std::uint32_t size, std::uint32_t featureFlags,
                                     void (*nodeCallback)(void*, std::uint32_t), void* context,
                                     Jxsl2OutputGraphDesc& desc);
/// The first-family voice pool record (ten words): -1 bad bank, -52 no configuration.
std::int32_t Jxsl2GetVoicePoolDescA(const std::byte* data, std::uint32_t size, std::uint32_t record[10]);
/// The second-family voice pool record for a caller record {.. +72 voices, +76 channels,
/// +80 layers}.
std::int32_t Jxsl2GetVoicePoolDescB(const std::byte* data, std::uint32_t size, const std::uint32_t pool[3],
                                    std::uint32_t record[10]);

} // namespace quon
