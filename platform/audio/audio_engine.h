#pragma once
// The platform audio engine: one engine per output, a mastering voice that feeds the device and
// submix voices that feed each other by processing stage. The engine runs one processing pass
// every sampleRate / 100 frames on its audio thread and calls the owner's pass-start and
// pass-end callbacks around each pass. Changes made with an operation set other than 0 wait
// until that set is committed, so several changes land in the same pass.
//
//   std::unique_ptr<platform::audio::IAudioEngine> engine = platform::audio::CreateOfflineAudioEngine({});
//   engine->SetPassCallbacks({.onPassStart = OnStart, .onPassEnd = OnEnd, .user = me});
//   platform::audio::IAudioVoice* master = engine->CreateMasteringVoice(2, 48000);
//   platform::audio::IAudioVoice* bus = engine->CreateSubmixVoice(2, 48000, 0xFE00);
//   bus->SetOutputs({master});
//   bus->SetVolume(0.5f, 7);
//   engine->CommitChanges(7);
//   engine->StartEngine();
//
// Source voices, filters, effect chains and decoding live with the output voices that use
// them; this interface carries what the output graph itself needs. Voices belong to the
// engine and are destroyed with it (or earlier through DestroyVoice).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform::audio {

/// Result codes: 0 success, otherwise a Windows-valued HRESULT.
inline constexpr std::int32_t kAudioOk = 0;
inline constexpr std::int32_t kAudioInvalidCall = static_cast<std::int32_t>(0x88960001u);
inline constexpr std::int32_t kAudioDeviceInvalidated = static_cast<std::int32_t>(0x88960004u);
inline constexpr std::int32_t kAudioFail = static_cast<std::int32_t>(0x80004005u);

/// Operation set 0: the change applies at once.
inline constexpr std::uint32_t kCommitNow = 0;
/// Commits every pending operation set.
inline constexpr std::uint32_t kCommitAll = 0;

/// What the engine tells about its output device.
struct DeviceDetails {
    std::string id;
    std::string displayName;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    /// Speaker positions, Windows speaker-mask values.
    std::uint32_t channelMask = 0;
};

/// The owner's hooks on the audio thread; `user` is handed back unchanged.
struct PassCallbacks {
    void (*onPassStart)(void* user) = nullptr;
    void (*onPassEnd)(void* user) = nullptr;
    void* user = nullptr;
};

/// A mastering or submix voice.
class IAudioVoice {
public:
    /// Volume of the whole voice (1.0 unchanged); deferred until its set is committed.
    virtual std::int32_t SetVolume(float volume, std::uint32_t operationSet) = 0;
    /// The volume in effect now.
    virtual float GetVolume() const = 0;
    /// The voices this one feeds (mastering voices feed the device and refuse this).
    virtual std::int32_t SetOutputs(std::span<IAudioVoice* const> outputs) = 0;
    /// Levels from this voice's `sourceChannels` to `destination`'s channels, row per
    /// destination channel; deferred until its set is committed.
    virtual std::int32_t SetOutputMatrix(IAudioVoice* destination, std::uint32_t sourceChannels,
                                         std::uint32_t destinationChannels, const float* levels,
                                         std::uint32_t operationSet) = 0;
    /// Input channel count.
    virtual std::uint32_t Channels() const = 0;
    /// Processing stage: lower stages are processed first (mastering: the last).
    virtual std::uint32_t Stage() const = 0;
    /// Removes the voice from the engine.
    virtual void DestroyVoice() = 0;

protected:
    ~IAudioVoice() = default;
};

/// One audio engine.
class IAudioEngine {
public:
    virtual ~IAudioEngine() = default;
    /// "offline" or "FAudio".
    virtual const char* BackendName() const = 0;
    /// Starts (or resumes) processing passes.
    virtual std::int32_t StartEngine() = 0;
    /// Stops processing passes; the callbacks are not called after it returns.
    virtual void StopEngine() = 0;
    /// Whether passes run.
    virtual bool IsRunning() const = 0;
    /// Registers the pass callbacks (before StartEngine).
    virtual void SetPassCallbacks(const PassCallbacks& callbacks) = 0;
    /// The mastering voice; null when one exists already or the format is refused.
    virtual IAudioVoice* CreateMasteringVoice(std::uint32_t channels, std::uint32_t sampleRate) = 0;
    /// A submix voice feeding the mastering voice until SetOutputs says otherwise.
    virtual IAudioVoice* CreateSubmixVoice(std::uint32_t channels, std::uint32_t sampleRate,
                                           std::uint32_t stage) = 0;
    /// Applies the pending changes of `operationSet` (kCommitAll: every set).
    virtual std::int32_t CommitChanges(std::uint32_t operationSet) = 0;
    /// Details of the output device.
    virtual std::int32_t GetDeviceDetails(DeviceDetails& details) = 0;
    /// Frames per second of the passes.
    virtual std::uint32_t SampleRate() const = 0;
    /// Frames of one pass: SampleRate() / 100.
    std::uint32_t FramesPerPass() const { return SampleRate() / 100; }
    /// Whether the default output device changed since the engine was made (or since the last
    /// ClearDefaultDeviceChanged); polled by the owner.
    virtual bool DefaultDeviceChanged() = 0;
    /// Forgets a seen default-device change.
    virtual void ClearDefaultDeviceChanged() = 0;
    /// Called once for each default-device change the engine sees (on any thread).
    virtual void SetDefaultDeviceChangedHook(void (*hook)(void* user), void* user) = 0;
    /// Passes run so far.
    virtual std::uint64_t PassCount() const = 0;
};

/// How to make an offline engine.
struct OfflineAudioOptions {
    std::uint32_t sampleRate = 48000;
    std::uint32_t deviceChannels = 2;
    /// Run passes on an own thread at the speed of a device ("make run"); otherwise passes run
    /// only when the test calls RenderQuanta.
    bool paced = false;
    /// Keep the mastering voice's mix in memory (tests; WAV output).
    bool keepMix = false;
};

/// An engine without a device: passes run on demand or paced on a thread, mixing into memory.
class COfflineAudioEngine : public IAudioEngine {
public:
    /// Runs `passes` processing passes now on the calling thread (an engine that is not
    /// started runs none); answers the passes run.
    virtual std::uint32_t RenderQuanta(std::uint32_t passes) = 0;
    /// Adds `frames` frames of interleaved samples to the input of `voice` for the next pass.
    virtual void FeedVoice(IAudioVoice* voice, std::span<const float> samples) = 0;
    /// The mastering voice's output so far, interleaved (keepMix).
    virtual std::span<const float> Mix() const = 0;
    /// Writes the mix as a 32-bit float WAV file; false when the file cannot be written.
    virtual bool WriteWav(const std::string& path) const = 0;
    /// Reports a change of the default device, as the device watch of a desktop would.
    virtual void SignalDefaultDeviceChanged() = 0;
};

/// A headless engine.
std::unique_ptr<COfflineAudioEngine> CreateOfflineAudioEngine(const OfflineAudioOptions& options);

/// The engine on the machine's audio device; null with the reason in `why` when it cannot
/// start (no device, no driver).
std::unique_ptr<IAudioEngine> CreateDeviceAudioEngine(std::string* why);

} // namespace platform::audio
