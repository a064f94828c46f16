// The audio engine on the machine's device, over FAudio (SDL's audio drivers underneath;
// SDL_AUDIODRIVER=dummy runs it without sound hardware). The default device is watched by
// polling the device details every 50 passes on the audio thread; a changed id raises the
// flag and calls the hook.
#include "platform/audio/audio_engine.h"

#include <FAudio.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace platform::audio {
namespace device_audio_engine {

std::string NarrowText(const int16_t* text) {
    std::string out;
    for (int i = 0; i < 256 && text[i] != 0; ++i) {
        const int c = text[i];
        out.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    return out;
}

class CDeviceEngine;

class CDeviceVoice final : public IAudioVoice {
public:
    CDeviceVoice(CDeviceEngine& engine, FAudioVoice* voice, std::uint32_t channels, std::uint32_t stage, bool mastering)
        : m_engine(engine), m_voice(voice), m_channels(channels), m_stage(stage), m_mastering(mastering) {}

    std::int32_t SetVolume(float volume, std::uint32_t operationSet) override {
        return static_cast<std::int32_t>(FAudioVoice_SetVolume(m_voice, volume, operationSet));
    }
    float GetVolume() const override {
        float volume = 0.0f;
        FAudioVoice_GetVolume(m_voice, &volume);
        return volume;
    }
    std::int32_t SetOutputs(std::span<IAudioVoice* const> outputs) override {
        if (m_mastering) return kAudioInvalidCall;
        std::vector<FAudioSendDescriptor> sends;
        for (IAudioVoice* out : outputs) {
            auto* voice = static_cast<CDeviceVoice*>(out);
            if (voice == nullptr || voice == this || (!voice->m_mastering && voice->m_stage <= m_stage)) {
                return kAudioInvalidCall;
            }
            sends.push_back({0, voice->m_voice});
        }
        FAudioVoiceSends list{static_cast<std::uint32_t>(sends.size()), sends.data()};
        return static_cast<std::int32_t>(FAudioVoice_SetOutputVoices(m_voice, &list));
    }
    std::int32_t SetOutputMatrix(IAudioVoice* destination, std::uint32_t sourceChannels,
                                 std::uint32_t destinationChannels, const float* levels,
                                 std::uint32_t operationSet) override {
        if (destination == nullptr || levels == nullptr) return kAudioInvalidCall;
        return static_cast<std::int32_t>(FAudioVoice_SetOutputMatrix(
            m_voice, static_cast<CDeviceVoice*>(destination)->m_voice, sourceChannels, destinationChannels, levels,
            operationSet));
    }
    std::uint32_t Channels() const override { return m_channels; }
    std::uint32_t Stage() const override { return m_stage; }
    void DestroyVoice() override;

    CDeviceEngine& m_engine;
    FAudioVoice* m_voice;
    const std::uint32_t m_channels;
    const std::uint32_t m_stage;
    const bool m_mastering;
};

class CDeviceEngine final : public IAudioEngine {
public:
    // The engine callback record first, so the audio thread's pointer leads back here.
    struct SCallback {
        FAudioEngineCallback base;
        CDeviceEngine* self;
    };

    explicit CDeviceEngine(FAudio* audio) : m_audio(audio) {
        m_callback.base.OnCriticalError = [](FAudioEngineCallback* cb, uint32_t) {
            reinterpret_cast<SCallback*>(cb)->self->m_deviceChanged.store(true, std::memory_order_release);
        };
        m_callback.base.OnProcessingPassStart = [](FAudioEngineCallback* cb) {
            CDeviceEngine* self = reinterpret_cast<SCallback*>(cb)->self;
            if (auto* start = self->m_passStart.load(std::memory_order_acquire)) start(self->m_passUser.load(std::memory_order_relaxed));
        };
        m_callback.base.OnProcessingPassEnd = [](FAudioEngineCallback* cb) {
            CDeviceEngine* self = reinterpret_cast<SCallback*>(cb)->self;
            const std::uint64_t passes = self->m_passes.fetch_add(1, std::memory_order_acq_rel) + 1;
            if (auto* end = self->m_passEnd.load(std::memory_order_acquire)) end(self->m_passUser.load(std::memory_order_relaxed));
            if (passes % 50 == 0) self->PollDefaultDevice();
        };
        m_callback.self = this;
        FAudio_RegisterForCallbacks(m_audio, &m_callback.base);
        FAudioDeviceDetails details{};
        if (FAudio_GetDeviceDetails(m_audio, 0, &details) == 0) m_deviceId = NarrowText(details.DeviceID);
    }
    ~CDeviceEngine() override {
        FAudio_StopEngine(m_audio);
        for (auto& voice : m_voices) {
            if (!voice->m_mastering) FAudioVoice_DestroyVoice(voice->m_voice);
        }
        for (auto& voice : m_voices) {
            if (voice->m_mastering) FAudioVoice_DestroyVoice(voice->m_voice);
        }
        FAudio_UnregisterForCallbacks(m_audio, &m_callback.base);
        FAudio_Release(m_audio);
    }

    const char* BackendName() const override { return "FAudio"; }
    std::int32_t StartEngine() override {
        const std::int32_t result = static_cast<std::int32_t>(FAudio_StartEngine(m_audio));
        if (result == 0) m_running.store(true, std::memory_order_release);
        return result;
    }
    void StopEngine() override {
        FAudio_StopEngine(m_audio);
        m_running.store(false, std::memory_order_release);
    }
    bool IsRunning() const override { return m_running.load(std::memory_order_acquire); }
    // The engine runs passes from its creation on: the functions are cleared, the user word
    // stored, then the functions published (release; the audio thread reads them with acquire).
    void SetPassCallbacks(const PassCallbacks& callbacks) override {
        m_passStart.store(nullptr, std::memory_order_release);
        m_passEnd.store(nullptr, std::memory_order_release);
        m_passUser.store(callbacks.user, std::memory_order_relaxed);
        m_passStart.store(callbacks.onPassStart, std::memory_order_release);
        m_passEnd.store(callbacks.onPassEnd, std::memory_order_release);
    }

    IAudioVoice* CreateMasteringVoice(std::uint32_t channels, std::uint32_t sampleRate) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_hasMaster) return nullptr;
        FAudioMasteringVoice* voice = nullptr;
        if (FAudio_CreateMasteringVoice(m_audio, &voice, channels, sampleRate, 0, 0, nullptr) != 0) return nullptr;
        m_sampleRate = sampleRate;
        m_hasMaster = true;
        m_voices.push_back(std::make_unique<CDeviceVoice>(*this, voice, channels, 0xFFFFFFFFu, true));
        return m_voices.back().get();
    }
    IAudioVoice* CreateSubmixVoice(std::uint32_t channels, std::uint32_t sampleRate, std::uint32_t stage) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_hasMaster) return nullptr;
        FAudioSubmixVoice* voice = nullptr;
        if (FAudio_CreateSubmixVoice(m_audio, &voice, channels, sampleRate, 0, stage, nullptr, nullptr) != 0) {
            return nullptr;
        }
        m_voices.push_back(std::make_unique<CDeviceVoice>(*this, voice, channels, stage, false));
        return m_voices.back().get();
    }
    std::int32_t CommitChanges(std::uint32_t operationSet) override {
        return static_cast<std::int32_t>(FAudio_CommitOperationSet(m_audio, operationSet));
    }
    std::int32_t GetDeviceDetails(DeviceDetails& details) override {
        FAudioDeviceDetails raw{};
        const std::uint32_t result = FAudio_GetDeviceDetails(m_audio, 0, &raw);
        if (result != 0) return static_cast<std::int32_t>(result);
        details.id = NarrowText(raw.DeviceID);
        details.displayName = NarrowText(raw.DisplayName);
        details.channels = raw.OutputFormat.Format.nChannels;
        details.sampleRate = raw.OutputFormat.Format.nSamplesPerSec;
        details.channelMask = raw.OutputFormat.dwChannelMask;
        return kAudioOk;
    }
    std::uint32_t SampleRate() const override { return m_sampleRate; }
    bool DefaultDeviceChanged() override { return m_deviceChanged.load(std::memory_order_acquire); }
    void ClearDefaultDeviceChanged() override { m_deviceChanged.store(false, std::memory_order_release); }
    void SetDefaultDeviceChangedHook(void (*hook)(void*), void* user) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hook = hook;
        m_hookUser = user;
    }
    std::uint64_t PassCount() const override { return m_passes.load(std::memory_order_acquire); }

    void Forget(CDeviceVoice* voice) {
        std::lock_guard<std::mutex> hold(m_lock);
        FAudioVoice_DestroyVoice(voice->m_voice);
        if (voice->m_mastering) m_hasMaster = false;
        std::erase_if(m_voices, [voice](const std::unique_ptr<CDeviceVoice>& v) { return v.get() == voice; });
    }

private:
    void PollDefaultDevice() {
        FAudioDeviceDetails details{};
        if (FAudio_GetDeviceDetails(m_audio, 0, &details) != 0) return;
        const std::string id = NarrowText(details.DeviceID);
        void (*hook)(void*) = nullptr;
        void* user = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (id == m_deviceId) return;
            m_deviceId = id;
            hook = m_hook;
            user = m_hookUser;
        }
        m_deviceChanged.store(true, std::memory_order_release);
        if (hook != nullptr) hook(user);
    }

    FAudio* m_audio;
    SCallback m_callback{};
    std::atomic<void (*)(void*)> m_passStart{nullptr};
    std::atomic<void (*)(void*)> m_passEnd{nullptr};
    std::atomic<void*> m_passUser{nullptr};
    std::mutex m_lock;
    std::vector<std::unique_ptr<CDeviceVoice>> m_voices;
    bool m_hasMaster = false;
    std::uint32_t m_sampleRate = 48000;
    std::string m_deviceId;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_deviceChanged{false};
    std::atomic<std::uint64_t> m_passes{0};
    void (*m_hook)(void*) = nullptr;
    void* m_hookUser = nullptr;
};

void CDeviceVoice::DestroyVoice() { m_engine.Forget(this); }

} // namespace device_audio_engine

std::unique_ptr<IAudioEngine> CreateDeviceAudioEngine(std::string* why) {
    FAudio* audio = nullptr;
    const std::uint32_t result = FAudioCreate(&audio, 0, FAUDIO_DEFAULT_PROCESSOR);
    if (result != 0 || audio == nullptr) {
        if (why != nullptr) *why = "the audio engine cannot start (code " + std::to_string(result) + ")";
        return nullptr;
    }
    std::uint32_t devices = 0;
    if (FAudio_GetDeviceCount(audio, &devices) != 0 || devices == 0) {
        FAudio_Release(audio);
        if (why != nullptr) *why = "no audio output device";
        return nullptr;
    }
    return std::make_unique<device_audio_engine::CDeviceEngine>(audio);
}

} // namespace platform::audio
