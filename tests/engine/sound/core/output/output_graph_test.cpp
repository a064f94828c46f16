#include "engine/sound/core/output/output_graph.h"
#include "platform/audio/audio_engine.h"
#include "tools/sound/sound_bank_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace output_graph_test {

using namespace quon;

const std::byte* Bytes(const std::vector<std::uint8_t>& v) { return reinterpret_cast<const std::byte*>(v.data()); }
std::uint32_t Size(const std::vector<std::uint8_t>& v) { return static_cast<std::uint32_t>(v.size()); }

Jxsl2AudioEngineFactory Offline() {
    return [] { return std::unique_ptr<platform::audio::IAudioEngine>(platform::audio::CreateOfflineAudioEngine({})); };
}

struct SOutput {
    explicit SOutput(const tools::SoundConfigurationDesc& config) : bytes(tools::BuildSoundConfigurationBank(config)) {
        desc.nodes = nodes;
        read = Jxsl2GetOutputGraphDesc(Bytes(bytes), Size(bytes), 0, nullptr, nullptr, desc);
    }
    std::int32_t Create() {
        const std::int32_t size = Jxsl2GetOutputSize(desc);
        if (size < 0) return size;
        block.resize(static_cast<std::size_t>(size));
        return Jxsl2CreateOutput(desc, Offline(), block.data(), block.size(), &pool);
    }
    ~SOutput() {
        if (pool != nullptr) Jxsl2DestroyOutput(pool, nullptr);
    }
    std::vector<std::uint8_t> bytes;
    Jxsl2OutputNodeDesc nodes[16];
    Jxsl2OutputGraphDesc desc;
    std::int32_t read = 0;
    std::vector<std::byte> block;
    Jxsl2OutputRendererPool* pool = nullptr;
};

TEST(SoundOutputGraph, AChainGetsStagesByDepthAndTheBuildOrderByClass) {
    tools::SoundConfigurationDesc config = tools::DefaultSoundConfiguration();
    config.buses = {{0xB0, "Mastering", 7, 0, 1, {}, 1.0f, {}},
                    {0xB1, "Near", 2, 0, 0, {0}, 1.0f, {}},
                    {0xB2, "Far", 2, 3, 0, {1}, 1.0f, {}}};
    SOutput output(config);
    ASSERT_EQ(output.read, 0);
    ASSERT_EQ(output.Create(), 0);
    Jxsl2OutputRenderer* renderer = nullptr;
    ASSERT_EQ(output.pool->AcquireRenderer(&renderer), 0);
    EXPECT_EQ(output.pool->AcquireRenderer(&renderer), -11);
    const std::uint32_t stages[] = {0xFF00, 0xFE00, 0xFD00};
    for (std::uint32_t i = 0; i < 3; ++i) {
        Jxsl2OutputNode* node = nullptr;
        ASSERT_EQ(renderer->GetNode(i, &node), 0);
        EXPECT_EQ(node->stage, stages[i]) << "node " << i;
    }
    Jxsl2OutputNode* near = nullptr;
    Jxsl2OutputNode* far = nullptr;
    renderer->GetNode(1, &near);
    renderer->GetNode(2, &far);
    EXPECT_LT(far->buildOrder, near->buildOrder) << "class 2 builds subtype 3 before subtype 0";
    EXPECT_EQ(renderer->GetNode(3, nullptr), -1);
    EXPECT_EQ(output.pool->ReleaseRenderer(renderer), 0);
    EXPECT_EQ(output.pool->ReleaseRenderer(renderer), -1);
}

TEST(SoundOutputGraph, BrokenConfigurationsAreRefusedBeforeAnythingIsCreated) {
    struct SCase {
        const char* name;
        std::int32_t read;    // the reader
        std::int32_t create;  // the size query and creation
    };
    const SCase cases[] = {
        {"no-chunk", -52, 0}, {"short-chunk", -53, 0}, {"17-nodes", -1, 0}, {"9-channels", 0, -1},
        {"class-8", 0, -1}, {"cycle", 0, -15}, {"no-output-format", -52, 0}, {"no-buses", -52, 0},
    };
    ASSERT_EQ(std::size(cases), tools::BrokenSoundConfigurationNames().size());
    for (const SCase& c : cases) {
        const auto bytes = tools::BuildBrokenSoundConfiguration(c.name);
        Jxsl2OutputNodeDesc nodes[16];
        Jxsl2OutputGraphDesc desc;
        desc.nodes = nodes;
        EXPECT_EQ(Jxsl2GetOutputGraphDesc(Bytes(bytes), Size(bytes), 0, nullptr, nullptr, desc), c.read) << c.name;
        if (c.read != 0) continue;
        EXPECT_EQ(Jxsl2GetOutputSize(desc), c.create) << c.name;
        std::vector<std::byte> block(1 << 16);
        Jxsl2OutputRendererPool* pool = nullptr;
        EXPECT_EQ(Jxsl2CreateOutput(desc, Offline(), block.data(), block.size(), &pool), c.create) << c.name;
        EXPECT_EQ(pool, nullptr);
        EXPECT_FALSE(Jxsl2OutputPoolExists()) << c.name;
    }
    Jxsl2OutputGraphDesc empty;
    EXPECT_EQ(Jxsl2GetOutputGraphDesc(nullptr, 0, 0, nullptr, nullptr, empty), -1);
}

TEST(SoundOutputGraph, OnePoolAtATimeAndCallbacksPaceThePasses) {
    SOutput first(tools::DefaultSoundConfiguration());
    ASSERT_EQ(first.Create(), 0);
    SOutput second(tools::DefaultSoundConfiguration());
    EXPECT_EQ(second.Create(), -10);
    std::vector<std::byte> small(16);
    Jxsl2OutputRendererPool* none = nullptr;
    EXPECT_EQ(Jxsl2CreateOutput(first.desc, Offline(), small.data(), small.size(), &none), -7);

    Jxsl2OutputRenderer* renderer = nullptr;
    ASSERT_EQ(first.pool->AcquireRenderer(&renderer), 0);
    EXPECT_EQ(renderer->GetInfo(nullptr), -1);
    struct SCounter {
        static void Start(Jxsl2OutputRenderer*, void* u) { ++*static_cast<int*>(u); }
    };
    int starts = 0;
    alignas(8) std::byte raw[sizeof(Jxsl2EffectParamRecord) + 32] = {};
    auto* record = new (raw) Jxsl2EffectParamRecord{0x1000, 31, nullptr};
    void* fn = reinterpret_cast<void*>(&SCounter::Start);
    void* user = &starts;
    std::memcpy(record->Payload() + 8, &fn, sizeof fn);
    std::memcpy(record->Payload() + 16, &user, sizeof user);
    renderer->SetInfo(record);
    EXPECT_EQ(renderer->passStart.load(), nullptr) << "a payload of 31 bytes is left alone";
    record->size = 32;
    renderer->SetInfo(record);
    ASSERT_EQ(renderer->Start(), 0);
    auto* engine = static_cast<platform::audio::COfflineAudioEngine*>(Jxsl2GetEngine(renderer));
    EXPECT_EQ(engine->RenderQuanta(3), 3u);
    EXPECT_EQ(starts, 3);
    renderer->Stop();
    renderer->Stop();
    EXPECT_EQ(renderer->stopCalls, 1u) << "Stop twice stops the engine once";
    EXPECT_EQ(first.pool->ReleaseRenderer(renderer), 0);
}

TEST(SoundOutputGraph, FeatureFlagsMoveSubtypes) {
    tools::SoundConfigurationDesc config = tools::DefaultSoundConfiguration();
    config.buses[1].subtype = 8;
    const auto bytes = tools::BuildSoundConfigurationBank(config);
    Jxsl2OutputNodeDesc nodes[16];
    Jxsl2OutputGraphDesc desc;
    desc.nodes = nodes;
    ASSERT_EQ(Jxsl2GetOutputGraphDesc(Bytes(bytes), Size(bytes), 0x4000, nullptr, nullptr, desc), 0);
    EXPECT_EQ(nodes[1].subtype, 9u);
    EXPECT_EQ(nodes[0].subtype, 1u) << "class 7 with 0x4000 set";
    EXPECT_EQ(desc.channels, 2u);
    std::uint32_t record[10];
    ASSERT_EQ(Jxsl2GetVoicePoolDescA(Bytes(bytes), Size(bytes), record), 0);
    EXPECT_EQ(record[4], 32u);
    EXPECT_EQ(record[6], 2u);
    EXPECT_EQ(record[8], 0x1000u);
}

} // namespace output_graph_test
