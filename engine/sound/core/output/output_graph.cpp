#include "engine/sound/core/output/output_graph.h"

#include "engine/sound/core/bank/bank_queries.h"
#include "engine/sound/core/bank/resource_format.h"
#include "engine/sound/core/shared_routines.h"
#include "platform/audio/audio_engine.h"

#include <cstring>
#include <mutex>
#include <new>

namespace quon {
namespace output_graph {

std::mutex g_registryLock;
Jxsl2OutputRendererPool* g_pool = nullptr; // guarded by g_registryLock

std::uintptr_t AlignUp(std::uintptr_t v, std::uintptr_t a) { return (v + a - 1) & ~(a - 1); }

constexpr std::uint32_t kRendererReservation = static_cast<std::uint32_t>(sizeof(Jxsl2OutputRenderer));

// Build order of the subtypes of each class.
constexpr std::uint32_t kClass0Order[] = {7, 6, 5, 4, 3, 2, 1, 0};
constexpr std::uint32_t kClass25Order[] = {3, 2, 7, 6, 5, 4, 11, 10, 9, 8, 1, 0};
constexpr std::uint32_t kClass6Order[] = {3, 2, 1, 0};
constexpr std::uint32_t kClass7Order[] = {1, 0};

std::uint32_t MaxSubtype(std::uint32_t nodeClass) {
    switch (nodeClass) {
    case 0: return 7;
    case 2: case 5: return 11;
    case 6: return 3;
    case 7: return 1;
    default: return 0xFFFFFFFFu; // classes 1, 3, 4: every subtype is one kind
    }
}

// Depth: 1 + the deepest output, memoised; the graph check keeps this free of cycles.
std::uint32_t Depth(const Jxsl2OutputGraphDesc& desc, std::uint32_t node, std::uint32_t memo[16]) {
    if (memo[node] != 0) return memo[node];
    std::uint32_t deepest = 0;
    const Jxsl2OutputNodeDesc& n = desc.nodes[node];
    for (std::uint32_t k = 0; k < n.outputCount && k < 4; ++k) {
        if (n.outputs[k] < 0) continue;
        const std::uint32_t d = Depth(desc, static_cast<std::uint32_t>(n.outputs[k]), memo);
        if (d > deepest) deepest = d;
    }
    memo[node] = deepest + 1;
    return memo[node];
}

bool DescriptionOk(const Jxsl2OutputGraphDesc& desc) {
    if (desc.size != 72 || desc.rendererCount != 1 || desc.channels < 1 || desc.channels > 8 || desc.nodeCount > 16 ||
        desc.sampleRate != 48000 || (desc.nodeCount != 0 && desc.nodes == nullptr)) {
        return false;
    }
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
        const Jxsl2OutputNodeDesc& n = desc.nodes[i];
        if (n.nodeClass > 7 || n.outputCount > 4 || n.subtype > MaxSubtype(n.nodeClass)) return false;
    }
    return true;
}

void PassStartTrampoline(void* user) {
    auto* renderer = static_cast<Jxsl2OutputRenderer*>(user);
    if (auto* function = renderer->passStart.load(std::memory_order_acquire)) {
        function(renderer, renderer->passStartUser.load(std::memory_order_relaxed));
    }
}

void PassEndTrampoline(void* user) {
    auto* renderer = static_cast<Jxsl2OutputRenderer*>(user);
    if (auto* function = renderer->passEnd.load(std::memory_order_acquire)) {
        function(renderer, 0, renderer->passEndUser.load(std::memory_order_relaxed));
    }
}

void Teardown(Jxsl2OutputRenderer& renderer) {
    Jxsl2Locked held(renderer.lock);
    if (renderer.engine) renderer.engine->StopEngine();
    renderer.engine.reset(); // the engine destroys its voices
    renderer.mastering = nullptr;
    for (auto& node : renderer.nodes) node = Jxsl2OutputNode{};
    renderer.nodeCount = 0;
    renderer.stopped = true;
}

std::int32_t BuildGraph(Jxsl2OutputRenderer& renderer, const Jxsl2OutputGraphDesc& desc,
                        const Jxsl2AudioEngineFactory& factory) {
    if (const std::int32_t r = Jxsl2CheckOutputGraph(desc); r != 0) return r;
    Jxsl2Locked held(renderer.lock);
    renderer.engine = factory ? factory() : nullptr;
    if (!renderer.engine) return -24;
    renderer.engine->SetPassCallbacks({PassStartTrampoline, PassEndTrampoline, &renderer});
    renderer.mastering = renderer.engine->CreateMasteringVoice(desc.channels, desc.sampleRate);
    if (renderer.mastering == nullptr) {
        renderer.engine.reset();
        return -24;
    }
    renderer.mastering->SetVolume(1.0f, platform::audio::kCommitNow);
    std::uint32_t memo[16] = {};
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) Depth(desc, i, memo);
    std::uint32_t built = 0;
    bool masteringTaken = false;
    auto buildKind = [&](std::uint32_t nodeClass, std::uint32_t subtype, bool anySubtype) -> std::int32_t {
        for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
            const Jxsl2OutputNodeDesc& n = desc.nodes[i];
            if (n.nodeClass != nodeClass || (!anySubtype && n.subtype != subtype)) continue;
            Jxsl2OutputNode& node = renderer.nodes[i];
            node.desc = n;
            node.index = i;
            node.depth = memo[i];
            node.stage = (256 - memo[i]) * 256;
            node.buildOrder = built++;
            if (nodeClass == 7 && !masteringTaken) {
                node.voice = renderer.mastering;
                masteringTaken = true;
            } else {
                node.voice = renderer.engine->CreateSubmixVoice(nodeClass == 4 ? 1 : desc.channels, desc.sampleRate,
                                                                node.stage);
            }
            if (node.voice == nullptr) return -24;
        }
        return 0;
    };
    std::int32_t result = 0;
    for (std::uint32_t s : kClass0Order) result = result != 0 ? result : buildKind(0, s, false);
    if (result == 0) result = buildKind(1, 0, true);
    for (std::uint32_t s : kClass25Order) result = result != 0 ? result : buildKind(2, s, false);
    if (result == 0) result = buildKind(3, 0, true);
    if (result == 0) result = buildKind(4, 0, true);
    for (std::uint32_t s : kClass25Order) result = result != 0 ? result : buildKind(5, s, false);
    for (std::uint32_t s : kClass6Order) result = result != 0 ? result : buildKind(6, s, false);
    for (std::uint32_t s : kClass7Order) result = result != 0 ? result : buildKind(7, s, false);
    renderer.nodeCount = desc.nodeCount;
    for (std::uint32_t i = 0; result == 0 && i < desc.nodeCount; ++i) {
        const Jxsl2OutputNodeDesc& n = desc.nodes[i];
        platform::audio::IAudioVoice* outputs[4];
        std::uint32_t count = 0;
        for (std::uint32_t k = 0; k < n.outputCount; ++k) {
            if (n.outputs[k] >= 0 && renderer.nodes[n.outputs[k]].voice != nullptr) {
                outputs[count++] = renderer.nodes[n.outputs[k]].voice;
            }
        }
        if (count > 0 && renderer.nodes[i].voice != renderer.mastering) {
            if (renderer.nodes[i].voice->SetOutputs({outputs, count}) != 0) result = -15;
        }
    }
    if (result != 0) {
        Teardown(renderer); // the lock is recursive
        return result;
    }
    return 0;
}

bool ReadCallbackPayload(Jxsl2EffectParamRecord* record, void*& function, void*& user) {
    if (record->size < 32) return false;
    std::memcpy(&function, record->Payload() + 8, sizeof(void*));
    std::memcpy(&user, record->Payload() + 16, sizeof(void*));
    return true;
}

} // namespace output_graph

bool Jxsl2IsParamCodeKnown(std::uint32_t code) { return (((code >> 12) - 1) & 0xFu) <= 1; }

std::int32_t Jxsl2CheckOutputGraph(const Jxsl2OutputGraphDesc& desc) {
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
        const Jxsl2OutputNodeDesc& n = desc.nodes[i];
        if (n.nodeClass == 7 && n.outputCount != 0) return -15;
        for (std::uint32_t k = 0; k < n.outputCount && k < 4; ++k) {
            const std::int32_t o = n.outputs[k];
            if (o < 0) continue;
            if (static_cast<std::uint32_t>(o) >= desc.nodeCount) return -15;
            if (n.nodeClass == 4 && desc.nodes[o].nodeClass != 5) return -15;
            for (std::uint32_t j = 0; j < k; ++j) {
                if (n.outputs[j] == o) return -15;
            }
        }
    }
    // No cycle: repeatedly take away nodes whose outputs are all gone.
    bool gone[16] = {};
    for (std::uint32_t round = 0; round < desc.nodeCount; ++round) {
        bool progress = false;
        for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
            if (gone[i]) continue;
            bool free = true;
            const Jxsl2OutputNodeDesc& n = desc.nodes[i];
            for (std::uint32_t k = 0; k < n.outputCount && k < 4; ++k) {
                if (n.outputs[k] >= 0 && !gone[n.outputs[k]]) free = false;
            }
            if (free) gone[i] = progress = true;
        }
        if (!progress) break;
    }
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
        if (!gone[i]) return -15;
    }
    return 0;
}

std::int32_t Jxsl2GetRendererSize(const Jxsl2OutputGraphDesc& desc) {
    if (!output_graph::DescriptionOk(desc)) return -1;
    if (const std::int32_t r = Jxsl2CheckOutputGraph(desc); r != 0) return r;
    return static_cast<std::int32_t>(output_graph::kRendererReservation + 8);
}

std::int32_t Jxsl2GetOutputSize(const Jxsl2OutputGraphDesc& desc) {
    if (desc.size != 72 || desc.rendererCount != 1) return -1;
    const std::int32_t renderer = Jxsl2GetRendererSize(desc);
    if (renderer < 0) return renderer;
    return static_cast<std::int32_t>(8 * desc.rendererCount + renderer * desc.rendererCount + 184 +
                                     sizeof(Jxsl2OutputRendererPool));
}

std::int32_t Jxsl2CreateOutput(const Jxsl2OutputGraphDesc& desc, const Jxsl2AudioEngineFactory& factory, void* memory,
                               std::size_t size, Jxsl2OutputRendererPool** out) {
    using namespace output_graph;
    if (out == nullptr) return -1;
    const std::int32_t need = Jxsl2GetOutputSize(desc);
    if (need < 0) return need == -15 ? -15 : -1;
    if (memory == nullptr || size < static_cast<std::size_t>(need)) return -7;
    std::lock_guard<std::mutex> registry(g_registryLock);
    if (g_pool != nullptr) return -10;
    const std::uintptr_t at = AlignUp(reinterpret_cast<std::uintptr_t>(memory), 8);
    auto* pool = new (reinterpret_cast<void*>(at)) Jxsl2OutputRendererPool();
    pool->block = memory;
    auto* renderer = new (reinterpret_cast<void*>(AlignUp(at + sizeof(Jxsl2OutputRendererPool), 8))) Jxsl2OutputRenderer();
    if (const std::int32_t r = BuildGraph(*renderer, desc, factory); r != 0) {
        renderer->~Jxsl2OutputRenderer();
        pool->~Jxsl2OutputRendererPool();
        return r;
    }
    pool->renderer = renderer;
    g_pool = pool;
    *out = pool;
    return 0;
}

std::int32_t Jxsl2DestroyOutput(Jxsl2OutputRendererPool* pool, void** block) {
    using namespace output_graph;
    if (pool == nullptr) return -1;
    std::lock_guard<std::mutex> registry(g_registryLock);
    if (g_pool == pool) g_pool = nullptr;
    {
        Jxsl2Locked held(pool->lock);
        if (pool->acquired) return -2;
    }
    if (pool->renderer != nullptr) {
        Teardown(*pool->renderer);
        pool->renderer->~Jxsl2OutputRenderer();
        pool->renderer = nullptr;
    }
    void* memory = pool->block;
    pool->~Jxsl2OutputRendererPool();
    if (block != nullptr) *block = memory;
    return 0;
}

bool Jxsl2OutputPoolExists() {
    std::lock_guard<std::mutex> registry(output_graph::g_registryLock);
    return output_graph::g_pool != nullptr;
}

platform::audio::IAudioEngine* Jxsl2GetEngine(Jxsl2OutputRenderer* renderer) {
    return renderer != nullptr ? renderer->engine.get() : nullptr;
}

std::int32_t Jxsl2OutputRendererPool::AcquireRenderer(Jxsl2OutputRenderer** out) {
    Jxsl2Locked held(lock);
    if (acquired || renderer == nullptr) return -11;
    acquired = true;
    *out = renderer;
    return 0;
}

std::int32_t Jxsl2OutputRendererPool::ReleaseRenderer(Jxsl2OutputRenderer* which) {
    Jxsl2Locked held(lock);
    if (!acquired || which != renderer) return -1;
    acquired = false;
    return 0;
}

std::int32_t Jxsl2OutputRenderer::GetInfo(Jxsl2EffectParamRecord* list) {
    if (list == nullptr) return -1;
    Jxsl2Locked held(lock);
    for (Jxsl2EffectParamRecord* r = list; r != nullptr; r = r->next) {
        if (r->size < 32 || (r->code != 0x1000 && r->code != 0x1001)) continue;
        void* function = r->code == 0x1000 ? reinterpret_cast<void*>(passStart.load()) : reinterpret_cast<void*>(passEnd.load());
        void* user = r->code == 0x1000 ? passStartUser.load() : passEndUser.load();
        std::memcpy(r->Payload() + 8, &function, sizeof function);
        std::memcpy(r->Payload() + 16, &user, sizeof user);
    }
    return 0;
}

std::int32_t Jxsl2OutputRenderer::SetInfo(Jxsl2EffectParamRecord* list) {
    if (list == nullptr) return -1;
    Jxsl2Locked held(lock);
    for (Jxsl2EffectParamRecord* r = list; r != nullptr; r = r->next) {
        void* function = nullptr;
        void* user = nullptr;
        if ((r->code != 0x1000 && r->code != 0x1001) || !output_graph::ReadCallbackPayload(r, function, user)) continue;
        if (r->code == 0x1000) {
            passStart.store(nullptr, std::memory_order_release);
            passStartUser.store(user, std::memory_order_relaxed);
            passStart.store(reinterpret_cast<void (*)(Jxsl2OutputRenderer*, void*)>(function), std::memory_order_release);
        } else {
            passEnd.store(nullptr, std::memory_order_release);
            passEndUser.store(user, std::memory_order_relaxed);
            passEnd.store(reinterpret_cast<void (*)(Jxsl2OutputRenderer*, std::uint32_t, void*)>(function),
                          std::memory_order_release);
        }
    }
    return 0;
}

std::int32_t Jxsl2OutputRenderer::GetFormatInfo(Jxsl2EffectParamRecord* list) {
    if (list == nullptr) return -1;
    for (Jxsl2EffectParamRecord* r = list; r != nullptr; r = r->next) {
        if (r->code != 0x1000 || r->size < 24 || !engine) continue;
        const std::uint32_t rate = engine->SampleRate();
        const std::uint32_t frames = rate / 100;
        std::memcpy(r->Payload() + 16, &rate, 4);
        std::memcpy(r->Payload() + 20, &frames, 4);
    }
    return 0;
}

std::int32_t Jxsl2OutputRenderer::GetNode(std::uint32_t index, Jxsl2OutputNode** out) {
    if (index >= nodeCount) return -1;
    if (out != nullptr) *out = &nodes[index];
    return 0;
}

std::int32_t Jxsl2OutputRenderer::Start() {
    Jxsl2Locked held(lock);
    if (!stopped) return 0;
    if (!engine) return static_cast<std::int32_t>(0x800401F0u);
    const std::int32_t r = engine->StartEngine();
    if (r == 0) stopped = false;
    return r;
}

std::int32_t Jxsl2OutputRenderer::Stop() {
    Jxsl2Locked held(lock);
    if (stopped) return 0;
    if (engine) engine->StopEngine();
    ++stopCalls;
    stopped = true;
    return 0;
}

std::int32_t Jxsl2OutputRenderer::Commit() {
    if (engine) engine->CommitChanges(platform::audio::kCommitAll);
    return 0;
}

void Jxsl2OutputRenderer::SetMute(bool mute) {
    if (mastering != nullptr) mastering->SetVolume(mute ? 0.0f : 1.0f, platform::audio::kCommitNow);
}

namespace output_graph {

// The configuration and output-format chunks of a configuration bank (walk from 64, stopping at
// a kind of 0, a head that does not fit or a chunk shorter than its head).
std::int32_t FindConfigurationChunks(const std::byte* data, std::uint32_t size, const std::byte*& config,
                                     std::uint32_t& configSize, const std::byte*& format) {
    config = format = nullptr;
    configSize = 0;
    std::uint32_t at = jxsr::kHeaderSize;
    while (size >= 8 && at <= size - 8) {
        const std::byte* chunk = data + at;
        const std::uint32_t kind = Jxsl2ReadU32(chunk);
        const std::uint32_t chunkSize = Jxsl2ReadU32(chunk + 4);
        if (kind == 0 || chunkSize < 8 || chunkSize > size - at) break;
        if (kind == jxsr::kConfiguration && config == nullptr) {
            if (chunkSize < 96) return -53;
            config = chunk;
            configSize = chunkSize;
        } else if (kind == jxsr::kOutputFormat && format == nullptr) {
            if (chunkSize < 12) return -53;
            format = chunk;
        }
        at += chunkSize;
    }
    return 0;
}

std::int32_t CheckedConfiguration(const std::byte* data, std::uint32_t size, const std::byte*& config,
                                  std::uint32_t& configSize) {
    if (data == nullptr || size < 64) return -1;
    if (Jxsl2ValidateBank(data, size) == nullptr) return -52;
    const std::byte* format = nullptr;
    if (const std::int32_t r = FindConfigurationChunks(data, size, config, configSize, format); r != 0) return r;
    if (config == nullptr || Jxsl2ReadU32(config + 20) == 0) return -52;
    return 0;
}

} // namespace output_graph

std::int32_t Jxsl2GetOutputGraphDesc(const std::byte* data, std::uint32_t size, std::uint32_t featureFlags,
                                     void (*nodeCallback)(void*, std::uint32_t), void* context,
                                     Jxsl2OutputGraphDesc& desc) {
    Jxsl2OutputNodeDesc* table = desc.nodes;
    desc = Jxsl2OutputGraphDesc{};
    desc.nodes = table;
    desc.nodeCount = 0;
    if (data == nullptr || size < 64 || table == nullptr) return -1;
    if (Jxsl2ValidateBank(data, size) == nullptr) return -52;
    const std::byte* config = nullptr;
    const std::byte* format = nullptr;
    std::uint32_t configSize = 0;
    if (const std::int32_t r = output_graph::FindConfigurationChunks(data, size, config, configSize, format); r != 0) {
        return r;
    }
    if (config == nullptr || format == nullptr) return -52;
    const std::uint32_t count = Jxsl2ReadU32(config + 12);
    const std::uint32_t tableAt = Jxsl2ReadU32(config + 16);
    if (count == 0) return -52;
    // The caller's table holds 16 nodes: a longer list is a bad description, never copied.
    if (count > 16) return -1;
    if (!Jxsl2FitsIn(tableAt, count, 4, configSize)) return -53;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = Jxsl2ReadU32(config + tableAt + 4 * i);
        if (!Jxsl2FitsIn(entry, 1, 4 + sizeof(Jxsl2OutputNodeDesc), configSize)) return -53;
        Jxsl2OutputNodeDesc& node = table[i];
        std::memcpy(&node, config + entry + 4, sizeof node);
        node.name[31] = 0;
        std::uint32_t& s = node.subtype;
        if (node.nodeClass == 7 && (featureFlags & 0x5000u) != 0 && s == 0) s = 1;
        if ((featureFlags & 0x4000u) != 0) {
            const bool evenPaired = (node.nodeClass == 0 && (s == 0 || s == 2 || s == 6)) ||
                                    ((node.nodeClass == 2 || node.nodeClass == 5) && s <= 10 && s % 2 == 0) ||
                                    (node.nodeClass == 6 && (s == 0 || s == 2));
            if (evenPaired) ++s;
        }
    }
    desc.nodeCount = count;
    desc.channels = Jxsl2ReadU32(config + 8);
    desc.nodeCallback = nodeCallback;
    desc.callbackContext = context;
    desc.rendererCount = 1;
    desc.engineValueC = Jxsl2ReadU32(format + 8);
    if ((featureFlags & 0x2000u) != 0) desc.flags |= 1u << 17;
    desc.engineGainFlag = (featureFlags & 0x8000u) != 0 ? 1.0f : 0.0f;
    return 0;
}

std::int32_t Jxsl2GetVoicePoolDescA(const std::byte* data, std::uint32_t size, std::uint32_t record[10]) {
    const std::byte* config = nullptr;
    std::uint32_t configSize = 0;
    if (const std::int32_t r = output_graph::CheckedConfiguration(data, size, config, configSize); r != 0) return r;
    const std::uint32_t tmpl[10] = {40, 0, 0, 0, 128, 0, 0, 0, 1, 0};
    std::memcpy(record, tmpl, sizeof tmpl);
    record[4] = Jxsl2ReadU32(config + 24);
    record[5] = 1;
    record[6] = Jxsl2ReadU32(config + 20);
    record[7] = Jxsl2ReadU32(config + 28);
    record[8] = 0x1000;
    return 0;
}

std::int32_t Jxsl2GetVoicePoolDescB(const std::byte* data, std::uint32_t size, const std::uint32_t pool[3],
                                    std::uint32_t record[10]) {
    const std::byte* config = nullptr;
    std::uint32_t configSize = 0;
    if (const std::int32_t r = output_graph::CheckedConfiguration(data, size, config, configSize); r != 0) return r;
    const std::uint32_t tmpl[10] = {40, 0, 0, 0, 128, 8, 1, 1, 0, 2};
    std::memcpy(record, tmpl, sizeof tmpl);
    record[4] = pool[0];
    record[5] = pool[1];
    record[6] = pool[2];
    record[7] = Jxsl2ReadU32(config + 20);
    record[8] = Jxsl2ReadU32(config + 56);
    record[9] = 3;
    return 0;
}

} // namespace quon
