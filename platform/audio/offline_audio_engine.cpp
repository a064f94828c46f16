// The headless audio engine: the graph of mastering and submix voices mixed in memory, one
// pass of sampleRate / 100 frames at a time, either when the test asks (RenderQuanta) or paced
// at device speed on its own thread ("OfflineAudio").
#include "platform/audio/audio_engine.h"
#include "platform/audio/voice_mixing.h"
#include "platform/os/thread/thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace platform::audio {
namespace offline_audio_engine {

class COfflineEngine;

class COfflineVoice final : public IAudioVoice {
public:
    COfflineVoice(COfflineEngine& engine, std::uint32_t channels, std::uint32_t stage, bool mastering)
        : m_engine(engine), m_channels(channels), m_stage(stage), m_mastering(mastering) {}

    std::int32_t SetVolume(float volume, std::uint32_t operationSet) override;
    float GetVolume() const override;
    std::int32_t SetOutputs(std::span<IAudioVoice* const> outputs) override;
    std::int32_t SetOutputMatrix(IAudioVoice* destination, std::uint32_t sourceChannels,
                                 std::uint32_t destinationChannels, const float* levels,
                                 std::uint32_t operationSet) override;
    std::uint32_t Channels() const override { return m_channels; }
    std::uint32_t Stage() const override { return m_stage; }
    void DestroyVoice() override;

    COfflineEngine& m_engine;
    const std::uint32_t m_channels;
    const std::uint32_t m_stage;
    const bool m_mastering;
    float m_volume = 1.0f;                                  // guarded by the engine lock
    std::vector<COfflineVoice*> m_outputs;                  // guarded by the engine lock
    std::map<const COfflineVoice*, std::vector<float>> m_matrices;
    std::vector<float> m_input;                             // frames x channels of the next pass
};

class COfflineEngine final : public COfflineAudioEngine {
public:
    explicit COfflineEngine(const OfflineAudioOptions& options) : m_options(options) {
        if (options.paced) {
            platform::os::ThreadDef def;
            def.entry = [this] { return PacedLoop(); };
            def.name = "OfflineAudio";
            m_thread = platform::os::Thread::Create(std::move(def));
            if (m_thread) m_thread->Start();
        }
    }
    ~COfflineEngine() override {
        {
            std::lock_guard<std::mutex> hold(m_stateLock);
            m_quit = true;
            m_running = false;
        }
        m_stateChanged.notify_all();
        if (m_thread) m_thread->Join();
    }

    const char* BackendName() const override { return "offline"; }

    std::int32_t StartEngine() override {
        {
            std::lock_guard<std::mutex> hold(m_stateLock);
            m_running = true;
        }
        m_stateChanged.notify_all();
        return kAudioOk;
    }
    void StopEngine() override {
        {
            std::lock_guard<std::mutex> hold(m_stateLock);
            m_running = false;
        }
        // A pass that is under way finishes before the engine counts as stopped.
        std::lock_guard<std::mutex> pass(m_passLock);
    }
    bool IsRunning() const override {
        std::lock_guard<std::mutex> hold(m_stateLock);
        return m_running;
    }
    void SetPassCallbacks(const PassCallbacks& callbacks) override {
        std::lock_guard<std::mutex> pass(m_passLock);
        m_callbacks = callbacks;
    }

    IAudioVoice* CreateMasteringVoice(std::uint32_t channels, std::uint32_t sampleRate) override {
        std::lock_guard<std::mutex> hold(m_graphLock);
        if (m_master != nullptr || !FormatOk(channels, sampleRate)) return nullptr;
        m_voices.push_back(std::make_unique<COfflineVoice>(*this, channels, 0xFFFFFFFFu, true));
        m_master = m_voices.back().get();
        return m_master;
    }
    IAudioVoice* CreateSubmixVoice(std::uint32_t channels, std::uint32_t sampleRate,
                                   std::uint32_t stage) override {
        std::lock_guard<std::mutex> hold(m_graphLock);
        if (m_master == nullptr || !FormatOk(channels, sampleRate)) return nullptr;
        m_voices.push_back(std::make_unique<COfflineVoice>(*this, channels, stage, false));
        m_voices.back()->m_outputs.push_back(m_master);
        return m_voices.back().get();
    }

    std::int32_t CommitChanges(std::uint32_t operationSet) override {
        std::lock_guard<std::mutex> hold(m_graphLock);
        auto keep = m_pending.begin();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (operationSet == kCommitAll || it->set == operationSet) {
                Apply(*it);
            } else {
                if (keep != it) *keep = std::move(*it);
                ++keep;
            }
        }
        m_pending.erase(keep, m_pending.end());
        return kAudioOk;
    }

    std::int32_t GetDeviceDetails(DeviceDetails& details) override {
        details.id = "offline:0";
        details.displayName = "Offline output";
        details.channels = m_options.deviceChannels;
        details.sampleRate = m_options.sampleRate;
        details.channelMask = m_options.deviceChannels == 1 ? 0x4u : m_options.deviceChannels == 2 ? 0x3u
                              : m_options.deviceChannels == 6 ? 0x3Fu : m_options.deviceChannels == 8 ? 0x63Fu : 0u;
        return kAudioOk;
    }
    std::uint32_t SampleRate() const override { return m_options.sampleRate; }
    bool DefaultDeviceChanged() override { return m_deviceChanged.load(std::memory_order_acquire); }
    void ClearDefaultDeviceChanged() override { m_deviceChanged.store(false, std::memory_order_release); }
    void SetDefaultDeviceChangedHook(void (*hook)(void*), void* user) override {
        std::lock_guard<std::mutex> hold(m_graphLock);
        m_hook = hook;
        m_hookUser = user;
    }
    std::uint64_t PassCount() const override { return m_passes.load(std::memory_order_acquire); }

    std::uint32_t RenderQuanta(std::uint32_t passes) override {
        std::uint32_t done = 0;
        for (; done < passes; ++done) {
            if (!RunPass()) break;
        }
        return done;
    }
    void FeedVoice(IAudioVoice* voice, std::span<const float> samples) override {
        std::lock_guard<std::mutex> hold(m_graphLock);
        auto* target = static_cast<COfflineVoice*>(voice);
        const std::size_t room = static_cast<std::size_t>(FramesPerPass()) * target->m_channels;
        target->m_input.resize(room, 0.0f);
        for (std::size_t i = 0; i < samples.size() && i < room; ++i) target->m_input[i] += samples[i];
    }
    std::span<const float> Mix() const override { return m_mix; }
    bool WriteWav(const std::string& path) const override;
    void SignalDefaultDeviceChanged() override {
        m_deviceChanged.store(true, std::memory_order_release);
        void (*hook)(void*) = nullptr;
        void* user = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_graphLock);
            hook = m_hook;
            user = m_hookUser;
        }
        if (hook != nullptr) hook(user);
    }

    // Deferred changes.
    struct SPending {
        std::uint32_t set;
        COfflineVoice* voice;
        const COfflineVoice* destination; // null: a volume change
        float volume;
        std::vector<float> levels;
    };
    void Queue(SPending pending) {
        std::lock_guard<std::mutex> hold(m_graphLock);
        if (pending.set == kCommitNow) {
            Apply(pending);
        } else {
            m_pending.push_back(std::move(pending));
        }
    }
    void Forget(COfflineVoice* voice) {
        std::lock_guard<std::mutex> hold(m_graphLock);
        std::erase_if(m_pending, [voice](const SPending& p) { return p.voice == voice || p.destination == voice; });
        for (auto& other : m_voices) {
            std::erase(other->m_outputs, voice);
            other->m_matrices.erase(voice);
        }
        if (voice == m_master) m_master = nullptr;
        std::erase_if(m_voices, [voice](const std::unique_ptr<COfflineVoice>& v) { return v.get() == voice; });
    }
    mutable std::mutex m_graphLock;

private:
    static bool FormatOk(std::uint32_t channels, std::uint32_t sampleRate) {
        return channels >= 1 && channels <= 8 && sampleRate >= 1000 && sampleRate <= 200000;
    }
    static void Apply(const SPending& p) {
        if (p.destination == nullptr) {
            p.voice->m_volume = p.volume;
        } else {
            p.voice->m_matrices[p.destination] = p.levels;
        }
    }

    bool RunPass() {
        std::lock_guard<std::mutex> pass(m_passLock);
        {
            std::lock_guard<std::mutex> hold(m_stateLock);
            if (!m_running) return false;
        }
        const PassCallbacks callbacks = m_callbacks;
        if (callbacks.onPassStart != nullptr) callbacks.onPassStart(callbacks.user);
        MixPass();
        m_passes.fetch_add(1, std::memory_order_acq_rel);
        if (callbacks.onPassEnd != nullptr) callbacks.onPassEnd(callbacks.user);
        return true;
    }

    void MixPass() {
        std::lock_guard<std::mutex> hold(m_graphLock);
        const std::size_t frames = FramesPerPass();
        std::vector<COfflineVoice*> order;
        for (auto& voice : m_voices) order.push_back(voice.get());
        std::stable_sort(order.begin(), order.end(),
                         [](const COfflineVoice* a, const COfflineVoice* b) { return a->m_stage < b->m_stage; });
        for (COfflineVoice* voice : order) {
            voice->m_input.resize(frames * voice->m_channels, 0.0f);
            if (voice->m_mastering) {
                const std::vector<float> levels = DefaultOutputMatrix(voice->m_channels, m_options.deviceChannels);
                const std::size_t base = m_mix.size();
                if (m_options.keepMix) m_mix.resize(base + frames * m_options.deviceChannels, 0.0f);
                for (std::size_t f = 0; m_options.keepMix && f < frames; ++f) {
                    for (std::uint32_t d = 0; d < m_options.deviceChannels; ++d) {
                        float sum = 0.0f;
                        for (std::uint32_t s = 0; s < voice->m_channels; ++s) {
                            sum += voice->m_input[f * voice->m_channels + s] * levels[d * voice->m_channels + s];
                        }
                        m_mix[base + f * m_options.deviceChannels + d] = sum * voice->m_volume;
                    }
                }
            } else {
                for (COfflineVoice* out : voice->m_outputs) {
                    auto found = voice->m_matrices.find(out);
                    const std::vector<float> levels =
                        found != voice->m_matrices.end() ? found->second : DefaultOutputMatrix(voice->m_channels, out->m_channels);
                    out->m_input.resize(frames * out->m_channels, 0.0f);
                    for (std::size_t f = 0; f < frames; ++f) {
                        for (std::uint32_t d = 0; d < out->m_channels; ++d) {
                            float sum = 0.0f;
                            for (std::uint32_t s = 0; s < voice->m_channels; ++s) {
                                sum += voice->m_input[f * voice->m_channels + s] * levels[d * voice->m_channels + s];
                            }
                            out->m_input[f * out->m_channels + d] += sum * voice->m_volume;
                        }
                    }
                }
            }
            std::fill(voice->m_input.begin(), voice->m_input.end(), 0.0f);
        }
    }

    std::uint32_t PacedLoop() {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(10000);
        auto next = Clock::now();
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(m_stateLock);
                m_stateChanged.wait_until(hold, next, [this] { return m_quit; });
                if (m_quit) return 0;
                if (!m_running) {
                    m_stateChanged.wait(hold, [this] { return m_quit || m_running; });
                    if (m_quit) return 0;
                    next = Clock::now();
                }
            }
            RunPass();
            next += period;
            if (Clock::now() > next + 10 * period) next = Clock::now(); // fell far behind: do not race
        }
    }

    const OfflineAudioOptions m_options;
    mutable std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    bool m_running = false; // guarded by m_stateLock
    bool m_quit = false;    // guarded by m_stateLock
    std::mutex m_passLock;  // held for a whole pass, callbacks included
    PassCallbacks m_callbacks;
    std::vector<std::unique_ptr<COfflineVoice>> m_voices;
    COfflineVoice* m_master = nullptr;
    std::vector<SPending> m_pending;
    std::vector<float> m_mix;
    std::atomic<std::uint64_t> m_passes{0};
    std::atomic<bool> m_deviceChanged{false};
    void (*m_hook)(void*) = nullptr;
    void* m_hookUser = nullptr;
    std::unique_ptr<platform::os::Thread> m_thread;
};

std::int32_t COfflineVoice::SetVolume(float volume, std::uint32_t operationSet) {
    m_engine.Queue({operationSet, this, nullptr, volume, {}});
    return kAudioOk;
}

float COfflineVoice::GetVolume() const {
    std::lock_guard<std::mutex> hold(m_engine.m_graphLock);
    return m_volume;
}

std::int32_t COfflineVoice::SetOutputs(std::span<IAudioVoice* const> outputs) {
    if (m_mastering) return kAudioInvalidCall;
    std::vector<COfflineVoice*> list;
    for (IAudioVoice* out : outputs) {
        auto* voice = static_cast<COfflineVoice*>(out);
        // Only later stages: the graph stays free of cycles.
        if (voice == nullptr || voice == this || (!voice->m_mastering && voice->m_stage <= m_stage)) {
            return kAudioInvalidCall;
        }
        list.push_back(voice);
    }
    std::lock_guard<std::mutex> hold(m_engine.m_graphLock);
    m_outputs = std::move(list);
    return kAudioOk;
}

std::int32_t COfflineVoice::SetOutputMatrix(IAudioVoice* destination, std::uint32_t sourceChannels,
                                            std::uint32_t destinationChannels, const float* levels,
                                            std::uint32_t operationSet) {
    if (destination == nullptr || levels == nullptr || sourceChannels != m_channels ||
        destinationChannels != destination->Channels()) {
        return kAudioInvalidCall;
    }
    m_engine.Queue({operationSet, this, static_cast<COfflineVoice*>(destination), 0.0f,
                    std::vector<float>(levels, levels + static_cast<std::size_t>(sourceChannels) * destinationChannels)});
    return kAudioOk;
}

void COfflineVoice::DestroyVoice() { m_engine.Forget(this); }

bool COfflineEngine::WriteWav(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const std::uint32_t channels = m_options.deviceChannels;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(m_mix.size() * sizeof(float));
    auto u32 = [file](std::uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto u16 = [file](std::uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(3); // IEEE float
    u16(static_cast<std::uint16_t>(channels));
    u32(m_options.sampleRate);
    u32(m_options.sampleRate * channels * 4);
    u16(static_cast<std::uint16_t>(channels * 4));
    u16(32);
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    const bool ok = std::fwrite(m_mix.data(), sizeof(float), m_mix.size(), file) == m_mix.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace offline_audio_engine

std::unique_ptr<COfflineAudioEngine> CreateOfflineAudioEngine(const OfflineAudioOptions& options) {
    return std::make_unique<offline_audio_engine::COfflineEngine>(options);
}

} // namespace platform::audio
